// expr_parser_run.cpp - the parse runner and its recorded outcome.
//
// cmp_run runs a grammar's parse function with a compile context; grammar
// actions and the token source record messages here (cmp_err, cmp_errm,
// cmp_yyerror) and abort through cmp_abort, which unwinds to cmp_run.
//
// Outcome of a parse:
//   parse returned 0, nothing recorded        -> 0
//   parse returned non-zero, or recorded      -> error 5
//   aborted, a fault position recorded        -> error 5 (the context freed)
//   aborted, no position (a pool, a read)     -> error 31 (the context freed)
//
// NOTES
// - The state is process-wide: one parse at a time.
#include <cstring>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/parse/expr_parser.h"
#include "lang/parse/expr_parser_build.h"
#include "lang/parse/expr_parser_internal.h"
#include "lang/parse/lexer.h"

namespace tmr {

namespace {

// Thrown by cmp_abort, caught by cmp_run only.
struct CmpAbort {};

struct CmpState {
  CodeUnit* unit = nullptr;  // context of the running parse
  char text[256] = {};       // message recorded last
  int chapter = 0;
  int number = 0;
  bool flag = false;         // an error was recorded
  bool pos_set = false;      // a fault position was recorded
  int line = 0;
  int col = 0;
  LexValue last = {};        // token read last
  char what[256] = {};       // cmp_errwhat
};

CmpState st;

void put_text(const char* text) {
  std::strncpy(st.text, text != nullptr ? text : "", sizeof st.text - 1);
  st.text[sizeof st.text - 1] = '\0';
}

void put_pos(const LexValue& at) {
  st.pos_set = true;
  st.line = at.line;
  st.col = at.col;
}

}  // namespace

CodeUnit* cmp_unit() { return st.unit; }

void cmp_err(const char* text) {
  put_text(text);
  st.chapter = 0;
  st.number = 0;
  st.flag = true;
}

void cmp_errm(int chapter, int number, const LexValue* at) {
  put_text(get_mess(0, chapter, number));
  st.chapter = chapter;
  st.number = number;
  st.flag = true;
  if (at != nullptr) put_pos(*at);
}

void cmp_errwhat(const char* text) {
  if (st.what[0] != '\0' || text == nullptr) return;
  std::strncpy(st.what, text, sizeof st.what - 1);
  st.what[sizeof st.what - 1] = '\0';
}

void cmp_yyerror(const char* msg) {
  if (st.flag) return;
  bool full = msg != nullptr && std::strcmp(msg, "memory exhausted") == 0;
  cmp_err(full ? "yacc stack overflow" : "syntax error");
  put_pos(st.last);
}

void cmp_abort(CodeUnit* u) {
  // The source file lives in the context's zone: close it before the zone
  // goes, so that no later close meets a stale slot (and reports error 26
  // in place of the parse's own error).
  cls_src();
  if (u != nullptr) raz_ctx(u);
  throw CmpAbort{};
}

int cmp_lex(LexValue* out) {
  int t = lex_next(st.unit, out);
  st.last = *out;
  if (t >= 0) return t;
  if (t == -E_SYNTAX) {
    int chapter = 0;
    int number = 0;
    const char* text = lex_fault(&chapter, &number);
    if (chapter == 0 && number == 0) {
      cmp_err(text);
      put_pos(*out);
    } else {
      cmp_errm(chapter, number, out);
    }
  } else {
    cmp_errm(kMessChapterError, -t, nullptr);
  }
  cmp_abort(st.unit);
}

int cmp_run(CodeUnit* u, CmpParseFn parse) {
  if (parse == nullptr) parse = exp_run;
  st = CmpState{};
  st.unit = u;
  int r = 0;
  bool aborted = false;
  try {
    r = parse();
  } catch (const CmpAbort&) {
    aborted = true;
  }
  lex_reset();
  st.unit = nullptr;
  if (aborted) return seterr(st.pos_set ? E_SYNTAX : E_NOMEM, "");
  if (r != 0 || st.flag) return seterr(E_SYNTAX, "");
  return 0;
}

const char* cmp_errtxt() { return st.text; }

const char* cmp_errwhat() { return st.what; }

void cmp_errmsg(int* chapter, int* number) {
  if (chapter != nullptr) *chapter = st.chapter;
  if (number != nullptr) *number = st.number;
}

int cmp_errpos(int* line, int* col) {
  if (line != nullptr) *line = st.pos_set ? st.line : 0;
  if (col != nullptr) *col = st.pos_set ? st.col : 0;
  return st.pos_set ? 1 : 0;
}

}  // namespace tmr
