// sysvar_test.cpp - system variables: registration by number, initial
// values, the standard accessors and their errors, read-only variables,
// packed fields, the zc stack and the credentials of the default server.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/text/text.h"
#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/session/session.h"
#include "lang/vars/sysvar.h"
#include "lang/vars/var_testkit.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// A value in its written form (tests/support/value_text.h).
std::string show(TypedValue* v) { return testkit::value_text(v); }

// A value to store.
struct Val {
  // Integers are kept in the double `number` and cast back in make; a double holds every int32_t
  // exactly, so I(-32769) reaches the accessor as -32769 unchanged.
  enum Kind { kInt, kDouble, kText } kind;
  double number;
  std::string text;
};
Val I(int32_t x) { return {Val::kInt, static_cast<double>(x), ""}; }
Val D(double x) { return {Val::kDouble, x, ""}; }
Val T(std::string s) { return {Val::kText, 0, std::move(s)}; }

// Builds a value the way the layer receives one: zeroed first, then an integer, a double or a long
// text. The ASSERTs in the text branch return only from make, so a failed text setup leaves the
// test running with a half-built value.
void make(TypedValue* v, const Val& x) {
  *v = TypedValue{};
  if (x.kind == Val::kInt) {
    v->type = VT_INT;
    v->integer = static_cast<int32_t>(x.number);
  } else if (x.kind == Val::kDouble) {
    v->type = VT_DOUBLE;
    v->real = x.number;
  } else {
    ASSERT_EQ(val_text(v, kValTextRoom), 0);
    ASSERT_EQ(wst_seta(v->text, x.text.c_str(), 0), 0);
    v->type = VT_LONGTEXT;
  }
}

// The result of a failed call: "E13 menchoix=40000" (error and first name).
std::string failure(int r) {
  // The error number comes back negated from the accessors, so -13 with the recorded name
  // "menchoix=40000" becomes "E13 menchoix=40000". The name is read before raz_err, so each case
  // sees only its own failure.
  std::string s = "E" + std::to_string(-r);
  if (err_name()[0] != 0) s += std::string(" ") + err_name();
  raz_err();
  return s;
}

class SysvarTest : public VarTest {
 protected:
  void SetUp() override {
    // sysv_ini is installed before VarTest::SetUp so that the class set up there gets the sixteen
    // variables registered and their initial values set; it is removed right after, and the check
    // confirms ini_varsys recorded s_ as the class S.
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    set_sysv_init(sysv_ini);
    VarTest::SetUp();
    set_sysv_init(nullptr);
    ASSERT_EQ(sysv_class(), s_);
  }
  void TearDown() override {
    // Resets the server service to an empty one, so a test that installed FakeServer cannot leak
    // it into the next test's E4 cases.
    sysv_set_server(nullptr);
    VarTest::TearDown();
  }

  static VarDesc* sv(int number) {
    // sysv_find gives null both for a number outside 1..kSysvarMax and for one never registered;
    // EXPECT rather than ASSERT lets callers skip the null, as the registration test does.
    VarDesc* d = sysv_find(number);
    EXPECT_NE(d, nullptr) << number;
    return d;
  }

  // Reads an element: its shape, or the failure.
  static std::string rd(VarDesc* d, std::vector<int16_t> idx = {}) {
    TypedValue v{};
    // With no index the vector's data may be null; that is harmless because n is 0 and sv_elem
    // returns before reading idx.
    int r = ld_var(d, idx.data(), static_cast<int>(idx.size()), &v);
    std::string s = r < 0 ? failure(r) : show(&v);
    tmp_free(&v);
    return s;
  }

  // Writes an element: "ok" or the failure.
  static std::string wr(VarDesc* d, const Val& x, std::vector<int16_t> idx = {}) {
    TypedValue v{};
    make(&v, x);
    // The caller's value is freed right after the write: the accessors convert a copy in their own
    // work value, never this one.
    int r = st_var(d, idx.data(), static_cast<int>(idx.size()), &v);
    tmp_free(&v);
    return r < 0 ? failure(r) : "ok";
  }

  // Clears an element (or the whole variable): "ok" or the failure.
  static std::string clr(VarDesc* d, std::vector<int16_t> idx = {}) {
    // A clear reaches the accessor with both value and work null, which each accessor takes as its
    // clear path.
    int r = raz_var(d, idx.data(), static_cast<int>(idx.size()));
    return r < 0 ? failure(r) : "ok";
  }

  // A write through the accessor with a work value and no value.
  static std::string wr_none(VarDesc* d) {
    TypedValue work{};
    // Calls the accessor directly with a work value but no value: a write without a value, which
    // stores 0 for integers and the empty text for texts, unlike a clear, which passes no work
    // value.
    int r = d->acc(d, nullptr, 0, nullptr, &work);
    tmp_free(&work);
    return r < 0 ? failure(r) : "ok";
  }
};

