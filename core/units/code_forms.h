// code_forms.h - the forms of compiled code, once: node codes, variant
// words and the instruction codes above the statements.
//
// Every word of the expression and instruction pools that says which form
// a node or an instruction takes is listed here, as
//   X(ID, number)  /* what it is */
// and everything else uses these names: the compiler's grammar writes them,
// the evaluator's node table (lang/builtins/node_table_list.h) and the
// executors read them, the table layer and core/tables walk where
// conditions with them, the restructuring tool reads start-up requests with
// them. Numbers never change: they are stored in compiled units.
//
// Three families:
// - node codes (ND_xxx): the `code` word of an ExprNode. A built-in
//   function's node code is its function number (FN_xxx of the keyword
//   list) and is not repeated here; a few nodes take the number of the
//   statement keyword they come from (ND_KEYPART is Key's number), which
//   lang/parse/keyword_list.h checks.
// - variant words (VW_xxx): the `variant` word of an InstrRec, which tells
//   the executor which form of the statement it runs. Where a variant is the
//   code of the node its operand holds, it is written by that node's name;
//   where it is a statement keyword's number (Nohint, Hint), the keyword
//   list checks it.
// - instruction codes that are no statement keyword (kOpLabel, kOpAssign):
//   an instruction's code is otherwise its statement's keyword number.
//
// NOTES
// One number has one name in each family; a code with several uses (322 is
// a class reference in a list and the link mark of a where condition) says
// them all in its comment.
#pragma once

#include <cstdint>

