/* process_grammar.y - the grammar of process sources.
 *
 * An LALR(1) grammar over the language's lexer (lang/parse/lexer.h), run by
 * cmp_run (lang/parse/expr_parser.h) from the compile driver (front_end.h). Its
 * actions build the process's instructions and expression nodes in the
 * compile context with the builders of compile_context.h, statement.h and
 * lang/parse/expr_parser_build.h; statement.h lists the shapes. Expressions are
 * built exactly as the run-time expression parser builds them
 * (lang/parse/expr_grammar.y): same operators, precedence, nodes and messages.
 *
 * Program: a block, statements separated by ":" or line ends; the unit's
 * entry word receives the block's first instruction. A statement is one
 * instruction whose code is its keyword's number (255 an assignment, 254
 * a label line, 0 an empty statement), or a block statement (If, Case,
 * While, Repeat, For) whose body hangs off it or follows it in the chain.
 *
 * Statement keywords that share a token are told apart by the keyword
 * number the token carries, which becomes the instruction's code. The
 * statement Funprog shares its token with the function func: written at
 * the start of a statement either word makes a Funprog (180), inside an
 * expression either word makes a func call (80).
 *
 * Faults record a message and stop the parse (statement.h, the error
 * table): the error token marks where a precise message is recorded over
 * the "syntax error" text - a missing ")" 21/42, a missing "(" after a
 * function or an Insli-like keyword 13/2, a missing "=" 21/48, a bad name
 * 21/50, a bad class reference 21/49, a bad operand 21/18, and a statement
 * refused by its first token: Else, Elsif, Endif 21/16, Next 21/13, Until
 * 21/44, Wend 21/15, When 21/45, any other 21/25. Refusals: a label or
 * subprogram name defined twice 21/17, a repeated sign 21/30, a wrong
 * argument count 21/31, Break outside a loop 21/13, a system variable other
 * than the allowed ones 21/18, a bad date 13/56.
 *
 * Screen sources: msk_parse starts the same grammar on its screen rules
 * (the first token SCREEN, which the lexer never makes): lines of tab-
 * separated pairs and integers for the screen, its boxes ("<" ... ">"),
 * texts, fields ("{" ... "}") and blocks ("%" ... "%"), whose actions are
 * statements of the rules below; the records are those of
 * core/screens/screens.h before msk_flat. The statements a screen does not
 * accept are refused (21/25) once the screen is complete (scr_stmt_bad).
 *
 * Ambiguities of the language, settled as shifts (the longest reading):
 * a key value absorbs a following "&" (Key K = a & b is one value); a list
 * of a join, a choice item or a list-box item absorbs the "," and the
 * option that follow it; an Onkey's option is taken before its statement;
 * a "(" after a variable opens its indexes (Read K (1) reads by K(1)).
 */

%define api.prefix {prc_}
%define api.pure full
%define api.token.prefix {PRC_}
%define api.value.type {tmr::PrcVal}
%define parse.error custom
%expect 0

%code requires {
#include "devtools/compiler/statement.h"
}

%code {
#include <cstring>
#include <string>

#include "core/units/units.h"
#include "core/files/files.h"
#include "core/screens/screens.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "lang/parse/parse.h"
#include "lang/eval/eval.h"

// Fixed stacks of 150 entries: a deeper parse fails ("memory exhausted",
// recorded as "yacc stack overflow"); nothing is ever allocated.
#define YYINITDEPTH 150
#define YYMAXDEPTH 150

namespace {

using tmr::LexValue;
using tmr::PrcVal;
using tmr::pv;
using tmr::pnode;
using tmr::pchain;
using tmr::pu;

int last_token = 0;   // the token read last
tmr::LexValue last_value{};  // its value and position
int error_token = 0;  // the token that caused the last syntax error
bool screen_first = false;  // the lexer hands SCREEN before the first token

// Other words the statements store (node codes and variant words are
// those of core/units/code_forms.h).
constexpr int kNodeSize = 1;        // type word of an Order node, a parameter
constexpr int kJoinEq = 6;          // join "="
constexpr int kJoinNe = 8;          // join "~="

// Records a parser message (chapter 21) at `at`; the action then stops.
void refuse(int number, const LexValue& at) {
  tmr::cmp_errm(tmr::kMessChapterParser, number, &at);
}

// Records a message over the "syntax error" already recorded, keeping its
// position.
void message(int chapter, int number) { tmr::cmp_errm(chapter, number, nullptr); }

// The message of a statement refused by its first token.
int statement_message(int token) {
  switch (token) {
    case PRC_ELSE:
    case PRC_ELSIF:
    case PRC_ENDIF: return 16;
    case PRC_NEXT: return 13;
    case PRC_UNTIL: return 44;
    case PRC_WEND: return 15;
    case PRC_WHEN: return 45;
    default: return 25;
  }
}

// An instruction of the running context.
int ins(int op, int a1, int a2, int a3, const LexValue& at) {
  return tmr::ins_stmt(pu(), op, a1, a2, a3, at);
}

PrcVal stmt(int op, int a1, int a2, int a3, const LexValue& at) {
  return pv(ins(op, a1, a2, a3, at), at);
}

PrcVal stmt_f(int op, int a1, int a2, int a3, int flags, const LexValue& at) {
  int n = ins(op, a1, a2, a3, at);
  tmr::ins_flag(pu(), n, flags);
  return pv(n, at);
}

PrcVal node_v(int code, int oper, int first, int second, const LexValue& at) {
  return pv(pnode(code, oper, first, second, at), at);
}

void settype(int node, int vtype) { tmr::ty_ep(pu(), node, vtype); }

// The node of a class in a class list (its code is the reference number).
PrcVal class_item(const PrcVal& c) { return node_v(c.t.value, 0, 0, 0, c.t); }

// A name with its optional class (node 315), or a class (node 314).
PrcVal named_item(const PrcVal& name, const PrcVal& cls) {
  return node_v(tmr::ND_ITEM, name.t.value, cls.t.value, 0, name.t);
}

// The "=" of a lock-wait clause must name lockwait.
bool is_lockwait(const PrcVal& v) { return v.t.value == tmr::SV_LOCKWAIT; }

// An empty node (every word 0): an absent part of a screen record.
PrcVal empty_node() {
  PrcVal z = tmr::pv0();
  return pv(pnode(0, 0, 0, 0, z.t), z.t);
}

// Every instruction of a screen belongs to an action: a statement that a
// screen does not accept is refused (21/25) at its position.
bool screen_actions() {
  int bad = tmr::scr_stmt_bad(pu());
  if (bad == 0) return true;
  LexValue at{};
  if (bad <= pu()->ist.count) {
    at.line = tmr::gtist(pu(), bad)->line;
    at.col = tmr::gtist(pu(), bad)->col;
  }
  refuse(25, at);
  return false;
}

int prc_lex(PRC_STYPE* v);
void prc_error(const char* msg) {
  error_token = last_token;
  tmr::cmp_yyerror(msg);
}

}  // namespace
}

%token RANGE 392 IDENT 398 INTEGER 402 DECIMAL 408 STRING 417
%token FN_VAR 287 FUNCIU 303 FUNC 308 SIGMA 365 TAB 374 SYSVAR 419
%token FN_NOARG 420 FN_CLASS 421 FN_TYPE 422 FN_CLASS2 423 FN_CALL 424
%token FOR 257 TO 258 NEXT 259 STEP 260 WHILE 261 WEND 262 IF 263 THEN 264
%token ELSE 265 ENDIF 266 ELSIF 267 CASE 268 WHEN 269 ENDCASE 270
%token REPEAT 271 UNTIL 272 GOTO 273 ONERRGO 274 CALL 275 SUBPROG 276
%token STORPRO 277 ENDSTOR 278 CALLSTOR 279 BREAK 280 SLEEP 281 SETFCT 282
%token SETCOD 283 SETMODE 284 RUN 285 REPORT 286 ADDITM 288 BLK 289
%token KILL 290 RAZ 291 CLOSE 292 DEFAULT 293 OPEN 294 RDSEQ 295 WRSEQ 296
%token GETSEQ 297 SEEK 298 IOMODE 299 OPTMRD 300 OPSOCK 301 SETLOB 302
%token SAXPARSE 304 CALLWS 305 CALLIU 306 FROM 307 SORTA 309 INSA 310
%token INFTXT 311 INFIMG 312 OPTION 313 ONKEY 314 ONEVENT 315 SCOPE 316
%token EXTERN 317 NUMTYPE 318 TEXTTYPE 319 PARAM 320 SIZED 321 READ 322
%token WRITE 323 DELETE 324 UPDATE 325 FILE 326 LINK 327 FILTER 328
%token COLUMNS 329 EXTENDED 330 LOCK 331 TRBEGIN 332 COMMIT 333 ANASQL 334
%token EXECSQL 335 SQL 336 OPLDAP 337 SSL 338 CLLDAP 339 SRLDAP 340
%token CURR 341 PREV 342 KEY 343 HINT 344 NOHINT 345 MAXROWS 346 ORDER 347
%token BY 348 WHERE 349 AS 350 AT 351 STARTING 352 CODED 353 BUTTON 354
%token FOLDER 355 MASK 356 ASSIGN 357 BOXACT 358 ENABLE 359 DISCOMBO 360
%token HLPBOX 361 ENVZO 362 ZONE 363 CHGSTL 364 TRANSMASK 366 CHGTBK 367
%token CHGFMT 368 LISTITEM 369 TITCOL 370 PICK 371 FORMULA 372 FIELD 373
%token BOXINP 375 MSGBOX 376 CHOOSE 377 LISTBOX 378 DLGBOX 379 USING 382
%token WITH 389 END 395 ASC 416
/* Not a token of the lexer: the screen parser hands it first (msk_parse). */
%token SCREEN 1000

%precedence LOWEST
%precedence OPTION ',' '('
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
  : program
  | SCREEN screen
  ;

program
  : block                         { pu()->entry = $1.t.value; }
  ;

/* ---- screen sources (msk_parse): the records of core/screens/screens.h
 * in the tree form that msk_flat reorganises ---- */

screen
  : spair '\t' spair sfolder '\n' sitems
      {
        if (!screen_actions()) YYABORT;
        $$ = node_v(tmr::kScrBox, $6.t.value, $1.t.value, $3.t.value, $1.t);
        settype($$.t.value, $4.t.value);
        pu()->entry = $$.t.value;
      }
  ;

sfolder
  : %empty                        { $$ = empty_node(); }
  | '\t' FOLDER spair '\t' spair  { $$ = node_v(tmr::kScrFolder, 0, $3.t.value, $5.t.value, $2.t); }
  ;

spair
  : expr ',' expr                 { $$ = pchain($1, $3); }
  ;

sitems
  : sitem                         { $$ = $1; }
  | sitems '\n' sitem             { $$ = pchain($1, $3); }
  ;

sitem
  : %empty                        { $$ = empty_node(); }
  | '<' '\n' spair '\t' spair sbox_expr '\n' sitems '\n' '>'
      {
        $$ = node_v(tmr::kScrBox, $8.t.value, $3.t.value, $5.t.value, $1.t);
        settype($$.t.value, $6.t.value);
      }
  | spair '\t' INTEGER '\t' spair '\t' expr
      {
        $$ = node_v(tmr::kScrSizedText, $7.t.value, $1.t.value, $3.t.value, $1.t);
        settype($$.t.value, $5.t.value);
      }
  | spair '\t' spair '\t' expr
      { $$ = node_v(tmr::kScrPlainText, $5.t.value, $1.t.value, $3.t.value, $1.t); }
  | sfield                        { $$ = $1; }
  | sblock                        { $$ = $1; }
  ;

