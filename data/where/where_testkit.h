// where_testkit.h - an open binary table ART (NOM text of 20, N
// integer, T integer array of 3; key CLE on N) with a few records, the
// table's class as the default of kind F, and expressions compiled with
// the run-time compiler.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "core/units/units.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "data/where/where.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {

class WhereTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    fil_hooks();
    ASSERT_GE(tbl_kinds(), 0);
    ASSERT_EQ(whr_nodes_reg(), 0);
    FdeFixture f;
    f.abbr = "ART";
    f.kind = 1;
    f.fields = {{"NOM", 306, 20, 1}, {"N", 302, 0, 1}, {"T", 302, 0, 3}};
    f.reclen = 36;
    f.keys = {{"CLE", 0, {{2}}}};
    write("ART.fde", f.bytes());
    write("ART.dat", std::string(4, '\0'));
    slot_ = opn_filnam("ART", "", 1, nullptr);
    ASSERT_GE(slot_, 1) << err_name();
    ASSERT_EQ(top_dftl(kKindF, slot_), 0);
    ASSERT_EQ(ini_cmp(&src_, 0), 0);
  }
  void TearDown() override {
    if (src_.zone != 0 && tmg_index(src_.zone) != 0) tmg_free(src_.zone);
    lib_fils(0, 1, -1, -1);
    ClientTest::TearDown();
  }

  // Compiles `text` (with its mode character) into the source unit.
  int compile(const std::string& text) {
    raz_cmp(&src_);
    int root = cmp_str(&src_, text.c_str());
    EXPECT_GT(root, 0) << text << " " << cmp_errtxt();
    return root;
  }

  static TypedValue text(const char* s) {
    TypedValue v{};
    val_text(&v, 32);
    wst_seta(v.text, s, static_cast<int>(std::strlen(s)));
    v.type = VT_LONGTEXT;
    return v;
  }
  static TypedValue num(int n) {
    TypedValue v{};
    v.type = VT_INT;
    v.integer = n;
    return v;
  }
  void set(const char* name, TypedValue v) {
    ASSERT_EQ(st_varnm(gt_filcla(slot_), name, 0, &v), 0) << name;
    tmp_free(&v);
  }
  void insert(const char* nom, int n) {
    set("NOM", text(nom));
    set("N", num(n));
    ASSERT_EQ(wr_reco(slot_), 0) << err_name();
  }
  // The N of every record read from the start (the attached formulas
  // applied by the server).
  std::vector<int> scan() {
    std::vector<int> out;
    for (int mode = RM_FIRST;; mode = RM_NEXT) {
      int r = rd_reco1(slot_, 0, 0, 0, mode, nullptr, 0, 0);
      if (r != 0) break;
      TypedValue v{};
      ld_varnm(&v, gt_filcla(slot_), "N", 0);
      out.push_back(v.integer);
      if (out.size() > 100) break;
    }
    return out;
  }

  int slot_ = 0;
  CodeUnit src_{};
};

// A readable form of a translated tree: 336(offset,size,type),
// constants as "302=n", "378='text'", "303=dec", other nodes as
// "code(first chain; second chain)" (the second part only when present).
std::string whr_dump(const CodeUnit* u, int n);

}  // namespace tmr