namespace tmr {

// Number of node codes (0 to 384): the size of every node table.
constexpr int kNodeCodes = 385;

// Node codes other than the built-in functions, ascending, and their count.
constexpr int kNodeRows = 48;
#define TMR_NODE_CODES(X) \
  X(NONE, 0)          /* a place holder in an index or bound chain; a plain group */ \
  X(ASSIGN, 1)        /* an assignment line of a start-up file (never evaluated) */ \
  X(KEYPART, 114)     /* key part: oper = key number, first = parts (0 all); the \
                         root of a declared key and Order By (Key's number) */ \
  X(NEG, 256)         /* unary minus */ \
  X(NOT, 257)         /* logical not */ \
  X(ADD, 258)         /* + */ \
  X(SUB, 259)         /* - */ \
  X(MUL, 260)         /* * */ \
  X(DIV, 261)         /* / */ \
  X(POW, 262)         /* ^ */ \
  X(POW2, 263)        /* ^ (the second code of the power) */ \
  X(OR, 264)          /* | (or) */ \
  X(XOR, 265)         /* ? (exclusive or) */ \
  X(AND, 266)         /* & (and) */ \
  X(GT, 267)          /* > */ \
  X(GE, 268)          /* >= */ \
  X(LT, 269)          /* < */ \
  X(LE, 270)          /* <= */ \
  X(EQ, 271)          /* = */ \
  X(NE, 272)          /* <> */ \
  X(INT, 302)         /* integer constant: oper = integer-pool element */ \
  X(DCB, 303)         /* decimal constant: oper = decimal-pool element */ \
  X(STR, 306)         /* string constant: oper = string-pool offset */ \
  X(DATE, 307)        /* date constant: oper = integer-pool element (day number) */ \
  X(VAR, 309)         /* variable element: oper = VarRef number */ \
  X(SYSVAR, 310)      /* system-variable element: oper = its number */ \
  X(CLASSVAR, 311)    /* a class with an optional variable (Kill, Reset, loops) */ \
  X(SUBEXP, 312)      /* sub-expression: oper = the node to evaluate; as a \
                         built-in's value-type word, its first argument is an \
                         expression */ \
  X(IDENT, 313)       /* identifier as text: oper = identifier-pool offset */ \
  X(CLASS, 314)       /* a class alone (a class reference item); as a built-in's \
                         value-type word, its first argument is a class */ \
  X(ITEM, 315)        /* a name with its class: name { class } */ \
  X(FILESRC, 320)     /* a table made from a source: ( columns ) From ... As */ \
  X(SELECTION, 321)   /* the selection of Update and Filter */ \
  X(CLASSREF, 322)    /* class reference in a list: oper = ClassRef number; \
                         in a where condition, the link mark (oper = the \
                         linked table id, 0 the link as a whole) */ \
  X(CODED, 325)       /* value-type word of a list with Coded */ \
  X(PAGE, 326)        /* a dialog page */ \
  X(ORDERWITH, 327)   /* Order With */ \
  X(DESC, 332)        /* descending item of an order list */ \
  X(LIST, 334)        /* a list and its arguments */ \
  X(KEYCMP, 335)      /* key comparison of a where condition */ \
  X(FIELD, 336)       /* table field of a where condition */ \
  X(PROCCALL, 350)    /* a stored-procedure test; a process call in a where \
                         condition */ \
  X(ROUTINE, 352)     /* routine called by func: first, second = identifiers */ \
  X(TARGET_STR, 353)  /* call target "{" string "}"; a text of the restructuring \
                         requests and of the grant lists */ \
  X(TARGET_ID, 354)   /* call target "$" identifier */ \
  X(TARGET_END, 355)  /* call target End or Return */ \
  X(SPCALL, 372)      /* stored-procedure call */ \
  X(STR16, 378)       /* string constant (the form stfcst makes) */

enum NodeCode : uint16_t {
#define TMR_FORM_ENUM(id, number) ND_##id = number,
  TMR_NODE_CODES(TMR_FORM_ENUM)
#undef TMR_FORM_ENUM
};

// Variant words of instructions, by statement.
#define TMR_VARIANT_WORDS(X) \
  X(CLASSASSIGN, 1)        /* implicit assignment of a whole class */ \
  X(CALL_IDENT, 1)         /* Call identifier */ \
  X(CALL_NAME, 3)          /* Call name With */ \
  X(LOCK_NONE, 3)          /* table loop: no lock */ \
  X(LOCK, 4)               /* table loop With Lock */ \
  X(NOHINT_BIT, 8)         /* table loop: the Nohint bit of the lock word */ \
  X(LOCK_NOHINT, 11)       /* table loop With Nohint */ \
  X(LOCK_BOTH, 12)         /* table loop With Lock Nohint */ \
  X(NOHINT, 176)           /* Read Nohint (Nohint's number) */ \
  X(HINT, 179)             /* Read Hint Key (Hint's number) */ \
  X(LOCKWAIT, 255)         /* Readlock ... With lockwait = expr */ \
  X(KEYVAR, ND_VAR)        /* a read by key variable [F]KEY(n) */ \
  X(CLASSLOOP, ND_CLASSVAR) /* a table loop over a class; a table's class alone */ \
  X(SELECT, ND_SELECTION)  /* Update with its selection node */ \
  X(BYCLASS, ND_CLASSREF)  /* a read, write or delete by class */

enum VariantWord : int {
#define TMR_FORM_ENUM(id, number) VW_##id = number,
  TMR_VARIANT_WORDS(TMR_FORM_ENUM)
#undef TMR_FORM_ENUM
};

// Instruction codes above the statements, shared by the compiler, which
// writes them, and the execution loop, which runs them.
constexpr int kOpLabel = 254;   // label line: op 1 = the label's name; no executor
constexpr int kOpAssign = 255;  // implicit assignment

// The lists hold what is stated above.
namespace code_forms_check {
#define TMR_FORM_NUMBER(id, number) number,
inline constexpr int kNodes[] = {TMR_NODE_CODES(TMR_FORM_NUMBER)};
#undef TMR_FORM_NUMBER

// True when the codes ascend strictly within 0..kNodeCodes-1.
template <int N>
constexpr bool ascending(const int (&codes)[N]) {
  for (int i = 0; i < N; ++i) {
    if (codes[i] < 0 || codes[i] >= kNodeCodes) return false;
    if (i > 0 && codes[i] <= codes[i - 1]) return false;
  }
  return true;
}

static_assert(ascending(kNodes), "node codes ascend, each once, below kNodeCodes");
static_assert(sizeof kNodes / sizeof(int) == kNodeRows);
static_assert(kOpLabel > 214 && kOpAssign == kOpLabel + 1, "above every statement");
}  // namespace code_forms_check

}  // namespace tmr
