// display_format.cpp - splitting a format, expanding its picture, laying
// numbers, texts and dates out, and format$ (formats.h).
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/values/values.h"
#include "core/text/text.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "ui/formats/formats.h"
#include "ui/terminal/terminal.h"

namespace tmr {

namespace {

constexpr const char* kKinds = "DNKL";
constexpr int kRefused = -70;
constexpr int kOverflow = -13;

struct Pos {
  char16_t c;
  bool literal;
};

struct Picture {
  Pos p[kDspMax];
  int n = 0;
  int point = -1;  // index of the first position after the decimal point
};

// Expands a picture. False when it passes kDspMax positions.
bool expand(const char* s, Picture* pic) {
  auto add = [&](char16_t c, bool lit) {
    if (pic->n >= kDspMax) return false;
    pic->p[pic->n++] = {c, lit};
    return true;
  };
  for (size_t i = 0; s[i] != 0;) {
    char c = s[i];
    if (c == '[') {
      ++i;
      while (s[i] != 0 && s[i] != ']')
        if (!add(static_cast<unsigned char>(s[i++]), true)) return false;
      if (s[i] == ']') ++i;
    } else if (c >= '0' && c <= '9') {
      long n = 0;
      while (s[i] >= '0' && s[i] <= '9') {
        n = n * 10 + (s[i] - '0');
        if (n > 100000) n = 100000;
        ++i;
      }
      char r = s[i];
      if (r == '>') {
        ++i;
        continue;
      }
      char16_t rep = '#';
      if (r != 0 && r != '.' && r != '[') {
        rep = static_cast<unsigned char>(r);
        ++i;
      }
      for (long k = 0; k < n; ++k)
        if (!add(rep, false)) return false;
    } else if (c == '>') {
      ++i;
    } else if (c == '.') {
      pic->point = pic->n;
      ++i;
    } else {
      if (!add(static_cast<unsigned char>(c), false)) return false;
      ++i;
    }
  }
  return true;
}

bool has(const char* opts, char c) { return std::strchr(opts, c) != nullptr; }

const char* default_options(int type) {
  switch (type) {
    case VT_BYTE: case VT_SHORT: case VT_INT: return "N";
    case VT_DECIMAL: case VT_FLOAT: case VT_DOUBLE: case VT_PACKED: return "NZ";
    case VT_DATE: return "DZ";
    default: return "K";
  }
}

int preset_of(int type) {
  switch (type) {
    case VT_BYTE: return 1;
    case VT_SHORT: return 2;
    case VT_INT: return 3;
    case VT_DECIMAL: case VT_PACKED: return 4;
    case VT_FLOAT: return 5;
    case VT_DOUBLE: return 6;
    case VT_DATE: return 8;
    default: return 7;
  }
}

}  // namespace

bool dsp_accept(char16_t p, char16_t c, bool keep_case, char16_t* shown) {
  *shown = c;
  // A code of the code table: its picture characters, then its further
  // accepted characters.
  const char* accepted = nullptr;
  if (const char* pics = ter_code_pic(p, &accepted)) {
    for (const char* q = pics; *q != 0; ++q)
      if (static_cast<unsigned char>(*q) != p &&
          dsp_accept(static_cast<unsigned char>(*q), c, keep_case, shown))
        return true;
    *shown = c;
    for (const char* q = accepted; q != nullptr && *q != 0; ++q)
      if (static_cast<unsigned char>(*q) == c) return true;
    return false;
  }
  bool digit = c >= '0' && c <= '9';
  bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  auto up = [&] { if (!keep_case && c >= 'a' && c <= 'z') *shown = c - 32; };
  auto low = [&] { if (!keep_case && c >= 'A' && c <= 'Z') *shown = c + 32; };
  if (p != 'X' && c > 127) return false;
  switch (p) {
    case ' ': return c == ' ';
    case '#': case 'D': case 'M': case 'Y': case 'h': case 'm': case 's': return digit;
    case '%': case 'B': up(); return digit || letter;
    case '&': case 'A': up(); return letter;
    case 'a': low(); return letter;
    case 'b': low(); return digit || letter;
    case 'C': return digit || letter;
    case '_': return c == '_' || digit || letter;
    case 'L': return letter;
    case 'H': {
      char16_t u = (c >= 'a' && c <= 'f') ? c - 32 : c;
      if (!keep_case) *shown = u;
      return digit || (u >= 'A' && u <= 'F');
    }
    case 'O': {
      char16_t u = (c >= 'a' && c <= 'z') ? c - 32 : c;
      if (!keep_case) *shown = u;
      return u == 'O' || u == 'N';
    }
    case '-': return c == '-' || c == '+';
    case 'F': return digit || c == '+' || c == '-' || c == '.' || c == ',';
    case 'X': return c >= 32;
    default: return false;
  }
}

int dsp_width(const char* format, int type) {
  char opts[kDspMax + 1], picture[kDspMax + 1];
  dsp_split(opts, picture, format, type);
  // The shown width ends at ">"; with option "3" of a number every third
  // repeated position counts one more.
  std::string shown = picture;
  size_t mark = shown.find('>');
  if (mark != std::string::npos) {
    size_t start = mark;
    while (start > 0 && shown[start - 1] >= '0' && shown[start - 1] <= '9') --start;
    shown = shown.substr(0, start);
  }
  Picture pic;
  if (!expand(shown.c_str(), &pic)) return kDspMax;
  int w = pic.n + (pic.point >= 0 ? 1 : 0);
  if (opts[0] == 'N' && has(opts, '3')) {
    int ipos = pic.point >= 0 ? pic.point : pic.n;
    w += (ipos - 1) / 3;
  }
  return w > kDspMax ? kDspMax : w;
}

int dsp_split(char* options, char* picture, const char* format, int type, int length) {
  std::string f = format != nullptr ? format : "";
  size_t start = !f.empty() && (f[0] == '-' || f[0] == '/' || f[0] == '+') ? 1 : 0;
  // A doubled kind letter and one digit: a format of the message file.
  if (f.size() == start + 3 && std::strchr(kKinds, f[start]) != nullptr && f[start] != 0 &&
      f[start + 1] == f[start] && f[start + 2] >= '0' && f[start + 2] <= '9') {
    int chapter = 48 + static_cast<int>(std::strchr(kKinds, f[start]) - kKinds);
    f = get_mess(0, chapter, f[start + 2] - '0');
    start = !f.empty() && (f[0] == '-' || f[0] == '/' || f[0] == '+') ? 1 : 0;
  }
  size_t colon = std::string::npos;
  for (size_t i = start; i < f.size(); ++i) {
    if (f[i] == '[') break;
    if (f[i] == ':') {
      colon = i;
      break;
    }
  }
  std::string opts, pic;
  if (colon == std::string::npos) {
    opts = default_options(type);
    pic = f.substr(start);
  } else {
    opts = f.substr(start, colon - start);
    pic = f.substr(colon + 1);
  }
  int kind = -1;
  if (!opts.empty() && std::strchr(kKinds, opts[0]) != nullptr) kind = static_cast<int>(std::strchr(kKinds, opts[0]) - kKinds);
  if (pic.empty()) {
    switch (kind) {
      case 0: pic = ter_fmt(8); break;
      case 1: pic = ter_fmt(4); break;
      case 2:
        pic = std::to_string(length >= 0 && length < kDspMax ? length : kDspMax) + ter_fmt(7);
        break;
      case 3: pic = ter_fmt(1); break;
      default: pic = ter_fmt(preset_of(type)); break;
    }
  }
  std::snprintf(options, kDspMax + 1, "%s", opts.c_str());
  std::snprintf(picture, kDspMax + 1, "%s", pic.c_str());
  return kind;
}

namespace {

int lay_number(std::u16string* out, TypedValue* value, const char* opts, const Picture& pic,
               const char16_t* sep) {
  // The number's text form (valtxt: a Decimal's own digits, a double's ten
  // significant ones); its decimals beyond the picture's are cut, so that
  // every Decimal shows its own digits, never those of a nearby double.
  TypedValue num{};
  char text[kValTextSize] = "0";
  bool empty = value->type == 0;
  if (value->type == VT_LONGTEXT) {
    std::string t;
    if (value->text != nullptr) {
      const char16_t* w = wst_buf(value->text);
      for (int i = 0; i < wst_len(value->text); ++i) t += static_cast<char>(w[i] & 0xFF);
    }
    size_t i = 0;
    while (i < t.size() && t[i] == ' ') ++i;
    char* end = nullptr;
    std::string digits = t.substr(i);
    for (char& ch : digits)
      if (ch == ',') ch = '.';
    std::strtod(digits.c_str(), &end);
    if (end == digits.c_str()) return kRefused;
    num.type = VT_DECIMAL;
    if (dcbasc(&num.decimal, digits.c_str()) < 0) {
      raz_err();
      return kRefused;
    }
  } else if (!empty) {
    if (value->type != VT_INT && value->type != VT_DECIMAL && value->type != VT_DOUBLE)
      return kRefused;
    num = *value;
    num.text = nullptr;
  }
  int form = 0;  // valtxt's exponent mark: 1 too large, 2 too small to show
  if (!empty && (form = valtxt(&num, text)) < 0) {
    raz_err();
    return kRefused;
  }
  if (form == 2) std::snprintf(text, sizeof text, "0");
  std::string d = text[0] == '-' ? text + 1 : text;
  size_t dot = d.find('.');
  const bool nonzero = d.find_first_not_of("0.") != std::string::npos;
  if (has(opts + 1, '+') && text[0] == '-') return kRefused;
  // The picture's number positions: integer ones left of the point,
  // decimal ones right of it; literals stand between them.
  std::vector<int> int_at;
  int dpos = 0;
  for (int i = 0; i < pic.n; ++i) {
    if (pic.p[i].literal) continue;
    if (pic.point >= 0 && i >= pic.point) {
      ++dpos;
    } else {
      int_at.push_back(i);
    }
  }
  const int ipos = static_cast<int>(int_at.size());
  const bool keep = has(opts, 'A');
  const bool blank = has(opts, 'B');
  const bool zblank = has(opts, 'z') && (empty || !nonzero);
  const char16_t fill = blank ? u' ' : has(opts, '*') ? sep[5] : has(opts, '0') ? u'0' : u' ';
  const char16_t over = keep ? u' ' : sep[4];
  std::string ipart = dot == std::string::npos ? d : d.substr(0, dot);
  std::string fpart = dot == std::string::npos ? "" : d.substr(dot + 1, static_cast<size_t>(dpos));
  if (ipart == "0") ipart = "";
  const int ndig = static_cast<int>(ipart.size());
  const bool negative = text[0] == '-' && (ipart + fpart).find_first_not_of('0') != std::string::npos;
  const char16_t sign = negative ? u'-' : (has(opts + 1, '-') && text[0] != '-' && nonzero ? u'+' : 0);
  const bool sign_after = has(opts, 'D');
  const bool thousands = has(opts, '3');
  // Integer positions used: the digits, or the "0" before the point; a
  // sign before the number needs one more (a negative number never shows
  // without its sign).
  int used = ndig > 0 ? ndig : (ipos > 0 ? 1 : 0);
  bool overflow = form == 1 || ndig > ipos || (sign != 0 && !sign_after && used >= ipos);
  // A digit shown at picture position i, or false when it refuses it.
  auto digit = [&](int i, char c, std::u16string* into) {
    char16_t shown;
    if (!dsp_accept(pic.p[i].c, static_cast<unsigned char>(c), keep, &shown)) return false;
    *into += shown;
    return true;
  };
  // What each integer position shows, counted from the point (0 = the
  // position right before it).
  std::vector<std::u16string> ints(static_cast<size_t>(ipos));
  // With option "3" every third position keeps room for a separator after
  // it, so that the text has the width dsp_width gives whatever the number.
  for (int k = 0; k < ipos; ++k) {
    std::u16string& c = ints[static_cast<size_t>(k)];
    int at = int_at[static_cast<size_t>(ipos - 1 - k)];
    bool room = thousands && k > 0 && k % 3 == 0;
    if (overflow) {
      c = over;
      if (room) c += over;
    } else if (k < ndig) {
      if (!digit(at, ipart[static_cast<size_t>(ndig - 1 - k)], &c)) return kRefused;
      if (room) c += blank ? u' ' : sep[2];
    } else if (k == 0) {
      if (!digit(at, '0', &c)) return kRefused;
    } else if (k == used && sign != 0 && !sign_after) {
      c = sign;
      if (room) c.insert(c.begin(), fill);  // the sign stays against the digits
    } else {
      c = fill;
      if (room) c += fill;
    }
  }
  std::u16string res;
  size_t after_number = 0;
  int k = ipos - 1, dk = 0;
  for (int i = 0; i <= pic.n; ++i) {
    if (i == pic.point) res += blank ? u' ' : sep[3];
    if (i == pic.n) break;
    if (pic.p[i].literal) {
      res += blank ? u' ' : pic.p[i].c;
      continue;
    }
    if (pic.point < 0 || i < pic.point) {
      res += ints[static_cast<size_t>(k--)];
    } else if (overflow) {
      res += over;
    } else {
      char c = dk < static_cast<int>(fpart.size()) ? fpart[static_cast<size_t>(dk)] : '0';
      if (!digit(i, c, &res)) return kRefused;
      ++dk;
    }
    after_number = res.size();
  }
  if (sign_after && sign != 0) res.insert(after_number, 1, sign);
  if (zblank) res.assign(res.size(), u' ');
  *out = res;
  return overflow || form == 2 ? kOverflow : 0;
}

int lay_text(std::u16string* out, const std::u16string& text, const char* opts, const Picture& pic,
             bool date) {
  std::u16string t = text;
  for (size_t i = 0; i < t.size(); ++i)
    if (t[i] == 9) t.replace(i, 1, u"    ");
  int first = -1, last = -1;
  for (int i = 0; i < pic.n; ++i)
    if (!pic.p[i].literal) {
      if (first < 0) first = i;
      last = i;
    }
  // Letter pictures cut blanks, and so does a code of the code table that
  // stands for one of them or accepts a blank.
  auto cuts = [&](int i) {
    if (i < 0) return false;
    char16_t c = pic.p[i].c;
    if (c == 'A' || c == 'B' || c == 'a') return true;
    const char* accepted = nullptr;
    const char* pics = ter_code_pic(c, &accepted);
    if (pics == nullptr) return false;
    return std::strpbrk(pics, "ABa") != nullptr || (accepted != nullptr && std::strchr(accepted, ' ') != nullptr);
  };
  if (!date && cuts(first)) {
    size_t a = t.find_first_not_of(u' ');
    t = a == std::u16string::npos ? u"" : t.substr(a);
    if (cuts(last)) {
      size_t b = t.find_last_not_of(u' ');
      t = b == std::u16string::npos ? u"" : t.substr(0, b + 1);
    }
  } else if (!date && cuts(last)) {
    size_t b = t.find_last_not_of(u' ');
    t = b == std::u16string::npos ? u"" : t.substr(0, b + 1);
  }
  bool keep = has(opts, 'A');
  bool stars = has(opts, 'X');
  bool blank = has(opts, 'B') || (has(opts, 'z') && t.empty());
  // "{a,b,c,d}": with d above 8 line feed and carriage return are text.
  bool lines = false;
  if (const char* brace = std::strchr(opts, '{')) {
    int b[4] = {0, 0, 0, 0};
    lines = std::sscanf(brace, "{%d,%d,%d,%d}", &b[0], &b[1], &b[2], &b[3]) == 4 && b[3] > 8;
  }
  std::u16string res;
  size_t k = 0;
  for (int i = 0; i < pic.n; ++i) {
    if (pic.p[i].literal) {
      res += blank ? u' ' : pic.p[i].c;
      continue;
    }
    if (k >= t.size()) {
      res += u' ';
      continue;
    }
    char16_t shown = t[k];
    bool line_end = lines && (shown == 10 || shown == 13);
    if (!line_end && !dsp_accept(pic.p[i].c, t[k], keep, &shown)) return date ? 186 : kRefused;
    res += stars ? u'*' : shown;
    ++k;
  }
  *out = res;
  return 0;
}

// Option "TD": a text that is one keyword of the language (blanks around
// it aside) is refused.
bool is_keyword(const std::u16string& text) {
  size_t a = text.find_first_not_of(u' ');
  if (a == std::u16string::npos) return false;
  size_t b = text.find_last_not_of(u' ');
  char word[kKwLongest + 2];
  size_t n = 0;
  for (size_t i = a; i <= b; ++i) {
    char16_t c = text[i];
    bool ident = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
                 c == u'_' || c == u'$';
    if (!ident || n > kKwLongest) return false;
    word[n++] = static_cast<char>(c);
  }
  word[n] = 0;
  return kw_find(word) == 1;
}

// Option "T": keyword tokens shown as their keywords, plain words upper
// case (what fits in a text of 256 characters).
void expand_keywords(std::u16string* text) {
  char16_t out[kMenuText + 1];
  if (exp_kwu(out, kMenuText + 1, text->c_str()) < 0) raz_err();
  *text = out;
}

const char* const kMonths[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                               "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// A date read from a text (see formats.h); 0 when the text is no date.
DateNum text_date(std::u16string t, const Picture& pic) {
  char order[3] = {'D', 'M', 'Y'};
  bool marked = !t.empty() && t[0] == 7;
  if (marked) {
    t.erase(0, 1);
    order[0] = 'Y', order[1] = 'M', order[2] = 'D';
  } else {
    int k = 0;
    for (int i = 0; i < pic.n && k < 3; ++i) {
      char16_t c = pic.p[i].literal ? 0 : pic.p[i].c;
      if (c == 'd') c = 'D';
      if (c == 'y') c = 'Y';
      if ((c == 'D' || c == 'M' || c == 'Y') && std::memchr(order, c, static_cast<size_t>(k)) == nullptr)
        order[k++] = static_cast<char>(c);
    }
    const char all[] = "DMY";
    for (char c : all)
      if (c != 0 && k < 3 && std::memchr(order, c, static_cast<size_t>(k)) == nullptr) order[k++] = c;
  }
  int len = static_cast<int>(t.size());
  if (len < 4 || len > 10 || t[0] < '0' || t[0] > '9') return 0;
  // Components in order: four characters hold two (the day is left out).
  char comp[3];
  int ncomp = 0;
  for (char c : order)
    if (len > 4 || c != 'D') comp[ncomp++] = c;
  int vals[3] = {0, 0, 0};
  size_t at = 0;
  for (int i = 0; i < ncomp; ++i) {
    while (at < t.size() && (t[at] < '0' || t[at] > '9')) ++at;
    int maxd = comp[i] == 'Y' ? (len > 7 ? 4 : 2) : 2;
    if (comp[i] == 'Y' && i == ncomp - 1) maxd = 4;
    int v = 0, nd = 0;
    while (at < t.size() && t[at] >= '0' && t[at] <= '9' && nd < maxd) {
      v = v * 10 + (t[at++] - '0');
      ++nd;
    }
    vals[i] = v;
  }
  int y = 0, m = 0, d = 1;
  for (int i = 0; i < ncomp; ++i) {
    if (comp[i] == 'Y') y = vals[i];
    if (comp[i] == 'M') m = vals[i];
    if (comp[i] == 'D') d = vals[i];
  }
  DateNum dn = 0;
  if (ymd_date(&dn, y, m, d, 0) < 0) {
    raz_err();
    return 0;
  }
  return dn;
}

int lay_date(std::u16string* out, TypedValue* value, const char* opts, const Picture& pic) {
  DateNum dn = 0;
  if (value->type == VT_DATE) {
    dn = value->date;
  } else if (value->type == VT_LONGTEXT) {
    if (value->text != nullptr)
      dn = text_date(std::u16string(wst_buf(value->text), static_cast<size_t>(wst_len(value->text))), pic);
  } else if (value->type != 0) {
    return kRefused;
  }
  if (dn == 0) {
    if (!has(opts, 'Z')) return kRefused;
    out->assign(static_cast<size_t>(pic.n), u' ');
    return 0;
  }
  int y = 0, m = 0, d = 0;
  if (date_ymd(dn, &y, &m, &d) < 0 || m < 1 || m > 12) {
    raz_err();
    return kRefused;  // no date (a day number out of the calendar)
  }
  // The time of day is the current time.
  int hh = 0, mm = 0, ss = 0;
  if (time_split(time_now(), &hh, &mm, &ss) < 0) raz_err();
  std::u16string res;
  for (int i = 0; i < pic.n;) {
    const Pos& p = pic.p[i];
    if (p.literal) {
      res += has(opts, 'B') ? u' ' : p.c;
      ++i;
      continue;
    }
    int run = 1;
    while (i + run < pic.n && !pic.p[i + run].literal && pic.p[i + run].c == p.c) ++run;
    char buf[32];
    switch (p.c) {
      case 'D': case 'd': std::snprintf(buf, sizeof buf, "%0*d", run, d); break;
      case 'Y': case 'y': {
        std::snprintf(buf, sizeof buf, "%04d", y);
        std::string s = buf;
        if (run < static_cast<int>(s.size())) s = s.substr(s.size() - static_cast<size_t>(run));
        std::snprintf(buf, sizeof buf, "%s", s.c_str());
        break;
      }
      case 'M':
        if (run <= 2) {
          std::snprintf(buf, sizeof buf, "%0*d", run, m);
        } else if (run == 3) {
          std::snprintf(buf, sizeof buf, "%s", kMonths[m - 1]);
        } else {
          // The month's name (UTF-8 in the message file), cut or padded to
          // the run.
          char16_t name[kDspMax + 1];
          if (u8tow(name, get_mess(0, 0, m), kDspMax + 1) < 0) {
            raz_err();
            name[0] = 0;
          }
          std::u16string w(name);
          w.resize(static_cast<size_t>(run), u' ');
          res += w;
          i += run;
          continue;
        }
        break;
      case 'h': std::snprintf(buf, sizeof buf, "%0*d", run, hh); break;
      case 'm': std::snprintf(buf, sizeof buf, "%0*d", run, mm); break;
      case 's': std::snprintf(buf, sizeof buf, "%0*d", run, ss); break;
      default:
        out->assign(static_cast<size_t>(pic.n), u' ');  // not a date picture: an empty date
        return 0;
    }
    std::string s = buf;
    s.resize(static_cast<size_t>(run), ' ');
    for (char c : s) res += static_cast<unsigned char>(c);
    i += run;
  }
  *out = res;
  return 0;
}

// The value as a character text (a number in its shortest form). False
// when it has no such form.
bool value_text(TypedValue* value, std::u16string* text) {
  text->clear();
  if (value->type == VT_LONGTEXT) {
    if (value->text != nullptr) text->assign(wst_buf(value->text), static_cast<size_t>(wst_len(value->text)));
    return true;
  }
  if (value->type == 0) return true;
  TypedValue copy = *value;
  copy.text = nullptr;
  if (todbl(&copy) < 0) {
    raz_err();
    return false;
  }
  char b[64];
  std::snprintf(b, sizeof b, "%.15g", copy.real);
  for (const char* q = b; *q != 0; ++q) *text += static_cast<char16_t>(*q);
  return true;
}

}  // namespace

int dsp_apply(char16_t* out, TypedValue* value, const char* format, const char16_t* sep) {
  out[0] = 0;
  if (sep == nullptr) sep = ter_sca();
  char opts[kDspMax + 1], picture[kDspMax + 1];
  // The value as a character text: its length sizes the default picture
  // of kind K.
  std::u16string text;
  bool is_text = value_text(value, &text);
  int kind = dsp_split(opts, picture, format, value->type, is_text ? static_cast<int>(text.size()) : -1);
  Picture pic;
  if (!expand(picture, &pic)) return kRefused;
  std::u16string res;
  int r;
  switch (kind) {
    case 1: r = lay_number(&res, value, opts, pic, sep); break;
    case 0: r = lay_date(&res, value, opts, pic); break;
    case 2: {
      if (!is_text) return kRefused;
      if (std::strstr(opts, "TD") != nullptr) {
        if (is_keyword(text)) return kRefused;
      } else if (has(opts, 'T')) {
        expand_keywords(&text);
      }
      r = lay_text(&res, text, opts, pic, false);
      break;
    }
    case 3: {
      // A menu of the language messages ("A" and a chapter) or of the
      // message file ("S") goes into slot 0; one that cannot be loaded
      // falls back to kind K.
      if (opts[1] == 'S' || opts[1] == 'A') {
        int chapter = std::atoi(opts + 2);
        if (lib_mess(0, chapter, opts[1] == 'A') < 0) {
          raz_err();
          opts[0] = 'K';
          return dsp_apply(out, value, (std::string("K") + (opts + 2) + ":" + picture).c_str(), sep);
        }
      }
      int32_t entry = -1;
      if (value->type == VT_INT) {
        entry = value->integer;
      } else if (value->type != 0) {
        TypedValue copy = *value;
        copy.text = nullptr;
        if (exintg(&copy, &entry) < 0) {
          raz_err();
          entry = -1;
        }
      }
      char16_t text[kMenuText + 1] = {0};
      if (entry >= 0 && entry <= 255) lib_get(0, entry, text);
      // Every character is checked against the first picture character.
      Picture one = pic;
      for (int i = 0; i < one.n; ++i)
        if (!one.p[i].literal) one.p[i].c = pic.p[0].c;
      r = lay_text(&res, text, opts, one, false);
      break;
    }
    default: return kRefused;
  }
  if (r == kRefused || r == 186) return r;
  if (res.size() > 2 * kDspMax) res.resize(2 * kDspMax);
  std::memcpy(out, res.data(), res.size() * sizeof(char16_t));
  out[res.size()] = 0;
  return r;
}

int format_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int r = bi_eval(v, u, &call, 1);
  if (r < 0) return r;
  if (v->type != VT_LONGTEXT) return bi_err(E_TYPE, &call);
  char format[kDspMax + 1];
  int len = v->text != nullptr ? wst_len(v->text) : 0;
  if (len > kDspMax) len = kDspMax;
  for (int i = 0; i < len; ++i) format[i] = static_cast<char>(wst_buf(v->text)[i] & 0xFF);
  format[len] = 0;
  EvalTemp value;
  if ((r = bi_eval(&value.v, u, &call, 2)) < 0) return r;
  static char16_t out[2 * kDspMax + 1];
  dsp_apply(out, &value.v, format, nullptr);
  return val_settext(v, out, -1);
}

}  // namespace tmr