sbox_expr
  : %empty                        { $$ = empty_node(); }
  | '\t' expr                     { $$ = $2; }
  ;

sint_opt
  : %empty                        { $$ = tmr::pv0(); }
  | '\t' INTEGER                  { $$ = $2; }
  ;

/* name, storage type, length [, dimension] */
sdecl
  : IDENT '\t' INTEGER '\t' INTEGER sint_opt
      {
        $$ = node_v(tmr::kScrDeclCode, $1.t.value, $3.t.value, $5.t.value, $1.t);
        settype($$.t.value, $6.t.value);
      }
  ;

sfield
  : '{' '\n' sdecl '\n' spair '\t' exprs '\t' INTEGER sint_opt '\n' expr '\t' expr '\n' block '}'
      {
        int place = pnode(tmr::kScrDeclCode, $5.t.value, $7.t.value, $9.t.value, $5.t);
        settype(place, $10.t.value);
        int pair = pnode(tmr::kScrPairCode, 0, $12.t.value, $14.t.value, $12.t);
        $$ = node_v(tmr::kScrField, $3.t.value, place, $16.t.value, $1.t);
        settype($$.t.value, pair);
      }
  ;

sblock
  : '%' '\n' spair '\t' spair '\n' spair '\t' exprs '\t' IDENT '\t' INTEGER sint_opt '\n' block scolumns '\n' '%'
      {
        int name = pnode(tmr::kScrDeclCode, $11.t.value, 0, 0, $11.t);
        int body = pnode(tmr::kScrPlaceCode, $17.t.value, $7.t.value, $5.t.value, $7.t);
        settype(body, $9.t.value);
        int place = pnode(tmr::kScrPlaceCode, $3.t.value, body, $13.t.value, $3.t);
        settype(place, $14.t.value);
        $$ = node_v(tmr::kScrBlock, name, place, $16.t.value, $1.t);
      }
  ;

scolumns
  : scolumn                       { $$ = $1; }
  | scolumns '\n' scolumn         { $$ = pchain($1, $3); }
  ;

scolumn
  : '{' '\n' expr '\t' exprs sint_opt '\n' sdecl '\n' expr '\t' expr '\n' block '}'
      {
        int place = pnode(tmr::kScrDeclCode, 0, $5.t.value, 0, $5.t);
        settype(place, $6.t.value);
        int pair = pnode(tmr::kScrPairCode, 0, $10.t.value, $12.t.value, $10.t);
        settype(pair, $3.t.value);
        $$ = node_v(tmr::kScrColumn, $8.t.value, place, $14.t.value, $1.t);
        settype($$.t.value, pair);
      }
  ;

block
  : stmt                          { $$ = tmr::blk_first($1); }
  | block sep stmt                { $$ = tmr::blk_add($1, $3); }
  ;

sep
  : ':'
  | '\n'
  ;

stmt
  : %empty                        { $$ = tmr::stm_empty(); }
  | label
      {
        int n = tmr::stm_label($1);
        if (n == 0) YYABORT;
        $$ = pv(n, $1.t);
      }
  | simple                        { $$ = $1; }
  | if_stmt                       { $$ = $1; }
  | case_stmt                     { $$ = $1; }
  | while_stmt                    { $$ = $1; }
  | repeat_stmt                   { $$ = $1; }
  | for_stmt                      { $$ = $1; }
  | error
      {
        message(tmr::kMessChapterParser, statement_message(error_token));
        YYABORT;
      }
  ;

label
  : IDENT                         { $$ = $1; }
  | '$' IDENT                     { $$ = pv($2.t.value, $1.t); }
  ;

/* ---- block statements ---- */

if_kw
  : IF                            { tmr::blk_open(); $$ = $1; }
  ;

then_opt
  : %empty
  | THEN
  ;

if_stmt
  : if_kw expr then_opt block alts ENDIF  { $$ = tmr::stm_if($2, $4, $5); }
  ;

alts
  : %empty                        { $$ = tmr::pv0(); }
  | elsifs                        { $$ = $1; }
  | elsifs ELSE block             { $$ = tmr::alt_add($1, stmt(tmr::ST_ELSE, 0, $3.t.value, 0, $2.t)); }
  | ELSE block                    { $$ = tmr::alt_add(tmr::pv0(), stmt(tmr::ST_ELSE, 0, $2.t.value, 0, $1.t)); }
  ;

elsifs
  : ELSIF expr then_opt block
      { $$ = tmr::alt_add(tmr::pv0(), stmt(tmr::ST_ELSIF, $2.t.value, $4.t.value, 0, $1.t)); }
  | elsifs ELSIF expr then_opt block
      { $$ = tmr::alt_add($1, stmt(tmr::ST_ELSIF, $3.t.value, $5.t.value, 0, $2.t)); }
  ;

case_kw
  : CASE                          { tmr::blk_open(); $$ = $1; }
  ;

case_stmt
  : case_kw expr '\n' whens ENDCASE
      {
        $$ = stmt(tmr::ST_CASE, $2.t.value, 0, $4.t.value, $2.t);
        tmr::blk_close();
      }
  | case_kw expr '\n' error
      {
        message(tmr::kMessChapterParser, statement_message(error_token));
        YYABORT;
      }
  ;

whens
  : %empty                        { $$ = tmr::pv0(); }
  | when_list                     { $$ = $1; }
  | when_list when_default        { $$ = tmr::alt_add($1, $2); }
  | when_default                  { $$ = tmr::alt_add(tmr::pv0(), $1); }
  ;

when_list
  : when                          { $$ = tmr::alt_add(tmr::pv0(), $1); }
  | when_list when                { $$ = tmr::alt_add($1, $2); }
  ;

when
  : WHEN exprs then_opt block     { $$ = stmt(tmr::ST_WHEN, $2.t.value, $4.t.value, 0, $1.t); }
  ;

when_default
  : WHEN DEFAULT then_opt block   { $$ = stmt(tmr::ST_WHEN, 0, $4.t.value, 0, $1.t); }
  ;

while_kw
  : WHILE                         { tmr::loop_open($1.t); $$ = $1; }
  ;

while_stmt
  : while_kw expr block WEND      { $$ = tmr::stm_while($1.t, $2, $3, $4.t); }
  ;

repeat_kw
  : REPEAT                        { tmr::loop_open($1.t); $$ = $1; }
  ;

repeat_stmt
  : repeat_kw block UNTIL expr    { $$ = tmr::stm_repeat($1.t, $2, $3.t, $4); }
  ;

for_kw
  : FOR                           { tmr::loop_open($1.t); $$ = $1; }
  ;

for_stmt
  : for_kw for_head block sep NEXT next_var
      { $$ = tmr::stm_for($2.t.value, $3, $5.t, $6); }
  | for_kw for_table sep block sep NEXT next_var
      { $$ = tmr::stm_for($2.t.value, $4, $6.t, $7); }
  | for_kw for_table sep NEXT next_var
      { $$ = tmr::stm_for($2.t.value, tmr::blk_first(tmr::stm_empty()), $4.t, $5); }
  ;

next_var
  : %empty                        { $$ = tmr::pv0(); }
  | ivar                          { $$ = $1; }
  ;

/* The loop instruction of a numeric For, with its flag word. */
for_head
  : ivar '=' expr TO expr step_opt
      {
        PrcVal range = pchain(pchain($3, $5), $6);
        $$ = stmt_f(tmr::ST_FOR, $1.t.value, 0, range.t.value, 1, $1.t);
      }
  | ivar '=' exprs %prec LOWEST
      { $$ = stmt_f(tmr::ST_FOR, $1.t.value, 0, $3.t.value, 2, $1.t); }
  ;

/* The loop instruction of a table or SQL loop (a separator follows it; an
 * empty body needs no second one). */
for_table
  : ivar thint trange tlock
      {
        int read = ins(tmr::ST_READ, $1.t.value, $2.t.value, 0, $1.t);
        tmr::ins_flag(pu(), read, tmr::VW_KEYVAR);
        $$ = stmt_f(tmr::ST_FOR, read, 0, $3.t.value, $4.t.value, $1.t);
      }
  | clref thint trange tlock
      {
        int ref = tmr::mk_vref(pu(), $1.t.value, 0);
        int read = ins(tmr::ST_READ, ref, $2.t.value, 0, $1.t);
        tmr::ins_flag(pu(), read, tmr::VW_CLASSLOOP);
        $$ = stmt_f(tmr::ST_FOR, read, 0, $3.t.value, $4.t.value, $1.t);
      }
  | '(' decls ')' FROM expr SQL expr AS clref
      {
        int sql = tmr::sql_node($5, $7, $4.t);
        $$ = stmt_f(tmr::ST_SQL, $2.t.value, 0, $9.t.value, sql, $1.t);
      }
  ;

step_opt
  : %empty                        { $$ = tmr::pv0(); }
  | STEP expr                     { $$ = $2; }
  ;

thint
  : %empty                        { $$ = tmr::pv0(); }
  | HINT KEY name                 { $$ = $3; }
  | NOHINT                        { $$ = node_v($1.t.value, 0, 0, 0, $1.t); }
  ;

trange
  : tfrom tto twhere tmax         { $$ = pv(tmr::rng_chain($1, $2, $3, $4, $1.t), $1.t); }
  ;

tfrom
  : %empty                        { $$ = tmr::pv0(); }
  | FROM keyvals                  { $$ = $2; }
  ;

tto
  : %empty                        { $$ = tmr::pv0(); }
  | TO keyvals                    { $$ = $2; }
  ;

twhere
  : %empty                        { $$ = tmr::pv0(); }
  | WHERE condition               { $$ = $2; }
  ;

tmax
  : %empty                        { $$ = tmr::pv0(); }
  | MAXROWS expr                  { $$ = $2; }
  ;

tlock
  : %empty                        { $$ = tmr::pv0(); $$.t.value = tmr::VW_LOCK_NONE; }
  | WITH LOCK                     { $$ = pv(tmr::VW_LOCK, $1.t); }
  | WITH NOHINT                   { $$ = pv(tmr::VW_LOCK_NOHINT, $1.t); }
  | WITH LOCK NOHINT              { $$ = pv(tmr::VW_LOCK_BOTH, $1.t); }
  ;

/* ---- single statements ---- */

simple
  : assignment                    { $$ = $1; }
  | flow                          { $$ = $1; }
  | program_stmt                  { $$ = $1; }
  | file_stmt                     { $$ = $1; }
  | decl                          { $$ = $1; }
  | event                         { $$ = $1; }
  | table_stmt                    { $$ = $1; }
  | screen_stmt                   { $$ = $1; }
  ;

