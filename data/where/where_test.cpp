// where_test.cpp - translation of conditions for the table servers, the
// attach of where conditions (read back through the binary tables'
// server), dynamic keys and the runtime's evaluators of 335 and 336.
#include <string>

#include "core/tables/tables.h"
#include "core/units/units.h"
#include "data/where/where.h"
#include "data/where/where_testkit.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

std::string whr_dump(const CodeUnit* u, int n);

namespace {

std::string chain(const CodeUnit* u, int n) {
  std::string s;
  for (int i = 0; n != 0 && i < 64; ++i) {
    if (!s.empty()) s += ", ";
    s += whr_dump(u, n);
    n = gtep(u, n)->next;
  }
  return s;
}

}  // namespace

std::string whr_dump(const CodeUnit* u, int n) {
  if (n < 1 || n > u->exp.count) return "?";
  const ExprNode* e = gtep(u, n);
  switch (e->code) {
    case ND_INT: return "302=" + std::to_string(gtint(u, e->oper));
    case ND_STR16: {
      std::string s;
      for (const char16_t* p = static_cast<const char16_t*>(gc_item(&u->stu, e->oper)); *p; ++p)
        s += static_cast<char>(*p);
      return "378='" + s + "'";
    }
    case ND_FIELD:
      return "336(" + std::to_string(e->first) + "," + std::to_string(e->second) + "," +
             std::to_string(e->vtype) + ")";
    default: break;
  }
  std::string s = std::to_string(e->code);
  if (e->first == 0 && e->second == 0) return s + "=" + std::to_string(e->oper);
  s += "(" + chain(u, e->first);
  if (e->second != 0) s += "; " + chain(u, e->second);
  return s + ")";
}

