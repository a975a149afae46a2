/* expr_grammar.y - the grammar of texts compiled at run time.
 *
 * An LALR(1) grammar over the language's lexer (lexer.h), run by cmp_run
 * (expr_parser.h). The first token is the entry mode that cmp_str took
 * from the text's first character; without one the text is a list of
 * assignment lines. Actions build ExprNode trees with the builders of
 * expr_parser_build.h in the running compile context.
 *
 * Operators, loosest first, all left-associative:
 *   |   &   ?   = < > <= >= <>   + -   * /   prefix - + !   ^ (also ^^)
 * "<=", ">=" and "<>" are two tokens each ("< =" is "<="). A prefix sign
 * straight after the same sign ("a - -b", "- -b") is refused (21/30).
 *
 * Nodes built (code, operand, first, second; value type where set):
 *   constants          302 int, 303 decimal, 306 string: the pool index;
 *                      307 date "[" y "/" m "/" d "]": integer-pool index
 *                      of the day number
 *   variable           309 VarRef; system variable 310 its number, value
 *                      type = class reference; first = index chain,
 *                      second = upper-bound chain when an index has ".."
 *                      (indexes without one get a code-0 node there)
 *   E1 op E2           258 + 259 - 260 * 261 / 262 ^ 264 | 266 & 265 ?
 *                      271 = 269 < 267 > 270 <= 268 >= 272 <>
 *   - E, ! E           256, 257; "+ E" and "( E )" are E itself
 *   f, f()             code f (functions without arguments)
 *   f(E, ...)          code f, operand = the argument count (ck_narg)
 *   type(V), dim(V)    operand 1, first = V; dim(V, E): operand 2, V then E
 *   f([C]) / f(E)      operand 1, first = class reference (value type 314)
 *                      or E (312); second = E of the two-argument ones
 *   sigma(E,E,E)       90, operand 3; sigma(V = E,E,E): operand 4, the
 *                      three expressions then V
 *   tab$ [ (E) ]       82, operand 0 or 1
 *   func N[.N][(A)]    80, first = 352 over the identifier offsets,
 *                      second = the arguments (a class reference: 322)
 *   func T With [(A)]  80, first = T (306 string, or 312 over E for "= E")
 *   funciu T From V With [(A)]     87, operand = V
 *   funciu T [Using C] With [(A)]  87, value type = C
 *   order item E Desc  332 over E
 *   key part           code = the name's identifier offset, operand = n,
 *                      first, second = a, b (integer-pool indexes, 0 for
 *                      "-" or absent), value type '+' or '-'
 *   class list item    code = the class-reference number
 *   reference item     309/310, 322 class reference, 312 over "= E"
 *   call target        353 string, 354 identifier, 355 End/Return (operand
 *                      the keyword's number)
 *   assignment line    1, operand = value, first = system variable,
 *                      second = index (an empty line: all 0)
 *
 * Error tokens record the specific messages: a missing ")" 21/42, a
 * missing "(" after a function 13/2, a missing "=" 21/48, a bad call
 * target 21/50, a bad class reference 21/49, a bad operand 21/18; the
 * parse then stops. The stacks hold 150 entries ("yacc stack overflow").
 */

%define api.prefix {exp_}
%define api.pure full
%define api.token.prefix {EXP_}
%define api.value.type {tmr::ExpVal}
%expect 0

%code requires {
#include <cstdint>

#include "lang/parse/lexer.h"

namespace tmr {

// A grammar symbol's value.
struct ExpVal {
  LexValue t;      // value word (node, pool index, keyword number) and the
                   // position of the construct's first token
  uint16_t code;   // variable: its node code (309 or 310)
  uint16_t aux;    // variable: value type; index: upper bound; index list:
                   // first node of the upper-bound chain
  uint16_t count;  // index list: items so far
  uint8_t range;   // index, index list: an item has ".."
  uint8_t lead;    // expression: the prefix sign its text starts with
};

}  // namespace tmr
}