TEST_F(SysvarTest, TheVariableLayerRegistersItsSixteenByNumber) {
  struct Row {
    int number;
    int type;
    int sizecode;
    VarAccessor acc;
    const void* addr;
  };
  const Row rows[] = {
      {11, VT_SHORT, 1, acc_i16, &sv_menchoix},   {26, VT_SHORT, 1, acc_stat1, nullptr},
      {25, VT_SHORT, 1, acc_i16, &sv_status},     {20, VT_SHORT, 1, acc_secmod, nullptr},
      {21, VT_TEXT8, 1, acc_cpw, nullptr},        {118, VT_TEXT8, 1, acc_cus, nullptr},
      {28, VT_TEXT8, 255, nullptr, sv_titre},     {41, VT_BYTE, 1, nullptr, &sv_fstat},
      {47, VT_INT, 1, acc_i32, &sv_indcum},       {88, VT_TEXT8, 254, acc_rotxt, get_tmrdir()},
      {91, VT_EMPTY, 0, acc_zc, nullptr},         {94, VT_TEXT8, 1, nullptr, sv_tmrifs},
      {95, VT_TEXT8, 2, nullptr, sv_tmrirs},      {96, VT_INT, 1, acc_i32, &sv_tmrdlrec},
      {13, VT_INT, 1, acc_i32, &sv_tmruprec},     {113, VT_TEXT8, 255, nullptr, sv_messname},
  };
  // The class holds exactly the sixteen entries of kVarsys; every one is a single element with one
  // dimension, lower bound 0. tmrdir's address is get_tmrdir() because both it and sv_tmrdir_buf
  // return the same buffer.
  EXPECT_EQ(inf_class(s_, 1), 16);
  for (const Row& row : rows) {
    VarDesc* d = sv(row.number);
    if (d == nullptr) continue;
    // The stored name is the three-byte token, compared as a C string; sysv_name maps it back to
    // the keyword.
    EXPECT_EQ(std::string(d->name), std::string(kw_tok(KW_SYSVAR, row.number))) << row.number;
    EXPECT_EQ(d->type, row.type) << row.number;
    EXPECT_EQ(d->sizecode, row.sizecode) << row.number;
    EXPECT_EQ(d->ndims, 1) << row.number;
    EXPECT_EQ(d->dim, 1) << row.number;
    EXPECT_EQ(d->lower, 0) << row.number;
    EXPECT_EQ(d->acc, row.acc) << row.number;
    EXPECT_EQ(static_cast<const void*>(d->addr), row.addr) << row.number;
    EXPECT_STREQ(sysv_name(d), kw_name(KW_SYSVAR, row.number));
  }
}

TEST_F(SysvarTest, RegistrationErrors) {
  static char tct[256];
  // stat1 is already registered, so add_var_shown reports the duplicate (E34) under the keyword. 0
  // and 124 fall outside 1..kSysvarMax, and a null address with a null accessor is refused too,
  // all as E26 dcl_varsys.
  EXPECT_EQ(failure(dcl_varsys(SV_STAT1, tct, VT_TEXT8, 254, 1, nullptr)), "E34 stat1");
  EXPECT_EQ(failure(dcl_varsys(0, tct, VT_TEXT8, 254, 1, nullptr)), "E26 dcl_varsys");
  EXPECT_EQ(failure(dcl_varsys(124, tct, VT_TEXT8, 254, 1, nullptr)), "E26 dcl_varsys");
  EXPECT_EQ(failure(dcl_varsys(SV_TMRTCT, nullptr, VT_TEXT8, 254, 1, nullptr)),
            "E26 dcl_varsys");
  // ini_varsys finds menchoix already in the class and fails before registering anything, so the
  // count stays 16.
  EXPECT_EQ(failure(ini_varsys(s_)), "E26 ini_varsys");
  EXPECT_EQ(inf_class(s_, 1), 16);

  // A plain variable registered by number is its storage, in stored form.
  ASSERT_EQ(dcl_varsys(SV_TMRTCT, tct, VT_TEXT8, 254, 1, nullptr), 0);
  std::strcpy(tct, "COMMON");
  VarDesc* d = sv(SV_TMRTCT);
  EXPECT_EQ(rd(d), "t:COMMON");
  EXPECT_EQ(wr(d, T("AREAS")), "ok");
  EXPECT_STREQ(tct, "AREAS");
  // The number without keyword is registered under its token.
  static int32_t obuf;
  // 14 has no keyword, so the variable is registered and named by its raw token; the duplicate
  // error therefore shows the bytes \x02\x0e rather than a word.
  ASSERT_EQ(dcl_varsys(14, &obuf, VT_INT, 0, 1, acc_i32), 0);
  EXPECT_EQ(failure(dcl_varsys(14, &obuf, VT_INT, 0, 1, acc_i32)), std::string("E34 \x02\x0e"));
}

