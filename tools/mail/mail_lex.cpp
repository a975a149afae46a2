// mail_lex.cpp - the scanner of mail descriptions: four start states.
//
//   header name  ":" -> header value; words (keywords), strings, line feed
//   header value the rest of the line (7-bit) as one token; "\n\n" -> body;
//                "\n" -> header name
//   body         lines (7-bit or 8-bit); "\n" before "#" -> part line
//   part line    "#" (not before a word character), "/", "[...]", words,
//                strings; "\n" before "#" stays, "\n" -> body
//
// NOTES
// - The longest match wins, as in a table-driven scanner: "#" followed by a
//   word character is a word; a line with an 8-bit character is one 8-bit
//   line, not a 7-bit token and a character.
// - A token longer than 255 characters ends the scan (ml_overflow).
#include <cstring>
#include <string>

#include "tools/mail/mail.h"

namespace tmr {

namespace {

enum State { kHeaderName, kHeaderValue, kBody, kPartLine };

struct Scanner {
  CodeUnit* u = nullptr;
  const unsigned char* p = nullptr;
  size_t len = 0;
  size_t pos = 0;
  State state = kHeaderName;
  bool first_body_line = false;
  bool overflow = false;
};

Scanner g;

// The character at pos + k, 0 at the end (a zero byte ends the input).
int peek(size_t k = 0) { return g.pos + k < g.len ? g.p[g.pos + k] : 0; }

bool is_word(int c) {
  return c != 0 && (std::strchr("!#$%&'*+-^_`{|}~", c) != nullptr || (c >= '0' && c <= '9') ||
                    (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'));
}
bool is_7bit(int c) { return c >= 1 && c <= 126 && c != '\n'; }

// A token's text: false (overflow) when longer than 255 characters.
bool fits(const std::string& s) {
  if (s.size() <= static_cast<size_t>(kMlTokenMax)) return true;
  g.overflow = true;
  return false;
}

// Stores a value; a pool failure ends the input like an overflow would not:
// the parser sees the end and fails on its own.
int store_ide(const std::string& s) {
  int r = stfide(g.u, s.c_str());
  return r < 0 ? 0 : r;
}
int store_str(const std::string& s) {
  if (s.empty()) return 0;
  int r = ml_putstr(g.u, s);
  return r < 0 ? 0 : r;
}

int word_token(int* value) {
  std::string w;
  while (is_word(peek())) w.push_back(static_cast<char>(g.p[g.pos++]));
  if (!fits(w)) return 0;
  int number = 0, token = 0;
  if (ml_kw(w.c_str(), &number, &token) == 1) {
    *value = number;
    return token;
  }
  *value = store_ide(w);
  return kTokToken;
}

// A double-quoted string when it is closed; else the quote alone.
int string_token(int* value) {
  size_t i = 1;
  std::string s;
  bool eight = false;
  for (;;) {
    int c = peek(i);
    if (c == 0) {
      g.pos++;
      *value = 0;
      return '"';
    }
    if (c == '"') break;
    if (c == '\\' && peek(i + 1) != 0) {
      s.push_back(static_cast<char>(c));
      c = peek(++i);
    }
    if (c >= 127) eight = true;
    s.push_back(static_cast<char>(c));
    i++;
  }
  g.pos += i + 1;
  if (!fits(s)) return 0;
  *value = store_str(s);
  return eight ? kTokStrng8 : kTokString;
}

// The rest of the line from pos; *eight when it holds an 8-bit character.
std::string rest_of_line(bool* eight) {
  std::string s;
  *eight = false;
  for (int c; (c = peek()) != 0 && c != '\n'; g.pos++) {
    if (c >= 127) *eight = true;
    s.push_back(static_cast<char>(c));
  }
  return s;
}

int header_value(int* value) {
  while (peek() == ' ') g.pos++;
  int c = peek();
  if (c == 0) return 0;
  if (c == '\n') {
    if (peek(1) == '\n') {
      g.pos += 2;
      g.state = kBody;
      g.first_body_line = true;
      return kTokEndfld;
    }
    g.pos++;
    g.state = kHeaderName;
    return kTokCrlf;
  }
  if (!is_7bit(c)) {
    g.pos++;
    *value = 0;
    return c;
  }
  std::string s;
  while (is_7bit(peek())) s.push_back(static_cast<char>(g.p[g.pos++]));
  if (!fits(s)) return 0;
  *value = store_ide(s);
  return kTokMycoco;
}

int body(int* value) {
  bool first = g.first_body_line;
  g.first_body_line = false;
  int c = peek();
  if (c == 0) return 0;
  if (c == '\n') {
    g.pos++;
    if (peek() == '#') g.state = kPartLine;
    return kTokCrlf;
  }
  if (c == '#' && !(first && peek(1) == '#')) {
    g.pos++;
    *value = 0;
    return c;
  }
  if (c == '#') g.pos++;  // "##" on the first line: one "#" dropped
  bool eight = false;
  std::string s = rest_of_line(&eight);
  if (!fits(s)) return 0;
  *value = store_str(s);
  return eight ? kTokTxt8 : kTokMycoco;
}

// "[" text "]" with 7-bit characters and line feeds; else "[" alone.
int description(int* value) {
  size_t i = 1;
  for (int c; (c = peek(i)) != ']'; i++) {
    if (c == 0 || (c != '\n' && !is_7bit(c))) {
      g.pos++;
      *value = 0;
      return '[';
    }
  }
  std::string s(reinterpret_cast<const char*>(g.p + g.pos + 1), i - 1);
  g.pos += i + 1;
  if (!fits(s)) return 0;
  *value = store_ide(s);
  return kTokDescript;
}

int part_line(int* value) {
  int c = peek();
  if (c == '\n') {
    g.pos++;
    if (peek() != '#') g.state = kBody;
    return kTokCrlf;
  }
  if (c == '#' && !is_word(peek(1))) {
    g.pos++;
    return kTokPrtdeb;
  }
  if (c == '[') return description(value);
  if (is_word(c)) return word_token(value);
  if (c == '"') return string_token(value);
  g.pos++;
  *value = 0;
  return c;
}

int header_name(int* value) {
  int c = peek();
  if (c == ':') {
    g.pos++;
    g.state = kHeaderValue;
    return ':';
  }
  if (c == '\n') {
    g.pos++;
    return kTokCrlf;
  }
  if (is_word(c)) return word_token(value);
  if (c == '"') return string_token(value);
  g.pos++;
  *value = 0;
  return c;
}

}  // namespace

void ml_begin(CodeUnit* u, const char* text, size_t len) {
  g = Scanner{};
  g.u = u;
  g.p = reinterpret_cast<const unsigned char*>(text);
  g.len = len;
  const void* nul = std::memchr(text, 0, len);
  if (nul != nullptr) g.len = static_cast<size_t>(static_cast<const char*>(nul) - text);
}

bool ml_overflow() { return g.overflow; }

CodeUnit* ml_unit() { return g.u; }

int ml_lex(int* value) {
  *value = 0;
  if (g.overflow) return 0;
  if (g.state == kHeaderValue) return header_value(value);
  if (g.state == kBody) return body(value);
  // Blanks between the tokens of the other states.
  while (peek() == ' ' || peek() == '\t') g.pos++;
  if (peek() == 0) return 0;
  return g.state == kPartLine ? part_line(value) : header_name(value);
}

}  // namespace tmr