%code {
#include <cstring>

#include "core/units/units.h"
#include "core/files/files.h"
#include "lang/parse/expr_parser_build.h"
#include "lang/parse/expr_parser_internal.h"
#include "lang/parse/keyword_list.h"
#include "lang/parse/token.h"

// Fixed stacks of 150 entries: a deeper parse fails ("memory exhausted",
// recorded as "yacc stack overflow"); nothing is ever allocated.
#define YYINITDEPTH 150
#define YYMAXDEPTH 150

namespace {

using tmr::ExpVal;
using tmr::LexValue;

int mode_token = 0;  // the first token of the next parse, 0 when none

tmr::CodeUnit* unit() { return tmr::cmp_unit(); }

int node(int code, int oper, int first, int second, const LexValue& at) {
  return tmr::mk_ep(unit(), code, oper, first, second, at);
}

ExpVal val(int v, const LexValue& at) {
  ExpVal r;
  std::memset(&r, 0, sizeof r);
  r.t = at;
  r.t.value = static_cast<uint16_t>(v);
  return r;
}

// Records a parser message (chapter 21) at `at`; the action then stops.
void refuse(int number, const LexValue& at) {
  tmr::cmp_errm(tmr::kMessChapterParser, number, &at);
}

// Records a message over the "syntax error" already recorded, keeping its
// position.
void message(int chapter, int number) { tmr::cmp_errm(chapter, number, nullptr); }

// A binary operator node.
ExpVal binary(int code, const ExpVal& l, const LexValue& op, const ExpVal& r) {
  ExpVal v = val(node(code, 0, l.t.value, r.t.value, op), l.t);
  v.lead = l.lead;
  return v;
}

// Adds one index (t = lower bound or index, aux = upper bound when range)
// to an index list.
void add_index(ExpVal& list, const ExpVal& item) {
  tmr::CodeUnit* u = unit();
  tmr::lk_ep(u, list.t.value, item.t.value);
  ++list.count;
  if (item.range && !list.range) {
    // The items before get a code-0 node each in the upper-bound chain.
    for (int i = 1; i < list.count; ++i) {
      int z = node(tmr::ND_NONE, 0, 0, 0, item.t);
      if (list.aux == 0) list.aux = static_cast<uint16_t>(z);
      else tmr::lk_ep(u, list.aux, z);
    }
    list.range = 1;
  }
  if (!list.range) return;
  int hi = item.range ? item.aux : node(tmr::ND_NONE, 0, 0, 0, item.t);
  if (list.aux == 0) list.aux = static_cast<uint16_t>(hi);
  else tmr::lk_ep(u, list.aux, hi);
}

// The node of a variable, with its index lists when given.
ExpVal var_node(const ExpVal& var, const ExpVal* idx) {
  int first = idx != nullptr ? idx->t.value : 0;
  int second = idx != nullptr && idx->range ? idx->aux : 0;
  int n = node(var.code, var.t.value, first, second, var.t);
  if (var.aux != 0) tmr::ty_ep(unit(), n, var.aux);
  return val(n, var.t);
}

// A call node whose first argument is a class reference (314) or an
// expression (312).
ExpVal class_call(const ExpVal& f, int first, int second, int vtype) {
  int n = node(f.t.value, 1, first, second, f.t);
  tmr::ty_ep(unit(), n, vtype);
  return val(n, f.t);
}

ExpVal chain(const ExpVal& list, const ExpVal& item) {
  tmr::lk_ep(unit(), list.t.value, item.t.value);
  return list;
}

void set_entry(int root) { unit()->entry = static_cast<uint16_t>(root); }

int exp_lex(EXP_STYPE* v);
void exp_error(const char* msg) { tmr::cmp_yyerror(msg); }

}  // namespace
}