TEST_F(SysvarTest, InitialValues) {
  // Every variable is dirtied and a field is pushed on zc first, so each check below proves
  // ini_sysv resets it; zc_reset empties the stack, which makes reading zc fail with E9.
  sv_menchoix = 3;
  sv_fstat = 9;
  sv_indcum = 4;
  std::strcpy(sv_titre, "old");
  std::strcpy(sv_tmrifs, ";");
  set_err_last(12);
  TypedValue field{};
  ASSERT_EQ(oz_cour(&field, 0), 0);
  ASSERT_EQ(ini_sysv(), 0);
  const std::pair<int, const char*> want[] = {
      {SV_TITRE, "t:"},  {SV_MENCHOIX, "i:0"}, {SV_STAT1, "i:0"},   {SV_FSTAT, "i:0"},
      {SV_INDCUM, "i:0"}, {SV_TMRIFS, "t:"},   {SV_TMRIRS, "t:\n"},
  };
  for (const auto& [number, text] : want) EXPECT_EQ(rd(sv(number)), text) << number;
  for (char c : sv_titre) EXPECT_EQ(c, 0);
  EXPECT_EQ(zc_depth(), 0);
  EXPECT_EQ(rd(sv(SV_ZC)), "E9");
}

TEST_F(SysvarTest, WritesReadsAndTheirErrors) {
  // In order: a failed write leaves the value of the row before.
  struct Case {
    int number;
    Val value;
    std::string write;
    std::string read;
  };
  const std::string long_text(300, 'x');
  // Each write is followed by a read, and a failed write must leave the previous row's value. For
  // instance 40000 fails sv_toi16's range check with NAME=VALUE and menchoix still reads 7; 12.9
  // converts through toint to 12; 3e9 overflows the integer conversion (E50 exintg); titre has no
  // accessor and a 255-byte field, so 300 characters keep 255; tmrifs has one byte, so "|;" keeps
  // "|"; a secmod write returns 0 without storing, and the read fails because no server is
  // installed.
  const Case cases[] = {
      {SV_MENCHOIX, I(7), "ok", "i:7"},
      {SV_MENCHOIX, I(40000), "E13 menchoix=40000", "i:7"},
      {SV_MENCHOIX, I(-32768), "ok", "i:-32768"},
      {SV_MENCHOIX, I(-32769), "E13 menchoix=-32769", "i:-32768"},
      {SV_MENCHOIX, D(12.9), "ok", "i:12"},
      {SV_MENCHOIX, T("5"), "E10", "i:12"},
      {SV_STATUS, I(32767), "ok", "i:32767"},
      {SV_INDCUM, I(2147483647), "ok", "i:2147483647"},
      {SV_INDCUM, D(3e9), "E50 exintg", "i:2147483647"},
      {SV_TMRDLREC, D(-5.5), "ok", "i:-5"},
      {SV_TMRUPREC, I(99), "ok", "i:99"},
      {SV_TMRDIR, T("/elsewhere"), "E62 tmrdir", "t:/opt/tamrol"},
      {SV_TITRE, T("Commandes"), "ok", "t:Commandes"},
      {SV_TITRE, T(long_text), "ok", "t:" + long_text.substr(0, 255)},
      {SV_FSTAT, I(255), "ok", "i:255"},
      {SV_FSTAT, I(256), "E13", "i:255"},
      {SV_TMRIFS, T(";"), "ok", "t:;"},
      {SV_TMRIFS, T("|;"), "ok", "t:|"},
      {SV_TMRIRS, T("\r\n"), "ok", "t:\r\n"},
      {SV_MESSNAME, T("MSG"), "ok", "t:MSG"},
      {SV_SECMOD, I(3), "ok", "E4 secmod"},
  };
  // Set before the loop because the tmrdir case expects the refused write to leave exactly this
  // text.
  set_tmrdir("/opt/tamrol");
  for (const Case& c : cases) {
    VarDesc* d = sv(c.number);
    EXPECT_EQ(wr(d, c.value), c.write) << kw_name(KW_SYSVAR, c.number);
    EXPECT_EQ(rd(d), c.read) << kw_name(KW_SYSVAR, c.number);
  }
  EXPECT_EQ(clr(sv(SV_TMRDIR)), "E62 tmrdir");
  EXPECT_EQ(rd(sv(SV_TMRDIR)), "t:/opt/tamrol");
  // Checked in the storage itself: after the failed text write the last stored menchoix is 12.
  EXPECT_EQ(sv_menchoix, 12);
  EXPECT_STREQ(sv_tmrifs, "|");
  // A write without a value stores zero; a clear stores zero.
  EXPECT_EQ(wr_none(sv(SV_MENCHOIX)), "ok");
  EXPECT_EQ(sv_menchoix, 0);
  EXPECT_EQ(clr(sv(SV_INDCUM)), "ok");
  EXPECT_EQ(sv_indcum, 0);
  // Only index 0 of a one-element variable exists.
  EXPECT_EQ(rd(sv(SV_MENCHOIX), {1}), std::string("E8 \x02\x0b(1)"));
}

