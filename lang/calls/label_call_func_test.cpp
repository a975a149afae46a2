// label_call_func_test.cpp - func: labels of the current process or of
// another, named by a routine node or a text, with arguments.
#include <string>

#include "lang/builtins/builtins.h"
#include "lang/calls/label_call_testkit.h"

namespace tmr {
namespace {

using FuncTest = LabelCallTest;

TEST_F(FuncTest, CallsTheNamedLabel) {
  ProcBuilder b;
  b.end();
  int l = b.ins(ST_END, 0, 0, b.cint(42), 0, 0);
  b.label("F", l);
  int routine = newep(b.unit(), ND_ROUTINE, 0, b.ide("F"), 0, 0, 0);
  int by_node = newep(b.unit(), FN_FUNC, 0, routine, 0, 0, 0);
  int routine2 = newep(b.unit(), ND_ROUTINE, 0, b.ide("MAIN"), b.ide("F"), 0, 0);
  int by_proc = newep(b.unit(), FN_FUNC, 0, routine2, 0, 0, 0);
  int by_text = newep(b.unit(), FN_FUNC, 0, b.ctext("F"), 0, 0, 0);
  int by_full = newep(b.unit(), FN_FUNC, 0, b.ctext("MAIN.F"), 0, 0, 0);
  int missing = newep(b.unit(), FN_FUNC, 0, b.ctext("NOPE"), 0, 0, 0);
  int not_text = newep(b.unit(), FN_FUNC, 0, b.cint(3), 0, 0, 0);
  int with_args = newep(b.unit(), FN_FUNC, 0, b.ctext("F"), b.list({b.cint(1), b.cint(2)}), 0, 0);
  put_proc("MAIN", b);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  for (int node : {by_node, by_proc, by_text, by_full}) {
    raz_err();
    TypedValue v{};
    EXPECT_EQ(calcul(&v, u, node), 0) << node << " " << err_last() << " " << err_name();
    EXPECT_EQ(v.type, VT_INT) << node;
    EXPECT_EQ(v.integer, 42) << node;
    tmp_free(&v);
  }
  raz_err();
  TypedValue v{};
  EXPECT_LT(calcul(&v, u, missing), 0);
  raz_err();
  // the arguments reach the call: a label that is no Funprog refuses them
  EXPECT_EQ(calcul(&v, u, with_args), -E_INVALID);
  EXPECT_STREQ(err_name(), "cre_args");
  raz_err();
  EXPECT_EQ(calcul(&v, u, not_text), -E_TYPE);
  EXPECT_STREQ(err_name(), "func");
  raz_err();
  tmp_free(&v);
  EXPECT_EQ(u->uses, 1u);
  rls_prg(u);
}

}  // namespace
}  // namespace tmr
