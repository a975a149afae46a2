// mime_compose.cpp - the MIME message of a description's records.
//
// Each part: its header fields (the message only, Bcc left out), Date,
// MIME-Version (the message only), Content-Type, Content-ID, the
// disposition, the transfer encoding, an empty line, the content. The
// message is multipart/mixed: each part after an empty line and "--"
// boundary, then an empty line and "--" boundary "--".
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tools/mail/mail.h"

namespace tmr {

namespace {

// Encoded lines are at most this long: base64 fills each line to exactly 72 characters, and
// quoted-printable breaks early enough that a line with its soft-break "=" is at most 72.
constexpr int kLineMax = 72;             // output lines of the encodings
// An unencoded file's line longer than this goes out as several lines of at most 255 bytes each.
constexpr int kPieceMax = 255;           // lines of an unencoded file
// Byte limit handed to sys_read_whole when an attachment's file is read whole into memory.
constexpr int kAttachMax = 64 << 20;     // largest attachment
constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Set by msg_id_reset; each msg_id result is this prefix, a running count, then g_id_host.
std::string g_id_prefix;  // "<pid.time."
std::string g_id_host;    // "@host>"
// Next count for msg_id; msg_id_reset sets it back to 0.
int g_id_count = 0;

enum class Encoding { kNone, kBase64, kQp };

// True when s holds a byte below 32 or the byte 127; with tab_ok a tab is allowed.
bool has_control(const std::string& s, bool tab_ok) {
  for (unsigned char c : s)
    if ((c < 32 && !(tab_ok && c == '\t')) || c == 127) return true;
  return false;
}

// Turns each such byte into a blank, so a value cannot split its header line.
std::string blank_controls(std::string s) {
  for (char& c : s)
    if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
  return s;
}

// Characters 32-126 other than "=" as themselves, any other as "=%02X".
std::string qp_piece(unsigned char c) {
  if (c >= 32 && c <= 126 && c != '=') return std::string(1, static_cast<char>(c));
  char buf[4];
  std::snprintf(buf, sizeof buf, "=%02X", c);
  return buf;
}

// The date of `now` (seconds since 1970, UTC).
std::string date_line(int64_t now) {
  // Floors toward the earlier day for negative times: now = -1 gives days -1 and secs 86399, that
  // is 23:59:59 of the day before.
  int64_t days = now >= 0 ? now / 86400 : (now - 86399) / 86400;
  int64_t secs = now - days * 86400;
  // Civil date of a day number (proleptic Gregorian calendar).
  int64_t z = days + 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  int year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  char buf[64];
  // Day and month come out 1-based, so month 1 picks kMonths[0].
  std::snprintf(buf, sizeof buf, "Date: %02d %s %04d %02d:%02d:%02d UT", day, kMonths[month - 1],
                year, static_cast<int>(secs / 3600), static_cast<int>(secs / 60 % 60),
                static_cast<int>(secs % 60));
  return buf;
}

// The lines of a part's list (text part) or its file's contents.
int content_of(const CodeUnit* u, const InstrRec* s, std::vector<std::string>* lines,
               std::string* file) {
  if (s->opcode == kMlTextPart) {
    int n = s->op2;
    // The step bound stops the walk after ins.count + 1 records, so a list whose next links loop
    // still ends.
    for (int steps = 0; n != 0 && steps <= u->ins.count; steps++) {
      const InstrRec* l = ml_rec(u, n);
      if (l == nullptr) break;
      lines->push_back(ml_str(u, l->op1));
      n = l->next;
    }
    return 0;
  }
  // Any other part names its file by op2; the whole file, up to kAttachMax bytes, lands in *file,
  // and a failed read returns its negative code.
  std::string name = ml_str(u, s->op2);
  int r = sys_read_whole(name.c_str(), file, kAttachMax);
  return r < 0 ? r : 0;
}

// True for any byte 127 or above, or any control other than tab, LF and CR; an inline file with
// such a byte is sent quoted-printable.
bool eight_bit(const std::string& bytes) {
  for (unsigned char c : bytes)
    if (c >= 127 || (c < 32 && c != '\t' && c != '\n' && c != '\r')) return true;
  return false;
}

// Parameters of a content type, "; attr = "value"" each.
std::string params_of(const CodeUnit* u, int first, const std::string& boundary) {
  std::string out;
  int n = first;
  for (int steps = 0; n != 0 && steps <= u->ins.count; steps++) {
    const InstrRec* p = ml_rec(u, n);
    if (p == nullptr || p->opcode != kMlParam) break;
    const InstrRec* attr = ml_rec(u, p->op1);
    std::string value;
    // The boundary attribute always takes the boundary chosen by mime_part, never the value
    // written in the description.
    if (attr != nullptr && attr->opcode == kMlCword && attr->op1 == kKwBoundary) {
      value = boundary;
    } else if (p->variant == 2) {
      // Variant 2 values go out as an encoded word with each byte through qp_piece, so the byte
      // 0xE9 becomes =E9.
      value = "=?iso-8859-1?Q?";
      for (unsigned char c : ml_str(u, p->op2)) value += qp_piece(c);
      value += "?=";
    } else {
      // Variant 0 reads op2 through ml_ide, any other variant through ml_str; controls become
      // blanks.
      value = blank_controls(p->variant == 0 ? ml_ide(u, p->op2) : ml_str(u, p->op2));
    }
    out += "; " + ml_kwtext(u, p->op1) + " = \"" + value + "\"";
    n = p->next;
  }
  return out;
}

// A boundary that no line of the parts holds.
std::string pick_boundary(const std::string& base, const std::vector<MimeOut>& parts) {
  std::string b = base;
  // Tries candidates until none occurs in any line of the parts, nested boundaries included, so
  // the number of attempts is not fixed.
  for (int attempt = 0;; attempt++) {
    bool clash = false;
    for (const MimeOut& p : parts) {
      for (const std::string& l : p.lines) clash = clash || l.find(b) != std::string::npos;
    }
    // Each retry is built from base, not from the last candidate: its first size-11 characters,
    // the attempt number, "_", then its last 10, so the 15-character base abcdefghijklmno gives
    // abcd0_fghijklmno, then abcd1_fghijklmno.
    if (!clash) return b;
    // Next candidate: the letters before the final digit count up.
    b = base.substr(0, base.size() - 11) + std::to_string(attempt) + "_" +
        base.substr(base.size() - 10);
  }
}

}  // namespace

// Must run before the first msg_id: it fixes the prefix "<pid.now." and the suffix "@host>", and
// restarts the count.
void msg_id_reset(int pid, int64_t now, const std::string& host) {
  g_id_prefix = "<" + std::to_string(pid) + "." + std::to_string(now) + ".";
  g_id_host = "@" + host + ">";
  g_id_count = 0;
}

// Each call consumes one number: with pid 7, now 100 and host h, the first two ids are <7.100.0@h>
// and <7.100.1@h>.
std::string msg_id() { return g_id_prefix + std::to_string(g_id_count++) + g_id_host; }

void mime_base64(const std::string& bytes, std::vector<std::string>* lines) {
  static const char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string line;
  size_t i = 0;
  auto put = [&](char c) {
    line.push_back(c);
    if (line.size() == static_cast<size_t>(kLineMax)) {
      lines->push_back(line);
      line.clear();
    }
  };
  // Each full group of 3 bytes gives 4 characters, 6 bits each, taken from the top bits down.
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t v = (static_cast<uint8_t>(bytes[i]) << 16) | (static_cast<uint8_t>(bytes[i + 1]) << 8) |
                 static_cast<uint8_t>(bytes[i + 2]);
    for (int k = 18; k >= 0; k -= 6) put(kAlphabet[(v >> k) & 63]);
  }
  // A tail of 1 or 2 bytes is padded to 4 characters: 1 byte gives 2 characters and "==", 2 bytes
  // give 3 characters and "=".
  size_t rest = bytes.size() - i;
  if (rest > 0) {
    uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
    if (rest == 2) v |= static_cast<uint8_t>(bytes[i + 1]) << 8;
    put(kAlphabet[(v >> 18) & 63]);
    put(kAlphabet[(v >> 12) & 63]);
    put(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
    put('=');
  }
  // A partly filled line is flushed; empty input still yields one empty line, while input that
  // ends a line exactly, such as 54 bytes, adds none.
  if (!line.empty() || bytes.empty()) lines->push_back(line);
}

void mime_qp(const std::string& text, std::vector<std::string>* lines) {
  std::string line;
  for (unsigned char c : text) {
    std::string piece = qp_piece(c);
    // When the piece would bring the line to 72, the line first ends with a soft-break "=", so a
    // three-character piece like =E9 is never split.
    if (line.size() + piece.size() >= static_cast<size_t>(kLineMax)) {
      lines->push_back(line + "=");
      line.clear();
    }
    line += piece;
  }
  // The last line has no "=", so each call ends exactly one source line; empty text gives one
  // empty line.
  lines->push_back(line);
}

// Appends part si's lines to out->lines; d is the depth, 0 for the message itself, and only depth
// 0 gets header fields and MIME-Version. Returns 0 or a negative error set through seterr.
int mime_part(const CodeUnit* u, int si, int d, int64_t now, MimeOut* out) {
  const InstrRec* s = ml_rec(u, si);
  if (s == nullptr) return seterr(E_INVALID, "Type de Contenu");
  // Taken before the subparts are built, so the message gets the lowest number and its parts
  // follow in order; with no boundary parameter this id is also the first boundary candidate.
  std::string id = msg_id();
  auto& o = out->lines;

  // Header fields: the message only.
  if (s->opcode == kMlTextPart && d == 0) {
    int n = s->op1;
    for (int steps = 0; n != 0 && steps <= u->ins.count; steps++) {
      const InstrRec* f = ml_rec(u, n);
      if (f == nullptr || f->opcode != kMlField) return seterr(E_INVALID, "Entete");
      const InstrRec* name = ml_rec(u, f->op1);
      std::string value = ml_ide(u, f->op2);
      // A control other than tab in any field value fails the whole message; a Bcc field is
      // checked the same way but never written.
      if (has_control(value, true)) return seterr(E_INVALID, "Entete");
      if (name != nullptr && name->op1 != kKwBcc) o.push_back(ml_kwtext(u, f->op1) + ": " + value);
      n = f->next;
    }
  }
  o.push_back(date_line(now));
  if (d == 0) o.push_back("MIME-Version: 1.0");

  const InstrRec* ct = ml_rec(u, s->op3);
  if (ct == nullptr || ct->opcode != kMlCtype) return seterr(E_INVALID, "Type de Contenu");
  const InstrRec* type = ml_rec(u, ct->op1);
  bool keyword = type != nullptr && type->opcode == kMlCword;
  int kind = keyword ? type->op1 : 0;

  // A multipart message: its parts first, so that the boundary can be
  // chosen absent from them.
  std::vector<MimeOut> parts;
  std::string boundary = id;
  if (keyword && kind == kKwMultipart && s->opcode == kMlTextPart) {
    int n = s->op2;
    for (int steps = 0; n != 0 && steps <= u->ins.count; steps++) {
      const InstrRec* p = ml_rec(u, n);
      if (p == nullptr) break;
      parts.emplace_back();
      // Subparts are composed in full first, at depth d+1, so pick_boundary can scan their lines;
      // the first failing subpart aborts this part.
      int r = mime_part(u, n, d + 1, now, &parts.back());
      if (r < 0) return r;
      n = p->next;
    }
    for (int p = ct->op3, steps = 0; p != 0 && steps <= u->ins.count; steps++) {
      const InstrRec* pr = ml_rec(u, p);
      if (pr == nullptr || pr->opcode != kMlParam) break;
      const InstrRec* attr = ml_rec(u, pr->op1);
      if (attr != nullptr && attr->opcode == kMlCword && attr->op1 == kKwBoundary)
        boundary = ml_str(u, pr->op2);
      p = pr->next;
    }
    boundary = pick_boundary(boundary, parts);
  }

  o.push_back("Content-Type: " + ml_kwtext(u, ct->op1) + "/" + ml_kwtext(u, ct->op2) +
              params_of(u, ct->op3, boundary));
  if (!keyword) return seterr(E_INVALID, "Type de Contenu");
  o.push_back("Content-ID: " + id);
  bool file = s->opcode == kMlFilePart || s->opcode == kMlInlinePart;
  if (file && s->variant != 0) {
    std::string desc = blank_controls(ml_ide(u, s->variant)), quoted;
    for (char c : desc) {
      if (c == '"' || c == '\\') quoted.push_back('\\');
      quoted.push_back(c);
    }
    o.push_back("Content-Disposition: attachment; filename=\"" + quoted + "\"");
  } else if (s->opcode == kMlInlinePart) {
    o.push_back("Content-Disposition: inline");
  }

  // Each subpart is preceded by an empty line and --boundary, and an empty line and --boundary--
  // close the body.
  if (kind == kKwMultipart) {
    for (const MimeOut& p : parts) {
      o.push_back("");
      o.push_back("--" + boundary);
      o.insert(o.end(), p.lines.begin(), p.lines.end());
    }
    o.push_back("");
    o.push_back("--" + boundary + "--");
    return 0;
  }
  // A keyword outside kKwApplication to kKwVideo gets its headers only, with no body.
  if (kind < kKwApplication || kind > kKwVideo) return 0;

  std::vector<std::string> lines;
  std::string bytes;
  int r = content_of(u, s, &lines, &bytes);
  if (r < 0) return r;
  Encoding enc = Encoding::kNone;
  // Files and described inline parts are base64; a text part is quoted-printable when its first
  // line record is kMlLine8; an undescribed inline file is quoted-printable only when eight_bit
  // finds a byte outside plain text.
  if (s->opcode == kMlFilePart || (file && s->variant != 0)) {
    enc = Encoding::kBase64;
  } else if (s->opcode == kMlTextPart) {
    const InstrRec* first = ml_rec(u, s->op2);
    if (first != nullptr && first->opcode == kMlLine8) enc = Encoding::kQp;
  } else if (eight_bit(bytes)) {
    enc = Encoding::kQp;  // an inline file part without description
  }
  if (enc == Encoding::kBase64) o.push_back("Content-Transfer-Encoding: base64");
  if (enc == Encoding::kQp) o.push_back("Content-Transfer-Encoding: quoted-printable");
  o.push_back("");
  // Text lines are encoded one at a time, so each source line ends in a hard line break.
  if (s->opcode == kMlTextPart) {
    for (const std::string& l : lines) {
      if (enc == Encoding::kQp) {
        mime_qp(l, &o);
      } else {
        o.push_back(l);
      }
    }
  } else if (enc == Encoding::kBase64) {
    mime_base64(bytes, &o);
  } else if (enc == Encoding::kQp) {
    mime_qp(bytes, &o);
  } else {
    // Plain file content is split at LF, and a CR before the LF stays in the line; 600 bytes
    // without LF give 255, 255 and 90. An empty line is kept, but a final LF adds none:
    // "ab\n\ncd\n" gives ab, an empty line, cd.
    size_t start = 0;
    while (start < bytes.size()) {
      size_t nl = bytes.find('\n', start);
      size_t end = nl == std::string::npos ? bytes.size() : nl;
      if (end == start) o.push_back("");
      for (size_t p = start; p < end; p += kPieceMax)
        o.push_back(bytes.substr(p, std::min(static_cast<size_t>(kPieceMax), end - p)));
      start = end + 1;
    }
  }
  return 0;
}

}  // namespace tmr