TEST_F(SysvarTest, Stat1IsTheLastErrorNumber) {
  VarDesc* d = sv(SV_STAT1);
  TypedValue v{};
  v.type = VT_INT;
  v.integer = 57;
  // stat1 has no storage: a write sets err_last and a read returns it. 70000 fails the 16-bit
  // check, and a clear stores 0 through set_err_last.
  ASSERT_EQ(st_var(d, nullptr, 0, &v), 0);
  EXPECT_EQ(err_last(), 57);
  set_err_last(64);
  TypedValue out{};
  ASSERT_EQ(ld_var(d, nullptr, 0, &out), 0);
  EXPECT_EQ(out.integer, 64);
  v.integer = 70000;
  EXPECT_EQ(failure(st_var(d, nullptr, 0, &v)), "E13 stat1=70000");
  ASSERT_EQ(raz_var(d, nullptr, 0), 0);
  EXPECT_EQ(err_last(), 0);
}

TEST_F(SysvarTest, StandardAccessorsOverFixedStorage) {
  // The storage is static because add_var keeps these addresses. rotxt[1] is filled to all 8 bytes
  // with no NUL, so the read relies on sv_text8 cutting at the field length.
  static int16_t ro16[2] = {42, -7};
  static int32_t ro32 = 123456;
  static char rotxt[2][8] = {"ab"};
  std::memcpy(rotxt[1], "full1234", 8);
  static char txt8[2][6];
  static char16_t txt16[5];
  static int16_t i16[3];
  ASSERT_EQ(add_var(v_, "RO16", VT_SHORT, 0, 2, ro16, acc_ro16), 0);
  ASSERT_EQ(add_var(v_, "RO32", VT_INT, 0, 1, &ro32, acc_ro32), 0);
  ASSERT_EQ(add_var(v_, "ROTXT", VT_TEXT8, 8, 2, rotxt, acc_rotxt), 0);
  ASSERT_EQ(add_var(v_, "TXT8", VT_TEXT8, 6, 2, txt8, acc_txt8), 0);
  ASSERT_EQ(add_var(v_, "TXT16", VT_TEXT16, 4, 1, txt16, acc_txt16), 0);
  ASSERT_EQ(add_var(v_, "I16", VT_SHORT, 0, 3, i16, acc_i16), 0);
  auto var = [this](const char* name) {
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(v_, name, &d), 1);
    return d;
  };
  struct Case {
    const char* name;
    int16_t index;
    char op;  // r read, w write, c clear
    Val value;
    const char* want;
  };
  // TXT8 elements are 6 bytes, so stutoa keeps five characters and the terminator ("abcde"), and a
  // non-text value is refused E10 before anything is written. TXT16 with size code 4 holds five
  // UCS-2 units: acc_txt16 copies room-1 = 4 characters of "abcdefg" and terminates at unit 4. A
  // double goes through valstr and is stored as "2.5".
  const Case cases[] = {
      {"RO16", 1, 'r', I(0), "i:-7"},
      {"RO16", 0, 'w', I(1), "E62 RO16"},
      {"RO16", 0, 'c', I(0), "E62 RO16"},
      {"RO32", 0, 'r', I(0), "i:123456"},
      {"RO32", 0, 'w', I(1), "E62 RO32"},
      {"ROTXT", 0, 'r', I(0), "t:ab"},
      {"ROTXT", 1, 'r', I(0), "t:full1234"},  // a full field has no terminator
      {"ROTXT", 1, 'w', T("x"), "E62 ROTXT"},
      {"TXT8", 1, 'w', T("abcdefgh"), "ok"},
      {"TXT8", 1, 'r', I(0), "t:abcde"},
      {"TXT8", 1, 'w', I(5), "E10 TXT8"},
      {"TXT8", 1, 'r', I(0), "t:abcde"},
      {"TXT8", 2, 'w', T("a"), "E8 TXT8(2)"},
      {"TXT16", 0, 'w', T("abcdefg"), "ok"},
      {"TXT16", 0, 'r', I(0), "t:abcd"},
      {"TXT16", 0, 'w', D(2.5), "ok"},
      {"TXT16", 0, 'r', I(0), "t:2.5"},
      {"TXT16", 0, 'c', I(0), "ok"},
      {"TXT16", 0, 'r', I(0), "t:"},
      {"I16", 2, 'w', I(-3), "ok"},
      {"I16", 2, 'r', I(0), "i:-3"},
      {"I16", 3, 'r', I(0), "E8 I16(3)"},
      {"I16", 1, 'w', I(32768), "E13 I16=32768"},
  };
  for (const Case& c : cases) {
    VarDesc* d = var(c.name);
    std::vector<int16_t> idx = {c.index};
    std::string got = c.op == 'r' ? rd(d, idx) : c.op == 'w' ? wr(d, c.value, idx) : clr(d, idx);
    EXPECT_EQ(got, c.want) << c.name << "(" << c.index << ") " << c.op;
  }
  // A non-Latin-1 character stays whole in a UCS-2 variable.
  TypedValue v{};
  ASSERT_EQ(val_text(&v, 10), 0);
  const char16_t euro[] = {0x20ac, u'1', 0};
  ASSERT_EQ(wst_set(v.text, euro), 0);
  v.type = VT_LONGTEXT;
  ASSERT_EQ(st_var(var("TXT16"), nullptr, 0, &v), 0);
  tmp_free(&v);
  EXPECT_EQ(rd(var("TXT16")), "t:\xe2\x82\xac" "1");
  // Clearing the whole variable clears every element.
  i16[0] = 1;
  std::strcpy(txt8[0], "zz");
  // Without an index clear_elems walks elem_count elements: every 2-byte integer is zeroed and the
  // first byte of each TXT8 element is set to 0.
  EXPECT_EQ(clr(var("I16")), "ok");
  EXPECT_EQ(clr(var("TXT8")), "ok");
  EXPECT_EQ(i16[0] | i16[1] | i16[2], 0);
  EXPECT_EQ(txt8[0][0] | txt8[1][0], 0);
  // A write without a value stores the empty text.
  std::strcpy(txt8[0], "zz");
  // With no value, acc_txt8 hands stutoa an empty text, and element 0 ends up starting with a
  // terminator.
  EXPECT_EQ(wr_none(var("TXT8")), "ok");
  EXPECT_EQ(txt8[0][0], 0);
}