namespace {

class Where : public WhereTest {
 protected:
  void SetUp() override {
    WhereTest::SetUp();
    ASSERT_EQ(whr_unit(slot_, &nu_), 0);
  }
  void TearDown() override {
    whr_unit_free(&nu_);
    WhereTest::TearDown();
  }
  // Translates `text`: the dump of the node built, "=value" for a value
  // computed here, "error N name" for a failure.
  std::string tr(const std::string& text) {
    int root = compile(text);
    EvalTemp v;
    raz_err();
    int r = ana_wher(&nu_, slot_, &src_, root, &v.v);
    if (r < 0) return "error " + std::to_string(-r) + " " + err_name();
    if (r > 0) return whr_dump(&nu_, r);
    char out[256] = "";
    if (v.v.type == VT_LONGTEXT) restostr(out, sizeof out, &v.v);
    else if (v.v.type == VT_INT) std::snprintf(out, sizeof out, "%d", v.v.integer);
    else std::snprintf(out, sizeof out, "type %d", v.v.type);
    return std::string("=") + out;
  }
  CodeUnit nu_{};
};

TEST_F(Where, TranslatesNodeByNode) {
  VarDesc* x = nullptr;
  int32_t one = 1;
  int16_t low = 0;
  ASSERT_EQ(dcl_var(dcl_class(), "X", VT_INT, 0, &one, &low, 1, nullptr), 0);
  ASSERT_EQ(fnd_var(dcl_class(), "X", &x), 1);
  TypedValue seven = num(7);
  ASSERT_EQ(st_var(x, nullptr, 0, &seven), 0);
  struct Case {
    const char* text;
    const char* want;
  } cases[] = {
      // No field: decided here.
      {"@1 = 1", "=1"},
      {"@2 < 1", "=0"},
      {"@X * 2", "=14"},
      // Fields become field references; program values constants.
      {"@N = X", "271(336(20,0,302); 302=7)"},
      {"@N + 1 > 2 * 3", "267(258(336(20,0,302); 302=1); 302=6)"},
      {"@-N < 0", "269(256(336(20,0,302)); 302=0)"},
      {"@T(2) = 1", "271(336(32,0,302); 302=1)"},
      // and / or with a constant side.
      {"@N = 1 & 1 = 1", "271(336(20,0,302); 302=1)"},
      {"@N = 1 & 1 = 2", "=0"},
      {"@1 = 2 | N = 1", "271(336(20,0,302); 302=1)"},
      {"@N = 1 | 2 > 1", "=1"},
      // Substrings of the 20-character text field.
      {"@left$(NOM, 5)", "336(0,5,306)"},
      {"@mid$(NOM, 3, 4)", "336(2,4,306)"},
      {"@right$(NOM, 19)", "336(18,2,306)"},
      {"@seg$(NOM, 2, 3)", "336(1,2,306)"},
      {"@mid$(NOM, 25, 3)", "="},
      {"@left$(NOM, 0)", "="},
      {"@left$(\"ABCDEF\", 2)", "=AB"},
      {"@left$(N, 2)", "error 10 left$"},
      // Built-ins: what the servers evaluate is sent, the others refused.
      {"@len(NOM) > 2", "267(37(336(0,20,306)); 302=2)"},
      {"@sqr(N) > 1", "error 4 sqr"},
      {"@sqr(X) > 1", "=1"},
      {"@evalue(\"N = 3\")", "271(336(20,0,302); 302=3)"},
  };
  for (const Case& c : cases) EXPECT_EQ(tr(c.text), c.want) << c.text;
}

TEST_F(Where, AttachedConditionsFilterTheReads) {
  insert("AA", 1);
  insert("BB", 2);
  insert("CC", 3);
  VarDesc* x = nullptr;
  int32_t one = 1;
  int16_t low = 0;
  ASSERT_EQ(dcl_var(dcl_class(), "X", VT_INT, 0, &one, &low, 1, nullptr), 0);
  ASSERT_EQ(fnd_var(dcl_class(), "X", &x), 1);
  TypedValue two = num(2);
  ASSERT_EQ(st_var(x, nullptr, 0, &two), 0);

  // No field, true: nothing attached.
  EXPECT_EQ(snd_wher(slot_, &src_, compile("@1 = 1")), 0);
  EXPECT_EQ(scan(), (std::vector<int>{1, 2, 3}));

  // The variable's value is taken at attach time.
  int f = snd_wher(slot_, &src_, compile("@N >= X"));
  ASSERT_GT(f, 0) << err_name();
  TypedValue three = num(3);
  ASSERT_EQ(st_var(x, nullptr, 0, &three), 0);
  EXPECT_EQ(scan(), (std::vector<int>{2, 3}));
  EXPECT_EQ(del_wher(slot_, f), 0);
  EXPECT_EQ(scan(), (std::vector<int>{1, 2, 3}));

  // Always false without a field: no record passes.
  f = snd_wher(slot_, &src_, compile("@1 = 2"));
  ASSERT_GT(f, 0) << err_name();
  EXPECT_EQ(scan(), std::vector<int>{});
  EXPECT_EQ(del_wher(slot_, f), 0);

  // A substring folded into the field reference.
  f = snd_wher(slot_, &src_, compile("@left$(NOM, 1) = \"B\""));
  ASSERT_GT(f, 0) << err_name();
  EXPECT_EQ(scan(), (std::vector<int>{2}));
  EXPECT_EQ(del_wher(slot_, f), 0);

  // Refused at translation, nothing attached.
  raz_err();
  EXPECT_EQ(snd_wher(slot_, &src_, compile("@sqr(N) = 2")), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), "sqr");
  EXPECT_EQ(scan(), (std::vector<int>{1, 2, 3}));
}

// An Order By list of expressions (node 114 over the compiled chain).
int order_by(CodeUnit* u, int chain) { return newep(u, ND_KEYPART, 0, chain, 0, 1, 0); }

