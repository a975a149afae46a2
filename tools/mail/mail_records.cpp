// mail_records.cpp - keywords, records and pool texts of mail descriptions.
#include <algorithm>
#include <cctype>
#include <cstring>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "tools/mail/mail.h"

namespace tmr {

namespace {

// One keyword: upper is the upper-case form that ml_kw compares against, and display is the
// spelling that ml_kwtext returns for header-name and content-word records. number is what the
// parser stores in records, and token is the token kind handed back to the scanner.
struct Keyword {
  const char* upper;    // looked up
  const char* display;  // written
  int number;
  int token;
};

// Sorted by the upper-case form (binary search).
constexpr Keyword kKeywords[] = {
    {"APPLICATION", "application", kKwApplication, kTokCtytok},
    {"AUDIO", "audio", kKwAudio, kTokCtytok},
    {"BCC", "Bcc", kKwBcc, kTokEnttok},
    {"BOUNDARY", "boundary", kKwBoundary, kTokCtytok},
    {"CC", "Cc", kKwCc, kTokEnttok},
    {"CHARSET", "charset", kKwCharset, kTokCtytok},
    {"FROM", "From", kKwFrom, kTokEnttok},
    {"IMAGE", "image", kKwImage, kTokCtytok},
    {"MIXED", "mixed", kKwMixed, kTokCtytok},
    {"MULTIPART", "multipart", kKwMultipart, kTokCtytok},
    {"PLAIN", "plain", kKwPlain, kTokCtytok},
    {"SUBJECT", "Subject", kKwSubject, kTokEnttok},
    {"TEXT", "text", kKwText, kTokCtytok},
    {"TO", "To", kKwTo, kTokEnttok},
    {"VIDEO", "video", kKwVideo, kTokCtytok},
};

// Each upper form must be strictly greater than the one before it, compared as unsigned bytes the
// way strcmp does. A duplicate or a misplaced entry fails the build. Example: "CC" then "CHARSET":
// 'C' equals 'C', then 'C' < 'H', so the pair passes.
constexpr bool sorted() {
  for (size_t i = 1; i < std::size(kKeywords); i++) {
    const char* a = kKeywords[i - 1].upper;
    const char* b = kKeywords[i].upper;
    while (*a != '\0' && *a == *b) a++, b++;
    if (static_cast<unsigned char>(*a) >= static_cast<unsigned char>(*b)) return false;
  }
  return true;
}
static_assert(sorted(), "the keyword table is searched by halves");

// A linear scan by keyword number; a number missing from the table gives "".
const char* display_of(int number) {
  for (const Keyword& k : kKeywords)
    if (k.number == number) return k.display;
  return "";
}

}  // namespace

// Returns 1 and sets number and token on an exact match, else 0 and leaves both untouched. Words
// longer than kMlTokenMax are refused before copying, so up cannot overrun. The loop copies the
// terminator too (i <= n), and lower_bound finds the first entry not less than the upper-cased
// word. Example: "subject" becomes "SUBJECT" and matches. "SUB" stops at "SUBJECT" but fails the
// strcmp check.
int ml_kw(const char* word, int* number, int* token) {
  char up[kMlTokenMax + 1];
  size_t n = std::strlen(word);
  if (n > kMlTokenMax) return 0;
  for (size_t i = 0; i <= n; i++) up[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[i])));
  auto it = std::lower_bound(std::begin(kKeywords), std::end(kKeywords), up,
                             [](const Keyword& k, const char* w) { return std::strcmp(k.upper, w) < 0; });
  if (it == std::end(kKeywords) || std::strcmp(it->upper, up) != 0) return 0;
  *number = it->number;
  *token = it->token;
  return 1;
}

// Records are numbered from 1 and indexed straight into buf, so slot 0 is never returned. nullptr
// for any n outside 1..count.
const InstrRec* ml_rec(const CodeUnit* u, int n) {
  if (n < 1 || n > u->ins.count) return nullptr;
  return reinterpret_cast<const InstrRec*>(u->ins.buf) + n;
}

// A word record gives its pool text. A header name or content word gives the keyword's display
// form, such as "To" or "text". Any other opcode, or a bad record number, gives "".
std::string ml_kwtext(const CodeUnit* u, int record) {
  const InstrRec* r = ml_rec(u, record);
  if (r == nullptr) return "";
  if (r->opcode == kMlWord) return ml_ide(u, r->op1);
  if (r->opcode == kMlHeaderName || r->opcode == kMlCword) return display_of(r->op1);
  return "";
}

// Rewrites only the opcode of record n in place. An out-of-range n returns seterr's E_INVALID
// result.
int upicod(CodeUnit* u, int n, int op) {
  if (n < 1 || n > u->ins.count) return seterr(E_INVALID, "upicod");
  reinterpret_cast<InstrRec*>(u->ins.buf)[n].opcode = static_cast<uint16_t>(op);
  return 0;
}

// offset is a byte offset into the ide pool. strnlen is bounded by the bytes from offset up to
// count, so a text without its terminator stops at the pool's end.
std::string ml_ide(const CodeUnit* u, int offset) {
  if (offset <= 0 || u->ide.buf == nullptr || offset > u->ide.count) return "";
  const char* p = reinterpret_cast<const char*>(u->ide.buf) + offset;
  return std::string(p, strnlen(p, static_cast<size_t>(u->ide.count - offset + 1)));
}

// The stu pool holds 16-bit units. Each unit is read back as its low byte, which undoes
// ml_putstr's widening. Reading stops at a zero unit or at the pool's count.
std::string ml_str(const CodeUnit* u, int offset) {
  std::string out;
  if (offset <= 0 || u->stu.buf == nullptr || offset > u->stu.count) return out;
  const char16_t* p = reinterpret_cast<const char16_t*>(u->stu.buf) + offset;
  for (int i = 0; offset + i <= u->stu.count && p[i] != 0; i++) out.push_back(static_cast<char>(p[i] & 0xFF));
  return out;
}

// Each byte is widened as unsigned, so 0xE9 becomes U+00E9 and not a sign-extended value. Returns
// stfstu's pool offset, or its negative error.
int ml_putstr(CodeUnit* u, const std::string& text) {
  std::u16string w;
  w.reserve(text.size());
  for (char c : text) w.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
  return stfstu(u, w.c_str());
}

}  // namespace tmr