TEST_F(SysvarTest, PackedDecimalFields) {
  // Three elements of 7 bytes, two decimal places: declared through the
  // accessor, so the declaration itself clears them to packed zero.
  const int k = (7 << 4) | 2;
  int32_t three = 3;
  ASSERT_EQ(dcl_var(v_, "PK", VT_PACKED, k, &three, nullptr, 1, io_ibm), 0);
  VarDesc* d = nullptr;
  ASSERT_EQ(fnd_var(v_, "PK", &d), 1);
  for (int16_t i = 0; i < 3; ++i) EXPECT_EQ(rd(d, {i}), "d:0") << i;
  EXPECT_EQ(wr(d, D(123.45), {1}), "ok");
  EXPECT_EQ(rd(d, {1}), "d:123.45");
  // A value that cannot be stored leaves the field as it was.
  TypedValue date{};
  date.type = VT_DATE;
  date.date = 5000;
  int16_t one = 1;
  // io_ibm builds the packed form in its 16-byte local field and copies it only when st_val
  // succeeds, so the refused date leaves 123.45 in place.
  EXPECT_LT(st_var(d, &one, 1, &date), 0);
  raz_err();
  EXPECT_EQ(rd(d, {1}), "d:123.45");
  EXPECT_EQ(clr(d, {1}), "ok");
  EXPECT_EQ(rd(d, {1}), "d:0");
  // Element 1 starts at byte 7, one element size past the base, and a clear gives it packed zero.
  const uint8_t* p = adr_var(d, nullptr, 0) + 7;
  const uint8_t zero[7] = {0, 0, 0, 0, 0, 0, 0x0C};
  EXPECT_EQ(std::memcmp(p, zero, 7), 0);
  // Index 3 lies past the elements 0..2, so the clear fails and nothing is written.
  EXPECT_EQ(clr(d, {3}), "E6 PK(3)");

  // Two dimensions: every element is cleared to packed zero.
  int32_t sizes[2] = {2, 2};
  ASSERT_EQ(dcl_var(v_, "PK2", VT_PACKED, k, sizes, nullptr, 2, io_ibm), 0);
  ASSERT_EQ(fnd_var(v_, "PK2", &d), 1);
  EXPECT_EQ(wr(d, I(5), {1, 1}), "ok");
  EXPECT_EQ(rd(d, {1, 1}), "d:5");
  // A clear without an index covers all four elements because the elements of a variable are
  // contiguous whatever the dimension count.
  EXPECT_EQ(clr(d), "ok");
  for (int16_t i = 0; i < 2; ++i)
    for (int16_t j = 0; j < 2; ++j) EXPECT_EQ(rd(d, {i, j}), "d:0");
}