%token RANGE 392 IDENT 398 INT 402 DEC 408 STR 417
%token FN_VAR 287 FUNCIU 303 FUNC 308 SIGMA 365 TAB 374
%token SYSVAR 419 FN_NOARG 420 FN_CLASS 421 FN_TYPE 422 FN_CLASS2 423
%token FN_CALL 424
%token FROM 307 USING 382 WITH 389 END 395 ASC 416
%token M_EXPR 501 M_ORDER 502 M_KEY 503 M_CLASS 504 M_REFS 505 M_CALL 506

%precedence LOWEST
%left '|'
%left '&'
%left '?'
%left '=' '<' '>'
%left '+' '-'
%left '*' '/'
%precedence UNARY
%left '^'

%%

start
  : M_EXPR expr eol               { set_entry($2.t.value); }
  | M_EXPR expr error             { YYABORT; }
  | M_ORDER olist eol             { set_entry($2.t.value); }
  | M_KEY klist eol               { set_entry($2.t.value); }
  | M_CLASS clist eol             { set_entry($2.t.value); }
  | M_REFS rlist eol              { set_entry($2.t.value); }
  | M_CALL target_m eol           { set_entry($2.t.value); }
  | alines                        { set_entry($1.t.value); }
  ;

eol
  : %empty
  | '\n'
  ;

/* ---- expressions ---- */

expr
  : operand                       { $$ = $1; $$.lead = 0; }
  | '(' expr ')'                  { $$ = $2; $$.lead = 0; }
  | '(' expr error                { message(tmr::kMessChapterParser, 42); YYABORT; }
  | '-' expr %prec UNARY
      {
        if ($2.lead == '-') { refuse(30, $1.t); YYABORT; }
        $$ = val(node(tmr::ND_NEG, 0, $2.t.value, 0, $1.t), $1.t);
        $$.lead = '-';
      }
  | '+' expr %prec UNARY
      {
        if ($2.lead == '+') { refuse(30, $1.t); YYABORT; }
        $$ = $2;
        $$.t.line = $1.t.line;
        $$.t.col = $1.t.col;
        $$.lead = '+';
      }
  | '!' expr %prec UNARY
      { $$ = val(node(tmr::ND_NOT, 0, $2.t.value, 0, $1.t), $1.t); }
  | expr '+' expr
      {
        if ($3.lead == '+') { refuse(30, $2.t); YYABORT; }
        $$ = binary(tmr::ND_ADD, $1, $2.t, $3);
      }
  | expr '-' expr
      {
        if ($3.lead == '-') { refuse(30, $2.t); YYABORT; }
        $$ = binary(tmr::ND_SUB, $1, $2.t, $3);
      }
  | expr '*' expr                 { $$ = binary(tmr::ND_MUL, $1, $2.t, $3); }
  | expr '/' expr                 { $$ = binary(tmr::ND_DIV, $1, $2.t, $3); }
  | expr '^' expr                 { $$ = binary(tmr::ND_POW, $1, $2.t, $3); }
  | expr '^' '^' expr %prec '^'   { $$ = binary(tmr::ND_POW, $1, $2.t, $4); }
  | expr '|' expr                 { $$ = binary(tmr::ND_OR, $1, $2.t, $3); }
  | expr '&' expr                 { $$ = binary(tmr::ND_AND, $1, $2.t, $3); }
  | expr '?' expr                 { $$ = binary(tmr::ND_XOR, $1, $2.t, $3); }
  | expr '=' expr                 { $$ = binary(tmr::ND_EQ, $1, $2.t, $3); }
  | expr '<' expr                 { $$ = binary(tmr::ND_LT, $1, $2.t, $3); }
  | expr '>' expr                 { $$ = binary(tmr::ND_GT, $1, $2.t, $3); }
  | expr '<' '=' expr %prec '='   { $$ = binary(tmr::ND_LE, $1, $2.t, $4); }
  | expr '>' '=' expr %prec '='   { $$ = binary(tmr::ND_GE, $1, $2.t, $4); }
  | expr '<' '>' expr %prec '='   { $$ = binary(tmr::ND_NE, $1, $2.t, $4); }
  ;