TEST_F(Where, DynamicKeysReplaceAndRestoreTheTablesKeys) {
  FilDesc* d = gt_fil(slot_);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->nbind, 1);
  int list = order_by(&src_, compile("*NOM; N Desc"));
  int k1 = grakey(slot_, &src_, list);
  ASSERT_EQ(k1, 1) << err_name();
  EXPECT_EQ(d->nbind, 1);
  ASSERT_NE(d->keyptr[1], nullptr);
  EXPECT_EQ(d->keyptr[1]->nparts, 2);
  EXPECT_EQ(d->keyptr[1]->field[0], 1);  // NOM
  EXPECT_EQ(d->keyptr[1]->field[1], 2);  // N
  EXPECT_EQ(d->keyptr[1]->desc_part[1], 1);
  EXPECT_EQ(fnd_key(slot_, "CLE"), 0);
  EXPECT_EQ(del_grakey(slot_, k1), 0);
  EXPECT_EQ(d->nbind, 1);
  EXPECT_STREQ(d->keyptr[1]->name, "CLE");
  EXPECT_EQ(fnd_key(slot_, "CLE"), 1);
  EXPECT_EQ(fnd_dkey(slot_, "CLE"), d->keyptr[1]->srvkey);
  raz_err();
  EXPECT_EQ(fnd_dkey(slot_, "NONE"), -E_NOKEY);
  EXPECT_STREQ(err_name(), "NONE");

  // 32 at most; the 33rd is refused with the table's name.
  for (int i = 1; i <= kDynKeys; ++i) ASSERT_EQ(grakey(slot_, &src_, list), i) << err_name();
  raz_err();
  EXPECT_EQ(grakey(slot_, &src_, list), -E_NOMEM);
  EXPECT_STREQ(err_name(), "ART");
  // Releasing the top one reinstalls the one below; the last the own keys.
  for (int i = kDynKeys; i >= 1; --i) {
    ASSERT_EQ(del_grakey(slot_, i), 0);
    EXPECT_EQ(d->kunit_idx[1], i - 1);
  }
  EXPECT_STREQ(d->keyptr[1]->name, "CLE");
  EXPECT_EQ(d->currind, 1);
}

TEST_F(Where, FileWhereAndOrderTogether) {
  insert("CC", 3);
  insert("AA", 1);
  // Condition and order in one unit: "N > 1" and an order on NOM.
  int where = compile("*N > 1; NOM");
  int order = order_by(&src_, gtep(&src_, where)->next);
  int16_t w = 0, k = 0;
  int r = fil_wher(slot_, &src_, where, order, &w, &k);
  EXPECT_EQ(r, 1) << err_name();
  EXPECT_GT(w, 0);
  EXPECT_EQ(k, 1);
  EXPECT_EQ(gt_fil(slot_)->keyptr[1]->field[0], 1);
  EXPECT_EQ(scan(), (std::vector<int>{3}));
  EXPECT_EQ(del_wher(slot_, w), 0);
  EXPECT_EQ(del_grakey(slot_, k), 0);
  // Only a condition: its formula number.
  r = fil_wher(slot_, &src_, where, 0, &w, &k);
  EXPECT_EQ(r, w);
  EXPECT_GT(w, 0);
  EXPECT_EQ(k, 0);
  EXPECT_EQ(del_wher(slot_, w), 0);
  raz_err();
  EXPECT_EQ(fil_wher(99, &src_, where, 0, &w, &k), -E_NOTFOUND);
}