// Variables of the start-up registered by number with its storage and
// accessors: maxmem reads the zones' limit and raises it, datesyst holds
// today's day number (fixed in test mode), tmrusr is read-only.
TEST_F(SysvarTest, StartUpVariablesRegisteredByNumber) {
  ASSERT_EQ(dcl_varsys(SV_MAXMEM, nullptr, VT_INT, 0, 1, io_tmr), 0);
  ASSERT_EQ(dcl_varsys(SV_DATESYST, sv_datesyst, VT_DATE, 3, 1, nullptr), 0);
  ASSERT_EQ(dcl_varsys(SV_TMRUSR, sv_tmrusr, VT_TEXT8, 255, 1, acc_rotxt), 0);

  VarDesc* maxmem = sv(SV_MAXMEM);
  const uint32_t limit = tmg_limit();
  EXPECT_EQ(rd(maxmem), "i:" + std::to_string(limit));
  // maxmem reads bytes but is written in units of 1024: if the limit were 65536, kb would be 1088
  // and the new limit 1114112. One unit less is refused (E50 tmrmsz), and so is a text, each
  // leaving the limit as it was.
  const int kb = static_cast<int>(limit / 1024) + 1024;
  EXPECT_EQ(wr(maxmem, I(kb)), "ok");
  EXPECT_EQ(tmg_limit(), static_cast<uint32_t>(kb) * 1024);
  EXPECT_EQ(rd(maxmem), "i:" + std::to_string(static_cast<uint32_t>(kb) * 1024));
  EXPECT_EQ(wr(maxmem, I(kb - 1)), "E50 tmrmsz");
  EXPECT_EQ(wr(maxmem, T("4096")), "E10");
  EXPECT_EQ(tmg_limit(), static_cast<uint32_t>(kb) * 1024);

  DateNum jan1 = 0;
  ASSERT_EQ(ymd_date(&jan1, 1989, 1, 1, 0), 0);
  date_set_test(1);
  const DateNum today = date_today();
  date_set_test(0);
  EXPECT_EQ(today, jan1);
  // The date is stored in three bytes, most significant first, so a write of the next day changes
  // the last byte to jan1 + 1's low byte.
  sv_datesyst[0] = static_cast<uint8_t>(today >> 16);
  sv_datesyst[1] = static_cast<uint8_t>(today >> 8);
  sv_datesyst[2] = static_cast<uint8_t>(today);
  VarDesc* datesyst = sv(SV_DATESYST);
  EXPECT_EQ(rd(datesyst), "D:19890101");
  TypedValue next{};
  next.type = VT_DATE;
  next.date = jan1 + 1;
  ASSERT_EQ(st_var(datesyst, nullptr, 0, &next), 0);
  EXPECT_EQ(sv_datesyst[2], static_cast<uint8_t>(jan1 + 1));

  // tmrusr is read-only through acc_rotxt, so the refused write leaves the storage untouched.
  std::strcpy(sv_tmrusr, "DUPONT");
  EXPECT_EQ(rd(sv(SV_TMRUSR)), "t:DUPONT");
  EXPECT_EQ(wr(sv(SV_TMRUSR), T("MARTIN")), "E62 tmrusr");
  EXPECT_STREQ(sv_tmrusr, "DUPONT");
}

class ZcTest : public SysvarTest {
 protected:
  void SetUp() override {
    SysvarTest::SetUp();
    ini_nodes();
    ASSERT_EQ(ini_cmp(&cu_, 0), 0);
    zc_ = sv(SV_ZC);
  }
  void TearDown() override {
    if (cu_.zone != 0) tmg_free(cu_.zone);
    SysvarTest::TearDown();
  }

  // Evaluates an expression text: the value's shape or the failure.
  std::string eval(const std::string& text) {
    // The compile unit is reset for each text, and the error state is cleared before calcul, so a
    // failure's name comes from the evaluation alone; a root of 0 or less means the text did not
    // parse.
    raz_cmp(&cu_);
    int root = cmp_str(&cu_, ("@" + text).c_str());
    if (root <= 0) return "parse";
    raz_err();
    TypedValue v{};
    int r = calcul(&v, &cu_, root);
    std::string s = r < 0 ? failure(r) : show(&v);
    tmp_free(&v);
    return s;
  }

