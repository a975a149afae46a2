// var_access_test.cpp - element access: bounds and index counts, addresses
// in several dimensions, stored forms by type, accessor calls, clears,
// dimension queries, access by name and shifts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "lang/vars/var_class_internal.h"
#include "lang/vars/var_testkit.h"

namespace tmr {
namespace {

using VarAccessTest = VarTest;

TEST_F(VarAccessTest, BoundsAndIndexCounts) {
  VarDesc* a = int_array(v_, "A", 10, 1);
  struct Case {
    std::vector<int16_t> idx;
    int want;
    const char* name;
  } cases[] = {
      {{1}, 0, ""},       {{10}, 0, ""},         {{0}, -E_INDEX, "A(0)"},
      {{11}, -E_INDEX, "A(11)"}, {{1, 1}, -E_NINDEX, "A"}, {{-32768}, -E_INDEX, "A(-32768)"},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(put_int(a, k.idx, 1), k.want);
    expect_error(k.want == 0 ? 0 : -k.want, k.name);
    TypedValue v{};
    EXPECT_EQ(ld_var(a, k.idx.data(), static_cast<int>(k.idx.size()), &v), k.want);
    expect_error(k.want == 0 ? 0 : -k.want, k.name);
  }
}

TEST_F(VarAccessTest, ElementsAreRowMajorWithLowerBounds) {
  int32_t sz[3] = {2, 3, 4};
  int16_t lo[3] = {1, -1, 10};
  ASSERT_EQ(dcl_var(v_, "B", VT_SHORT, 0, sz, lo, 3, nullptr), 0);
  VarDesc* b;
  ASSERT_EQ(fnd_var(v_, "B", &b), 1);
  EXPECT_EQ(siz_var(b), 2 * 3 * 4 * 2);
  const uint8_t* base = adr_var(b, nullptr, 0);
  struct Case {
    std::vector<int16_t> idx;
    int linear;  // -1: out of range
  } cases[] = {{{1, -1, 10}, 0},   {{1, -1, 13}, 3},  {{1, 0, 10}, 4},  {{2, 1, 13}, 23},
               {{0, -1, 10}, -1},  {{3, -1, 10}, -1}, {{1, 2, 10}, -1}, {{1, -1, 14}, -1}};
  for (const Case& k : cases) {
    const uint8_t* p = adr_var(b, k.idx.data(), 3);
    if (k.linear < 0) {
      EXPECT_EQ(p, nullptr);
      EXPECT_EQ(err_first(), E_INDEX);
      raz_err();
    } else {
      EXPECT_EQ(p, base + 2 * k.linear);
    }
  }
  struct Dim {
    int d;
    int32_t want;
  } dims[] = {{0, 3}, {1, 2}, {2, 3}, {3, 4}, {-1, 1}, {-2, -1}, {-3, 10}};
  for (const Dim& k : dims) {
    int32_t got = 0;
    ASSERT_EQ(givedim(b, k.d, &got), 0) << k.d;
    EXPECT_EQ(got, k.want) << k.d;
  }
  int32_t got = 7;
  EXPECT_EQ(givedim(b, 4, &got), -E_INVALID);
  EXPECT_EQ(got, 7);
  expect_error(E_INVALID, "givedim");
  int32_t s[4], l[4];
  EXPECT_EQ(give_vrange(b, s, l, 4), 3);
  EXPECT_EQ(std::vector<int32_t>(s, s + 4), (std::vector<int32_t>{2, 3, 4, 1}));
  EXPECT_EQ(std::vector<int32_t>(l, l + 4), (std::vector<int32_t>{1, -1, 10, 0}));
}

TEST_F(VarAccessTest, StoreAndLoadByType) {
  struct Case {
    int type, code;
    const char* text;  // the value stored, as text
    int eval;          // evaluation type read back
    const char* back;  // text form read back
  } cases[] = {
      {VT_BYTE, 0, "200", VT_INT, "200"},
      {VT_SHORT, 0, "-300", VT_INT, "-300"},
      {VT_INT, 0, "123456", VT_INT, "123456"},
      {VT_DECIMAL, 0, "12.5", VT_DECIMAL, "12.5"},
      {VT_DOUBLE, 0, "2.25", VT_DOUBLE, "2.25"},
      {VT_DATE, 0, "19890101", VT_DATE, "01/01/1989"},
  };
  for (const Case& k : cases) {
    std::string name = "T" + std::to_string(k.type);
    ASSERT_EQ(dcl_var(v_, name.c_str(), k.type, k.code, nullptr, nullptr, 0, nullptr), 0);
    VarDesc* d;
    ASSERT_EQ(fnd_var(v_, name.c_str(), &d), 1);
    TypedValue v{};
    v.text = wst_new(0, 40);
    v.type = VT_LONGTEXT;
    ASSERT_EQ(wst_seta(v.text, k.text, 0), 0);
    ASSERT_EQ(rsconv(&v, typconv(k.type)), 0) << name;
    int before = v.type;
    ASSERT_EQ(st_var(d, nullptr, 0, &v), 0) << name;
    EXPECT_EQ(v.type, before);
    TypedValue got{};
    ASSERT_EQ(ld_var(d, nullptr, 0, &got), 0) << name;
    EXPECT_EQ(got.type, k.eval) << name;
    char out[kValTextSize];
    ASSERT_GE(valtxt(&got, out), 0);
    EXPECT_STREQ(out, k.back) << name;
    // The same value in the middle element of an array: its neighbours
    // keep their zero bytes.
    std::string arr = "A" + std::to_string(k.type);
    int32_t three = 3;
    int16_t one = 1;
    ASSERT_EQ(dcl_var(v_, arr.c_str(), k.type, k.code, &three, &one, 1, nullptr), 0);
    VarDesc* a;
    ASSERT_EQ(fnd_var(v_, arr.c_str(), &a), 1);
    const int16_t mid = 2;
    ASSERT_EQ(st_var(a, &mid, 1, &v), 0) << arr;
    EXPECT_EQ(v.type, before);
    TypedValue elt{};
    ASSERT_EQ(ld_var(a, &mid, 1, &elt), 0) << arr;
    char elt_out[kValTextSize];
    ASSERT_GE(valtxt(&elt, elt_out), 0);
    EXPECT_STREQ(elt_out, k.back) << arr;
    int esize = var_esize(a);
    const uint8_t* base = adr_var(a, nullptr, 0);
    EXPECT_EQ(std::vector<uint8_t>(base, base + esize), std::vector<uint8_t>(esize, 0)) << arr;
    EXPECT_EQ(std::vector<uint8_t>(base + 2 * esize, base + 3 * esize),
              std::vector<uint8_t>(esize, 0)) << arr;
    val_release(&v);
    val_release(&got);
    val_release(&elt);
  }
  // A number is no text: the store fails and the text stays.
  ASSERT_EQ(dcl_var(v_, "TXT", VT_TEXT16, 10, nullptr, nullptr, 0, nullptr), 0);
  VarDesc* t;
  ASSERT_EQ(fnd_var(v_, "TXT", &t), 1);
  EXPECT_EQ(put_int(t, {}, 42), -E_TYPE);
  raz_err();
  TypedValue got{};
  ASSERT_EQ(ld_var(t, nullptr, 0, &got), 0);
  EXPECT_EQ(std::u16string(wst_buf(got.text)), u"");
  val_release(&got);
  VarDesc* sh;
  ASSERT_EQ(dcl_var(v_, "SH", VT_SHORT, 0, nullptr, nullptr, 0, nullptr), 0);
  ASSERT_EQ(fnd_var(v_, "SH", &sh), 1);
  EXPECT_EQ(put_int(sh, {}, 40000), -E_RANGE);
  raz_err();
}

// A value's fault is named after the variable when it is the session's
// first error; with an earlier error recorded it stays as it was, and so
// does that error after a store that cannot fail (a whole variable or an
// element of the value's own type) or an index out of range.
TEST_F(VarAccessTest, StoreFaultsNamedAfterTheVariableOnlyWhenFirst) {
  VarDesc* a = int_array(v_, "A", 3, 1);
  auto whole = [this](const char* name, int type) {
    EXPECT_EQ(dcl_var(v_, name, type, 0, nullptr, nullptr, 0, nullptr), 0);
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(v_, name, &d), 1);
    return d;
  };
  VarDesc* n = whole("N", VT_INT);
  VarDesc* sh = whole("SH", VT_SHORT);
  struct Case {
    VarDesc* d;
    std::vector<int16_t> idx;
    int32_t value;
    bool earlier;  // an unnamed error 10 recorded before the store
    int want, first;
    const char* name;  // checked without an earlier error
  } cases[] = {
      {sh, {}, 40000, false, -E_RANGE, E_RANGE, "SH"}, {sh, {}, 40000, true, -E_RANGE, E_TYPE, ""},
      {n, {}, 7, false, 0, 0, ""},                     {n, {}, 7, true, 0, E_TYPE, ""},
      {a, {2}, 7, true, 0, E_TYPE, ""},                {a, {4}, 7, true, -E_INDEX, E_TYPE, ""},
  };
  for (const Case& k : cases) {
    if (k.earlier) seterr(E_TYPE, "");
    EXPECT_EQ(put_int(k.d, k.idx, k.value), k.want) << k.d->name << k.earlier;
    EXPECT_EQ(err_first(), k.first) << k.d->name << k.earlier;
    if (!k.earlier) {
      EXPECT_STREQ(err_name(), k.name);
    }
    if (k.want == 0) {
      EXPECT_EQ(get_int(k.d, k.idx), 7);
    }
    raz_err();
  }
}

TEST_F(VarAccessTest, TextsInWorkingFormAreReadFromTheirSlotAndWrittenAsAStoreWould) {
  ASSERT_EQ(dcl_var(v_, "TW", VT_TEXT16, 10, nullptr, nullptr, 0, nullptr), 0);
  ASSERT_EQ(dcl_var(v_, "TS", VT_TEXT16, 10, nullptr, nullptr, 0, nullptr), 0);
  VarDesc* tw;
  VarDesc* ts;
  ASSERT_EQ(fnd_var(v_, "TW", &tw), 1);
  ASSERT_EQ(fnd_var(v_, "TS", &ts), 1);
  uint8_t* pw = adr_var(tw, nullptr, 0);
  uint8_t* ps = adr_var(ts, nullptr, 0);
  const int bytes = var_esize(tw);
  // "ab", its end, then bytes a record may leave behind the end.
  std::vector<uint8_t> field(static_cast<size_t>(bytes), 0xEE);
  const uint8_t start[] = {0, 'a', 0, 'b', 0, 0};
  std::memcpy(field.data(), start, sizeof start);
  auto with_text = [&](const std::u16string& text) {
    TypedValue v{};
    EXPECT_EQ(val_settext(&v, text.data(), static_cast<int>(text.size())), 0);
    return v;
  };
  auto loaded = [&](VarDesc* d) {
    TypedValue v{};
    EXPECT_EQ(ld_var(d, nullptr, 0, &v), 0);
    std::u16string got(wst_buf(v.text), static_cast<size_t>(wst_len(v.text)));
    val_release(&v);
    return got;
  };

  // Taken to be read only: the field keeps its own bytes.
  std::memcpy(pw, field.data(), field.size());
  TextWork* w = text_take(pw, var_zone(tw), 10);
  EXPECT_EQ(w->len, 2);
  EXPECT_EQ(text_held(pw), w);
  text_flush();
  EXPECT_EQ(g_text_held, 0);
  EXPECT_EQ(std::vector<uint8_t>(pw, pw + bytes), field);

  // Given a value: loads see it before the write-back, whose bytes are
  // those of a store of the same text into the same bytes.
  const std::u16string value = u"abcdefghij";
  w = text_take(pw, var_zone(tw), 10);
  std::memcpy(w->c, value.data(), value.size() * sizeof(char16_t));
  w->len = static_cast<int>(value.size());
  w->dirty = true;
  EXPECT_EQ(loaded(tw), value);
  EXPECT_EQ(std::vector<uint8_t>(pw, pw + bytes), field);
  text_flush();
  std::memcpy(ps, field.data(), field.size());
  TypedValue v = with_text(value);
  ASSERT_EQ(st_var(ts, nullptr, 0, &v), 0);
  val_release(&v);
  EXPECT_EQ(std::vector<uint8_t>(pw, pw + bytes), std::vector<uint8_t>(ps, ps + bytes));

  // A store or a clear of a held field replaces the value held.
  struct Case {
    const char* what;
    bool clear;
    std::u16string want;
  } cases[] = {{"store", false, u"q"}, {"clear", true, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    w = text_claim(pw, var_zone(tw), 10);
    w->c[0] = u'z';
    w->len = 1;
    if (c.clear) {
      ASSERT_EQ(raz_var(tw, nullptr, 0), 0);
    } else {
      TypedValue q = with_text(u"q");
      ASSERT_EQ(st_var(tw, nullptr, 0, &q), 0);
      val_release(&q);
    }
    EXPECT_EQ(g_text_held, 0);
    EXPECT_EQ(loaded(tw), c.want);
  }
}

// Records the calls an accessor gets.
struct Call {
  int n;
  bool value, work, work_zero;
};
std::vector<Call> g_access_calls;
int recording_acc(VarDesc*, const int16_t*, int n, TypedValue* value, TypedValue* work) {
  g_access_calls.push_back({n, value != nullptr, work != nullptr,
                     work != nullptr && work->type == 0 && work->text == nullptr});
  if (work != nullptr) work->text = wst_new(0, 10);  // freed by the caller
  if (value != nullptr && work == nullptr) {
    value->type = VT_INT;
    value->integer = 99;
  }
  return 0;
}

TEST_F(VarAccessTest, AccessorServesEveryAccess) {
  g_access_calls.clear();
  int32_t three = 3;
  ASSERT_EQ(dcl_var(v_, "ACC", VT_INT, 0, &three, nullptr, 1, recording_acc), 0);
  VarDesc* d;
  ASSERT_EQ(fnd_var(v_, "ACC", &d), 1);
  int16_t i = 7;  // out of range: the accessor alone decides
  EXPECT_EQ(get_int(d, {i}), 99);
  EXPECT_EQ(put_int(d, {i}, 5), 0);
  EXPECT_EQ(raz_var(d, &i, 1), 0);
  EXPECT_EQ(raz_var(d, nullptr, 0), 0);
  ASSERT_EQ(g_access_calls.size(), 5u);
  struct Want {
    int n;
    bool value, work, work_zero;
  } want[] = {{0, false, false, false}, {1, true, false, false}, {1, true, true, true},
              {1, false, false, false}, {0, false, false, false}};
  for (size_t k = 0; k < 5; ++k) {
    EXPECT_EQ(g_access_calls[k].n, want[k].n) << k;
    EXPECT_EQ(g_access_calls[k].value, want[k].value) << k;
    EXPECT_EQ(g_access_calls[k].work, want[k].work) << k;
    EXPECT_EQ(g_access_calls[k].work_zero, want[k].work_zero) << k;
  }
  // An element in range goes to the accessor too, not to the storage.
  EXPECT_EQ(get_int(d, {1}), 99);
  EXPECT_EQ(put_int(d, {1}, 5), 0);
  EXPECT_EQ(g_access_calls.size(), 7u);
}

TEST_F(VarAccessTest, ClearsOneElementOrAll) {
  VarDesc* a = int_array(v_, "A", 4, 0);
  for (int16_t i = 0; i < 4; ++i) ASSERT_EQ(put_int(a, {i}, i + 1), 0);
  int16_t two = 2;
  ASSERT_EQ(raz_var(a, &two, 1), 0);
  EXPECT_EQ(get_int(a, {1}), 2);
  EXPECT_EQ(get_int(a, {2}), 0);
  int16_t bad = 4;
  EXPECT_EQ(raz_var(a, &bad, 1), -E_INDEX);
  expect_error(E_INDEX, "A(4)");
  ASSERT_EQ(raz_var(a, nullptr, 0), 0);
  for (int16_t i = 0; i < 4; ++i) EXPECT_EQ(get_int(a, {i}), 0);
}

TEST_F(VarAccessTest, AccessByName) {
  VarDesc* a = int_array(v_, "A", 3, 1);
  TypedValue v{};
  v.type = VT_INT;
  v.integer = 17;
  ASSERT_EQ(st_varnm(v_, "A", 2, &v), 0);
  EXPECT_EQ(get_int(a, {2}), 17);
  TypedValue got{};
  ASSERT_EQ(ld_varnm(&got, v_, "A", 2), 0);
  EXPECT_EQ(got.integer, 17);
  EXPECT_EQ(ld_varnm(&got, v_, "NONE", 1), -E_NOVAR);
  expect_error(E_NOVAR, "NONE");
  // 65538 is no 16-bit index: it is out of range, not element 2.
  EXPECT_EQ(ld_varnm(&got, v_, "A", 65538), -E_INDEX);
  expect_error(E_INDEX, "A(65538)");
}

TEST_F(VarAccessTest, ShiftsInsideARange) {
  struct Case {
    int a, n, c;
    std::vector<int> want;
    int result;
  } cases[] = {
      {1, -2, 5, {3, 4, 5, 0, 0}, 0},
      {1, 2, 5, {0, 0, 1, 2, 3}, 0},
      {2, -1, 4, {1, 3, 4, 0, 5}, 0},
      {2, 1, 4, {1, 0, 2, 3, 5}, 0},
      {1, 0, 5, {1, 2, 3, 4, 5}, 0},
      {1, -1, 6, {1, 2, 3, 4, 5}, -E_INDEX},
  };
  for (const Case& k : cases) {
    del_class(v_);
    v_ = new_class("V", kClassPlain, 64, 4, 1);
    VarDesc* a = int_array(v_, "A", 5, 1);
    for (int16_t i = 1; i <= 5; ++i) ASSERT_EQ(put_int(a, {i}, i), 0);
    EXPECT_EQ(shvtab(a, k.a, k.n, k.c), k.result);
    std::vector<int> got;
    for (int16_t i = 1; i <= 5; ++i) got.push_back(get_int(a, {i}));
    EXPECT_EQ(got, k.want) << k.a << " " << k.n << " " << k.c;
    if (k.result < 0) expect_error(E_INDEX, "A(6)");
  }
  int32_t sz[2] = {2, 2};
  ASSERT_EQ(dcl_var(v_, "M", VT_INT, 0, sz, nullptr, 2, nullptr), 0);
  VarDesc* m;
  ASSERT_EQ(fnd_var(v_, "M", &m), 1);
  EXPECT_EQ(shvtab(m, 0, 1, 1), -E_NINDEX);
  expect_error(E_NINDEX, "M");
}

TEST_F(VarAccessTest, InvalidClassAndMissingStorage) {
  VarDesc* a = int_array(v_, "A", 2, 0);
  VarDesc copy = *a;
  ASSERT_EQ(add_var(v_, "NOSTORE", VT_INT, 0, 1, nullptr, nullptr), 0);
  VarDesc* ns;
  ASSERT_EQ(fnd_var(v_, "NOSTORE", &ns), 1);
  EXPECT_EQ(get_int(ns, {0}), INT32_MIN);
  expect_error(E_INDEX, "NOSTORE");
  del_class(v_);
  EXPECT_EQ(adr_var(&copy, nullptr, 0), nullptr);
  expect_error(E_NOCLASS, "");
  // An element of a variable whose class is gone, in range of its
  // dimension: neither loaded nor stored.
  EXPECT_EQ(get_int(&copy, {1}), INT32_MIN);
  expect_error(E_NOCLASS, "");
  EXPECT_EQ(put_int(&copy, {1}, 5), -E_NOCLASS);
  expect_error(E_NOCLASS, "");
}

}  // namespace
}  // namespace tmr
