// keyed_fdes.h - the descriptions (FIL/NAME.fde) of the tables in which
// sessions keep what they share, as the keyed test server of
// keyed_tables.h serves them (kind 2): the lock table and the
// common-area table.
//
// Used by the common-area tests (data/common_areas/com_testkit.h), by the
// sessions of tamrol_keyed (tests/keyed/) and, of kind 4, by the sessions
// of the SQL Server data server (tests/sqlserver/).
#pragma once

#include <string>

#include "core/tables/tables.h"
#include "data/table_open/fde_testkit.h"

namespace tmr::keyed {

// The lock table (LCK): symbol, index, owner, flag, date, time; key 1 the
// symbol and index, key 2 the owner and flag. Tables of `kind`.
inline std::string locks_fde(int kind = TK_ORACLE) {
  FdeFixture lck;
  lck.abbr = "LCK";
  lck.kind = kind;
  lck.fields = {{"LCKSYM", 306, 20, 1}, {"LCKIND", 302, 0, 1}, {"LCKPID", 302, 0, 1},
                {"LCKFLG", 302, 0, 1}, {"LCKDAT", 307, 0, 1}, {"LCKTIM", 302, 0, 1}};
  lck.reclen = 20 + 4 * 5;
  lck.keys = {{"LCK1", 1, {{1}, {2}}}, {"LCK2", 0, {{3}, {4}}}};
  return lck.bytes();
}

// The common-area table (COM): name, index, type, length, value as text;
// its key the name and index.
inline std::string common_fde(int kind = TK_ORACLE) {
  FdeFixture com;
  com.abbr = "COM";
  com.kind = kind;
  com.fields = {{"COMNOM", 306, 12, 1}, {"COMIND", 302, 0, 1}, {"COMTYP", 302, 0, 1},
                {"COMLEN", 302, 0, 1}, {"COMFLD", 306, 60, 1}};
  com.reclen = 12 + 4 + 4 + 4 + 60;
  com.keys = {{"COMK", 1, {{1}, {2}}}};
  return com.bytes();
}

}  // namespace tmr::keyed