  CodeUnit cu_{};
  VarDesc* zc_ = nullptr;
};

TEST_F(ZcTest, WithoutAFieldEveryAccessFails) {
  // With an empty stack every access to zc fails with E9, type(zc) gives -1 for untyped, and
  // popping an empty stack is itself refused (E26 oz_cour(0)).
  EXPECT_EQ(rd(zc_), "E9");
  EXPECT_EQ(wr(zc_, I(1)), "E9");
  EXPECT_EQ(clr(zc_), "E9");
  EXPECT_EQ(eval("zc"), "E9");
  EXPECT_EQ(eval("type(zc)"), "i:-1");
  EXPECT_EQ(failure(oz_cour(nullptr, 0)), "E26 oz_cour(0)");
}

TEST_F(ZcTest, TheStackFollowsTheFieldUnderInput) {
  TypedValue text_field{};
  make(&text_field, T("abcdefghij"));
  // oz_cour pushes a field and makes it current; type(zc) and reads then follow that field. With
  // two indexes the error reports the second one, zc(2).
  ASSERT_EQ(oz_cour(&text_field, 0), 0);
  EXPECT_EQ(eval("type(zc)"), "i:265");
  EXPECT_EQ(eval("zc"), "t:abcdefghij");
  EXPECT_EQ(rd(zc_, {0}), "t:abcdefghij");
  EXPECT_EQ(rd(zc_, {1}), "E8 zc(1)");
  EXPECT_EQ(rd(zc_, {0, 2}), "E8 zc(2)");
  // A number written into a text field becomes its text.
  EXPECT_EQ(wr(zc_, I(42)), "ok");
  EXPECT_EQ(show(&text_field), "t:42");

  // A kept field ignores writes; a pop makes the field below current again.
  TypedValue kept_field{};
  make(&kept_field, I(7));
  // A second argument of 1 pushes a kept field: the write still returns ok but the field keeps 7.
  // The pop makes text_field current again.
  ASSERT_EQ(oz_cour(&kept_field, 1), 0);
  EXPECT_EQ(zc_depth(), 2);
  EXPECT_EQ(eval("type(zc)"), "i:4");
  EXPECT_EQ(wr(zc_, I(9)), "ok");
  EXPECT_EQ(show(&kept_field), "i:7");
  ASSERT_EQ(oz_cour(nullptr, 0), 0);
  EXPECT_EQ(zc_cur(), &text_field);
  EXPECT_EQ(eval("type(zc)"), "i:265");

  // An integer field takes a text that reads as a number.
  TypedValue int_field{};
  make(&int_field, I(1));
  ASSERT_EQ(oz_cour(&int_field, 0), 0);
  EXPECT_EQ(wr(zc_, T("12")), "ok");
  EXPECT_EQ(show(&int_field), "i:12");
  EXPECT_EQ(clr(zc_), "ok");
  EXPECT_EQ(show(&int_field), "i:0");
  ASSERT_EQ(oz_cour(nullptr, 0), 0);

  // A date field keeps its value when the conversion fails.
  TypedValue date_field{};
  date_field.type = VT_DATE;
  date_field.date = 726833;
  ASSERT_EQ(oz_cour(&date_field, 0), 0);
  EXPECT_EQ(eval("type(zc)"), "i:3");
  // The failed conversion leaves the date as it was; a text that reads as a date replaces it.
  EXPECT_EQ(wr(zc_, T("douze")), "E10");
  EXPECT_EQ(show(&date_field), "D:35891231");
  EXPECT_EQ(wr(zc_, T("19890101")), "ok");
  EXPECT_NE(show(&date_field), "D:35891231");
  ASSERT_EQ(oz_cour(nullptr, 0), 0);

  // An untyped field refuses writes; a long text is a long text.
  TypedValue empty_field{};
  ASSERT_EQ(oz_cour(&empty_field, 0), 0);
  // An untyped field refuses every write with E9, like an empty stack.
  EXPECT_EQ(wr(zc_, I(1)), "E9");
  ASSERT_EQ(oz_cour(nullptr, 0), 0);
  TypedValue long_field{};
  make(&long_field, T(std::string(300, 'y')));
  ASSERT_EQ(oz_cour(&long_field, 0), 0);
  EXPECT_EQ(eval("type(zc)"), "i:523");

  // Clearing a text field leaves an empty text.
  ASSERT_EQ(oz_cour(nullptr, 0), 0);
  EXPECT_EQ(clr(zc_), "ok");
  EXPECT_EQ(show(&text_field), "t:");
  ASSERT_EQ(oz_cour(nullptr, 0), 0);
  EXPECT_EQ(zc_depth(), 0);
  EXPECT_EQ(eval("type(zc)"), "i:-1");
  for (TypedValue* v : {&text_field, &kept_field, &int_field, &long_field}) tmp_free(v);
}

