// tool_startup_exit.cpp - the error printer and the error exit of the
// development tools.
//
//   message 7 of chapter 17 (the error number) LF
//   the caller's text, or message 8 of chapter 17 (line, column) when the
//     compiled statement's line is not 0
//   LF error line LF (with the parse's detail, tool_detail)
//
// NOTES
// - The messages are formats of the message file: only "%d" and "%%" are
//   read in them (tool_mess), never handed to printf.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/tool_startup.h"

namespace tmr {

namespace {

std::string g_source;  // tool_source
std::string g_detail;  // tool_detail

// Appends c to out (holding *len characters, room n).
void put(char* out, int n, int* len, char c) {
  if (*len < n - 1) out[(*len)++] = c;
}

void put_int(char* out, int n, int* len, int value) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", value);
  for (const char* p = digits; *p != '\0'; ++p) put(out, n, len, *p);
}

}  // namespace

void tool_source(const char* path) {
  g_source = path != nullptr ? path : "";
  if (path == nullptr) g_detail.clear();  // the next failure is not this source's
}

void tool_detail(const char* text) { g_detail = text != nullptr ? text : ""; }

char* tool_mess(char* out, int n, int number, int a, int b) {
  if (n < 1) return out;
  const char* m = get_mess(0, kToolMessChapter, number);
  char text[256];
  std::strncpy(text, m, sizeof text - 1);  // the shared buffer may change
  text[sizeof text - 1] = '\0';
  const int args[] = {a, b};
  int used = 0;
  int len = 0;
  for (const char* p = text; *p != '\0'; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      put(out, n, &len, '%');
      ++p;
    } else if (p[0] == '%' && p[1] == 'd' && used < 2) {
      put_int(out, n, &len, args[used++]);
      ++p;
    } else {
      put(out, n, &len, *p);
    }
  }
  out[len] = '\0';
  return out;
}

void err_line(char out[256]) {
  char line[256];
  errtxt(line);
  const char* buf = tool_errbuf();
  std::string s = line;
  if (buf[0] != '\0') {
    // The buffer's text in place of the name part.
    const char* rest = line;
    char name[256];
    errnam(name);
    size_t skip = std::strlen(name);
    if (skip > 0 && std::strncmp(line, name, skip) == 0 && std::strncmp(line + skip, " : ", 3) == 0) {
      rest = line + skip + 3;
    }
    s = buf;
    if (rest[0] != '\0') s += std::string(" : ") + rest;
  }
  if (!g_detail.empty()) s += (s.empty() ? "" : " : ") + g_detail;
  size_t n = s.size() < 255 ? s.size() : 255;
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
}

void err_print(void* out, const char* text) {
  FILE* f = out != nullptr ? static_cast<FILE*>(out) : stdout;
  int number = err_last();
  char m[256];
  std::fprintf(f, "%s\n", tool_mess(m, sizeof m, kToolMessError, number, 0));
  int line = 0;
  int col = 0;
  stmt_srcpos(&line, &col);
  if (text != nullptr) {
    std::fputs(text, f);
  } else if (line != 0) {
    std::fputs(tool_mess(m, sizeof m, kToolMessPlace, line, col), f);
  }
  if (err_first() == 0 && number != 0) seterr(number, "");
  char e[256];
  err_line(e);
  std::fprintf(f, "\n%s\n", e);
  std::fflush(f);
  if (!g_source.empty()) {
    const int file_line = line != 0 ? line + cmp_src_lines() : 0;
    std::fprintf(stderr, "%s:%d:%d: %s\n", g_source.c_str(), file_line, col, e);
    std::fflush(stderr);
  }
}

int err_status() {
  int number = err_last();
  return number >= 1 && number <= 255 ? number : 1;
}

void err_exit(const char* text) {
  err_print(nullptr, text);
  std::exit(err_status());
}

void err_prt(const char* text, int stop) {
  err_print(nullptr, text);
  if (stop != 0) std::exit(err_status());
}

}  // namespace tmr