TEST_F(Where, AggregatesAndServerProcessCalls) {
  VarDesc* a = int_array(dcl_class(), "A", 3, 1);
  put_int(a, {1}, 5);
  put_int(a, {2}, 9);
  put_int(a, {3}, 2);
  // A program array given by a range: one constant per element.
  EXPECT_EQ(tr("@max(A(1..3), N)"), "74(302=5, 302=9, 302=2, 336(20,0,302))");
  EXPECT_EQ(tr("@max(A(1..3), 4)"), "=9");

  // Storpro: label and process as texts, the arguments translated, the
  // operator's read mode, the comparison value.
  int args = compile("*N; 2");
  int from = newep(&src_, ND_STR16, stfstr(&src_, "PRC"), 0, 0, 0, 0);
  int call = newep(&src_, 372, stfide(&src_, "LAB"), args, from, 0, 0);
  int test = newep(&src_, ND_PROCCALL, ND_GE, call, newep(&src_, ND_INT, stfint(&src_, 7), 0, 0, 0, 0),
                   0, 0);
  EvalTemp v;
  int r = ana_wher(&nu_, slot_, &src_, test, &v.v);
  ASSERT_GT(r, 0) << err_name();
  const ExprNode* p = gtep(&nu_, r);
  EXPECT_EQ(p->code, ND_PROCCALL);
  EXPECT_EQ(p->oper, RM_GE);
  EXPECT_EQ(p->vtype, gt_filnum(slot_) & 0xff);
  EXPECT_EQ(whr_dump(&nu_, p->first), "302=7");
  EXPECT_EQ(whr_dump(&nu_, p->second) + ", " + whr_dump(&nu_, gtep(&nu_, p->second)->next),
            "378='LAB', 378='PRC'");
  int a1 = gtep(&nu_, gtep(&nu_, p->second)->next)->next;
  EXPECT_EQ(whr_dump(&nu_, a1) + ", " + whr_dump(&nu_, gtep(&nu_, a1)->next),
            "336(20,0,302), 302=2");
  // A process name that is no text.
  int bad = newep(&src_, 372, stfide(&src_, "LAB"), 0, newep(&src_, ND_INT, stfint(&src_, 1), 0, 0, 0, 0), 0, 0);
  raz_err();
  EXPECT_EQ(ana_wher(&nu_, slot_, &src_, newep(&src_, ND_PROCCALL, ND_EQ, bad, test, 0, 0), &v.v),
            -E_INVALID);
  EXPECT_STREQ(err_name(), "wanpro");
}

// A key comparison "Key CLE <op> value" in the source unit.
int key_cmp(CodeUnit* u, int op, int values) {
  int kp = newep(u, ND_KEYPART, stfide(u, "CLE"), 0, 0, 0, 0);
  return newep(u, ND_KEYCMP, op, values, kp, 0, 0);
}

TEST_F(Where, KeyComparisonsAndFieldReferences) {
  set("N", num(5));
  set("NOM", text("ZOE"));
  FilDesc* d = gt_fil(slot_);
  int srvkey = d->keyptr[1]->srvkey;
  // In the program's own evaluation: the current record against values.
  struct Case {
    int op;
    const char* value;
    int want;
  } cases[] = {{ND_GT, "*3", 1}, {ND_GE, "*5", 1}, {ND_EQ, "*5", 1}, {ND_EQ, "*6", 0},
               {ND_LT, "*3", 0}, {ND_LE, "*5", 1}, {ND_NE, "*3", 0}};
  for (const Case& c : cases) {
    int node = key_cmp(&src_, c.op, compile(c.value));
    EvalTemp v;
    ASSERT_EQ(calcul(&v.v, &src_, node), 0) << err_name();
    EXPECT_EQ(v.v.integer, c.want) << c.op << " " << c.value;
  }
  // Translated for the server: values as constants, the key by its
  // server number, the read mode of the operator.
  int node = key_cmp(&src_, ND_GE, compile("*2 + 1"));
  EvalTemp v;
  int r = ana_wher(&nu_, slot_, &src_, node, &v.v);
  ASSERT_GT(r, 0) << err_name();
  const ExprNode* k = gtep(&nu_, r);
  EXPECT_EQ(k->oper, RM_GE);
  EXPECT_EQ(k->vtype, gt_filnum(slot_) & 0xff);
  EXPECT_EQ(gtep(&nu_, k->second)->code, ND_KEYPART);
  EXPECT_EQ(gtep(&nu_, k->second)->oper, srvkey);
  EXPECT_EQ(whr_dump(&nu_, k->first), "302=3");
  // Without values: the current record's key.
  r = ana_wher(&nu_, slot_, &src_, key_cmp(&src_, ND_EQ, 0), &v.v);
  ASSERT_GT(r, 0) << err_name();
  EXPECT_EQ(whr_dump(&nu_, gtep(&nu_, r)->first), "302=5");
  // An unknown key.
  int kp = newep(&src_, ND_KEYPART, stfide(&src_, "NOPE"), 0, 0, 0, 0);
  raz_err();
  EXPECT_EQ(ana_wher(&nu_, slot_, &src_, newep(&src_, ND_KEYCMP, ND_EQ, 0, kp, 0, 0), &v.v),
            -E_NOKEY);
  EXPECT_STREQ(err_name(), "NOPE");

  // 336 in the program: the field from the table's record buffer.
  int f = newep(&src_, ND_FIELD, gt_filnum(slot_) & 0xff, 20, 0, VT_INT, 0);
  ASSERT_EQ(calcul(&v.v, &src_, f), 0) << err_name();
  EXPECT_EQ(v.v.integer, 5);
  f = newep(&src_, ND_FIELD, gt_filnum(slot_) & 0xff, 0, 3, VT_TEXT8, 0);
  ASSERT_EQ(calcul(&v.v, &src_, f), 0) << err_name();
  char out[16];
  restostr(out, sizeof out, &v.v);
  EXPECT_STREQ(out, "ZOE");
  f = newep(&src_, ND_FIELD, gt_filnum(slot_) & 0xff, 34, 0, VT_INT, 0);
  EXPECT_EQ(calcul(&v.v, &src_, f), -E_INVALID);
}