operand
  : INT                           { $$ = val(node(tmr::ND_INT, $1.t.value, 0, 0, $1.t), $1.t); }
  | DEC                           { $$ = val(node(tmr::ND_DCB, $1.t.value, 0, 0, $1.t), $1.t); }
  | STR                           { $$ = val(node(tmr::ND_STR, $1.t.value, 0, 0, $1.t), $1.t); }
  | '[' INT '/' INT '/' INT ']'
      {
        tmr::CodeUnit* u = unit();
        int d = tmr::mk_date(u, tmr::gtint(u, $2.t.value), tmr::gtint(u, $4.t.value),
                             tmr::gtint(u, $6.t.value), $1.t);
        $$ = val(node(tmr::ND_DATE, d, 0, 0, $1.t), $1.t);
      }
  | ivar %prec LOWEST             { $$ = $1; }
  | call                          { $$ = $1; }
  | error                         { message(tmr::kMessChapterParser, 18); YYABORT; }
  ;

/* ---- variables and class references ---- */

clref
  : '[' IDENT ']'                 { $$ = val(tmr::mk_clref(unit(), $2.t.value, 0), $1.t); }
  | '[' IDENT ':' IDENT ']'
      { $$ = val(tmr::mk_clref(unit(), $2.t.value, $4.t.value), $1.t); }
  | '[' error                     { message(tmr::kMessChapterParser, 49); YYABORT; }
  ;

var
  : IDENT
      { $$ = val(tmr::mk_vref(unit(), 0, $1.t.value), $1.t); $$.code = tmr::ND_VAR; }
  | clref IDENT
      { $$ = val(tmr::mk_vref(unit(), $1.t.value, $2.t.value), $1.t); $$.code = tmr::ND_VAR; }
  | SYSVAR                        { $$ = $1; $$.code = tmr::ND_SYSVAR; }
  | clref SYSVAR
      { $$ = $2; $$.t.line = $1.t.line; $$.t.col = $1.t.col; $$.code = tmr::ND_SYSVAR; $$.aux = $1.t.value; }
  ;

ivar
  : var                           { $$ = var_node($1, nullptr); }
  | var '(' indexes ')'           { $$ = var_node($1, &$3); }
  | var '(' indexes error         { message(tmr::kMessChapterParser, 42); YYABORT; }
  ;

indexes
  : index
      {
        $$ = $1;
        $$.count = 1;
        if (!$1.range) $$.aux = 0;
      }
  | indexes ',' index             { $$ = $1; add_index($$, $3); }
  ;

index
  : expr                          { $$ = $1; $$.range = 0; $$.aux = 0; }
  | expr RANGE expr               { $$ = $1; $$.range = 1; $$.aux = $3.t.value; }
  ;

/* ---- function calls ---- */

