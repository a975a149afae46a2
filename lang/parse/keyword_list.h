// keyword_list.h - every keyword of the language, once.
//
// The language reserves three families of words: built-in functions, system
// variables and statements. Each keyword is listed here once, as
//   X(ID, "spelling", number, parser token)
// and everything else follows from these lists: the enums of function,
// system-variable and statement numbers below, the keyword table and its
// number-to-name arrays (keyword_table.cpp), the evaluator's node table, the
// system-variable registrations and the executor table.
//
// A keyword's number is its identity everywhere: a function's number is its
// evaluator node code, a system variable's number its registration number
// and the second byte of its name, a statement's number its instruction
// code and executor slot. Numbers never change; gaps stay gaps.
//
// NOTES
// - Functions and system variables are spelled in lower case, statements
//   capitalised; lookups ignore case.
// - In an ID, "$" is written _S (time$ is TIME_S).
// - Function numbers 113, 135, 141, 142, system-variable numbers 14, 24,
//   29, ... and statement numbers 68, 191, 213 have no keyword.
// - Nohint and Stability are two keywords for statement 176.
#pragma once

#include "lang/parse/token.h"

namespace tmr {

// Keyword kinds (the first character of a keyword token in a text).
enum KwKind : int {
  // The kind is the first character of a keyword token, and the number is the second. Tokenised
  // texts carry this value as is, so renumbering a kind would change what every existing tokenised
  // text expands to. The expanders read any first character from 1 to 5 as a token, but only kinds
  // 1 to 3 have words. Tokens of kinds 4 and 5 expand to nothing.
  KW_FUNCTION = 1,
  // kw_tok(KW_SYSVAR, number) builds the three bytes {2, number, 0}. That is how a system
  // variable's name is written in its class, so the number listed below for a system variable also
  // becomes the second byte of that name.
  KW_SYSVAR = 2,
  // This is the highest kind that has words. For any kind other than 1, 2 or 3, kw_name returns
  // the empty text, so a token such as {4, 9} vanishes when a text is expanded.
  KW_STATEMENT = 3,
};

// Largest number of each kind, and the rows of each kind.
constexpr int kKwFunctionMax = 146;
// kw_name returns the empty text for a number above the maximum of its kind. numbered() below also
// requires the last listed number to equal the maximum. If a keyword is added past 123, this value
// must rise with it, or the build fails.
constexpr int kKwSysvarMax = 123;
// KeywordRow::number is a uint8_t, and an 8-bit token stores the number in a single byte. Any
// maximum must therefore stay at or below 255; statements currently reach 214.
constexpr int kKwStatementMax = 214;
// The row count is the number of X entries, not the maximum number. For functions, 146 numbers
// minus the four gaps (113, 135, 141, 142) leaves 142 rows.
constexpr int kKwFunctionRows = 142;
// There are 84 system-variable rows. The gaps among the numbers 1..123 are large, so this count
// cannot be worked out from kKwSysvarMax; it is checked against the list itself below.
constexpr int kKwSysvarRows = 84;
// The statement count takes both gaps and duplicates into account. From 214 numbers, subtract the
// three unused ones (68, 191, 213), then add one for the second keyword on 176 (Nohint and
// Stability): 214 - 3 + 1 = 212.
constexpr int kKwStatementRows = 212;
// The keyword table holds kKwRows keyword rows plus one end row, so it has 439 entries and kKwLast
// is 437. The same lists also give the size of the text store, which must stay below 0xffff
// because the offsets are 16 bits.
constexpr int kKwRows = kKwFunctionRows + kKwSysvarRows + kKwStatementRows;  // 438

// Built-in functions (kind 1).
#define TMR_KW_FUNCTIONS(X) \
  X(PI, "pi", 1, TK_FN_NOARG) \
  X(TIME, "time", 2, TK_FN_NOARG) \
  X(ERRP, "errp", 3, TK_FN_NOARG) \
  X(ERRN, "errn", 4, TK_FN_NOARG) \
  X(ERRL, "errl", 5, TK_FN_NOARG) \
  X(TIME_S, "time$", 6, TK_FN_NOARG) \
  X(DATE_S, "date$", 7, TK_FN_NOARG) \
  X(DIR_S, "dir$", 8, TK_FN_NOARG) \
  X(RND, "rnd", 9, TK_FN_CALL) \
  X(SQR, "sqr", 10, TK_FN_CALL) \
  X(SIN, "sin", 11, TK_FN_CALL) \
  X(COS, "cos", 12, TK_FN_CALL) \
  X(TAN, "tan", 13, TK_FN_CALL) \
  X(ASIN, "asin", 14, TK_FN_CALL) \
  X(ACOS, "acos", 15, TK_FN_CALL) \
  X(ATAN, "atan", 16, TK_FN_CALL) \
  X(SH, "sh", 17, TK_FN_CALL) \
  X(CH, "ch", 18, TK_FN_CALL) \
  X(TH, "th", 19, TK_FN_CALL) \
  X(ASH, "ash", 20, TK_FN_CALL) \
  X(ACH, "ach", 21, TK_FN_CALL) \
  X(ATH, "ath", 22, TK_FN_CALL) \
  X(FAC, "fac", 23, TK_FN_CALL) \
  X(EXP, "exp", 24, TK_FN_CALL) \
  X(LOG, "log", 25, TK_FN_CALL) \
  X(LN, "ln", 26, TK_FN_CALL) \
  X(FIX, "fix", 27, TK_FN_CALL) \
  X(INT, "int", 28, TK_FN_CALL) \
  X(SGN, "sgn", 29, TK_FN_CALL) \
  X(ABS, "abs", 30, TK_FN_CALL) \
  X(AR2, "ar2", 31, TK_FN_CALL) \
  X(MOD, "mod", 32, TK_FN_CALL) \
  X(ARR, "arr", 33, TK_FN_CALL) \
  X(ATAN2, "atan2", 34, TK_FN_CALL) \
  X(CNP, "cnp", 35, TK_FN_CALL) \
  X(ANP, "anp", 36, TK_FN_CALL) \
  X(LEN, "len", 37, TK_FN_CALL) \
  X(VAL, "val", 38, TK_FN_CALL) \
  X(ASCII, "ascii", 39, TK_FN_CALL) \
  X(YEAR, "year", 40, TK_FN_CALL) \
  X(MONTH, "month", 41, TK_FN_CALL) \
  X(DAY, "day", 42, TK_FN_CALL) \
  X(NDAY, "nday", 43, TK_FN_CALL) \
  X(DAYN, "dayn", 44, TK_FN_CALL) \
  X(NUM_S, "num$", 45, TK_FN_CALL) \
  X(SPACE_S, "space$", 46, TK_FN_CALL) \
  X(CHR_S, "chr$", 47, TK_FN_CALL) \
  X(NDAY_S, "nday$", 48, TK_FN_CALL) \
  X(DAY_S, "day$", 49, TK_FN_CALL) \
  X(MONTH_S, "month$", 50, TK_FN_CALL) \
  X(TMRPID, "tmrpid", 51, TK_FN_NOARG) \
  X(TMRTYP, "tmrtyp", 52, TK_FN_NOARG) \
  X(STRING_S, "string$", 53, TK_FN_CALL) \
  X(INSTR, "instr", 54, TK_FN_CALL) \
  X(LEFT_S, "left$", 55, TK_FN_CALL) \
  X(RIGHT_S, "right$", 56, TK_FN_CALL) \
  X(MID_S, "mid$", 57, TK_FN_CALL) \
  X(SEG_S, "seg$", 58, TK_FN_CALL) \
  X(GDAT_S, "gdat$", 59, TK_FN_CALL) \
  X(AND, "and", 60, '&') \
  X(OR, "or", 61, '|') \
  X(XOR, "xor", 62, '?') \
  X(NOT, "not", 63, '!') \
  X(TYPE, "type", 64, TK_FN_TYPE) \
  X(PAT, "pat", 65, TK_FN_CALL) \
  X(VER_S, "ver$", 66, TK_FN_CALL) \
  X(COP_S, "cop$", 67, TK_FN_NOARG) \
  X(MESS, "mess", 68, TK_FN_CALL) \
  X(ENTETE, "entete", 69, TK_FN_CALL) \
  X(TMRNFS, "tmrnfs", 70, TK_FN_CALL) \
  X(TMRCIO, "tmrcio", 71, TK_FN_CALL) \
  X(TMRSEEK, "tmrseek", 72, TK_FN_CALL) \
  X(MIN, "min", 73, TK_FN_CALL) \
  X(MAX, "max", 74, TK_FN_CALL) \
  X(SUM, "sum", 75, TK_FN_CALL) \
  X(PRD, "prd", 76, TK_FN_CALL) \
  X(AVG, "avg", 77, TK_FN_CALL) \
  X(VAR, "var", 78, TK_FN_CALL) \
  X(UNI, "uni", 79, TK_FN_CALL) \
  X(FUNC, "func", 80, TK_FUNC) \
  X(DIM, "dim", 81, TK_FN_VAR) \
  X(TAB_S, "tab$", 82, TK_TAB) \
  X(NBRECORD, "nbrecord", 83, TK_FN_CLASS) \
  X(UNIQID, "uniqid", 84, TK_FN_CLASS) \
  X(TMRTRANS, "tmrtrans", 85, TK_FN_NOARG) \
  X(GRAPH_S, "graph$", 86, TK_FN_CALL) \
  X(FUNCIU, "funciu", 87, TK_FUNCIU) \
  X(NBRUSER, "nbruser", 88, TK_FN_NOARG) \
  X(EVALUE, "evalue", 89, TK_FN_CALL) \
  X(SIGMA, "sigma", 90, TK_SIGMA) \
  X(ERRMES_S, "errmes$", 91, TK_FN_CALL) \
  X(FREEMEM, "freemem", 92, TK_FN_NOARG) \
  X(GETENV_S, "getenv$", 93, TK_FN_CALL) \
  X(VIREBLC, "vireblc", 94, TK_FN_CALL) \
  X(TOUPPER, "toupper", 95, TK_FN_CALL) \
  X(TOLOWER, "tolower", 96, TK_FN_CALL) \
  X(ROWCOUNT, "rowcount", 97, TK_FN_CLASS) \
  X(FIND, "find", 98, TK_FN_CALL) \
  X(WEEK, "week", 99, TK_FN_CALL) \
  X(EOMONTH, "eomonth", 100, TK_FN_CALL) \
  X(ADDMONTH, "addmonth", 101, TK_FN_CALL) \
  X(AWEEK, "aweek", 102, TK_FN_CALL) \
  X(FILEXIST, "filexist", 103, TK_FN_CALL) \
  X(ATXINFO, "atxinfo", 104, TK_FN_CALL) \
  X(FORMAT_S, "format$", 105, TK_FN_CALL) \
  X(FILINFO, "filinfo", 106, TK_FN_CALL) \
  X(FILCOM, "filcom", 107, TK_FN_CALL) \
  X(FILPATH, "filpath", 108, TK_FN_CALL) \
  X(XCRYPT, "xcrypt", 109, TK_FN_CLASS) \
  X(VARMODE, "varmode", 110, TK_FN_VAR) \
  X(VARINIT, "varinit", 111, TK_FN_VAR) \
  X(INPMODE, "inpmode", 112, TK_FN_NOARG) \
  X(PARSE, "parse", 114, TK_FN_CALL) \
  X(CTRANS, "ctrans", 115, TK_FN_CALL) \
  X(MASKCOU, "maskcou", 116, TK_FN_NOARG) \
  X(MASKNBF, "masknbf", 117, TK_FN_CLASS) \
  X(MASKLEV, "masklev", 118, TK_FN_CLASS) \
  X(MASKNAM, "masknam", 119, TK_FN_CLASS) \
  X(MASKABR, "maskabr", 120, TK_FN_CLASS) \
  X(MASKCLA, "maskcla", 121, TK_FN_CLASS) \
  X(MASKRK, "maskrk", 122, TK_FN_CLASS2) \
  X(MASKSIZ, "masksiz", 123, TK_FN_CLASS) \
  X(FILELEV, "filelev", 124, TK_FN_CLASS) \
  X(FILECLA, "filecla", 125, TK_FN_CLASS) \
  X(FILETYP, "filetyp", 126, TK_FN_CLASS) \
  X(TMRIOA, "tmrioa", 127, TK_FN_CALL) \
  X(TMRPAM, "tmrpam", 128, TK_FN_NOARG) \
  X(CLANAM, "clanam", 129, TK_FN_CLASS) \
  X(CLALEV, "clalev", 130, TK_FN_CLASS) \
  X(CLANBS, "clanbs", 131, TK_FN_CLASS2) \
  X(CLASIZ, "clasiz", 132, TK_FN_CLASS2) \
  X(CLAVAR, "clavar", 133, TK_FN_CLASS2) \
  X(TRTCOU, "trtcou", 134, TK_FN_NOARG) \
  X(TMRPNO, "tmrpno", 136, TK_FN_CALL) \
  X(ERRM, "errm", 137, TK_FN_NOARG) \
  X(TMRMAC, "tmrmac", 138, TK_FN_CALL) \
  X(TMRUID, "tmruid", 139, TK_FN_CALL) \
  X(TMRTCP, "tmrtcp", 140, TK_FN_NOARG) \
  X(PROGCAN, "progcan", 143, TK_FN_CALL) \
  X(PROGSIZ, "progsiz", 144, TK_FN_CALL) \
  X(PROGUSD, "progusd", 145, TK_FN_CALL) \
  X(PROGLDD, "progldd", 146, TK_FN_CALL)

// System variables (kind 2).
#define TMR_KW_SYSVARS(X) \
  X(FILENAME, "filename", 1, TK_SYSVAR) \
  X(FILENUME, "filenume", 2, TK_SYSVAR) \
  X(FILEABRE, "fileabre", 3, TK_SYSVAR) \
  X(NBZON, "nbzon", 4, TK_SYSVAR) \
  X(NBIND, "nbind", 5, TK_SYSVAR) \
  X(TAIREC, "tairec", 6, TK_SYSVAR) \
  X(KEYNAME, "keyname", 7, TK_SYSVAR) \
  X(KEYUNIQ, "keyuniq", 8, TK_SYSVAR) \
  X(CURRIND, "currind", 9, TK_SYSVAR) \
  X(RECKEY, "reckey", 10, TK_SYSVAR) \
  X(MENCHOIX, "menchoix", 11, TK_SYSVAR) \
  X(TMRSCA, "tmrsca", 12, TK_SYSVAR) \
  X(TMRUPREC, "tmruprec", 13, TK_SYSVAR) \
  X(TMRLIG, "tmrlig", 15, TK_SYSVAR) \
  X(LOCKWAIT, "lockwait", 16, TK_SYSVAR) \
  X(STMMEM, "stmmem", 17, TK_SYSVAR) \
  X(NOMAP, "nomap", 18, TK_SYSVAR) \
  X(TMRMDA, "tmrmda", 19, TK_SYSVAR) \
  X(SECMOD, "secmod", 20, TK_SYSVAR) \
  X(TMRCPW, "tmrcpw", 21, TK_SYSVAR) \
  X(TMRKPG, "tmrkpg", 22, TK_SYSVAR) \
  X(TMRKSP, "tmrksp", 23, TK_SYSVAR) \
  X(STATUS, "status", 25, TK_SYSVAR) \
  X(STAT1, "stat1", 26, TK_SYSVAR) \
  X(TMRMSO, "tmrmso", 27, TK_SYSVAR) \
  X(TITRE, "titre", 28, TK_SYSVAR) \
  X(TMRLOG, "tmrlog", 30, TK_SYSVAR) \
  X(TMRSES, "tmrses", 31, TK_SYSVAR) \
  X(TMRTUL, "tmrtul", 32, TK_SYSVAR) \
  X(TMRTUT, "tmrtut", 33, TK_SYSVAR) \
  X(TMRTUC, "tmrtuc", 34, TK_SYSVAR) \
  X(INDICE, "indice", 38, TK_SYSVAR) \
  X(TMRMTO, "tmrmto", 40, TK_SYSVAR) \
  X(FSTAT, "fstat", 41, TK_SYSVAR) \
  X(LOCFSHOST, "locfshost", 42, TK_SYSVAR) \
  X(LOCFSQPORT, "locfsqport", 43, TK_SYSVAR) \
  X(LOCFSQON, "locfsqon", 44, TK_SYSVAR) \
  X(DATESYST, "datesyst", 45, TK_SYSVAR) \
  X(PASSWORD, "password", 46, TK_SYSVAR) \
  X(INDCUM, "indcum", 47, TK_SYSVAR) \
  X(MAXMEM, "maxmem", 48, TK_SYSVAR) \
  X(DBGMODE, "dbgmode", 49, TK_SYSVAR) \
  X(TMRTCT, "tmrtct", 50, TK_SYSVAR) \
  X(TMRTLK, "tmrtlk", 53, TK_SYSVAR) \
  X(TMRMUA, "tmrmua", 55, TK_SYSVAR) \
  X(TMRDCS, "tmrdcs", 56, TK_SYSVAR) \
  X(NOLIGN, "nolign", 57, TK_SYSVAR) \
  X(TMRFMT, "tmrfmt", 62, TK_SYSVAR) \
  X(ZONCOU, "zoncou", 63, TK_SYSVAR) \
  X(MKSTAT, "mkstat", 64, TK_SYSVAR) \
  X(ZONSUI, "zonsui", 65, TK_SYSVAR) \
  X(TMRMXL, "tmrmxl", 66, TK_SYSVAR) \
  X(ZONSOR, "zonsor", 67, TK_SYSVAR) \
  X(TMRROB, "tmrrob", 68, TK_SYSVAR) \
  X(TMRMBM, "tmrmbm", 69, TK_SYSVAR) \
  X(TMRMPR, "tmrmpr", 70, TK_SYSVAR) \
  X(TMRTMS, "tmrtms", 71, TK_SYSVAR) \
  X(TMRUSR, "tmrusr", 77, TK_SYSVAR) \
  X(TMRCTX, "tmrctx", 79, TK_SYSVAR) \
  X(NOLIGN1, "nolign1", 80, TK_SYSVAR) \
  X(CURRLEN, "currlen", 82, TK_SYSVAR) \
  X(TMRGTB, "tmrgtb", 83, TK_SYSVAR) \
  X(CURRBOX, "currbox", 84, TK_SYSVAR) \
  X(TMRDIR, "tmrdir", 88, TK_SYSVAR) \
  X(ACTIHGUP, "actihgup", 90, TK_SYSVAR) \
  X(ZC, "zc", 91, TK_SYSVAR) \
  X(TMRIUM, "tmrium", 93, TK_SYSVAR) \
  X(TMRIFS, "tmrifs", 94, TK_SYSVAR) \
  X(TMRIRS, "tmrirs", 95, TK_SYSVAR) \
  X(TMRDLREC, "tmrdlrec", 96, TK_SYSVAR) \
  X(TMRFNAME, "tmrfname", 97, TK_SYSVAR) \
  X(KEYLEN, "keylen", 99, TK_SYSVAR) \
  X(DBGLONG, "dbglong", 105, TK_SYSVAR) \
  X(DBGSTR, "dbgstr", 106, TK_SYSVAR) \
  X(DBGLOG, "dbglog", 109, TK_SYSVAR) \
  X(TMRMOTHER, "tmrmother", 111, TK_SYSVAR) \
  X(MESSNAME, "messname", 113, TK_SYSVAR) \
  X(PCOLOR, "pcolor", 116, TK_SYSVAR) \
  X(TMRCUS, "tmrcus", 118, TK_SYSVAR) \
  X(TMRSAX, "tmrsax", 119, TK_SYSVAR) \
  X(TMRDPG, "tmrdpg", 120, TK_SYSVAR) \
  X(TMRDBO, "tmrdbo", 121, TK_SYSVAR) \
  X(TMRDBX, "tmrdbx", 122, TK_SYSVAR) \
  X(TMRDBC, "tmrdbc", 123, TK_SYSVAR)

// Statements (kind 3).
#define TMR_KW_STATEMENTS(X) \
  X(FOR, "For", 1, TK_FOR) \
  X(TO, "To", 2, TK_TO) \
  X(NEXT, "Next", 3, TK_NEXT) \
  X(STEP, "Step", 4, TK_STEP) \
  X(WHILE, "While", 5, TK_WHILE) \
  X(WEND, "Wend", 6, TK_WEND) \
  X(IF, "If", 7, TK_IF) \
  X(THEN, "Then", 8, TK_THEN) \
  X(ELSE, "Else", 9, TK_ELSE) \
  X(ENDIF, "Endif", 10, TK_ENDIF) \
  X(GOTO, "Goto", 11, TK_GOTO) \
  X(GOSUB, "Gosub", 12, TK_GOTO) \
  X(END, "End", 13, TK_END) \
  X(RETURN, "Return", 14, TK_END) \
  X(DELETE, "Delete", 15, TK_DELETE) \
  X(READ, "Read", 16, TK_READ) \
  X(WRITE, "Write", 17, TK_WRITE) \
  X(REWRITE, "Rewrite", 18, TK_READ) \
  X(LOOK, "Look", 19, TK_READ) \
  X(FILE, "File", 20, TK_FILE) \
  X(MASK, "Mask", 21, TK_MASK) \
  X(RUN, "Run", 22, TK_RUN) \
  X(AFFZO, "Affzo", 23, TK_ZONE) \
  X(LISTBOX, "Listbox", 24, TK_LISTBOX) \
  X(EFFZO, "Effzo", 25, TK_ZONE) \
  X(CODED, "Coded", 26, TK_CODED) \
  X(CALLOCX, "Callocx", 27, TK_REPORT) \
  X(FIRST, "First", 28, TK_CURR) \
  X(LAST, "Last", 29, TK_CURR) \
  X(PREV, "Prev", 30, TK_PREV) \
  X(NXT, "Nxt", 31, TK_PREV) \
  X(FOLDER, "Folder", 32, TK_FOLDER) \
  X(MEN, "Men", 33, TK_RUN) \
  X(GRIZO, "Grizo", 34, TK_ZONE) \
  X(CURR, "Curr", 35, TK_CURR) \
  X(INTEGER, "Integer", 36, TK_NUMTYPE) \
  X(DOUBLE, "Double", 37, TK_NUMTYPE) \
  X(CHAR, "Char", 38, TK_TEXTTYPE) \
  X(DBGBOX, "Dbgbox", 39, TK_DLGBOX) \
  X(ACTZO, "Actzo", 40, TK_ZONE) \
  X(LOCK, "Lock", 41, TK_LOCK) \
  X(UNLOCK, "Unlock", 42, TK_LOCK) \
  X(READLOCK, "Readlock", 43, TK_READ) \
  X(PMT, "Pmt", 44, TK_RUN) \
  X(REB, "Reb", 45, TK_RUN) \
  X(EDI, "Edi", 46, TK_RUN) \
  X(OPENI, "Openi", 47, TK_OPEN) \
  X(OPENO, "Openo", 48, TK_OPEN) \
  X(WRSEQ, "Wrseq", 49, TK_WRSEQ) \
  X(RDSEQ, "Rdseq", 50, TK_RDSEQ) \
  X(ONERRGO, "Onerrgo", 51, TK_ONERRGO) \
  X(RESUME, "Resume", 52, TK_ONERRGO) \
  X(ADDITM, "Additm", 53, TK_ADDITM) \
  X(INTER, "Inter", 54, TK_BREAK) \
  X(NOINTER, "Nointer", 55, TK_BREAK) \
  X(ELSIF, "Elsif", 56, TK_ELSIF) \
  X(DEFAULT, "Default", 57, TK_DEFAULT) \
  X(CHAIN, "Chain", 58, TK_RUN) \
  X(DBGAFF, "Dbgaff", 59, TK_BREAK) \
  X(RAZ, "Raz", 60, TK_RAZ) \
  X(KILL, "Kill", 61, TK_KILL) \
  X(SETFCT, "Setfct", 62, TK_SETFCT) \
  X(COLUMNS, "Columns", 63, TK_COLUMNS) \
  X(ENABLE, "Enable", 64, TK_ENABLE) \
  X(DISABLE, "Disable", 65, TK_ENABLE) \
  X(LEFTBOX, "Leftbox", 66, TK_LISTBOX) \
  X(DLGBOX, "Dlgbox", 67, TK_DLGBOX) \
  X(SHORTINT, "Shortint", 69, TK_NUMTYPE) \
  X(LIBELLE, "Libelle", 70, TK_NUMTYPE) \
  X(DATE, "Date", 71, TK_NUMTYPE) \
  X(TIMEVAL, "Timeval", 72, TK_NUMTYPE) \
  X(DECIMAL, "Decimal", 73, TK_NUMTYPE) \
  X(FLOAT, "Float", 74, TK_NUMTYPE) \
  X(GLOBAL, "Global", 75, TK_SCOPE) \
  X(LOCAL, "Local", 76, TK_SCOPE) \
  X(TRBEGIN, "Trbegin", 77, TK_TRBEGIN) \
  X(COMMIT, "Commit", 78, TK_COMMIT) \
  X(ROLLBACK, "Rollback", 79, TK_COMMIT) \
  X(ONINTGO, "Onintgo", 80, TK_ONERRGO) \
  X(OPENIO, "Openio", 81, TK_OPEN) \
  X(IMAGE, "Image", 82, TK_OPTION) \
  X(BREAK, "Break", 83, TK_BREAK) \
  X(CASE, "Case", 84, TK_CASE) \
  X(FROM, "From", 85, TK_FROM) \
  X(GETSEQ, "Getseq", 86, TK_GETSEQ) \
  X(PUTSEQ, "Putseq", 87, TK_GETSEQ) \
  X(REPEAT, "Repeat", 88, TK_REPEAT) \
  X(SEEK, "Seek", 89, TK_SEEK) \
  X(SYSTEM, "System", 90, TK_REPORT) \
  X(UNTIL, "Until", 91, TK_UNTIL) \
  X(WHEN, "When", 92, TK_WHEN) \
  X(WHERE, "Where", 93, TK_WHERE) \
  X(WITH, "With", 94, TK_WITH) \
  X(EXTERN, "Extern", 95, TK_EXTERN) \
  X(ENDCASE, "Endcase", 96, TK_ENDCASE) \
  X(REPORT, "Report", 97, TK_REPORT) \
  X(FILLBOX, "Fillbox", 98, TK_PICK) \
  X(CALL, "Call", 99, TK_CALL) \
  X(SUBPROG, "Subprog", 100, TK_SUBPROG) \
  X(ONKEY, "Onkey", 101, TK_ONKEY) \
  X(VARIABLE, "Variable", 102, TK_PARAM) \
  X(VALUE, "Value", 103, TK_PARAM) \
  X(CONST, "Const", 104, TK_PARAM) \
  X(DSPZO, "Dspzo", 105, TK_ZONE) \
  X(SLEEP, "Sleep", 106, TK_SLEEP) \
  X(ASSIGN, "Assign", 107, TK_ASSIGN) \
  X(CHOOSE, "Choose", 108, TK_CHOOSE) \
  X(ORDER, "Order", 109, TK_ORDER) \
  X(BY, "By", 110, TK_BY) \
  X(FILTER, "Filter", 111, TK_FILTER) \
  X(USING, "Using", 112, TK_USING) \
  X(AT, "At", 113, TK_AT) \
  X(KEY, "Key", 114, TK_KEY) \
  X(AS, "As", 115, TK_AS) \
  X(STARTING, "Starting", 116, TK_STARTING) \
  X(FORMULA, "Formula", 117, TK_FORMULA) \
  X(FIELD, "Field", 118, TK_FIELD) \
  X(SETMOK, "Setmok", 119, TK_OPTION) \
  X(CALLILOG, "Callilog", 120, TK_REPORT) \
  X(TRANSMASK, "Transmask", 121, TK_TRANSMASK) \
  X(ASC, "Asc", 122, TK_ASC) \
  X(DESC, "Desc", 123, TK_ASC) \
  X(OPSOCK, "Opsock", 124, TK_OPSOCK) \
  X(SORTA, "Sorta", 125, TK_SORTA) \
  X(INSA, "Insa", 126, TK_INSA) \
  X(DELA, "Dela", 127, TK_INSA) \
  X(LINK, "Link", 128, TK_LINK) \
  X(CLOSE, "Close", 129, TK_CLOSE) \
  X(MAXROWS, "Maxrows", 130, TK_MAXROWS) \
  X(DISZO, "Diszo", 131, TK_ZONE) \
  X(SETMODE, "Setmode", 132, TK_SETMODE) \
  X(EXTENDED, "Extended", 133, TK_EXTENDED) \
  X(SETCOD, "Setcod", 134, TK_SETCOD) \
  X(INPBOX, "Inpbox", 135, TK_DLGBOX) \
  X(HLPBOX, "Hlpbox", 136, TK_HLPBOX) \
  X(ERRBOX, "Errbox", 137, TK_MSGBOX) \
  X(WRNBOX, "Wrnbox", 138, TK_MSGBOX) \
  X(QSTBOX, "Qstbox", 139, TK_MSGBOX) \
  X(SELBOX, "Selbox", 140, TK_MSGBOX) \
  X(INFBOX, "Infbox", 141, TK_MSGBOX) \
  X(BUTTON, "Button", 142, TK_BUTTON) \
  X(BOXCLR, "Boxclr", 143, TK_BOXACT) \
  X(BOXACT, "Boxact", 144, TK_BOXACT) \
  X(BOXINP, "Boxinp", 145, TK_BOXINP) \
  X(TITLED, "Titled", 146, TK_OPTION) \
  X(SIZED, "Sized", 147, TK_SIZED) \
  X(MESBOX, "Mesbox", 148, TK_DLGBOX) \
  X(UPDATE, "Update", 149, TK_UPDATE) \
  X(ONEVENT, "Onevent", 150, TK_ONEVENT) \
  X(SETLBOX, "Setlbox", 151, TK_PICK) \
  X(PICKBOX, "Pickbox", 152, TK_LISTBOX) \
  X(PICK, "Pick", 153, TK_PICK) \
  X(TREEBOX, "Treebox", 154, TK_LISTBOX) \
  X(DISCOMBO, "Discombo", 155, TK_DISCOMBO) \
  X(ADDMEN, "Addmen", 156, TK_ADDITM) \
  X(SETMDU, "Setmdu", 157, TK_SETFCT) \
  X(SEND, "Send", 158, TK_REPORT) \
  X(BLK, "Blk", 159, TK_BLK) \
  X(INFTXT, "Inftxt", 160, TK_INFTXT) \
  X(INFIMG, "Infimg", 161, TK_INFIMG) \
  X(DISLBOX, "Dislbox", 162, TK_PICK) \
  X(SELIMP, "Selimp", 163, TK_REPORT) \
  X(SELDEST, "Seldest", 164, TK_REPORT) \
  X(TITCOL, "Titcol", 165, TK_TITCOL) \
  X(SQL, "Sql", 166, TK_SQL) \
  X(STORPRO, "Storpro", 167, TK_STORPRO) \
  X(ENDSTOR, "Endstor", 168, TK_ENDSTOR) \
  X(CALLSTOR, "Callstor", 169, TK_CALLSTOR) \
  X(NAP, "Nap", 170, TK_RUN) \
  X(INVFOL, "Invfol", 171, TK_FOLDER) \
  X(VBCALL, "Vbcall", 172, TK_CALL) \
  X(LISTIMP, "Listimp", 173, TK_REPORT) \
  X(CALLUI, "Callui", 174, TK_REPORT) \
  X(GETUI, "Getui", 175, TK_REPORT) \
  X(NOHINT, "Nohint", 176, TK_NOHINT) \
  X(STABILITY, "Stability", 176, TK_NOHINT) \
  X(POKLTB, "Pokltb", 177, TK_LISTITEM) \
  X(PIKLTB, "Pikltb", 178, TK_LISTITEM) \
  X(HINT, "Hint", 179, TK_HINT) \
  X(FUNPROG, "Funprog", 180, TK_FUNC) \
  X(BLBFILE, "Blbfile", 181, TK_TEXTTYPE) \
  X(ANASQL, "Anasql", 182, TK_ANASQL) \
  X(CHGFMT, "Chgfmt", 183, TK_CHGFMT) \
  X(CHGTBK, "Chgtbk", 184, TK_CHGTBK) \
  X(CHGTZN, "Chgtzn", 185, TK_CHGFMT) \
  X(SETLOB, "Setlob", 186, TK_SETLOB) \
  X(CLBFILE, "Clbfile", 187, TK_TEXTTYPE) \
  X(EXECSQL, "Execsql", 188, TK_EXECSQL) \
  X(SCHAR, "Schar", 189, TK_TEXTTYPE) \
  X(ENVZO, "Envzo", 190, TK_ENVZO) \
  X(IOMODE, "Iomode", 192, TK_IOMODE) \
  X(SAIZO, "Saizo", 193, TK_TRANSMASK) \
  X(ENDBOX, "Endbox", 194, TK_MSGBOX) \
  X(EXECWS, "Execws", 195, TK_RUN) \
  X(CALLIU, "Calliu", 196, TK_CALLIU) \
  X(SSL, "Ssl", 197, TK_SSL) \
  X(CHGTFD, "Chgtfd", 198, TK_OPTION) \
  X(CHGSTL, "Chgstl", 199, TK_CHGSTL) \
  X(SETGUS, "Setgus", 200, TK_SETFCT) \
  X(ASKUI, "Askui", 201, TK_REPORT) \
  X(CALLWS, "Callws", 202, TK_CALLWS) \
  X(SAXPARSE, "Saxparse", 203, TK_SAXPARSE) \
  X(OPLDAP, "Opldap", 204, TK_OPLDAP) \
  X(CLLDAP, "Clldap", 205, TK_CLLDAP) \
  X(SRLDAPBS, "Srldapbs", 206, TK_SRLDAP) \
  X(SRLDAPLV, "Srldaplv", 207, TK_SRLDAP) \
  X(SRLDAPTR, "Srldaptr", 208, TK_SRLDAP) \
  X(NXLDAP, "Nxldap", 209, TK_CLLDAP) \
  X(INSLI, "Insli", 210, TK_LISTITEM) \
  X(SUPLI, "Supli", 211, TK_LISTITEM) \
  X(OPTMRD, "Optmrd", 212, TK_OPTMRD) \
  X(CHECKIN, "Checkin", 214, TK_RUN)
// Function numbers: FN_ABS, FN_TIME_S, ... (the evaluator's node codes).
enum FuncNo : int {
// Each row becomes one enumerator, FN_<ID> = number, and the trailing comma after the last row is
// allowed in an enum. The FN_, SV_ and ST_ prefixes keep IDs separate across kinds. For example,
// the function DATE_S and the statement DATE become FN_DATE_S and ST_DATE. An ID repeated within
// one list fails to compile.
#define TMR_KW_ENUM(id, name, number, token) FN_##id = number,
  // The function list expands here in list order. The enumerator values are the function numbers,
  // which the evaluator uses as node codes, so gaps such as 113 simply have no enumerator.
  TMR_KW_FUNCTIONS(TMR_KW_ENUM)
#undef TMR_KW_ENUM
};

// System-variable numbers: SV_STAT1, SV_ZC, ...
enum SysvarNo : int {
// The system-variable enumerators SV_<ID> equal the registration numbers. Unused numbers such as
// 14 or 24 get no name, so code cannot refer to them through this enum.
#define TMR_KW_ENUM(id, name, number, token) SV_##id = number,
  // The system-variable list expands here. Each value also appears as the second byte of
  // kw_tok(KW_SYSVAR, value).
  TMR_KW_SYSVARS(TMR_KW_ENUM)
#undef TMR_KW_ENUM
};

// Statement numbers: ST_FOR, ST_IF, ... (instruction codes, executor slots).
enum StmtNo : int {
// An enum may repeat values, so ST_NOHINT and ST_STABILITY both equal 176. kw_name(3, 176) returns
// the one later in the table's upper-case order. NOHINT sorts before STABILITY, so the result is
// "Stability".
#define TMR_KW_ENUM(id, name, number, token) ST_##id = number,
  // The statement list expands here. Each value is the instruction code and the executor slot, so
  // changing a number would shift the instruction that a statement compiles to.
  TMR_KW_STATEMENTS(TMR_KW_ENUM)
#undef TMR_KW_ENUM
};

// The lists hold the counts and the number ranges stated above.
namespace kw_list_check {
// For these checks, each row reduces to its bare number followed by a comma. The trailing comma
// after the last row is allowed in a braced initialiser.
#define TMR_KW_NUMBER(id, name, number, token) number,
// The arrays keep list order, which numbered() relies on to check that numbers ascend. They are
// inline constexpr, so every file that includes this header shares one definition and they exist
// only for the compile-time checks.
inline constexpr int kFunctions[] = {TMR_KW_FUNCTIONS(TMR_KW_NUMBER)};
// These are the system-variable numbers in list order, including the gaps, for example 13 followed
// by 15.
inline constexpr int kSysvars[] = {TMR_KW_SYSVARS(TMR_KW_NUMBER)};
// These are the statement numbers in list order. The value 176 appears twice in a row, which is
// the only repeated pair in the list.
inline constexpr int kStatements[] = {TMR_KW_STATEMENTS(TMR_KW_NUMBER)};
#undef TMR_KW_NUMBER

// True when every number is within 1..max, the numbers ascend (equal only
// where two keywords share one) and max itself is used.
template <int N>
constexpr bool numbered(const int (&numbers)[N], int max) {
  // The loop visits every number once. The function is constexpr and is called only from
  // static_assert, so it runs entirely at compile time and a false result stops the build.
  for (int i = 0; i < N; ++i) {
    // Zero is rejected because a token's second character must be non-zero. If it were zero, the
    // expanders would not treat the kind byte as a token. Numbers above the maximum are rejected
    // because kw_name would return the empty text for them.
    if (numbers[i] < 1 || numbers[i] > max) return false;
    // Each number must be at least its predecessor. A row placed out of order fails: for example,
    // inserting number 50 after 52 gives 50 < 52, so the function returns false. Equal neighbours
    // pass, which is what the shared 176 needs.
    if (i > 0 && numbers[i] < numbers[i - 1]) return false;
  }
  // Together with the ascending order, this makes max the largest number actually listed. A
  // maximum raised without a matching keyword fails here, and so does a new last keyword added
  // without raising the maximum. numbers[N - 1] is valid because a non-empty list always gives N
  // at least 1.
  return numbers[N - 1] == max;
}

// sizeof divided by sizeof(int) counts the entries in the array. Adding or removing a function
// keyword without updating kKwFunctionRows fails to compile here.
static_assert(sizeof kFunctions / sizeof(int) == kKwFunctionRows);
// This checks that the system-variable list has exactly kKwSysvarRows entries, 84.
static_assert(sizeof kSysvars / sizeof(int) == kKwSysvarRows);
// This checks the statement entries, 212, and so counts the second keyword on 176 as its own row.
static_assert(sizeof kStatements / sizeof(int) == kKwStatementRows);
// This pins the total at 438. Any change to a row count must also be made here, which forces a
// deliberate review of the table and text-store sizes that follow from kKwRows.
static_assert(kKwRows == 438);
// The function numbers must lie in 1..146, ascend, and end at 146 (progldd).
static_assert(numbered(kFunctions, kKwFunctionMax));
// The system-variable numbers must lie in 1..123, ascend, and end at 123 (tmrdbc).
static_assert(numbered(kSysvars, kKwSysvarMax));
// The statement numbers must lie in 1..214, ascend with only neighbouring repeats, and end at 214
// (Checkin). For example, moving Stability to 175 while it stays after Nohint's 176 would fail
// this assertion.
static_assert(numbered(kStatements, kKwStatementMax));
}  // namespace kw_list_check

}  // namespace tmr
