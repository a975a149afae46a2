// com_testkit.h - a session with keyed tables for the common areas,
// the symbol locks and the language messages: the table client's fixture,
// the keyed table server of kind 2 of tests/support/keyed_tables.h served
// in process (its rows in the session's folder "store"), the system
// variables that name the tables, and this session's record in the
// folder's sessions file.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "data/common_areas/com_table.h"
#include "data/common_areas/common_areas.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "tests/support/keyed_fdes.h"
#include "tests/support/keyed_tables.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {


class ComTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    fil_hooks();
    keyed::root() = root_ + "/store";
    keyed::reads() = 0;
    keyed::install();
    ASSERT_EQ(dcl_varsys(SV_TMRTCT, tct_, VT_TEXT8, 254, 1, nullptr), 0);
    ASSERT_EQ(dcl_varsys(SV_TMRTLK, tlk_, VT_TEXT8, 254, 1, nullptr), 0);
    ASSERT_EQ(dcl_varsys(SV_TMRTMS, nullptr, VT_TEXT8, 254, 1, acc_tmrtms), 0);
    describe_tables();
    usrlay();
    std::ofstream(root_ + "/APP/.users").flush();
    FileRef ref;
    ASSERT_GE(fn_build(ref, "", kFolderUsersName, "", "APP", "", nullptr), 0);
    ASSERT_EQ(iniusr(ref, nullptr, kFolderUsersModulus, 2), 2) << err_name();
    self_ = addusr(2);
    ASSERT_GT(self_, 0) << err_name();
  }
  void TearDown() override {
    sysvar("tmrtms", SV_TMRTMS, "");
    lib_fils(0, 1, -1, -1);
    endusr();
    lan_ini(0);
    fsr_set_connector(nullptr);
    drv_clear();
    slot_set_hooks(SlotHooks{});
    ClientTest::TearDown();
  }

  void describe_tables() {
    write("COMMON.fde", keyed::common_fde());
    write("LOCKS.fde", keyed::locks_fde());
    FdeFixture lan;
    lan.abbr = "LAN";
    lan.kind = TK_ORACLE;
    lan.fields = {{"LANLAN", 306, 3, 1}, {"LANCHP", 302, 0, 1}, {"LANNUM", 302, 0, 1},
                  {"LANMES", 306, 255, 1}};
    lan.reclen = 3 + 4 + 4 + 255;
    lan.keys = {{"LAN1", 1, {{1}, {2}, {3}}}};
    write("MESSAGES.fde", lan.bytes());
  }

  // Sets a text system variable through its descriptor.
  static void sysvar(const char* what, int number, const char* text) {
    TypedValue v{};
    val_text(&v, 64);
    wst_seta(v.text, text, 0);
    v.type = VT_LONGTEXT;
    EXPECT_EQ(st_var(sysv_find(number), nullptr, 0, &v), 0) << what << " " << err_name();
    tmp_free(&v);
  }

  // Writes a row straight into the store, as another session would.
  void put_row(const char* table, std::vector<TypedValue> vals) {
    std::string abbr = std::string("w") + table[0] + table[1] + table[2];
    int slot = com_table(table, abbr.c_str());
    ASSERT_GT(slot, 0) << err_name();
    FilDesc* d = gt_fil(slot);
    for (size_t f = 0; f < vals.size(); ++f)
      ASSERT_EQ(st_val(d->recbuf + d->fields[f].offset, d->fields[f].type, d->fields[f].size,
                       &vals[f], 0),
                0);
    ASSERT_EQ(wr_reco(slot), 0) << err_name();
    for (auto& v : vals) tmp_free(&v);
  }
  // Row files of a table in the store.
  int rows(const char* table) const {
    int n = 0;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(keyed::root() + "/" + table, ec))
      n += e.path().extension() == ".row" ? 1 : 0;
    return n;
  }
  static TypedValue text(const char* s) {
    TypedValue v{};
    val_text(&v, 64);
    wst_seta(v.text, s, 0);
    v.type = VT_LONGTEXT;
    return v;
  }
  static TypedValue num(int32_t n) {
    TypedValue v{};
    v.type = VT_INT;
    v.integer = n;
    return v;
  }

  char tct_[256] = {};
  char tlk_[256] = {};
  int32_t self_ = 0;
};

}  // namespace tmr