call
  : FN_NOARG                      { $$ = val(node($1.t.value, 0, 0, 0, $1.t), $1.t); }
  | FN_NOARG '(' ')'              { $$ = val(node($1.t.value, 0, 0, 0, $1.t), $1.t); }
  | FN_CALL '(' ')'
      {
        int n = tmr::ck_narg(unit(), $1.t.value, 0, $1.t);
        if (n < 0) YYABORT;
        $$ = val(node($1.t.value, n, 0, 0, $1.t), $1.t);
      }
  | FN_CALL '(' exprs ')'
      {
        int n = tmr::ck_narg(unit(), $1.t.value, $3.t.value, $1.t);
        if (n < 0) YYABORT;
        $$ = val(node($1.t.value, n, $3.t.value, 0, $1.t), $1.t);
      }
  | FN_CALL '(' exprs error       { message(tmr::kMessChapterParser, 42); YYABORT; }
  | FN_TYPE '(' ivar ')'          { $$ = val(node($1.t.value, 1, $3.t.value, 0, $1.t), $1.t); }
  | FN_VAR '(' ivar ')'           { $$ = val(node($1.t.value, 1, $3.t.value, 0, $1.t), $1.t); }
  | FN_VAR '(' ivar ',' expr ')'
      {
        tmr::lk_ep(unit(), $3.t.value, $5.t.value);
        $$ = val(node($1.t.value, 2, $3.t.value, 0, $1.t), $1.t);
      }
  | FN_CLASS '(' clref ')'        { $$ = class_call($1, $3.t.value, 0, tmr::ND_CLASS); }
  | FN_CLASS '(' expr ')'         { $$ = class_call($1, $3.t.value, 0, tmr::ND_SUBEXP); }
  | FN_CLASS2 '(' clref ',' expr ')'
      { $$ = class_call($1, $3.t.value, $5.t.value, tmr::ND_CLASS); }
  | FN_CLASS2 '(' expr ',' expr ')'
      { $$ = class_call($1, $3.t.value, $5.t.value, tmr::ND_SUBEXP); }
  | SIGMA '(' expr ',' expr ',' expr ')'
      {
        tmr::lk_ep(unit(), $3.t.value, $5.t.value);
        tmr::lk_ep(unit(), $3.t.value, $7.t.value);
        $$ = val(node(tmr::FN_SIGMA, 3, $3.t.value, 0, $1.t), $1.t);
      }
  | SIGMA '(' ivar '=' expr ',' expr ',' expr ')'
      {
        tmr::lk_ep(unit(), $5.t.value, $7.t.value);
        tmr::lk_ep(unit(), $5.t.value, $9.t.value);
        tmr::lk_ep(unit(), $5.t.value, $3.t.value);
        $$ = val(node(tmr::FN_SIGMA, 4, $5.t.value, 0, $1.t), $1.t);
      }
  | TAB                           { $$ = val(node(tmr::FN_TAB_S, 0, 0, 0, $1.t), $1.t); }
  | TAB '(' expr ')'              { $$ = val(node(tmr::FN_TAB_S, 1, $3.t.value, 0, $1.t), $1.t); }
  | FUNC IDENT fargs
      {
        int r = node(tmr::ND_ROUTINE, 0, $2.t.value, 0, $2.t);
        $$ = val(node(tmr::FN_FUNC, 0, r, $3.t.value, $1.t), $1.t);
      }
  | FUNC IDENT '.' IDENT fargs
      {
        int r = node(tmr::ND_ROUTINE, 0, $2.t.value, $4.t.value, $2.t);
        $$ = val(node(tmr::FN_FUNC, 0, r, $5.t.value, $1.t), $1.t);
      }
  | FUNC target WITH fargs
      { $$ = val(node(tmr::FN_FUNC, 0, $2.t.value, $4.t.value, $1.t), $1.t); }
  | FUNCIU target FROM ivar WITH fargs
      { $$ = val(node(tmr::FN_FUNCIU, $4.t.value, $2.t.value, $6.t.value, $1.t), $1.t); }
  | FUNCIU target WITH fargs
      { $$ = val(node(tmr::FN_FUNCIU, 0, $2.t.value, $4.t.value, $1.t), $1.t); }
  | FUNCIU target USING clref WITH fargs
      {
        int n = node(tmr::FN_FUNCIU, 0, $2.t.value, $6.t.value, $1.t);
        tmr::ty_ep(unit(), n, $4.t.value);
        $$ = val(n, $1.t);
      }
  | FN_CALL error                 { message(tmr::kMessChapterError, 2); YYABORT; }
  | FN_TYPE error                 { message(tmr::kMessChapterError, 2); YYABORT; }
  | FN_VAR error                  { message(tmr::kMessChapterError, 2); YYABORT; }
  | FN_CLASS error                { message(tmr::kMessChapterError, 2); YYABORT; }
  | FN_CLASS2 error               { message(tmr::kMessChapterError, 2); YYABORT; }
  | SIGMA error                   { message(tmr::kMessChapterError, 2); YYABORT; }
  | FUNC error                    { message(tmr::kMessChapterParser, 50); YYABORT; }
  | FUNCIU error                  { message(tmr::kMessChapterParser, 50); YYABORT; }
  ;

