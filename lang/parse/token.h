// token.h - the token numbers of the language's parsers.
//
// One list of the tokens that the lexer hands to the parsers: the run-time
// expression grammar and the process compiler's statement grammar both
// declare their tokens with exactly these numbers (each grammar's source
// checks its numbers against this list), and the keyword table
// (lang/parse/keyword_list.h) gives every keyword one of them.
//
// NOTES
// - A single character is its own token (its character code); "and", "or",
//   "xor" and "not" come back as "&", "|", "?" and "!".
// - 256 is the parser generators' error token; no token of this list uses it.
// - Statement keywords that share a syntax share a token (the comment names
//   the keywords); the grammar tells them apart by the keyword number that the
//   token carries as its value, which is also the instruction's code.
#pragma once

namespace tmr {

// Tokens made by the lexer itself (not from the keyword table).
#define TMR_LEXER_TOKENS(X) \
  X(TK_EOL, 10)             /* a line end (also a comment to its end) */ \
  X(TK_RANGE, 392)          /* ".." */ \
  X(TK_IDENT, 398)          /* an identifier: value = identifier-pool offset */ \
  X(TK_INTEGER, 402)        /* an integer constant: integer-pool index */ \
  X(TK_DECIMAL, 408)        /* a decimal constant: decimal-pool index */ \
  X(TK_STRING, 417)         /* a quoted text: string-pool index */

// Tokens of function and system-variable keywords.
#define TMR_VALUE_TOKENS(X) \
  X(TK_FN_VAR, 287)         /* dim, varmode, varinit: a variable, an optional expression */ \
  X(TK_FUNCIU, 303)         /* funciu */ \
  X(TK_FUNC, 308)           /* func, and the statement Funprog */ \
  X(TK_SIGMA, 365)          /* sigma */ \
  X(TK_TAB, 374)            /* tab$ */ \
  X(TK_SYSVAR, 419)         /* every system variable */ \
  X(TK_FN_NOARG, 420)       /* functions without arguments */ \
  X(TK_FN_CLASS, 421)       /* functions of one class reference or one expression */ \
  X(TK_FN_TYPE, 422)        /* type */ \
  X(TK_FN_CLASS2, 423)      /* a class reference (or expression) and an expression */ \
  X(TK_FN_CALL, 424)        /* every other function: an argument list */

// Tokens of statement keywords (TK_FUNC above also serves Funprog).
#define TMR_STATEMENT_TOKENS(X) \
  X(TK_FOR, 257) \
  X(TK_TO, 258) \
  X(TK_NEXT, 259) \
  X(TK_STEP, 260) \
  X(TK_WHILE, 261) \
  X(TK_WEND, 262) \
  X(TK_IF, 263) \
  X(TK_THEN, 264) \
  X(TK_ELSE, 265) \
  X(TK_ENDIF, 266) \
  X(TK_ELSIF, 267) \
  X(TK_CASE, 268) \
  X(TK_WHEN, 269) \
  X(TK_ENDCASE, 270) \
  X(TK_REPEAT, 271) \
  X(TK_UNTIL, 272) \
  X(TK_GOTO, 273) /* Goto, Gosub */ \
  X(TK_ONERRGO, 274) /* Onerrgo, Resume, Onintgo */ \
  X(TK_CALL, 275) /* Call, Vbcall */ \
  X(TK_SUBPROG, 276) \
  X(TK_STORPRO, 277) \
  X(TK_ENDSTOR, 278) \
  X(TK_CALLSTOR, 279) \
  X(TK_BREAK, 280) /* Inter, Nointer, Dbgaff, Break */ \
  X(TK_SLEEP, 281) \
  X(TK_SETFCT, 282) /* Setfct, Setmdu, Setgus */ \
  X(TK_SETCOD, 283) \
  X(TK_SETMODE, 284) \
  X(TK_RUN, 285) /* Run, Men, Pmt, Reb, Edi, Chain, Nap, Execws, Checkin */ \
  X(TK_REPORT, 286) /* Callocx, System, Report, Callilog, Send, Selimp, Seldest, Listimp, Callui, Getui, Askui */ \
  X(TK_ADDITM, 288) /* Additm, Addmen */ \
  X(TK_BLK, 289) \
  X(TK_KILL, 290) \
  X(TK_RAZ, 291) \
  X(TK_CLOSE, 292) \
  X(TK_DEFAULT, 293) \
  X(TK_OPEN, 294) /* Openi, Openo, Openio */ \
  X(TK_RDSEQ, 295) \
  X(TK_WRSEQ, 296) \
  X(TK_GETSEQ, 297) /* Getseq, Putseq */ \
  X(TK_SEEK, 298) \
  X(TK_IOMODE, 299) \
  X(TK_OPTMRD, 300) \
  X(TK_OPSOCK, 301) \
  X(TK_SETLOB, 302) \
  X(TK_SAXPARSE, 304) \
  X(TK_CALLWS, 305) \
  X(TK_CALLIU, 306) \
  X(TK_FROM, 307) \
  X(TK_SORTA, 309) \
  X(TK_INSA, 310) /* Insa, Dela */ \
  X(TK_INFTXT, 311) \
  X(TK_INFIMG, 312) \
  X(TK_OPTION, 313) /* Image, Setmok, Titled, Chgtfd */ \
  X(TK_ONKEY, 314) \
  X(TK_ONEVENT, 315) \
  X(TK_SCOPE, 316) /* Global, Local */ \
  X(TK_EXTERN, 317) \
  X(TK_NUMTYPE, 318) /* Integer, Double, Shortint, Libelle, Date, Timeval, Decimal, Float */ \
  X(TK_TEXTTYPE, 319) /* Char, Blbfile, Clbfile, Schar */ \
  X(TK_PARAM, 320) /* Variable, Value, Const */ \
  X(TK_SIZED, 321) \
  X(TK_READ, 322) /* Read, Rewrite, Look, Readlock */ \
  X(TK_WRITE, 323) \
  X(TK_DELETE, 324) \
  X(TK_UPDATE, 325) \
  X(TK_FILE, 326) \
  X(TK_LINK, 327) \
  X(TK_FILTER, 328) \
  X(TK_COLUMNS, 329) \
  X(TK_EXTENDED, 330) \
  X(TK_LOCK, 331) /* Lock, Unlock */ \
  X(TK_TRBEGIN, 332) \
  X(TK_COMMIT, 333) /* Commit, Rollback */ \
  X(TK_ANASQL, 334) \
  X(TK_EXECSQL, 335) \
  X(TK_SQL, 336) \
  X(TK_OPLDAP, 337) \
  X(TK_SSL, 338) \
  X(TK_CLLDAP, 339) /* Clldap, Nxldap */ \
  X(TK_SRLDAP, 340) /* Srldapbs, Srldaplv, Srldaptr */ \
  X(TK_CURR, 341) /* First, Last, Curr */ \
  X(TK_PREV, 342) /* Prev, Nxt */ \
  X(TK_KEY, 343) \
  X(TK_HINT, 344) \
  X(TK_NOHINT, 345) /* Nohint, Stability */ \
  X(TK_MAXROWS, 346) \
  X(TK_ORDER, 347) \
  X(TK_BY, 348) \
  X(TK_WHERE, 349) \
  X(TK_AS, 350) \
  X(TK_AT, 351) \
  X(TK_STARTING, 352) \
  X(TK_CODED, 353) \
  X(TK_BUTTON, 354) \
  X(TK_FOLDER, 355) /* Folder, Invfol */ \
  X(TK_MASK, 356) \
  X(TK_ASSIGN, 357) \
  X(TK_BOXACT, 358) /* Boxclr, Boxact */ \
  X(TK_ENABLE, 359) /* Enable, Disable */ \
  X(TK_DISCOMBO, 360) \
  X(TK_HLPBOX, 361) \
  X(TK_ENVZO, 362) \
  X(TK_ZONE, 363) /* Affzo, Effzo, Grizo, Actzo, Dspzo, Diszo */ \
  X(TK_CHGSTL, 364) \
  X(TK_TRANSMASK, 366) /* Transmask, Saizo */ \
  X(TK_CHGTBK, 367) \
  X(TK_CHGFMT, 368) /* Chgfmt, Chgtzn */ \
  X(TK_LISTITEM, 369) /* Pokltb, Pikltb, Insli, Supli */ \
  X(TK_TITCOL, 370) \
  X(TK_PICK, 371) /* Fillbox, Setlbox, Pick, Dislbox */ \
  X(TK_FORMULA, 372) \
  X(TK_FIELD, 373) \
  X(TK_BOXINP, 375) \
  X(TK_MSGBOX, 376) /* Errbox, Wrnbox, Qstbox, Selbox, Infbox, Endbox */ \
  X(TK_CHOOSE, 377) \
  X(TK_LISTBOX, 378) /* Listbox, Leftbox, Pickbox, Treebox */ \
  X(TK_DLGBOX, 379) /* Dbgbox, Dlgbox, Inpbox, Mesbox */ \
  X(TK_USING, 382) \
  X(TK_WITH, 389) \
  X(TK_END, 395) /* End, Return */ \
  X(TK_ASC, 416) /* Asc, Desc */

enum ParserToken : int {
#define TMR_TOKEN_ENUM(name, value) name = value,
  TMR_LEXER_TOKENS(TMR_TOKEN_ENUM)
  TMR_VALUE_TOKENS(TMR_TOKEN_ENUM)
  TMR_STATEMENT_TOKENS(TMR_TOKEN_ENUM)
#undef TMR_TOKEN_ENUM
};

// No two tokens of the lists share a number.
namespace token_check {
#define TMR_TOKEN_VALUE(name, value) value,
inline constexpr int kAll[] = {TMR_LEXER_TOKENS(TMR_TOKEN_VALUE)
                                   TMR_VALUE_TOKENS(TMR_TOKEN_VALUE)
                                       TMR_STATEMENT_TOKENS(TMR_TOKEN_VALUE)};
#undef TMR_TOKEN_VALUE
constexpr bool distinct() {
  for (int a : kAll) {
    int seen = 0;
    for (int b : kAll) seen += a == b;
    if (seen != 1) return false;
  }
  return true;
}
static_assert(distinct(), "two parser tokens share a number");
}  // namespace token_check

// Statement tokens lie in this range; so do a few lexer and function tokens,
// which no statement shares (Funprog excepted, by design).
constexpr int kTokStatementFirst = 257;
constexpr int kTokStatementLast = 418;

}  // namespace tmr
