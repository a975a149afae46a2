// fil_open_test.cpp - tables opened by name from their description files
// into open-table slots: the classes over the record, the requests by
// slot, the reuse of a table still open, the slot variables.
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

// Each test starts with ART.fde describing a 12-byte record (NOM, 10 characters, then N at offset
// 10) keyed by CLE on NOM, and with ART.dat holding four zero bytes.
class FileOpen : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    // The slot hooks make freeing a zone close its table.
    fil_hooks();
    FdeFixture f;
    f.abbr = "ART";
    f.kind = 1;
    f.fields = {{"NOM", 306, 10, 1}, {"N", 301, 0, 1}};
    f.reclen = 12;
    f.keys = {{"CLE", 0, {{1}}}};
    write("ART.fde", f.bytes());
    write("ART.dat", std::string(4, '\0'));
  }
  void TearDown() override {
    lib_fils(0, 1, -1, -1);
    ClientTest::TearDown();
  }
  static void set(int slot, const char* name, TypedValue v) {
    // Stores v in the named variable of the slot's field class.
    ASSERT_EQ(st_varnm(gt_filcla(slot), name, 0, &v), 0) << name;
  }
  static TypedValue text(const char* s) {
    TypedValue v{};
    val_text(&v, 16);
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
  // Reads element index of the system variable number as text; tmp_free releases the text the load
  // made.
  std::string sysvar_text(int number, int index) {
    VarDesc* d = sysv_find(number);
    TypedValue v{};
    int16_t i = static_cast<int16_t>(index);
    EXPECT_EQ(ld_var(d, &i, 1, &v), 0);
    char out[256] = {};
    restostr(out, sizeof out, &v);
    tmp_free(&v);
    return out;
  }
};

TEST_F(FileOpen, OpenInsertCloseReopenRead) {
  int slot = opn_filnam("ART", "", 1, nullptr);
  ASSERT_GE(slot, 1) << err_name();
  EXPECT_EQ(sysvar_text(1, slot), "ART");
  EXPECT_EQ(sysvar_text(3, slot), "ART");
  VarDesc* tairec = sysv_find(6);
  TypedValue len{};
  int16_t at = static_cast<int16_t>(slot);
  ASSERT_EQ(ld_var(tairec, &at, 1, &len), 0);
  // tairec gives the record length stored in the description.
  EXPECT_EQ(len.integer, 12);
  const char* noms[] = {"AB", "CD", "EF"};
  for (int i = 0; i < 3; i++) {
    set(slot, "NOM", text(noms[i]));
    set(slot, "N", num(i + 1));
    ASSERT_EQ(wr_reco(slot), 0) << err_name();
  }
  // Freeing the slot's zone closes the table on its server.
  tmg_free(fil_zon(slot));
  // The slot is empty once its zone is gone.
  EXPECT_EQ(gt_fil(slot), nullptr);
  std::string want = std::string("\0\0\0\x03" "\0\0\0\x06\0\x02" "AB\0\x01\n", 15);
  // Only the first 15 bytes of ART.dat are compared.
  EXPECT_EQ(read("ART.dat").substr(0, 15), want);
  raz_err();

  slot = opn_filnam("ART", "", 1, nullptr);
  ASSERT_GE(slot, 1) << err_name();
  int32_t n = 0;
  EXPECT_EQ(nbrecord(slot, 0, &n), 0);
  // These are the three records written before the close.
  EXPECT_EQ(n, 3);
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(rd_reco1(slot, 0, 0, 0, i == 0 ? RM_FIRST : RM_NEXT, nullptr, 0, 0), 0);
    FilDesc* d = gt_fil(slot);
    // NOM comes back zero-ended at the start of the record, and N at offset 10.
    EXPECT_STREQ(reinterpret_cast<char*>(d->recbuf), noms[i]);
    EXPECT_EQ(wire_get16s(d->recbuf + 10), i + 1);
  }
  // A fourth read finds no record.
  EXPECT_EQ(rd_reco1(slot, 0, 0, 0, RM_NEXT, nullptr, 0, 0), kTabNotFound);

  // The same File again once the level ended: the table is found still
  // open and reset (fields cleared), no new open request.
  int opened = fsr_opencount();
  lib_fils(0, 0, 1, -1);
  int again = opn_filnam("ART", "", 1, nullptr);
  EXPECT_EQ(again, slot);
  EXPECT_EQ(fsr_opencount(), opened);
  // Reached by name, the table went through fil_reset, which clears the field class.
  EXPECT_EQ(gt_fil(slot)->recbuf[0], 0);
}

TEST_F(FileOpen, RefusedNamesAndDescriptions) {
  struct Case {
    const char* name;
    int error;
  } cases[] = {{"../ART", E_INVALID}, {"FIL/ART", E_INVALID}, {"NONE", E_NOTFOUND}};
  for (const auto& c : cases) {
    raz_err();
    // ../ART and FIL/ART are refused before any file is read; NONE has no description.
    EXPECT_EQ(opn_filnam(c.name, "XX", 1, nullptr), -c.error) << c.name;
  }
  raz_err();
  EXPECT_EQ(opn_filnam("", "ZZZ", 1, nullptr), -E_NOTFOUND);  // abbreviation of no open table
  EXPECT_STREQ(err_name(), "ZZZ");
}

TEST_F(FileOpen, MaxfileBoundsAndSlotsAbove) {
  VarDesc* d = sysv_find(40);
  TypedValue v = num(300);
  TypedValue work{};
  ASSERT_EQ(maxfil_var(d, nullptr, 0, &v, &work), 0);
  // 300 is taken as 255.
  EXPECT_EQ(gt_maxfile(), 255);
  v = num(0);
  // 0 is refused, and the bound stays 255.
  EXPECT_EQ(maxfil_var(d, nullptr, 0, &v, &work), -E_BOUNDS);
  EXPECT_EQ(gt_maxfile(), 255);
  // Restores the default so later tests see it.
  st_maxfile(kMaxFileDefault);
}

}  // namespace
}  // namespace tmr
