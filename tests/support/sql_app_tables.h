// sql_app_tables.h - the tables and the program that the process tests of
// both SQL data servers (stmora, stmodbc) run through the real runtime.
//
//   ART: CODE (integer), NOM (text of 10), PRIX (decimal), DAT (date of 3
//        bytes); key ARTK unique on CODE, key ARTN on NOM.
//   CLI: its code (integer), LIB (text of 10); key CLIK unique on the code.
//
// rows_program() writes, reads in every mode, rewrites and deletes rows of
// an empty ART, then writes one row in a transaction rolled back and one in
// a transaction committed; rows_output() is what it must write to OUT.
//
// Header only, no GoogleTest (the tests that include it link the data room).
#pragma once

#include <string>

#include "data/table_open/fde_testkit.h"

namespace tmr::testkit {

inline std::string art_fde(int kind) {
  FdeFixture f;
  f.abbr = "ART";
  f.kind = kind;
  f.path = "";
  f.fields = {{"CODE", 302, 0, 1}, {"NOM", 306, 10, 1}, {"PRIX", 303, 17, 1}, {"DAT", 307, 3, 1}};
  f.reclen = 4 + 10 + 17 + 3;
  f.keys = {{"ARTK", 1, {{1}}}, {"ARTN", 0, {{2}}}};
  return f.bytes();
}

// `code`: the name of CLI's code field (a name other than ART's shows
// which table a joined column comes from).
inline std::string cli_fde(int kind, const std::string& code = "CODE") {
  FdeFixture f;
  f.abbr = "CLI";
  f.kind = kind;
  f.path = "";
  f.fields = {{code, 302, 0, 1}, {"LIB", 306, 10, 1}};
  f.reclen = 4 + 10;
  f.keys = {{"CLIK", 1, {{1}}}};
  return f.bytes();
}

inline std::string rows_program() {
  return R"(#<TmrTL> @(#) 1.0.0.0 Rows
tmrifs = ";"
Integer i
Openo "OUT", 0
File "ART" [ART]
For i = 1 To 4
  [ART]CODE = i * 10
  [ART]NOM = mid$("dcba", i, 1)
  [ART]PRIX = -12.5 * i
  [ART]DAT = [2024/1/31]
  Write [ART]
Next i
[ART]NOM = ""
[ART]CODE = 50
Write [ART]
Wrseq "write", fstat, nbrecord([ART])
[ART]CODE = 20
Write [ART]
Wrseq "dup", fstat
Read [ART] First
Wrseq "first", fstat, [ART]CODE, [ART]NOM, [ART]PRIX
Read [ART] Next
Wrseq "next", fstat, [ART]CODE
Read [ART] Last
Wrseq "last", fstat, [ART]CODE, "[" + [ART]NOM + "]"
Read [ART] Prev
Wrseq "prev", fstat, [ART]CODE, [ART]DAT
Read [ART]ARTK = 30
Wrseq "equal", fstat, [ART]CODE, [ART]NOM
Read [ART]ARTK = 35
Wrseq "none", fstat
Read [ART]ARTK >= 35
Wrseq "ge", fstat, [ART]CODE
Read [ART]ARTN First
Wrseq "byname", fstat, [ART]CODE
Read [ART]ARTK = 30
[ART]NOM = "neuf"
Rewrite [ART]
Wrseq "rewrite", fstat
Delete [ART] Where [ART]CODE = 40
Wrseq "delete", fstat, nbrecord([ART])
For [ART] Where [ART]CODE >= 20
  Wrseq "where", [ART]CODE, [ART]NOM
Next
Trbegin "ART" [ART]
[ART]CODE = 60
[ART]NOM = "rb"
Write [ART]
Rollback
Trbegin "ART" [ART]
[ART]CODE = 70
[ART]NOM = "ok"
Write [ART]
Commit
Openo ""
End
)";
}

inline std::string rows_output() {
  return "write;0;5\n"
         "dup;3\n"
         "first;0;10;d;-12.5\n"
         "next;0;20\n"
         "last;0;50;[]\n"
         "prev;0;40;31/01/2024\n"
         "equal;0;30;b\n"
         "none;5\n"
         "ge;0;40\n"
         "byname;0;50\n"
         "rewrite;0\n"
         "delete;0;4\n"
         "where;20;c\n"
         "where;30;neuf\n"
         "where;50;\n";
}

}  // namespace tmr::testkit
