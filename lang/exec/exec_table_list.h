// exec_table_list.h - the one list of the executor table.
//
// Each row X(opcode, executor) stores an executor for a statement number
// (lang/parse/keyword_list.h ST_xxx; 255 the implicit assignment); the rows
// ascend by opcode, and exec_table.cpp builds both tables from them and
// checks the order and the count (165 rows) at compile time. Opcodes
// without a row hold `ins_next` (Then, Else, Elsif, Endif, Repeat, When,
// Endcase, Subprog, Funprog, Variable, Value, Const, Global, Local,
// labels ...); a row marked with a room (one linked above this one, or a
// runtime part still to come) holds `no_exec` until that room stores its
// executor with exec_reg (README.md).
#pragma once

#include "lang/exec/array_stmt.h"
#include "lang/exec/assign.h"
#include "lang/exec/control_flow.h"
#include "lang/exec/exec_loop.h"
#include "lang/exec/exec_table.h"
#include "lang/exec/sys_stmt.h"
#include "lang/parse/parse.h"

#define TMR_EXEC_ROWS(X) \
  X(ST_FOR, for_i) \
  X(ST_NEXT, next_i) \
  X(ST_WHILE, while_i) \
  X(ST_WEND, wend_i) \
  X(ST_IF, if_i) \
  X(ST_GOTO, goto_i) \
  X(ST_GOSUB, gosub_i) \
  X(ST_END, end_i) \
  X(ST_RETURN, return_i) \
  X(ST_DELETE, no_exec) /* tables */ \
  X(ST_READ, no_exec) /* tables */ \
  X(ST_WRITE, no_exec) /* tables */ \
  X(ST_REWRITE, no_exec) /* tables */ \
  X(ST_LOOK, no_exec) /* tables */ \
  X(ST_FILE, no_exec) /* tables */ \
  X(ST_MASK, no_exec) /* screens */ \
  X(ST_RUN, no_exec) /* session statements */ \
  X(ST_AFFZO, no_exec) /* screens */ \
  X(ST_LISTBOX, no_exec) /* screens */ \
  X(ST_EFFZO, no_exec) /* screens */ \
  X(ST_CALLOCX, system_i) \
  X(ST_MEN, no_exec) /* session statements */ \
  X(ST_GRIZO, no_exec) /* screens */ \
  X(ST_INTEGER, decla_i) \
  X(ST_DOUBLE, decla_i) \
  X(ST_CHAR, decla_i) \
  X(ST_DBGBOX, no_exec) /* screens */ \
  X(ST_ACTZO, no_exec) /* screens */ \
  X(ST_LOCK, no_exec) /* symbol locks */ \
  X(ST_UNLOCK, no_exec) /* symbol locks */ \
  X(ST_READLOCK, no_exec) /* tables */ \
  X(ST_PMT, no_exec) /* session statements */ \
  X(ST_REB, no_exec) /* session statements */ \
  X(ST_EDI, no_exec) /* session statements */ \
  X(ST_OPENI, no_exec) /* sequential channels */ \
  X(ST_OPENO, no_exec) /* sequential channels */ \
  X(ST_WRSEQ, no_exec) /* sequential channels */ \
  X(ST_RDSEQ, no_exec) /* sequential channels */ \
  X(ST_ONERRGO, onerrgo_i) \
  X(ST_RESUME, resume_i) \
  X(ST_ADDITM, no_exec) /* session statements */ \
  X(ST_INTER, inter_i) \
  X(ST_NOINTER, inter_i) \
  X(ST_DEFAULT, no_exec) /* tables */ \
  X(ST_CHAIN, chain_i) \
  X(ST_DBGAFF, no_exec) /* debugger */ \
  X(ST_RAZ, raz_i) \
  X(ST_KILL, kill_i) \
  X(ST_SETFCT, no_exec) /* sequential channels */ \
  X(ST_COLUMNS, no_exec) /* tables */ \
  X(ST_ENABLE, no_exec) /* screens */ \
  X(ST_DISABLE, no_exec) /* screens */ \
  X(ST_DLGBOX, no_exec) /* screens */ \
  X(ST_SHORTINT, decla_i) \
  X(ST_LIBELLE, decla_i) \
  X(ST_DATE, decla_i) \
  X(ST_TIMEVAL, decla_i) \
  X(ST_DECIMAL, decla_i) \
  X(ST_FLOAT, decla_i) \
  X(ST_TRBEGIN, no_exec) /* transactions */ \
  X(ST_COMMIT, no_exec) /* transactions */ \
  X(ST_ROLLBACK, no_exec) /* transactions */ \
  X(ST_ONINTGO, onintgo_i) \
  X(ST_OPENIO, no_exec) /* sequential channels */ \
  X(ST_BREAK, break_i) \
  X(ST_CASE, case_i) \
  X(ST_GETSEQ, no_exec) /* sequential channels */ \
  X(ST_PUTSEQ, no_exec) /* sequential channels */ \
  X(ST_SEEK, no_exec) /* sequential channels */ \
  X(ST_SYSTEM, system_i) \
  X(ST_UNTIL, until_i) \
  X(ST_REPORT, system_i) \
  X(ST_FILLBOX, no_exec) /* screens */ \
  X(ST_CALL, no_exec) /* label calls: call_i */ \
  X(ST_ONKEY, no_exec) /* events */ \
  X(ST_DSPZO, no_exec) /* screens */ \
  X(ST_SLEEP, no_exec) /* sequential channels */ \
  X(ST_ASSIGN, assignv_i) \
  X(ST_CHOOSE, no_exec) /* screens */ \
  X(ST_FILTER, no_exec) /* tables */ \
  X(ST_FORMULA, no_exec) /* screens */ \
  X(ST_FIELD, no_exec) /* screens */ \
  X(ST_SETMOK, no_exec) /* screens */ \
  X(ST_CALLILOG, system_i) \
  X(ST_TRANSMASK, no_exec) /* screens */ \
  X(ST_OPSOCK, no_exec) /* sequential channels */ \
  X(ST_SORTA, sorta_i) \
  X(ST_INSA, insdel_i) \
  X(ST_DELA, insdel_i) \
  X(ST_LINK, no_exec) /* tables */ \
  X(ST_CLOSE, no_exec) /* screens */ \
  X(ST_DISZO, no_exec) /* screens */ \
  X(ST_SETMODE, no_exec) /* screens */ \
  X(ST_SETCOD, no_exec) /* sequential channels */ \
  X(ST_INPBOX, no_exec) /* screens */ \
  X(ST_HLPBOX, no_exec) /* screens */ \
  X(ST_ERRBOX, no_exec) /* screens */ \
  X(ST_WRNBOX, no_exec) /* screens */ \
  X(ST_QSTBOX, no_exec) /* screens */ \
  X(ST_SELBOX, no_exec) /* screens */ \
  X(ST_INFBOX, no_exec) /* screens */ \
  X(ST_BOXCLR, no_exec) /* screens */ \
  X(ST_BOXACT, no_exec) /* screens */ \
  X(ST_BOXINP, no_exec) /* screens */ \
  X(ST_TITLED, no_exec) /* screens */ \
  X(ST_MESBOX, no_exec) /* screens */ \
  X(ST_UPDATE, no_exec) /* tables */ \
  X(ST_ONEVENT, no_exec) /* events */ \
  X(ST_SETLBOX, no_exec) /* screens */ \
  X(ST_PICKBOX, no_exec) /* screens */ \
  X(ST_PICK, no_exec) /* screens */ \
  X(ST_TREEBOX, no_exec) /* screens */ \
  X(ST_DISCOMBO, no_exec) /* screens */ \
  X(ST_ADDMEN, no_exec) /* session statements */ \
  X(ST_SETMDU, no_exec) /* sequential channels */ \
  X(ST_SEND, system_i) \
  X(ST_BLK, blk_i) \
  X(ST_INFTXT, no_exec) /* screens */ \
  X(ST_INFIMG, no_exec) /* screens */ \
  X(ST_DISLBOX, no_exec) /* screens */ \
  X(ST_SELIMP, system_i) \
  X(ST_SELDEST, system_i) \
  X(ST_TITCOL, no_exec) /* screens */ \
  X(ST_SQL, no_exec) /* transactions and SQL */ \
  X(ST_STORPRO, no_exec) /* transactions and SQL */ \
  X(ST_ENDSTOR, end_i) \
  X(ST_NAP, no_exec) /* session statements */ \
  X(ST_VBCALL, no_exec) /* label calls: call_i */ \
  X(ST_LISTIMP, system_i) \
  X(ST_CALLUI, system_i) \
  X(ST_GETUI, system_i) \
  X(ST_POKLTB, no_exec) /* screens */ \
  X(ST_PIKLTB, no_exec) /* screens */ \
  X(ST_BLBFILE, decla_i) \
  X(ST_ANASQL, no_exec) /* transactions and SQL */ \
  X(ST_CHGFMT, no_exec) /* screens */ \
  X(ST_CHGTBK, no_exec) /* screens */ \
  X(ST_CHGTZN, no_exec) /* screens */ \
  X(ST_SETLOB, setlb) \
  X(ST_CLBFILE, decla_i) \
  X(ST_EXECSQL, no_exec) /* transactions and SQL */ \
  X(ST_SCHAR, decla_i) \
  X(ST_ENVZO, no_exec) /* screens */ \
  X(ST_IOMODE, no_exec) /* sequential channels */ \
  X(ST_SAIZO, no_exec) /* screens */ \
  X(ST_ENDBOX, no_exec) /* screens */ \
  X(ST_EXECWS, no_exec) /* web services */ \
  X(ST_CALLIU, no_exec) /* web services */ \
  X(ST_CHGTFD, no_exec) /* screens */ \
  X(ST_CHGSTL, no_exec) /* screens */ \
  X(ST_SETGUS, no_exec) /* sequential channels */ \
  X(ST_ASKUI, system_i) \
  X(ST_CALLWS, no_exec) /* web services */ \
  X(ST_SAXPARSE, no_exec) /* XML parsing */ \
  X(ST_OPLDAP, no_exec) /* LDAP */ \
  X(ST_CLLDAP, no_exec) /* LDAP */ \
  X(ST_SRLDAPBS, no_exec) /* LDAP */ \
  X(ST_SRLDAPLV, no_exec) /* LDAP */ \
  X(ST_SRLDAPTR, no_exec) /* LDAP */ \
  X(ST_NXLDAP, no_exec) /* LDAP */ \
  X(ST_INSLI, no_exec) /* screens */ \
  X(ST_SUPLI, no_exec) /* screens */ \
  X(ST_OPTMRD, no_exec) /* remote sessions */ \
  X(ST_CHECKIN, no_exec) /* sessions file: Checkin */ \
  X(kOpAssign, assign_i)

namespace tmr {

// Rows of the list: the statements that have an executor.
constexpr int kExecRows = 165;

}  // namespace tmr
