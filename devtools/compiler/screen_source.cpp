// screen_source.cpp - the statements a screen's actions accept.
//
// The actions of fields, blocks and columns are compiled by the process
// grammar's statement rules; a screen accepts only the declarations,
// assignments, control statements, calls, sequential-file statements and
// the few others listed here. Every instruction made while a screen is
// parsed belongs to an action, so the check runs once over the whole
// instruction pool when the screen is complete.
#include "devtools/compiler/front_end.h"

#include "core/units/units.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kOpEmpty = 0;

constexpr int kScreenStatements[] = {
    // declarations
    ST_VARIABLE, ST_VALUE, ST_CONST, ST_INTEGER, ST_DOUBLE, ST_CHAR, ST_SHORTINT,
    ST_LIBELLE, ST_DATE, ST_TIMEVAL, ST_DECIMAL, ST_FLOAT, ST_BLBFILE, ST_CLBFILE,
    ST_SCHAR, ST_EXTERN, ST_LOCAL, ST_GLOBAL,
    // assignment
    ST_ASSIGN,
    // control
    ST_IF, ST_ELSIF, ST_ELSE, ST_ENDIF, ST_CASE, ST_WHEN, ST_ENDCASE, ST_FOR, ST_NEXT,
    ST_WHILE, ST_WEND, ST_REPEAT, ST_UNTIL, ST_GOSUB, ST_GOTO, ST_END, ST_RETURN,
    ST_BREAK, ST_ONERRGO, ST_ONINTGO, ST_RESUME, ST_ONKEY, ST_ONEVENT,
    // calls
    ST_CALL, ST_VBCALL, ST_SUBPROG, ST_FUNPROG, ST_CALLIU, ST_CALLWS, ST_CHAIN, ST_RUN,
    ST_PMT, ST_NAP, ST_REB, ST_EDI, ST_MEN, ST_CHECKIN, ST_EXECWS, ST_REPORT, ST_SEND,
    ST_ASKUI, ST_CALLUI, ST_GETUI, ST_LISTIMP, ST_SELDEST, ST_SELIMP, ST_CALLILOG,
    ST_CALLOCX, ST_SYSTEM,
    // sequential files
    ST_OPENI, ST_OPENIO, ST_OPENO, ST_OPSOCK, ST_OPTMRD, ST_RDSEQ, ST_WRSEQ, ST_GETSEQ,
    ST_PUTSEQ, ST_SEEK, ST_IOMODE, ST_CLOSE,
    // others
    ST_SETCOD, ST_SETMODE, ST_BLK, ST_RAZ, ST_KILL, ST_SLEEP, ST_SETFCT, ST_SETGUS,
    ST_SETMDU, ST_DBGAFF, ST_INTER, ST_NOINTER, ST_ADDITM, ST_ADDMEN, ST_INFIMG,
    ST_INFTXT, ST_SETLOB, ST_SAXPARSE, ST_SORTA, ST_DELA, ST_INSA, ST_DEFAULT,
};

bool accepted(int op) {
  if (op == kOpEmpty || op == kOpLabel || op == kOpAssign) return true;
  for (int s : kScreenStatements)
    if (s == op) return true;
  return false;
}

}  // namespace

int scr_stmt_bad(const CodeUnit* u) {
  for (int i = 1; i <= u->ins.count; ++i)
    if (!accepted(gtins(u, i)->opcode)) return i;
  return 0;
}

}  // namespace tmr