exprs
  : expr                          { $$ = $1; }
  | exprs ',' expr                { $$ = chain($1, $3); }
  ;

target
  : STR                           { $$ = val(node(tmr::ND_STR, $1.t.value, 0, 0, $1.t), $1.t); }
  | '=' expr                      { $$ = val(node(tmr::ND_SUBEXP, $2.t.value, 0, 0, $1.t), $1.t); }
  ;

fargs
  : %empty                        { std::memset(&$$, 0, sizeof $$); }
  | '(' ')'                       { $$ = val(0, $1.t); }
  | '(' args ')'                  { $$ = $2; }
  | '(' args error                { message(tmr::kMessChapterParser, 42); YYABORT; }
  ;

args
  : arg                           { $$ = $1; }
  | args ',' arg                  { $$ = chain($1, $3); }
  ;

arg
  : expr                          { $$ = $1; }
  | clref                         { $$ = val(node(tmr::ND_CLASSREF, $1.t.value, 0, 0, $1.t), $1.t); }
  ;

/* ---- the other entry modes ---- */

olist
  : oitem                         { $$ = $1; }
  | olist ';' oitem               { $$ = chain($1, $3); }
  ;

oitem
  : expr                          { $$ = $1; }
  | expr ASC
      {
        $$ = $1;
        if ($2.t.value == tmr::ST_DESC)
          $$ = val(node(tmr::ND_DESC, 0, $1.t.value, 0, $2.t), $1.t);
      }
  ;

klist
  : kpart                         { tmr::ty_ep(unit(), $1.t.value, '+'); $$ = $1; }
  | klist '+' kpart               { tmr::ty_ep(unit(), $3.t.value, '+'); $$ = chain($1, $3); }
  | klist '-' kpart               { tmr::ty_ep(unit(), $3.t.value, '-'); $$ = chain($1, $3); }
  ;

kpart
  : IDENT                         { $$ = val(node($1.t.value, 0, 0, 0, $1.t), $1.t); }
  | IDENT '(' INT ')'             { $$ = val(node($1.t.value, $3.t.value, 0, 0, $1.t), $1.t); }
  | IDENT '(' kbound ',' kbound ')'
      { $$ = val(node($1.t.value, 0, $3.t.value, $5.t.value, $1.t), $1.t); }
  | IDENT '(' INT ')' '(' kbound ',' kbound ')'
      { $$ = val(node($1.t.value, $3.t.value, $6.t.value, $8.t.value, $1.t), $1.t); }
  ;

kbound
  : INT                           { $$ = $1; }
  | '-'                           { $$ = val(0, $1.t); }
  ;

clist
  : %empty                        { std::memset(&$$, 0, sizeof $$); }
  | clitems                       { $$ = $1; }
  ;

clitems
  : clref                         { $$ = val(node($1.t.value, 0, 0, 0, $1.t), $1.t); }
  | clitems ',' clref             { $$ = chain($1, val(node($3.t.value, 0, 0, 0, $3.t), $3.t)); }
  ;

rlist
  : ritem                         { $$ = $1; }
  | rlist ',' ritem               { $$ = chain($1, $3); }
  ;

ritem
  : ivar                          { $$ = $1; }
  | clref                         { $$ = val(node(tmr::ND_CLASSREF, $1.t.value, 0, 0, $1.t), $1.t); }
  | '=' expr                      { $$ = val(node(tmr::ND_SUBEXP, $2.t.value, 0, 0, $1.t), $1.t); }
  ;

target_m
  : '{' STR '}'                   { $$ = val(node(tmr::ND_TARGET_STR, $2.t.value, 0, 0, $1.t), $1.t); }
  | '$' IDENT                     { $$ = val(node(tmr::ND_TARGET_ID, $2.t.value, 0, 0, $1.t), $1.t); }
  | END                           { $$ = val(node(tmr::ND_TARGET_END, $1.t.value, 0, 0, $1.t), $1.t); }
  | error                         { message(tmr::kMessChapterParser, 50); YYABORT; }
  ;