assignment
  : ivar '=' expr                 { $$ = stmt(tmr::kOpAssign, $1.t.value, $3.t.value, 0, $1.t); }
  | ivar '+' '=' expr             { $$ = stmt_f(tmr::kOpAssign, $1.t.value, $4.t.value, 0, '+', $1.t); }
  | ivar '-' '=' expr             { $$ = stmt_f(tmr::kOpAssign, $1.t.value, $4.t.value, 0, '-', $1.t); }
  | ivar '*' '=' expr             { $$ = stmt_f(tmr::kOpAssign, $1.t.value, $4.t.value, 0, '*', $1.t); }
  | ivar '/' '=' expr             { $$ = stmt_f(tmr::kOpAssign, $1.t.value, $4.t.value, 0, '/', $1.t); }
  | clref '=' clref
      { $$ = stmt_f(tmr::kOpAssign, $1.t.value, $3.t.value, 0, tmr::VW_CLASSASSIGN, $1.t); }
  | ivar error                    { message(tmr::kMessChapterParser, 48); YYABORT; }
  ;

flow
  : ASSIGN expr WITH expr         { $$ = stmt($1.t.value, $2.t.value, $4.t.value, 0, $1.t); }
  | GOTO label from_opt           { $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | ONERRGO                       { $$ = stmt($1.t.value, 0, 0, 0, $1.t); }
  | ONERRGO label from_opt        { $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | CALL IDENT fargs from_opt
      { $$ = stmt_f($1.t.value, $2.t.value, $4.t.value, $3.t.value, tmr::VW_CALL_IDENT, $1.t); }
  | CALL name WITH exprs_opt from_opt
      { $$ = stmt_f($1.t.value, $2.t.value, $5.t.value, $4.t.value, tmr::VW_CALL_NAME, $1.t); }
  | SUBPROG IDENT params           { $$ = pv(0, $1.t); if (!tmr::stm_subprog($1, $2, $3, &$$)) YYABORT; }
  | STORPRO IDENT params           { $$ = pv(0, $1.t); if (!tmr::stm_subprog($1, $2, $3, &$$)) YYABORT; }
  | FUNC IDENT params
      {
        PrcVal kw = $1;
        kw.t.value = tmr::ST_FUNPROG;
        $$ = pv(0, $1.t);
        if (!tmr::stm_subprog(kw, $2, $3, &$$)) YYABORT;
      }
  | END expr_opt                  { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | BREAK expr_opt
      {
        if ($1.t.value == tmr::ST_BREAK && $2.t.value == 0 && tmr::loop_entry() == 0) {
          refuse(13, $1.t);
          YYABORT;
        }
        $$ = stmt_f($1.t.value, $2.t.value, 0, 0, tmr::loop_entry(), $1.t);
      }
  ;

from_opt
  : %empty                        { $$ = tmr::pv0(); }
  | FROM name                     { $$ = $2; }
  ;

params
  : %empty                        { $$ = tmr::pv0(); }
  | '(' ')'                       { $$ = tmr::pv0(); }
  | '(' idents ')'                { $$ = $2; }
  ;

idents
  : IDENT                         { $$ = node_v(tmr::ND_IDENT, $1.t.value, 0, 0, $1.t); }
  | idents ',' IDENT              { $$ = pchain($1, node_v(tmr::ND_IDENT, $3.t.value, 0, 0, $3.t)); }
  ;

program_stmt
  : SLEEP expr                    { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | SETFCT expr                   { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | SETCOD '(' expr ')'           { $$ = stmt($1.t.value, $3.t.value, 0, 0, $1.t); }
  | SETMODE                       { $$ = stmt($1.t.value, 0, 0, 0, $1.t); }
  | SETMODE idents                { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | RUN                           { $$ = stmt($1.t.value, 0, 0, 0, $1.t); }
  | RUN name                      { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | REPORT expr rwith             { $$ = stmt($1.t.value, 0, $2.t.value, $3.t.value, $1.t); }
  | REPORT rwith USING ivar
      {
        int empty = pnode(tmr::ND_STR, 0, 0, 0, $3.t);
        int eq = pnode(tmr::ND_EQ, 0, $4.t.value, empty, $3.t);
        $$ = stmt($1.t.value, 0, eq, $2.t.value, $1.t);
      }
  | ADDITM exprs option_opt TO expr AT expr
      { $$ = stmt_f($1.t.value, $3.t.value, $2.t.value, $5.t.value, $7.t.value, $1.t); }
  | BLK ivar USING ivar           { $$ = stmt($1.t.value, $2.t.value, $4.t.value, 0, $1.t); }
  | KILL kitems                   { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | RAZ ritems                    { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | SORTA ivars sorder sdir       { $$ = stmt_f($1.t.value, $2.t.value, $3.t.value, 0, $4.t.value, $1.t); }
  | SORTA expr ivars sorder sdir
      { $$ = stmt_f($1.t.value, $3.t.value, $4.t.value, $2.t.value, $5.t.value, $1.t); }
  | INSA insa_exprs ivars         { $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | INFTXT expr AT expr           { $$ = stmt($1.t.value, $2.t.value, $4.t.value, 0, $1.t); }
  | INFIMG expr option_opt coded_opt
      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, $4.t.value, $1.t); }
  | CALLWS exprs USING clist address
      { $$ = stmt($1.t.value, $2.t.value, $4.t.value, $5.t.value, $1.t); }
  | CALLIU name WITH args_opt using_class
      { $$ = stmt_f($1.t.value, 0, $2.t.value, $4.t.value, $5.t.value, $1.t); }
  | CALLIU name WITH args_opt USING sname
      {
        pchain($2, $6);
        $$ = stmt($1.t.value, 0, $2.t.value, $4.t.value, $1.t);
      }
  | CALLIU expr FROM ivar WITH exprs
      { $$ = stmt($1.t.value, $4.t.value, $2.t.value, $6.t.value, $1.t); }
  | SETLOB ivar WITH exprs
      { $$ = stmt($1.t.value, $2.t.value, pnode(0, 0, $4.t.value, 0, $3.t), 0, $1.t); }
  | SAXPARSE ivar                 { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  ;

rwith
  : %empty                        { $$ = tmr::pv0(); }
  | WITH exprs                    { $$ = node_v(tmr::ST_WITH, 0, $2.t.value, 0, $1.t); }
  ;

option
  : OPTION expr                   { $$ = $2; }
  ;

option_opt
  : %empty %prec LOWEST           { $$ = tmr::pv0(); }
  | option                        { $$ = $1; }
  ;

coded_opt
  : %empty                        { $$ = tmr::pv0(); }
  | CODED exprs                   { $$ = $2; }
  ;

kitems
  : kitem                         { $$ = $1; }
  | kitems ',' kitem              { $$ = pchain($1, $3); }
  ;

kitem
  : IDENT                         { $$ = node_v(tmr::ND_CLASSVAR, tmr::mk_vref(pu(), 0, $1.t.value), 0, 0, $1.t); }
  | clref IDENT                   { $$ = node_v(tmr::ND_CLASSVAR, tmr::mk_vref(pu(), $1.t.value, $2.t.value), 0, 0, $1.t); }
  | clref                         { $$ = node_v(tmr::ND_CLASSVAR, tmr::mk_vref(pu(), $1.t.value, 0), 0, 0, $1.t); }
  ;

ritems
  : ritem                         { $$ = $1; }
  | ritems ',' ritem              { $$ = pchain($1, $3); }
  ;

ritem
  : ivar                          { $$ = $1; }
  | clref                         { $$ = node_v(tmr::ND_CLASSVAR, tmr::mk_vref(pu(), $1.t.value, 0), 0, 0, $1.t); }
  ;

ivars
  : ivar                          { $$ = $1; }
  | ivars ',' ivar                { $$ = pchain($1, $3); }
  ;

sorder
  : %empty                        { $$ = tmr::pv0(); }
  | ORDER BY exprs                { $$ = $3; }
  ;

sdir
  : %empty                        { $$ = tmr::pv0(); }
  | ASC                           { $$ = $1; }
  ;

insa_exprs
  : expr                          { $$ = $1; }
  | expr ',' expr                 { $$ = pchain($1, $3); }
  | expr ',' expr ',' expr        { $$ = pchain(pchain($1, $3), $5); }
  ;

address
  : %empty                        { $$ = tmr::pv0(); }
  | expr ':' expr '@' expr        { $$ = node_v(0, $1.t.value, $3.t.value, $5.t.value, $1.t); }
  ;

/* ---- sequential files ---- */

file_stmt
  : CLOSE scope_opt close_kind clist_opt
      { $$ = stmt_f($1.t.value, $3.t.value, $4.t.value, 0, $2.t.value, $1.t); }
  | DEFAULT dclasses              { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | DEFAULT scope_opt             { $$ = stmt_f($1.t.value, 0, 0, 0, $2.t.value, $1.t); }
  | DEFAULT fm_kind clref         { $$ = stmt_f($1.t.value, $3.t.value, 0, 0, $2.t.value, $1.t); }
  | DEFAULT fm_kind expr          { $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | OPEN using_class              { $$ = stmt($1.t.value, 0, 0, $2.t.value, $1.t); }
  | OPEN expr using_class         { $$ = stmt($1.t.value, $2.t.value, 0, $3.t.value, $1.t); }
  | OPEN expr ',' expr using_class
      { $$ = stmt($1.t.value, $2.t.value, $4.t.value, $5.t.value, $1.t); }
  | RDSEQ ivars using_class       { $$ = stmt($1.t.value, 0, $2.t.value, $3.t.value, $1.t); }
  | WRSEQ witems using_class
      {
        PrcVal items = $2;
        if (items.t.value == 0) items = node_v(tmr::ND_NONE, 0, 0, 0, $1.t);
        $$ = stmt($1.t.value, 0, items.t.value, $3.t.value, $1.t);
      }
  | GETSEQ expr ',' ivars using_class
      { $$ = stmt($1.t.value, $2.t.value, $4.t.value, $5.t.value, $1.t); }
  | SEEK expr using_class         { $$ = stmt($1.t.value, 0, $2.t.value, $3.t.value, $1.t); }
  | SEEK CURR seek_offset using_class
      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, $4.t.value, $1.t); }
  | IOMODE SYSVAR expr using_class
      {
        int v = $2.t.value;
        if (v != tmr::SV_TMRIUM && v != tmr::SV_TMRIFS && v != tmr::SV_TMRIRS) {
          refuse(18, $2.t);
          YYABORT;
        }
        $$ = stmt($1.t.value, $3.t.value, $4.t.value, v, $1.t);
      }
  | OPTMRD using_class            { $$ = stmt($1.t.value, 0, 0, $2.t.value, $1.t); }
  | OPTMRD USING sname            { $$ = stmt_f($1.t.value, 0, 0, $3.t.value, 1, $1.t); }
  | OPTMRD expr WITH exprs USING clref
      { $$ = stmt($1.t.value, $2.t.value, $4.t.value, $6.t.value, $1.t); }
  | OPTMRD expr WITH exprs USING sname
      { $$ = stmt_f($1.t.value, $2.t.value, $4.t.value, $6.t.value, 1, $1.t); }
  | OPSOCK expr ',' expr USING clref
      { $$ = stmt($1.t.value, $2.t.value, $4.t.value, $6.t.value, $1.t); }
  ;

close_kind
  : FILE                          { $$ = $1; }
  | MASK                          { $$ = $1; }
  | DLGBOX                        { $$ = $1; }
  | MSGBOX                        { $$ = $1; }
  | BUTTON                        { $$ = $1; }
  ;

fm_kind
  : FILE                          { $$ = $1; }
  | MASK                          { $$ = $1; }
  ;

scope_opt
  : %empty                        { $$ = tmr::pv0(); }
  | SCOPE                         { $$ = $1; }
  ;

dclasses
  : clref                         { $$ = node_v(tmr::ND_ITEM, 0, $1.t.value, 0, $1.t); }
  | dclasses ',' clref            { $$ = pchain($1, node_v(tmr::ND_ITEM, 0, $3.t.value, 0, $3.t)); }
  ;

clist
  : clref                         { $$ = class_item($1); }
  | clist ',' clref               { $$ = pchain($1, class_item($3)); }
  ;

clist_opt
  : %empty                        { $$ = tmr::pv0(); }
  | clist                         { $$ = $1; }
  ;

using_class
  : %empty                        { $$ = tmr::pv0(); }
  | USING clref                   { $$ = $2; }
  ;

/* Items of Wrseq, "," or ";" between them; an empty item is a code-0 node. */
witems
  : %empty                        { $$ = tmr::pv0(); }
  | expr                          { $$ = $1; }
  | witems wsep expr
      {
        PrcVal l = $1;
        if (l.t.value == 0) l = node_v(tmr::ND_NONE, 0, 0, 0, $2.t);
        $$ = pchain(l, $3);
      }
  | witems wsep
      {
        PrcVal l = $1;
        if (l.t.value == 0) l = node_v(tmr::ND_NONE, 0, 0, 0, $2.t);
        $$ = pchain(l, node_v(tmr::ND_NONE, 0, 0, 0, $2.t));
      }
  ;

wsep
  : ','                           { $$ = $1; }
  | ';'                           { $$ = $1; }
  ;

seek_offset
  : %empty                        { $$ = tmr::pv0(); }
  | '+' expr                      { $$ = $2; }
  | '-' expr                      { $$ = node_v(tmr::ND_NEG, 0, $2.t.value, 0, $1.t); }
  ;

/* ---- declarations ---- */

decl
  : scope_opt NUMTYPE ivars       { $$ = tmr::stm_decl(0, $1, $2, $3); }
  | EXTERN scope_opt NUMTYPE ivars
      { $$ = tmr::stm_decl($1.t.value, $2, $3, $4); }
  | scope_opt TEXTTYPE titems     { $$ = tmr::stm_decl(0, $1, $2, $3); }
  | EXTERN scope_opt TEXTTYPE titems
      { $$ = tmr::stm_decl($1.t.value, $2, $3, $4); }
  | PARAM NUMTYPE nparams sized_opt
      {
        $$ = stmt_f($2.t.value, $4.t.value, $1.t.value, $3.t.value, tmr::dcl_type($2.t.value), $2.t);
      }
  | PARAM TEXTTYPE tparams sized_opt
      {
        $$ = stmt_f($2.t.value, $4.t.value, $1.t.value, $3.t.value, tmr::dcl_type($2.t.value), $2.t);
      }
  ;

titems
  : titem                         { $$ = $1; }
  | titems ',' titem              { $$ = pchain($1, $3); }
  ;

titem
  : dvar                          { $$ = tmr::var_node($1, nullptr); }
  | dvar '(' expr ')'
      {
        $$ = tmr::var_node($1, nullptr);
        settype($$.t.value, $3.t.value);
      }
  | dvar '(' expr ')' '(' indexes ')'
      {
        $$ = tmr::var_node($1, &$6);
        settype($$.t.value, $3.t.value);
      }
  ;

dvar
  : IDENT
      { $$ = pv(tmr::mk_vref(pu(), 0, $1.t.value), $1.t); $$.code = tmr::ND_VAR; }
  | clref IDENT
      { $$ = pv(tmr::mk_vref(pu(), $1.t.value, $2.t.value), $1.t); $$.code = tmr::ND_VAR; }
  ;

nparams
  : nparam                        { $$ = $1; }
  | nparams ',' nparam            { $$ = pchain($1, $3); }
  ;

nparam
  : IDENT                         { $$ = tmr::param_node($1, nullptr); }
  | IDENT '(' dims ')'            { $$ = tmr::param_node($1, &$3); }
  ;

tparams
  : tparam                        { $$ = $1; }
  | tparams ',' tparam            { $$ = pchain($1, $3); }
  ;

tparam
  : IDENT                         { $$ = tmr::param_node($1, nullptr); }
  | IDENT '(' ')'                 { $$ = tmr::param_node($1, nullptr); }
  | IDENT '(' ')' '(' dims ')'    { $$ = tmr::param_node($1, &$5); }
  ;

dims
  : dim                           { $$ = tmr::idx_first($1); }
  | dims ',' dim                  { $$ = $1; tmr::idx_add($$, $3); }
  ;

dim
  : %empty                        { $$ = tmr::dim_item(nullptr, nullptr, false); }
  | expr                          { $$ = tmr::dim_item(&$1, nullptr, false); }
  | expr RANGE                    { $$ = tmr::dim_item(&$1, nullptr, true); }
  | expr RANGE expr               { $$ = tmr::dim_item(&$1, &$3, true); }
  ;

sized_opt
  : %empty                        { $$ = tmr::pv0(); }
  | SIZED exprs                   { $$ = $2; }
  ;

/* ---- events ---- */

event
  : scope_opt ONKEY expr option_opt ev_stmt
      { $$ = stmt_f($2.t.value, $3.t.value, $5.t.value, $4.t.value, $1.t.value, $2.t); }
  | scope_opt ONEVENT IDENT ev_stmt
      { $$ = stmt_f($2.t.value, $3.t.value, $4.t.value, 0, $1.t.value, $2.t); }
  | scope_opt ONEVENT             { $$ = stmt_f($2.t.value, 0, 0, 0, $1.t.value, $2.t); }
  ;

ev_stmt
  : %empty                        { $$ = tmr::stm_empty(); }
  | simple                        { $$ = $1; }
  ;

/* ---- table statements ---- */

table_stmt
  : read_stmt                     { $$ = $1; }
  | read_stmt WITH SYSVAR '=' expr
      {
        if (!is_lockwait($3) || tmr::gticod(pu(), $1.t.value) != tmr::ST_READLOCK) {
          refuse(18, $3.t);
          YYABORT;
        }
        $$ = stmt_f(tmr::ST_READLOCK, $1.t.value, $5.t.value, 0, tmr::kOpAssign, $1.t);
      }
  | read_stmt NOHINT              { $$ = stmt_f(tmr::ST_READ, $1.t.value, 0, 0, tmr::ST_NOHINT, $1.t); }
  | read_stmt WITH NOHINT         { $$ = stmt_f(tmr::ST_READ, $1.t.value, 0, 0, tmr::ST_NOHINT, $1.t); }
  | read_stmt HINT KEY name       { $$ = stmt_f(tmr::ST_READ, $1.t.value, $4.t.value, 0, tmr::VW_HINT, $1.t); }
  | WRITE class_opt               { $$ = stmt_f($1.t.value, $2.t.value, 0, 0, tmr::VW_BYCLASS, $1.t); }
  | DELETE class_opt
      {
        int curr = pnode(tmr::ND_KEYCMP, tmr::ST_CURR, 0, 0, $1.t);
        $$ = stmt_f($1.t.value, $2.t.value, curr, 0, tmr::VW_BYCLASS, $1.t);
      }
  | DELETE class_opt WHERE condition
      { $$ = stmt_f($1.t.value, $2.t.value, $4.t.value, 0, tmr::VW_BYCLASS, $1.t); }
  | DELETE class_opt keycmp
      { $$ = stmt_f($1.t.value, $2.t.value, $3.t.value, 0, tmr::VW_BYCLASS, $1.t); }
  | UPDATE selection WITH assigns
      {
        int sel = tmr::sel_node($2, $1.t, true);
        $$ = stmt_f($1.t.value, sel, 0, $4.t.value, tmr::VW_SELECT, $1.t);
      }
  | scope_opt FILE fitems         { $$ = stmt_f($2.t.value, $3.t.value, 0, 0, $1.t.value, $2.t); }
  | LINK clref WITH joins AS clref link_where order_opt
      {
        PrcVal cond = pchain($7, $8);
        $$ = stmt_f($1.t.value, $2.t.value, $4.t.value, $6.t.value, cond.t.value, $1.t);
      }
  | FILTER selection
      { $$ = stmt($1.t.value, 0, tmr::sel_node($2, $1.t, false), 0, $1.t); }
  | COLUMNS class_opt             { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | COLUMNS class_opt '(' args ')' extended_opt
      { $$ = stmt($1.t.value, $2.t.value, $4.t.value, $6.t.value, $1.t); }
  | COLUMNS class_opt WITH MASK clist extended_opt
      { $$ = stmt_f($1.t.value, $2.t.value, $5.t.value, $6.t.value, tmr::ST_MASK, $1.t); }
  | LOCK litems lockwait_opt      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | TRBEGIN mitems                { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | COMMIT                        { $$ = stmt($1.t.value, 0, 0, 0, $1.t); }
  | ANASQL FROM expr SQL expr USING ivar
      { $$ = stmt($1.t.value, tmr::sql_node($3, $5, $2.t), $7.t.value, 0, $1.t); }
  | EXECSQL FROM expr SQL expr
      { $$ = stmt($1.t.value, tmr::sql_node($3, $5, $2.t), 0, 0, $1.t); }
  | ENDSTOR                       { $$ = stmt($1.t.value, 0, 0, 0, $1.t); }
  | OPLDAP expr ',' expr ',' expr ldap4 ldap_ssl using_class
      {
        int four = pnode($2.t.value, $4.t.value, $6.t.value, $7.t.value, $1.t);
        $$ = stmt($1.t.value, four, $9.t.value, $8.t.value, $1.t);
      }
  | CLLDAP using_class            { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | SRLDAP expr FILTER expr WITH attrs sized_opt using_class
      {
        int f = pnode(tmr::ST_FILTER, $7.t.value, $2.t.value, $4.t.value, $3.t);
        $$ = stmt($1.t.value, f, $6.t.value, $8.t.value, $1.t);
      }
  ;

read_stmt
  : READ ivar compare_opt keyvals_opt
      { $$ = stmt_f($1.t.value, $2.t.value, $3.t.value, $4.t.value, tmr::VW_KEYVAR, $1.t); }
  | READ class_opt compare keyvals_opt
      { $$ = stmt_f($1.t.value, $2.t.value, $3.t.value, $4.t.value, tmr::VW_BYCLASS, $1.t); }
  | READ class_opt
      { $$ = stmt_f($1.t.value, $2.t.value, tmr::ST_CURR, 0, tmr::VW_BYCLASS, $1.t); }
  ;

class_opt
  : %empty                        { $$ = tmr::pv0(); }
  | clref                         { $$ = $1; }
  ;

compare
  : '='                           { $$ = pv(tmr::ND_EQ, $1.t); }
  | '<'                           { $$ = pv(tmr::ND_LT, $1.t); }
  | '>'                           { $$ = pv(tmr::ND_GT, $1.t); }
  | '<' '='                       { $$ = pv(tmr::ND_LE, $1.t); }
  | '>' '='                       { $$ = pv(tmr::ND_GE, $1.t); }
  | CURR                          { $$ = $1; }
  | NEXT                          { $$ = $1; }
  | PREV                          { $$ = $1; }
  ;

compare_opt
  : %empty                        { $$ = tmr::pv0(); }
  | compare                       { $$ = $1; }
  ;

keyvals
  : expr %prec LOWEST             { $$ = $1; }
  | keyvals ';' expr %prec LOWEST { $$ = pchain($1, $3); }
  ;

keyvals_opt
  : %empty                        { $$ = tmr::pv0(); }
  | keyvals                       { $$ = $1; }
  ;

keypart
  : KEY IDENT asc_opt             { $$ = node_v($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | KEY IDENT '(' expr ')' asc_opt
      { $$ = node_v($1.t.value, $2.t.value, $6.t.value, $4.t.value, $1.t); }
  ;

asc_opt
  : %empty                        { $$ = tmr::pv0(); }
  | ASC                           { $$ = $1; }
  ;

keycmp
  : keypart compare keyvals_opt
      { $$ = node_v(tmr::ND_KEYCMP, $2.t.value, $3.t.value, $1.t.value, $1.t); }
  ;

condition
  : expr                          { $$ = $1; }
  | keycmp                        { $$ = $1; }
  | keycmp '&' expr               { $$ = tmr::bin_node(tmr::ND_AND, $1, $2.t, $3); }
  | expr '&' keycmp               { $$ = tmr::bin_node(tmr::ND_AND, $1, $2.t, $3); }
  | STORPRO from_opt IDENT fargs compare expr
      {
        int call = pnode(tmr::ND_SPCALL, $3.t.value, $4.t.value, $2.t.value, $3.t);
        $$ = node_v(tmr::ND_PROCCALL, $5.t.value, call, $6.t.value, $1.t);
      }
  ;

order_opt
  : %empty                        { $$ = tmr::pv0(); }
  | order                         { $$ = $1; }
  ;

order
  : ORDER WITH expr
      {
        $$ = node_v(tmr::ND_ORDERWITH, 0, $3.t.value, 0, $1.t);
        settype($$.t.value, kNodeSize);
      }
  | ORDER WITH KEY IDENT '=' expr
      {
        $$ = node_v(tmr::ND_ORDERWITH, $4.t.value, $6.t.value, 0, $1.t);
        settype($$.t.value, kNodeSize);
      }
  | ORDER BY okeys
      {
        $$ = node_v(tmr::ND_KEYPART, 0, $3.t.value, 0, $1.t);
        settype($$.t.value, kNodeSize);
      }
  | ORDER BY okparts              { $$ = $3; }
  ;

okeys
  : okey                          { $$ = $1; }
  | okeys ';' okey                { $$ = pchain($1, $3); }
  ;

okey
  : expr                          { $$ = $1; }
  | expr ASC
      {
        $$ = $1;
        if ($2.t.value == tmr::ST_DESC) $$ = node_v(tmr::ND_DESC, 0, $1.t.value, 0, $2.t);
      }
  ;

okparts
  : okpart                        { $$ = $1; }
  | okparts okpart                { $$ = pchain($1, $2); }
  ;

okpart
  : KEY IDENT '=' okeys
      {
        $$ = node_v(tmr::ND_KEYPART, $2.t.value, $4.t.value, 0, $1.t);
        settype($$.t.value, kNodeSize);
      }
  ;

/* A selection: t = class, aux = condition, aux2 = order. */
selection
  : class_opt sel_where order_opt
      {
        $$ = $1;
        $$.aux = $2.t.value;
        $$.aux2 = $3.t.value;
      }
  ;

sel_where
  : %empty                        { $$ = tmr::pv0(); }
  | WHERE condition               { $$ = $2; }
  ;

link_where
  : %empty                        { $$ = tmr::pv0(); }
  | WHERE condition               { $$ = $2; }
  ;

assigns
  : assign                        { $$ = tmr::blk_first($1); }
  | assigns ',' assign            { $$ = tmr::blk_add($1, $3); }
  ;

assign
  : ivar '=' expr                 { $$ = stmt(tmr::kOpAssign, $1.t.value, $3.t.value, 0, $1.t); }
  | ivar '+' '=' expr             { $$ = stmt_f(tmr::kOpAssign, $1.t.value, $4.t.value, 0, '+', $1.t); }
  | ivar '-' '=' expr             { $$ = stmt_f(tmr::kOpAssign, $1.t.value, $4.t.value, 0, '-', $1.t); }
  | ivar '*' '=' expr             { $$ = stmt_f(tmr::kOpAssign, $1.t.value, $4.t.value, 0, '*', $1.t); }
  | ivar '/' '=' expr             { $$ = stmt_f(tmr::kOpAssign, $1.t.value, $4.t.value, 0, '/', $1.t); }
  ;

joins
  : join                          { $$ = tmr::blk_first($1); }
  | joins ',' join                { $$ = tmr::blk_add($1, $3); }
  ;

join
  : ivar '=' exprs %prec LOWEST   { $$ = stmt_f(tmr::ST_READ, $1.t.value, kJoinEq, $3.t.value, tmr::VW_KEYVAR, $1.t); }
  | ivar '~' '=' exprs %prec LOWEST
      { $$ = stmt_f(tmr::ST_READ, $1.t.value, kJoinNe, $4.t.value, tmr::VW_KEYVAR, $1.t); }
  ;

fitems
  : fitem                         { $$ = $1; }
  | fitems ',' fitem              { $$ = pchain($1, $3); }
  ;

fitem
  : fbase sel_where order_opt     { $$ = tmr::item_tail($1, $2, $3); }
  ;

fbase
  : mitem                         { $$ = $1; }
  | '(' args ')' FROM fitems AS clref
      { $$ = node_v(tmr::ND_FILESRC, $5.t.value, $7.t.value, $2.t.value, $1.t); }
  | '(' args ')' FROM REPORT expr AS clref
      {
        int k = $5.t.value;
        if (k != tmr::ST_SYSTEM && k != tmr::ST_CALLILOG && k != tmr::ST_CALLOCX) {
          refuse(25, $5.t);
          YYABORT;
        }
        $$ = node_v(tmr::ND_FILESRC, $6.t.value, $8.t.value, $2.t.value, $1.t);
        settype($$.t.value, tmr::ST_SYSTEM);
      }
  | '(' decls ')' FROM PARAM ivars AS clref
      {
        if ($5.t.value != tmr::ST_VARIABLE) {
          refuse(25, $5.t);
          YYABORT;
        }
        $$ = node_v(tmr::ND_FILESRC, $6.t.value, $8.t.value, $2.t.value, $1.t);
        settype($$.t.value, tmr::ST_VARIABLE);
      }
  ;

decls
  : decl_item                     { $$ = $1; }
  | decls ',' decl_item           { $$ = pchain($1, $3); }
  ;

decl_item
  : NUMTYPE ivar
      {
        $$ = node_v(0, 0, 0, $2.t.value, $1.t);
        settype($$.t.value, tmr::dcl_type($1.t.value));
      }
  | TEXTTYPE titem
      {
        $$ = node_v(0, 0, 0, $2.t.value, $1.t);
        settype($$.t.value, tmr::dcl_type($1.t.value));
      }
  ;

/* A name with its class (315) or a class (314, first = the class). */
mitems
  : mitem                         { $$ = $1; }
  | mitems ',' mitem              { $$ = pchain($1, $3); }
  ;

mitem
  : name class_opt                { $$ = named_item($1, $2); }
  | clref                         { $$ = node_v(tmr::ND_CLASS, 0, $1.t.value, 0, $1.t); }
  ;

litems
  : litem                         { $$ = $1; }
  | litems ',' litem              { $$ = pchain($1, $3); }
  ;

litem
  : clref                         { $$ = node_v(tmr::ND_CLASS, $1.t.value, 0, 0, $1.t); }
  | name                          { $$ = $1; }
  | name FROM name                { $$ = $1; tmr::st_second(pu(), $1.t.value, $3.t.value); }
  ;

lockwait_opt
  : %empty                        { $$ = tmr::pv0(); }
  | WITH SYSVAR '=' expr
      {
        if (!is_lockwait($2)) {
          refuse(18, $2.t);
          YYABORT;
        }
        $$ = $4;
      }
  ;

extended_opt
  : %empty                        { $$ = tmr::pv0(); }
  | EXTENDED                      { $$ = $1; }
  ;

ldap4
  : %empty                        { $$ = tmr::pv0(); }
  | ',' expr                      { $$ = $2; }
  ;

ldap_ssl
  : %empty                        { $$ = tmr::pv0(); }
  | WITH SSL                      { $$ = node_v($2.t.value, 0, 0, 0, $2.t); }
  | WITH SSL exprs                { $$ = node_v($2.t.value, $3.t.value, 0, 0, $2.t); }
  ;

attrs
  : attr                          { $$ = $1; }
  | attrs ',' attr                { $$ = pchain($1, $3); }
  ;

attr
  : ivar AS expr                  { $$ = node_v(tmr::ST_AS, 0, $1.t.value, $3.t.value, $1.t); }
  ;

/* ---- screens and boxes ---- */

screen_stmt
  : BOXACT clref folder_opt       { $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | ENABLE exprs                  { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | DISCOMBO exprs FROM ivar      { $$ = stmt($1.t.value, $2.t.value, $4.t.value, 0, $1.t); }
  | HLPBOX expr                   { $$ = stmt($1.t.value, $2.t.value, 0, 0, $1.t); }
  | ENVZO                         { $$ = stmt($1.t.value, 0, 0, 0, $1.t); }
  | ZONE class_opt zones_opt      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | CHGSTL class_opt zones_opt WITH expr
      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, $5.t.value, $1.t); }
  | TRANSMASK clref TO clref      { $$ = stmt($1.t.value, $2.t.value, 0, $4.t.value, $1.t); }
  | TRANSMASK class_opt zones_opt WITH clref
      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, $5.t.value, $1.t); }
  | TRANSMASK class_opt zones_opt
      {
        if ($1.t.value != tmr::ST_SAIZO) {
          refuse(5, $1.t);
          YYABORT;
        }
        $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t);
      }
  | CHGTBK class_opt INTEGER WITH expr
      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, $5.t.value, $1.t); }
  | CHGFMT ivar WITH exprs        { $$ = stmt($1.t.value, $2.t.value, $4.t.value, 0, $1.t); }
  | OPTION clref expr             { $$ = stmt($1.t.value, $2.t.value, 0, $3.t.value, $1.t); }
  | OPTION clref WITH expr        { $$ = stmt($1.t.value, $2.t.value, 0, $4.t.value, $1.t); }
  | OPTION '[' ']' expr           { $$ = stmt($1.t.value, 0, 0, $4.t.value, $1.t); }
  | LISTITEM class_opt zitem      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | LISTITEM class_opt zitem '(' expr ')'
      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, $5.t.value, $1.t); }
  | LISTITEM class_opt zitem '(' expr ')' WITH clref
      { $$ = stmt_f($1.t.value, $2.t.value, $3.t.value, $5.t.value, $8.t.value, $1.t); }
  | LISTITEM class_opt zitem error { message(tmr::kMessChapterError, 2); YYABORT; }
  | TITCOL class_opt zitem exprs %prec LOWEST
      { $$ = stmt($1.t.value, $2.t.value, $3.t.value, $4.t.value, $1.t); }
  | TITCOL class_opt zitem expr FOR IDENT
      { $$ = stmt_f($1.t.value, $2.t.value, $3.t.value, $4.t.value, $6.t.value, $1.t); }
  | PICK clref pick_name thint    { $$ = stmt($1.t.value, $2.t.value, $3.t.value, $4.t.value, $1.t); }
  | FORMULA expr AS clref         { $$ = stmt($1.t.value, $4.t.value, $2.t.value, 0, $1.t); }
  | FIELD clref exprs             { $$ = stmt($1.t.value, $2.t.value, $3.t.value, 0, $1.t); }
  | scope_opt MASK mitems         { $$ = stmt_f($2.t.value, $3.t.value, 0, 0, $1.t.value, $2.t); }
  | BOXINP clref USING ivars      { $$ = stmt($1.t.value, $2.t.value, 0, $4.t.value, $1.t); }
  | MSGBOX exprs box_at option_opt rwith box_using box_sleep
      {
        int msgs = pnode(0, 0, $2.t.value, 0, $2.t);
        int head = pnode(tmr::ND_LIST, msgs, $3.t.value, $4.t.value, $1.t);
        $$ = stmt_f($1.t.value, head, $5.t.value, $6.t.value, $7.t.value, $1.t);
      }
  | CHOOSE selection USING citems csized choose_opts thint
      {
        int sel = tmr::sel_node($2, $1.t, false);
        int head = pnode(tmr::ST_LISTBOX, sel, $4.t.value, $5.t.value, $1.t);
        $$ = stmt_f($1.t.value, head, $6.t.value, $6.aux, $7.t.value, $1.t);
      }
  | list_box pair_opt AS clref
      { $$ = stmt($1.code, $1.t.value, $2.t.value, $4.t.value, $1.t); }
  | scope_opt DLGBOX pages        { $$ = stmt_f($2.t.value, $3.t.value, 0, 0, $1.t.value, $2.t); }
  ;

folder_opt
  : %empty                        { $$ = tmr::pv0(); }
  | FOLDER expr                   { $$ = $2; }
  ;

zones_opt
  : %empty                        { $$ = tmr::pv0(); }
  | zones                         { $$ = $1; }
  ;

zones
  : zone                          { $$ = $1; }
  | zones ',' zone                { $$ = pchain($1, $3); }
  ;

zone
  : IDENT                         { $$ = node_v(tmr::ND_IDENT, $1.t.value, 0, 0, $1.t); }
  | IDENT '(' expr ')'
      {
        $$ = node_v(tmr::ND_IDENT, $1.t.value, 0, 0, $1.t);
        settype($$.t.value, $3.t.value);
      }
  | INTEGER                       { $$ = node_v(tmr::ND_INT, $1.t.value, 0, 0, $1.t); }
  | IDENT '-' IDENT
      { $$ = node_v(tmr::ND_IDENT, $1.t.value, $1.t.value, $3.t.value, $1.t); }
  | INTEGER '-' INTEGER
      { $$ = node_v(tmr::ND_INT, $1.t.value, $1.t.value, $3.t.value, $1.t); }
  | '=' expr                      { $$ = node_v(tmr::ND_SUBEXP, $2.t.value, 0, 0, $1.t); }
  ;

zitem
  : INTEGER                       { $$ = node_v(tmr::ND_INT, $1.t.value, 0, 0, $1.t); }
  | IDENT                         { $$ = node_v(tmr::ND_IDENT, $1.t.value, 0, 0, $1.t); }
  ;

pick_name
  : %empty                        { $$ = tmr::pv0(); }
  | IDENT                         { $$ = $1; }
  ;

box_at
  : %empty                        { $$ = tmr::pv0(); }
  | AT pair                       { $$ = $2; }
  ;

pair
  : '(' expr ',' expr ')'         { $$ = pchain($2, $4); }
  ;

pair_opt
  : %empty                        { $$ = tmr::pv0(); }
  | AT pair                       { $$ = $2; }
  ;

box_using
  : %empty                        { $$ = tmr::pv0(); }
  | USING ivar                    { $$ = $2; }
  ;

box_sleep
  : %empty                        { $$ = tmr::pv0(); }
  | SLEEP expr                    { $$ = $2; }
  ;

/* Choice and list items: node 334 (list, Using expression, option). */
citems
  : citem                         { $$ = $1; }
  | citems ',' citem              { $$ = pchain($1, $3); }
  ;

citem
  : exprs citem_using option_opt
      { $$ = node_v(tmr::ND_LIST, $1.t.value, $2.t.value, $3.t.value, $1.t); }
  ;

citem_using
  : %empty %prec LOWEST           { $$ = tmr::pv0(); }
  | USING expr                    { $$ = $2; }
  ;

csized
  : %empty                        { $$ = tmr::pv0(); }
  | SIZED pair                    { $$ = $2; }
  ;

/* Option (t) and Starting expression (aux), in either order. */
choose_opts
  : %empty                        { $$ = tmr::pv0(); }
  | option                        { $$ = $1; }
  | starting                      { $$ = tmr::pv0(); $$.aux = $1.t.value; }
  | option starting               { $$ = $1; $$.aux = $2.t.value; }
  | starting option               { $$ = $2; $$.aux = $1.t.value; }
  ;

starting
  : STARTING AT expr              { $$ = $3; }
  ;

/* A list box: t = the list node, code = the list keyword. */
list_box
  : LISTBOX ivar citems csized list_opt list_join
      {
        $$ = pv(tmr::list_node($1, $2, $3, $4, $5, $6), $1.t);
        $$.code = $1.t.value;
      }
  ;

list_opt
  : %empty                        { $$ = tmr::pv0(); }
  | option                        { $$ = $1; }
  | CODED expr                    { $$ = $2; $$.code = tmr::ST_CODED; }
  ;

list_join
  : %empty                        { $$ = tmr::pv0(); }
  | WITH join                     { $$ = $2; }
  ;

pages
  : page                          { $$ = $1; }
  | pages ',' page                { $$ = pchain($1, $3); }
  ;

page
  : page_head folders_opt page_lists AS clref
      {
        $$ = node_v(tmr::ND_PAGE, $1.t.value, $2.t.value, $5.t.value, $1.t);
        settype($$.t.value, $3.t.value);
      }
  ;

page_head
  : MASK mitem page_button option_opt box_at
      {
        $$ = node_v($1.t.value, $2.t.value, $3.t.value, $4.t.value, $1.t);
        settype($$.t.value, $5.t.value);
      }
  | expr FROM expr AT expr rwith_list MASK mitem coded_opt
      {
        pchain(pchain($1, $3), $5);
        $$ = node_v(tmr::ND_PAGE, $1.t.value, $6.t.value, $8.t.value, $1.t);
        settype($$.t.value, $9.t.value);
      }
  ;

rwith_list
  : %empty                        { $$ = tmr::pv0(); }
  | WITH exprs                    { $$ = $2; }
  ;

page_button
  : %empty                        { $$ = tmr::pv0(); }
  | BUTTON exprs rwith_list coded_opt
      { $$ = node_v($1.t.value, $2.t.value, $3.t.value, $4.t.value, $1.t); }
  ;

folders_opt
  : %empty                        { $$ = tmr::pv0(); }
  | folders                       { $$ = $1; }
  ;

folders
  : folder                        { $$ = $1; }
  | folders folder                { $$ = pchain($1, $2); }
  ;

folder
  : FOLDER MASK mitem option_opt  { $$ = node_v($1.t.value, $3.t.value, $4.t.value, 0, $1.t); }
  | FOLDER mitem CODED expr
      {
        $$ = node_v($1.t.value, $2.t.value, $4.t.value, 0, $1.t);
        settype($$.t.value, tmr::ND_CODED);
      }
  ;

page_lists
  : %empty                        { $$ = tmr::pv0(); }
  | page_lists list_box           { $$ = pchain($1, $2); }
  ;

/* ---- expressions (the run-time parser's shapes) ---- */

expr_opt
  : %empty                        { $$ = tmr::pv0(); }
  | expr                          { $$ = $1; }
  ;

exprs_opt
  : %empty                        { $$ = tmr::pv0(); }
  | exprs                         { $$ = $1; }
  ;

exprs
  : expr                          { $$ = $1; }
  | exprs ',' expr                { $$ = pchain($1, $3); }
  ;

expr
  : operand                       { $$ = $1; $$.lead = 0; }
  | '(' expr ')'                  { $$ = $2; $$.lead = 0; }
  | '(' expr error                { message(tmr::kMessChapterParser, 42); YYABORT; }
  | '-' expr %prec UNARY
      {
        if ($2.lead == '-') { refuse(30, $1.t); YYABORT; }
        $$ = node_v(tmr::ND_NEG, 0, $2.t.value, 0, $1.t);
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
  | '!' expr %prec UNARY          { $$ = node_v(tmr::ND_NOT, 0, $2.t.value, 0, $1.t); }
  | expr '+' expr
      {
        if ($3.lead == '+') { refuse(30, $2.t); YYABORT; }
        $$ = tmr::bin_node(tmr::ND_ADD, $1, $2.t, $3);
      }
  | expr '-' expr
      {
        if ($3.lead == '-') { refuse(30, $2.t); YYABORT; }
        $$ = tmr::bin_node(tmr::ND_SUB, $1, $2.t, $3);
      }
  | expr '*' expr                 { $$ = tmr::bin_node(tmr::ND_MUL, $1, $2.t, $3); }
  | expr '/' expr                 { $$ = tmr::bin_node(tmr::ND_DIV, $1, $2.t, $3); }
  | expr '^' expr                 { $$ = tmr::bin_node(tmr::ND_POW, $1, $2.t, $3); }
  | expr '^' '^' expr %prec '^'   { $$ = tmr::bin_node(tmr::ND_POW, $1, $2.t, $4); }
  | expr '|' expr                 { $$ = tmr::bin_node(tmr::ND_OR, $1, $2.t, $3); }
  | expr '&' expr                 { $$ = tmr::bin_node(tmr::ND_AND, $1, $2.t, $3); }
  | expr '?' expr                 { $$ = tmr::bin_node(tmr::ND_XOR, $1, $2.t, $3); }
  | expr '=' expr                 { $$ = tmr::bin_node(tmr::ND_EQ, $1, $2.t, $3); }
  | expr '<' expr                 { $$ = tmr::bin_node(tmr::ND_LT, $1, $2.t, $3); }
  | expr '>' expr                 { $$ = tmr::bin_node(tmr::ND_GT, $1, $2.t, $3); }
  | expr '<' '=' expr %prec '='   { $$ = tmr::bin_node(tmr::ND_LE, $1, $2.t, $4); }
  | expr '>' '=' expr %prec '='   { $$ = tmr::bin_node(tmr::ND_GE, $1, $2.t, $4); }
  | expr '<' '>' expr %prec '='   { $$ = tmr::bin_node(tmr::ND_NE, $1, $2.t, $4); }
  ;

operand
  : INTEGER                       { $$ = node_v(tmr::ND_INT, $1.t.value, 0, 0, $1.t); }
  | DECIMAL                       { $$ = node_v(tmr::ND_DCB, $1.t.value, 0, 0, $1.t); }
  | STRING                        { $$ = node_v(tmr::ND_STR, $1.t.value, 0, 0, $1.t); }
  | '[' INTEGER '/' INTEGER '/' INTEGER ']'
      {
        tmr::CodeUnit* u = pu();
        int d = tmr::mk_date(u, tmr::gtint(u, $2.t.value), tmr::gtint(u, $4.t.value),
                             tmr::gtint(u, $6.t.value), $1.t);
        $$ = node_v(tmr::ND_DATE, d, 0, 0, $1.t);
      }
  | ivar %prec LOWEST             { $$ = $1; }
  | call                          { $$ = $1; }
  | error                         { message(tmr::kMessChapterParser, 18); YYABORT; }
  ;

clref
  : '[' IDENT ']'                 { $$ = pv(tmr::mk_clref(pu(), $2.t.value, 0), $1.t); }
  | '[' IDENT ':' IDENT ']'       { $$ = pv(tmr::mk_clref(pu(), $2.t.value, $4.t.value), $1.t); }
  | '[' error                     { message(tmr::kMessChapterParser, 49); YYABORT; }
  ;

var
  : IDENT
      { $$ = pv(tmr::mk_vref(pu(), 0, $1.t.value), $1.t); $$.code = tmr::ND_VAR; }
  | clref IDENT
      { $$ = pv(tmr::mk_vref(pu(), $1.t.value, $2.t.value), $1.t); $$.code = tmr::ND_VAR; }
  | SYSVAR                        { $$ = $1; $$.code = tmr::ND_SYSVAR; }
  | clref SYSVAR
      { $$ = $2; $$.t.line = $1.t.line; $$.t.col = $1.t.col; $$.code = tmr::ND_SYSVAR; $$.aux = $1.t.value; }
  ;

ivar
  : var %prec LOWEST              { $$ = tmr::var_node($1, nullptr); }
  | var '(' indexes ')'           { $$ = tmr::var_node($1, &$3); }
  | var '(' indexes error         { message(tmr::kMessChapterParser, 42); YYABORT; }
  ;

indexes
  : index                         { $$ = tmr::idx_first($1); }
  | indexes ',' index             { $$ = $1; tmr::idx_add($$, $3); }
  ;

index
  : expr                          { $$ = $1; $$.range = 0; $$.aux = 0; }
  | expr RANGE expr               { $$ = $1; $$.range = 1; $$.aux = $3.t.value; }
  ;

call
  : FN_NOARG                      { $$ = node_v($1.t.value, 0, 0, 0, $1.t); }
  | FN_NOARG '(' ')'              { $$ = node_v($1.t.value, 0, 0, 0, $1.t); }
  | FN_CALL '(' ')'
      {
        int n = tmr::ck_narg(pu(), $1.t.value, 0, $1.t);
        if (n < 0) YYABORT;
        $$ = node_v($1.t.value, n, 0, 0, $1.t);
      }
  | FN_CALL '(' exprs ')'
      {
        int n = tmr::ck_narg(pu(), $1.t.value, $3.t.value, $1.t);
        if (n < 0) YYABORT;
        $$ = node_v($1.t.value, n, $3.t.value, 0, $1.t);
      }
  | FN_CALL '(' exprs error       { message(tmr::kMessChapterParser, 42); YYABORT; }
  | FN_TYPE '(' ivar ')'          { $$ = node_v($1.t.value, 1, $3.t.value, 0, $1.t); }
  | FN_VAR '(' ivar ')'           { $$ = node_v($1.t.value, 1, $3.t.value, 0, $1.t); }
  | FN_VAR '(' ivar ',' expr ')'
      {
        tmr::lk_ep(pu(), $3.t.value, $5.t.value);
        $$ = node_v($1.t.value, 2, $3.t.value, 0, $1.t);
      }
  | FN_CLASS '(' clref ')'        { $$ = tmr::class_call($1, $3.t.value, 0, tmr::ND_CLASS); }
  | FN_CLASS '(' expr ')'         { $$ = tmr::class_call($1, $3.t.value, 0, tmr::ND_SUBEXP); }
  | FN_CLASS2 '(' clref ',' expr ')'
      { $$ = tmr::class_call($1, $3.t.value, $5.t.value, tmr::ND_CLASS); }
  | FN_CLASS2 '(' expr ',' expr ')'
      { $$ = tmr::class_call($1, $3.t.value, $5.t.value, tmr::ND_SUBEXP); }
  | SIGMA '(' expr ',' expr ',' expr ')'
      {
        tmr::lk_ep(pu(), $3.t.value, $5.t.value);
        tmr::lk_ep(pu(), $3.t.value, $7.t.value);
        $$ = node_v(tmr::FN_SIGMA, 3, $3.t.value, 0, $1.t);
      }
  | SIGMA '(' ivar '=' expr ',' expr ',' expr ')'
      {
        tmr::lk_ep(pu(), $5.t.value, $7.t.value);
        tmr::lk_ep(pu(), $5.t.value, $9.t.value);
        tmr::lk_ep(pu(), $5.t.value, $3.t.value);
        $$ = node_v(tmr::FN_SIGMA, 4, $5.t.value, 0, $1.t);
      }
  | TAB                           { $$ = node_v(tmr::FN_TAB_S, 0, 0, 0, $1.t); }
  | TAB '(' expr ')'              { $$ = node_v(tmr::FN_TAB_S, 1, $3.t.value, 0, $1.t); }
  | FUNC IDENT fargs
      {
        int r = pnode(tmr::ND_ROUTINE, 0, $2.t.value, 0, $2.t);
        $$ = node_v(tmr::FN_FUNC, 0, r, $3.t.value, $1.t);
      }
  | FUNC IDENT '.' IDENT fargs
      {
        int r = pnode(tmr::ND_ROUTINE, 0, $2.t.value, $4.t.value, $2.t);
        $$ = node_v(tmr::FN_FUNC, 0, r, $5.t.value, $1.t);
      }
  | FUNC sname WITH fargs         { $$ = node_v(tmr::FN_FUNC, 0, $2.t.value, $4.t.value, $1.t); }
  | FUNCIU sname FROM ivar WITH fargs
      { $$ = node_v(tmr::FN_FUNCIU, $4.t.value, $2.t.value, $6.t.value, $1.t); }
  | FUNCIU sname WITH fargs       { $$ = node_v(tmr::FN_FUNCIU, 0, $2.t.value, $4.t.value, $1.t); }
  | FUNCIU sname USING clref WITH fargs
      {
        $$ = node_v(tmr::FN_FUNCIU, 0, $2.t.value, $6.t.value, $1.t);
        settype($$.t.value, $4.t.value);
      }
  | FN_CALL error                 { message(tmr::kMessChapterError, 2); YYABORT; }
  | FN_TYPE error                 { message(tmr::kMessChapterError, 2); YYABORT; }
  | FN_VAR error                  { message(tmr::kMessChapterError, 2); YYABORT; }
  | FN_CLASS error                { message(tmr::kMessChapterError, 2); YYABORT; }
  | FN_CLASS2 error               { message(tmr::kMessChapterError, 2); YYABORT; }
  | SIGMA error                   { message(tmr::kMessChapterError, 2); YYABORT; }
  ;

/* name: an identifier (313), a string (306) or "=" expr (312). */
name
  : IDENT                         { $$ = node_v(tmr::ND_IDENT, $1.t.value, 0, 0, $1.t); }
  | sname                         { $$ = $1; }
  ;

sname
  : STRING                        { $$ = node_v(tmr::ND_STR, $1.t.value, 0, 0, $1.t); }
  | '=' expr                      { $$ = node_v(tmr::ND_SUBEXP, $2.t.value, 0, 0, $1.t); }
  | error                         { message(tmr::kMessChapterParser, 50); YYABORT; }
  ;

fargs
  : %empty                        { $$ = tmr::pv0(); }
  | '(' ')'                       { $$ = tmr::pv0(); }
  | '(' args ')'                  { $$ = $2; }
  | '(' args error                { message(tmr::kMessChapterParser, 42); YYABORT; }
  ;

args_opt
  : %empty                        { $$ = tmr::pv0(); }
  | args                          { $$ = $1; }
  ;

args
  : arg                           { $$ = $1; }
  | args ',' arg                  { $$ = pchain($1, $3); }
  ;

arg
  : expr                          { $$ = $1; }
  | clref                         { $$ = node_v(tmr::ND_CLASSREF, $1.t.value, 0, 0, $1.t); }
  ;

%%

namespace {

// The token numbers are those of lang/parse/token.h.
constexpr bool same(int a, int b) { return a == b; }
static_assert(same(PRC_RANGE, tmr::TK_RANGE));
static_assert(same(PRC_IDENT, tmr::TK_IDENT));
static_assert(same(PRC_INTEGER, tmr::TK_INTEGER));
static_assert(same(PRC_DECIMAL, tmr::TK_DECIMAL));
static_assert(same(PRC_STRING, tmr::TK_STRING));
static_assert(same(PRC_FN_VAR, tmr::TK_FN_VAR));
static_assert(same(PRC_FUNCIU, tmr::TK_FUNCIU));
static_assert(same(PRC_FUNC, tmr::TK_FUNC));
static_assert(same(PRC_SIGMA, tmr::TK_SIGMA));
static_assert(same(PRC_TAB, tmr::TK_TAB));
static_assert(same(PRC_SYSVAR, tmr::TK_SYSVAR));
static_assert(same(PRC_FN_NOARG, tmr::TK_FN_NOARG));
static_assert(same(PRC_FN_CLASS, tmr::TK_FN_CLASS));
static_assert(same(PRC_FN_TYPE, tmr::TK_FN_TYPE));
static_assert(same(PRC_FN_CLASS2, tmr::TK_FN_CLASS2));
static_assert(same(PRC_FN_CALL, tmr::TK_FN_CALL));
static_assert(same(PRC_FOR, tmr::TK_FOR));
static_assert(same(PRC_TO, tmr::TK_TO));
static_assert(same(PRC_NEXT, tmr::TK_NEXT));
static_assert(same(PRC_STEP, tmr::TK_STEP));
static_assert(same(PRC_WHILE, tmr::TK_WHILE));
static_assert(same(PRC_WEND, tmr::TK_WEND));
static_assert(same(PRC_IF, tmr::TK_IF));
static_assert(same(PRC_THEN, tmr::TK_THEN));
static_assert(same(PRC_ELSE, tmr::TK_ELSE));
static_assert(same(PRC_ENDIF, tmr::TK_ENDIF));
static_assert(same(PRC_ELSIF, tmr::TK_ELSIF));
static_assert(same(PRC_CASE, tmr::TK_CASE));
static_assert(same(PRC_WHEN, tmr::TK_WHEN));
static_assert(same(PRC_ENDCASE, tmr::TK_ENDCASE));
static_assert(same(PRC_REPEAT, tmr::TK_REPEAT));
static_assert(same(PRC_UNTIL, tmr::TK_UNTIL));
static_assert(same(PRC_GOTO, tmr::TK_GOTO));
static_assert(same(PRC_ONERRGO, tmr::TK_ONERRGO));
static_assert(same(PRC_CALL, tmr::TK_CALL));
static_assert(same(PRC_SUBPROG, tmr::TK_SUBPROG));
static_assert(same(PRC_STORPRO, tmr::TK_STORPRO));
static_assert(same(PRC_ENDSTOR, tmr::TK_ENDSTOR));
static_assert(same(PRC_CALLSTOR, tmr::TK_CALLSTOR));
static_assert(same(PRC_BREAK, tmr::TK_BREAK));
static_assert(same(PRC_SLEEP, tmr::TK_SLEEP));
static_assert(same(PRC_SETFCT, tmr::TK_SETFCT));
static_assert(same(PRC_SETCOD, tmr::TK_SETCOD));
static_assert(same(PRC_SETMODE, tmr::TK_SETMODE));
static_assert(same(PRC_RUN, tmr::TK_RUN));
static_assert(same(PRC_REPORT, tmr::TK_REPORT));
static_assert(same(PRC_ADDITM, tmr::TK_ADDITM));
static_assert(same(PRC_BLK, tmr::TK_BLK));
static_assert(same(PRC_KILL, tmr::TK_KILL));
static_assert(same(PRC_RAZ, tmr::TK_RAZ));
static_assert(same(PRC_CLOSE, tmr::TK_CLOSE));
static_assert(same(PRC_DEFAULT, tmr::TK_DEFAULT));
static_assert(same(PRC_OPEN, tmr::TK_OPEN));
static_assert(same(PRC_RDSEQ, tmr::TK_RDSEQ));
static_assert(same(PRC_WRSEQ, tmr::TK_WRSEQ));
static_assert(same(PRC_GETSEQ, tmr::TK_GETSEQ));
static_assert(same(PRC_SEEK, tmr::TK_SEEK));
static_assert(same(PRC_IOMODE, tmr::TK_IOMODE));
static_assert(same(PRC_OPTMRD, tmr::TK_OPTMRD));
static_assert(same(PRC_OPSOCK, tmr::TK_OPSOCK));
static_assert(same(PRC_SETLOB, tmr::TK_SETLOB));
static_assert(same(PRC_SAXPARSE, tmr::TK_SAXPARSE));
static_assert(same(PRC_CALLWS, tmr::TK_CALLWS));
static_assert(same(PRC_CALLIU, tmr::TK_CALLIU));
static_assert(same(PRC_FROM, tmr::TK_FROM));
static_assert(same(PRC_SORTA, tmr::TK_SORTA));
static_assert(same(PRC_INSA, tmr::TK_INSA));
static_assert(same(PRC_INFTXT, tmr::TK_INFTXT));
static_assert(same(PRC_INFIMG, tmr::TK_INFIMG));
static_assert(same(PRC_OPTION, tmr::TK_OPTION));
static_assert(same(PRC_ONKEY, tmr::TK_ONKEY));
static_assert(same(PRC_ONEVENT, tmr::TK_ONEVENT));
static_assert(same(PRC_SCOPE, tmr::TK_SCOPE));
static_assert(same(PRC_EXTERN, tmr::TK_EXTERN));
static_assert(same(PRC_NUMTYPE, tmr::TK_NUMTYPE));
static_assert(same(PRC_TEXTTYPE, tmr::TK_TEXTTYPE));
static_assert(same(PRC_PARAM, tmr::TK_PARAM));
static_assert(same(PRC_SIZED, tmr::TK_SIZED));
static_assert(same(PRC_READ, tmr::TK_READ));
static_assert(same(PRC_WRITE, tmr::TK_WRITE));
static_assert(same(PRC_DELETE, tmr::TK_DELETE));
static_assert(same(PRC_UPDATE, tmr::TK_UPDATE));
static_assert(same(PRC_FILE, tmr::TK_FILE));
static_assert(same(PRC_LINK, tmr::TK_LINK));
static_assert(same(PRC_FILTER, tmr::TK_FILTER));
static_assert(same(PRC_COLUMNS, tmr::TK_COLUMNS));
static_assert(same(PRC_EXTENDED, tmr::TK_EXTENDED));
static_assert(same(PRC_LOCK, tmr::TK_LOCK));
static_assert(same(PRC_TRBEGIN, tmr::TK_TRBEGIN));
static_assert(same(PRC_COMMIT, tmr::TK_COMMIT));
static_assert(same(PRC_ANASQL, tmr::TK_ANASQL));
static_assert(same(PRC_EXECSQL, tmr::TK_EXECSQL));
static_assert(same(PRC_SQL, tmr::TK_SQL));
static_assert(same(PRC_OPLDAP, tmr::TK_OPLDAP));
static_assert(same(PRC_SSL, tmr::TK_SSL));
static_assert(same(PRC_CLLDAP, tmr::TK_CLLDAP));
static_assert(same(PRC_SRLDAP, tmr::TK_SRLDAP));
static_assert(same(PRC_CURR, tmr::TK_CURR));
static_assert(same(PRC_PREV, tmr::TK_PREV));
static_assert(same(PRC_KEY, tmr::TK_KEY));
static_assert(same(PRC_HINT, tmr::TK_HINT));
static_assert(same(PRC_NOHINT, tmr::TK_NOHINT));
static_assert(same(PRC_MAXROWS, tmr::TK_MAXROWS));
static_assert(same(PRC_ORDER, tmr::TK_ORDER));
static_assert(same(PRC_BY, tmr::TK_BY));
static_assert(same(PRC_WHERE, tmr::TK_WHERE));
static_assert(same(PRC_AS, tmr::TK_AS));
static_assert(same(PRC_AT, tmr::TK_AT));
static_assert(same(PRC_STARTING, tmr::TK_STARTING));
static_assert(same(PRC_CODED, tmr::TK_CODED));
static_assert(same(PRC_BUTTON, tmr::TK_BUTTON));
static_assert(same(PRC_FOLDER, tmr::TK_FOLDER));
static_assert(same(PRC_MASK, tmr::TK_MASK));
static_assert(same(PRC_ASSIGN, tmr::TK_ASSIGN));
static_assert(same(PRC_BOXACT, tmr::TK_BOXACT));
static_assert(same(PRC_ENABLE, tmr::TK_ENABLE));
static_assert(same(PRC_DISCOMBO, tmr::TK_DISCOMBO));
static_assert(same(PRC_HLPBOX, tmr::TK_HLPBOX));
static_assert(same(PRC_ENVZO, tmr::TK_ENVZO));
static_assert(same(PRC_ZONE, tmr::TK_ZONE));
static_assert(same(PRC_CHGSTL, tmr::TK_CHGSTL));
static_assert(same(PRC_TRANSMASK, tmr::TK_TRANSMASK));
static_assert(same(PRC_CHGTBK, tmr::TK_CHGTBK));
static_assert(same(PRC_CHGFMT, tmr::TK_CHGFMT));
static_assert(same(PRC_LISTITEM, tmr::TK_LISTITEM));
static_assert(same(PRC_TITCOL, tmr::TK_TITCOL));
static_assert(same(PRC_PICK, tmr::TK_PICK));
static_assert(same(PRC_FORMULA, tmr::TK_FORMULA));
static_assert(same(PRC_FIELD, tmr::TK_FIELD));
static_assert(same(PRC_BOXINP, tmr::TK_BOXINP));
static_assert(same(PRC_MSGBOX, tmr::TK_MSGBOX));
static_assert(same(PRC_CHOOSE, tmr::TK_CHOOSE));
static_assert(same(PRC_LISTBOX, tmr::TK_LISTBOX));
static_assert(same(PRC_DLGBOX, tmr::TK_DLGBOX));
static_assert(same(PRC_USING, tmr::TK_USING));
static_assert(same(PRC_WITH, tmr::TK_WITH));
static_assert(same(PRC_END, tmr::TK_END));
static_assert(same(PRC_ASC, tmr::TK_ASC));
static_assert(same(tmr::TK_EOL, '\n'));

int prc_lex(PRC_STYPE* v) {
  std::memset(v, 0, sizeof *v);
  if (screen_first) {
    screen_first = false;
    return PRC_SCREEN;
  }
  last_token = tmr::cmp_lex(&v->t);
  last_value = v->t;
  return last_token;
}

// The token of a grammar symbol (-1 for none: the error and empty
// symbols, the grammar's own).
int token_of(yysymbol_kind_t kind) {
  for (int t = 0; t <= YYMAXUTOK; ++t)
    if (YYTRANSLATE(t) == kind) return t;
  return -1;
}

// The keyword of token t with number `number` as written, or, with a
// number of 0, the only keyword of that token ("" when the token is no
// keyword's, or several keywords share it).
std::string keyword_of(int t, int number) {
  const char* found = nullptr;
  for (int i = 0; i <= tmr::kKwLast; ++i) {
    const tmr::KeywordRow& row = tmr::kw_table[i];
    if (row.token != t) continue;
    if (number != 0 && row.number == number) return row.name();
    if (number == 0) {
      if (found != nullptr) return "";
      found = row.name();
    }
  }
  return found != nullptr && number == 0 ? found : "";
}

// How a message names token t: what was met (with its value) or, without
// a value, what was wanted ("" when it has no plain name).
std::string token_text(int t, const LexValue* v) {
  if (t == 0) return "fin du source";
  if (t == '\n') return "fin de ligne";
  if (t == '\t') return "tabulation";
  if (t > 0 && t < 256) return std::string("\"") + static_cast<char>(t) + "\"";
  switch (t) {
    case PRC_RANGE: return "\"..\"";
    case PRC_DECIMAL: return "un nombre";
    case PRC_STRING: return "une chaîne";
    case PRC_INTEGER:
      if (v == nullptr || v->value < 1 || v->value > pu()->ints.count) return "un entier";
      return std::to_string(tmr::gtint(pu(), v->value));
    case PRC_IDENT:
      if (v == nullptr || v->value < 1 || v->value > pu()->ide.count) return "un nom";
      return std::string("\"") + static_cast<const char*>(tmr::gc_item(&pu()->ide, v->value)) + "\"";
    default: break;
  }
  std::string k = keyword_of(t, v != nullptr ? v->value : 0);
  return k.empty() ? k : "\"" + k + "\"";
}

}  // namespace

// A syntax error: the "syntax error" text as before, and what the parser
// met there; when the state names at most five tokens it could take, all
// with a plain name, those too.
static int yyreport_syntax_error(const yypcontext_t* ctx) {
  prc_error("syntax error");
  std::string what = "trouvé : " + token_text(last_token, &last_value);
  yysymbol_kind_t wanted[6];
  int n = yypcontext_expected_tokens(ctx, wanted, 5);
  std::string list;
  for (int i = 0; i < n; ++i) {
    std::string w = token_text(token_of(wanted[i]), nullptr);
    if (w.empty()) {
      list.clear();
      break;
    }
    if (i > 0) list += i + 1 == n ? " ou " : ", ";
    list += w;
  }
  if (!list.empty()) what += " ; attendu : " + list;
  tmr::cmp_errwhat(what.c_str());
  return 0;
}

namespace tmr {

int trt_parse() {
  prs_reset();
  last_token = 0;
  error_token = 0;
  screen_first = false;
  return prc_parse() == 0 ? 0 : 1;
}

int msk_parse() {
  prs_reset();
  last_token = 0;
  error_token = 0;
  screen_first = true;
  return prc_parse() == 0 ? 0 : 1;
}

}  // namespace tmr
