/* mail_grammar.y - the grammar of mail descriptions.
 *
 * An LALR(1) grammar over the scanner ml_lex (mail_lex.cpp). Its actions
 * build the description's records in the unit given to ml_begin (mail.h
 * lists them): header fields, parts with their content types and
 * parameters, body lines; the message record becomes the unit's entry.
 *
 * Every semantic value is an int: a record index, a pool offset or a
 * keyword number. A pool that cannot grow aborts the parse with its error.
 */

%define api.prefix {ml_}
%define api.pure full
%define api.token.prefix {ML_}
%define api.value.type {int}
%expect 0

%code {
#include <cstdio>
#include <cstring>

#include "devtools/compiler/compile_context.h"
#include "tools/mail/mail.h"

// Fixed stacks of 150 entries: a deeper parse fails ("memory exhausted",
// written as "yacc stack overflow").
#define YYINITDEPTH 150
#define YYMAXDEPTH 150

namespace {

tmr::CodeUnit* g_unit = nullptr;
int g_fail = 0;  // the pools' error, 0 when none

// A record; on a pool failure the parse is aborted by the caller's macro.
int rec(int op, int a1, int a2, int a3, int flags) {
  int r = tmr::add_ins(g_unit, op, a1, a2, a3, flags, 0);
  if (r < 0 && g_fail == 0) g_fail = r;
  return r < 0 ? 0 : r;
}

void chain(int first, int next) {
  int r = tmr::upinxt(g_unit, first, next);
  if (r < 0 && g_fail == 0) g_fail = r;
}

int str(const char* text) {
  int r = tmr::ml_putstr(g_unit, text);
  if (r < 0 && g_fail == 0) g_fail = r;
  return r < 0 ? 0 : r;
}

// A word (identifier offset) as a string of the string pool.
int word_str(int ide) { return str(tmr::ml_ide(g_unit, ide).c_str()); }

}  // namespace

#define CHECK \
  do {                    \
    if (g_fail != 0) YYABORT; \
  } while (0)

int ml_lex(int* value) { return tmr::ml_lex(value); }

namespace {
bool g_quiet = false;
}

void tmr::ml_set_quiet(bool quiet) { g_quiet = quiet; }

void ml_error(const char* msg) {
  if (tmr::ml_overflow() || g_quiet) return;
  std::fputs(std::strcmp(msg, "memory exhausted") == 0 ? "yacc stack overflow\n" : "syntax error\n",
             stderr);
}
}

%token CRLF 257
%token CTYTOK 258
%token DESCRIPT 259
%token ENDFLD 260
%token ENTTOK 261
%token PRTDEB 262
%token STRING 263
%token STRNG8 264
%token MYCOCO 265
%token TXT8 266
%token TOKEN 267
%token TYPTOK 268

%%

directives
  : field_list ENDFLD message_body {
      int attr = rec(tmr::kMlCword, tmr::kKwBoundary, 0, 0, 0);
      int param = rec(tmr::kMlParam, attr, str(tmr::kMlBoundary), 0, 1);
      int type = rec(tmr::kMlCword, tmr::kKwMultipart, 0, 0, 0);
      int sub = rec(tmr::kMlCword, tmr::kKwMixed, 0, 0, 0);
      int ctype = rec(tmr::kMlCtype, type, sub, param, 0);
      int msg = rec(tmr::kMlTextPart, $1, $3, ctype, 0);
      CHECK;
      g_unit->entry = static_cast<uint16_t>(msg);
      $$ = msg;
    }
  ;

field_list
  : field { $$ = $1; }
  | field_list CRLF field { chain($1, $3); CHECK; $$ = $1; }
  ;

field
  : field_name ':' field_body_opt { $$ = rec(tmr::kMlField, $1, $3, 0, 0); CHECK; }
  ;

field_name
  : ENTTOK { $$ = rec(tmr::kMlHeaderName, $1, 0, 0, 0); CHECK; }
  ;

field_body_opt
  : %empty { $$ = 0; }
  | MYCOCO { $$ = $1; }
  ;