/* ---- assignment lines ---- */

alines
  : aline                         { $$ = $1; }
  | alines sep aline              { $$ = chain($1, $3); }
  ;

sep
  : '\n'
  | ':'
  ;

aline
  : %empty
      {
        LexValue none = {0, 0, 0, 0};
        $$ = val(node(tmr::ND_ASSIGN, 0, 0, 0, none), none);
      }
  | SYSVAR '=' expr
      { $$ = val(node(tmr::ND_ASSIGN, $3.t.value, $1.t.value, 0, $1.t), $1.t); }
  | SYSVAR '(' expr ')' '=' expr
      { $$ = val(node(tmr::ND_ASSIGN, $6.t.value, $1.t.value, $3.t.value, $1.t), $1.t); }
  | SYSVAR '(' expr error         { message(tmr::kMessChapterParser, 42); YYABORT; }
  | SYSVAR error                  { message(tmr::kMessChapterParser, 48); YYABORT; }
  | SYSVAR '(' expr ')' error     { message(tmr::kMessChapterParser, 48); YYABORT; }
  ;

%%

namespace {

// The token numbers are those of lang/parse/token.h.
constexpr bool same(int a, int b) { return a == b; }
static_assert(same(EXP_RANGE, tmr::TK_RANGE) && same(EXP_IDENT, tmr::TK_IDENT) &&
              same(EXP_INT, tmr::TK_INTEGER) && same(EXP_DEC, tmr::TK_DECIMAL) &&
              same(EXP_STR, tmr::TK_STRING));
static_assert(same(EXP_FN_VAR, tmr::TK_FN_VAR) && same(EXP_FUNCIU, tmr::TK_FUNCIU) &&
              same(EXP_FUNC, tmr::TK_FUNC) && same(EXP_SIGMA, tmr::TK_SIGMA) &&
              same(EXP_TAB, tmr::TK_TAB) && same(EXP_SYSVAR, tmr::TK_SYSVAR) &&
              same(EXP_FN_NOARG, tmr::TK_FN_NOARG) && same(EXP_FN_CLASS, tmr::TK_FN_CLASS) &&
              same(EXP_FN_TYPE, tmr::TK_FN_TYPE) && same(EXP_FN_CLASS2, tmr::TK_FN_CLASS2) &&
              same(EXP_FN_CALL, tmr::TK_FN_CALL));
static_assert(same(EXP_FROM, tmr::TK_FROM) && same(EXP_USING, tmr::TK_USING) &&
              same(EXP_WITH, tmr::TK_WITH) && same(EXP_END, tmr::TK_END) &&
              same(EXP_ASC, tmr::TK_ASC));
static_assert(same(tmr::TK_EOL, '\n'));

int exp_lex(EXP_STYPE* v) {
  std::memset(v, 0, sizeof *v);
  if (mode_token != 0) {
    int m = mode_token;
    mode_token = 0;
    int line = 0;
    int col = 0;
    tmr::lex_pos(&line, &col);
    v->t.line = static_cast<uint16_t>(line);
    v->t.col = static_cast<uint16_t>(col);
    return m;
  }
  return tmr::cmp_lex(&v->t);
}

}  // namespace

namespace tmr {

int exp_run() { return exp_parse(); }

int exp_is_mode(int c) {
  return c == '@' || c == '*' || c == '<' || c == '%' || c == '#' || c == '>';
}

void exp_mode(int mode_char) {
  switch (mode_char) {
    case '@': mode_token = EXP_M_EXPR; break;
    case '*': mode_token = EXP_M_ORDER; break;
    case '<': mode_token = EXP_M_KEY; break;
    case '%': mode_token = EXP_M_CLASS; break;
    case '#': mode_token = EXP_M_REFS; break;
    case '>': mode_token = EXP_M_CALL; break;
    default: mode_token = 0; break;
  }
}

}  // namespace tmr