// The connection layer's side, as a test double.
struct FakeServer {
  // The members are static because SysvServer takes plain function pointers. The 256 in snprintf
  // matches the 256-byte buffer cred_access passes, and `fail` makes get_password fail with E24.
  static inline std::string user, password;
  static inline int mode = 2;
  static inline int fail = 0;
  static int get_user(char* out) {
    std::snprintf(out, 256, "%s", user.c_str());
    return 0;
  }
  static int get_password(char* out) {
    if (fail != 0) return seterr(E_CHANNEL, "srvpwd");
    std::snprintf(out, 256, "%s", password.c_str());
    return 0;
  }
  static int set_user(const char* u) {
    user = u;
    return 0;
  }
  static int set_password(const char* p) {
    password = p;
    return 0;
  }
  static int auth_mode() { return mode; }
};

TEST_F(SysvarTest, CredentialsWithoutServerConnectionsFail) {
  // Without the service, every read, write or clear of tmrcpw and tmrcus fails with E4 under the
  // variable's name. A clear of secmod still succeeds, because acc_secmod returns 0 for any write
  // before it checks the service.
  EXPECT_EQ(rd(sv(SV_TMRCPW)), "E4 tmrcpw");
  EXPECT_EQ(wr(sv(SV_TMRCPW), T("x")), "E4 tmrcpw");
  EXPECT_EQ(clr(sv(SV_TMRCUS)), "E4 tmrcus");
  EXPECT_EQ(rd(sv(SV_TMRCUS)), "E4 tmrcus");
  EXPECT_EQ(rd(sv(SV_SECMOD)), "E4 secmod");
  EXPECT_EQ(clr(sv(SV_SECMOD)), "ok");
}

TEST_F(SysvarTest, TheServerPasswordIsNeverReadInClear) {
  const SysvServer s = {FakeServer::get_user, FakeServer::get_password, FakeServer::set_user,
                        FakeServer::set_password, FakeServer::auth_mode};
  sysv_set_server(&s);
  char scrambled[kPwSize];
  ASSERT_EQ(pwcode("secret", nullptr, scrambled), 0);
  const std::string crypt = std::string("CRYPT:") + scrambled;
  char out[kPwSize];
  ASSERT_EQ(pwdecode("not-scrambled!", nullptr, out), -1);
  struct Case {
    std::string held;
    std::string read;
  };
  // Only "CRYPT:" followed by a text that pwdecode accepts reads back, whole. A clear password, a
  // malformed text behind the prefix, the lowercase prefix (strncmp is case-sensitive) and the
  // empty text all read as empty.
  const Case cases[] = {
      {"secret", "t:"},
      {crypt, "t:" + crypt},
      {"CRYPT:not-scrambled!", "t:"},
      {"crypt:" + std::string(scrambled), "t:"},
      {"", "t:"},
  };
  VarDesc* cpw = sv(SV_TMRCPW);
  for (const Case& c : cases) {
    FakeServer::password = c.held;
    EXPECT_EQ(rd(cpw), c.read) << c.held;
  }
  FakeServer::fail = 1;
  // A failure of the service's getter passes through unchanged, with its own name.
  EXPECT_EQ(rd(cpw), "E24 srvpwd");
  FakeServer::fail = 0;

  // Writes pass the text on; a non-text or an over-long text is refused.
  EXPECT_EQ(wr(cpw, T(crypt)), "ok");
  EXPECT_EQ(FakeServer::password, crypt);
  EXPECT_EQ(wr(cpw, I(1234)), "E10 tmrcpw");
  EXPECT_EQ(wr(cpw, T(std::string(256, 'p'))), "E50 tmrcpw");
  EXPECT_EQ(FakeServer::password, crypt);
  EXPECT_EQ(clr(cpw), "ok");
  EXPECT_EQ(FakeServer::password, "");

  // The user name is given as held; the security mode is read only.
  FakeServer::user = "bob";
  EXPECT_EQ(rd(sv(SV_TMRCUS)), "t:bob");
  EXPECT_EQ(wr(sv(SV_TMRCUS), T("alice")), "ok");
  EXPECT_EQ(FakeServer::user, "alice");
  EXPECT_EQ(wr(sv(SV_TMRCUS), D(1.5)), "E10 tmrcus");
  EXPECT_EQ(rd(sv(SV_SECMOD)), "i:2");
  EXPECT_EQ(wr(sv(SV_SECMOD), I(0)), "ok");
  EXPECT_EQ(rd(sv(SV_SECMOD)), "i:2");
}

}  // namespace
}  // namespace tmr