message_body
  : part_impl { $$ = $1; }
  | part_list { $$ = $1; }
  | part_list part_impl { chain($1, $2); CHECK; $$ = $1; }
  ;

part_list
  : part { $$ = $1; }
  | part_list part { chain($1, $2); CHECK; $$ = $1; }
  ;

part
  : part_desc { $$ = $1; }
  | part_impl part_desc { chain($1, $2); CHECK; $$ = $1; }
  ;

part_desc
  : PRTDEB carlin content_type desc_opt value CRLF {
      int name = ($5 >> 16) == 0 ? word_str($5 & 0xFFFF) : ($5 & 0xFFFF);
      $$ = rec($2 ? tmr::kMlInlinePart : tmr::kMlFilePart, 0, name, $3, $4);
      CHECK;
    }
  ;

carlin
  : %empty { $$ = 0; }
  | '<' { $$ = 1; }
  ;

part_impl
  : body_line_list {
      const tmr::InstrRec* first = tmr::ml_rec(g_unit, $1);
      bool seven = first != nullptr && first->opcode == tmr::kMlWord;
      int attr = rec(tmr::kMlCword, tmr::kKwCharset, 0, 0, 0);
      int param = rec(tmr::kMlParam, attr, str(seven ? "us-ascii" : "iso-8859-1"), 0, 1);
      int type = rec(tmr::kMlCword, tmr::kKwText, 0, 0, 0);
      int sub = rec(tmr::kMlCword, tmr::kKwPlain, 0, 0, 0);
      int ctype = rec(tmr::kMlCtype, type, sub, param, 0);
      $$ = rec(tmr::kMlTextPart, 0, $1, ctype, 0);
      CHECK;
    }
  ;

body_line_list
  : body_line { $$ = $1; }
  | body_line_list body_line {
      chain($1, $2);
      const tmr::InstrRec* line = tmr::ml_rec(g_unit, $2);
      if (line != nullptr && line->opcode == tmr::kMlLine8) {
        int r = tmr::upicod(g_unit, $1, tmr::kMlLine8);
        if (r < 0 && g_fail == 0) g_fail = r;
      }
      CHECK;
      $$ = $1;
    }
  ;

body_line
  : CRLF { $$ = rec(tmr::kMlWord, 0, 0, 0, 0); CHECK; }
  | MYCOCO CRLF { $$ = rec(tmr::kMlWord, $1, 0, 0, 0); CHECK; }
  | TXT8 CRLF { $$ = rec(tmr::kMlLine8, $1, 0, 0, 0); CHECK; }
  ;

content_type
  : type '/' type parameter_list_opt { $$ = rec(tmr::kMlCtype, $1, $3, $4, 0); CHECK; }
  ;

parameter_list_opt
  : %empty { $$ = 0; }
  | parameter_list { $$ = $1; }
  ;

parameter_list
  : parameter { $$ = $1; }
  | parameter_list parameter { chain($1, $2); CHECK; $$ = $1; }
  ;

parameter
  : ';' attribute '=' value { $$ = rec(tmr::kMlParam, $2, $4 & 0xFFFF, 0, $4 >> 16); CHECK; }
  ;

attribute
  : TOKEN { $$ = rec(tmr::kMlWord, $1, 0, 0, 0); CHECK; }
  ;

/* A value carries its kind above its 16-bit offset: 0 word, 1 string,
   2 8-bit string. */
value
  : TOKEN { $$ = $1; }
  | STRING { $$ = (1 << 16) | $1; }
  | STRNG8 { $$ = (2 << 16) | $1; }
  ;

type
  : TOKEN { $$ = rec(tmr::kMlWord, $1, 0, 0, 0); CHECK; }
  | CTYTOK { $$ = rec(tmr::kMlCword, $1, 0, 0, 0); CHECK; }
  ;

desc_opt
  : %empty { $$ = 0; }
  | DESCRIPT { $$ = $1; }
  ;

%%

namespace tmr {

int ml_parse() {
  g_fail = 0;
  g_unit = ml_unit();
  int r = ::ml_parse();
  if (ml_overflow()) return 2;
  if (g_fail != 0) return g_fail;
  return r == 0 ? 0 : 1;
}

}  // namespace tmr