// A server whose key declaration gives a key-unit slot but leaves a part
// without key, and which records key selections and releases.
int g_released = 0, g_selected = 0;
int keys_half(int, CodeUnit* u, const uint8_t*, int n, int, uint8_t* out) {
  fre_ctx(u);
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(i == 0 ? 9 : 0);
  return 7;
}
int keys_all(int, CodeUnit* u, const uint8_t*, int n, int, uint8_t* out) {
  fre_ctx(u);
  for (int i = 0; i < n; ++i) out[i] = static_cast<uint8_t>(9 + i);
  return 6;
}
int key_rel(int, int slot) { return g_released = slot, 0; }
int key_sel(int, int slot, int) { return g_selected = slot, 0; }

class WhereServer : public Where {
 protected:
  void SetUp() override {
    Where::SetUp();
    const DrvFn* row = drv_row(TK_BINARY);
    for (int i = 0; i < kDrvSlots; ++i) saved_[i] = ops_[i] = row[i];
    drv_put<DRV_KEYREL>(ops_, key_rel);
    drv_put<DRV_KEYSEL>(ops_, key_sel);
    g_released = g_selected = 0;
  }
  void TearDown() override {
    fsrreg(TK_BINARY, saved_);
    Where::TearDown();
  }
  void use(OpKeys keys) {
    drv_put<DRV_KEYDCL>(ops_, keys);
    fsrreg(TK_BINARY, ops_);
  }
  DrvFn saved_[kDrvSlots] = {};
  DrvFn ops_[kDrvSlots] = {};
};

TEST_F(WhereServer, AFailedDynamicKeyReleasesItsServerSlot) {
  use(keys_half);
  int nom = compile("*NOM; N");
  int n = gtep(&src_, nom)->next;
  gtep(&src_, nom)->next = 0;
  int list = newep(&src_, ND_KEYPART, 0, n, 0, 1, 0);
  list = newep(&src_, ND_KEYPART, 0, nom, 0, 1, list);
  // Two parts (two 114 nodes chained): the second gets no key.
  raz_err();
  EXPECT_EQ(grakey(slot_, &src_, list), -E_INVALID);
  EXPECT_STREQ(err_name(), "grakey");
  EXPECT_EQ(g_released, 7);
  FilDesc* d = gt_fil(slot_);
  EXPECT_EQ(d->kunit[1], nullptr);
  EXPECT_STREQ(d->keyptr[1]->name, "CLE");

  // Declared whole: kept, selected by fil_wher, released at the end.
  use(keys_all);
  int16_t w = 0, k = 0;
  ASSERT_EQ(fil_wher(slot_, &src_, 0, list, &w, &k), 1) << err_name();
  EXPECT_EQ(g_selected, 6);
  EXPECT_EQ(d->nbind, 2);
  EXPECT_EQ(fnd_dkey(slot_, ""), 9);
  EXPECT_EQ(d->keyptr[2]->srvkey, 10);
  EXPECT_EQ(del_grakey(slot_, k), 0);
  EXPECT_EQ(g_released, 6);
}

}  // namespace
}  // namespace tmr
