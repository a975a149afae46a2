// event_test.cpp - event blocks: key slots and event names, Onkey and
// Onevent bindings with the uses they hold, the block a statement binds
// in, lookups through the given, current and global blocks, a binding
// hidden inside a label call, and the key action of the screen layer.
#include <string>

#include "lang/calls/label_call_testkit.h"

namespace tmr {
namespace {

using EV = LabelCallTest;

TEST(EventNames, KeySlotsAndEventNumbers) {
  struct Case {
    int code;
    int slot;
  };
  for (const Case& c : {Case{2, 1}, Case{129, 2}, Case{178, 51}, Case{1, 0}, Case{3, 0},
                        Case{128, 0}, Case{179, 0}}) {
    EXPECT_EQ(key_slot(c.code), c.slot) << c.code;
  }
  const char* names[] = {"BEFORE_AREA", "INIT_AREA", "BEFORE_INPUT", "CONTROL", "AFTER_AREA",
                         "AFTER_CHANGE", "BEFORE_LINE", "AFTER_LINE", "ITM_MENU"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(evt_num(names[i]), i + 1);
  EXPECT_EQ(evt_num("control"), 0);  // compared exactly
  EXPECT_EQ(evt_num(""), 0);
}

// MAIN: 1 Onkey <code> -> K1 / 2 End / 3 K1: R = 1 (or R = NOPE, which
// fails) / 4 End, with the Onkey's variant and label name given.
void key_proc(ProcBuilder& b, int code, int variant, const char* name, bool fails = false) {
  int key = b.cint(code);
  int text = name != nullptr ? b.ctext(name) : 0;
  b.ins(ST_ONKEY, variant, 2, key, 3, text);
  b.end();
  int k = b.assign(b.var("R"), fails ? b.var("NOPE") : b.cint(1));
  b.label("K1", k);
  b.end();
}

TEST_F(EV, OnkeyBindsTheSlotWithOneUse) {
  int_var("R");
  ProcBuilder b;
  key_proc(b, 2, 0, "K1");
  put_proc("MAIN", b);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  EXPECT_EQ(execute(u, 1, 0), 0) << err_last();
  EXPECT_EQ(u->uses, 2u);  // ours and the binding's
  char16_t name[kEvtLabelMax + 1];
  EXPECT_EQ(fnd_onkey(2, nullptr, name), 1);
  EXPECT_EQ(std::u16string(name), u"K1");
  EXPECT_EQ(tchact(nullptr, 2), 0);
  EXPECT_EQ(get("R"), 1);
  EXPECT_EQ(execute(u, 1, 0), 0);  // binding again gives the old use back
  EXPECT_EQ(u->uses, 2u);
  raz_evt(nullptr);
  EXPECT_EQ(u->uses, 1u);
  EXPECT_EQ(fnd_onkey(2, nullptr, name), 0);
  rls_prg(u);
  EXPECT_EQ(prc_inuse(), 0);
}

TEST_F(EV, OnkeyErrorsAndClearing) {
  int_var("R");
  struct Case {
    int code;
    const char* name;
    int err;
  };
  for (const Case& c : {Case{128, "K1", E_BOUNDS}, Case{179, "K1", E_BOUNDS}}) {
    ProcBuilder b;
    key_proc(b, c.code, 0, c.name);
    put_proc("MAIN", b);
    CodeUnit* u = nullptr;
    ASSERT_GT(prg_load("MAIN", &u), 0);
    EXPECT_EQ(execute(u, 1, 0), -c.err);
    expect_error(c.err, "Onkey");
    rls_prg(u);
    prc_test_reset();
  }
  // An empty label name clears the slot.
  ProcBuilder b;
  key_proc(b, 130, 0, "");
  put_proc("MAIN", b);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  evt_current()->keys[3] = EvtKey{u->zone, u, 3, u"K1"};
  evt_current()->bound = true;
  use_prg(u);
  EXPECT_EQ(execute(u, 1, 0), 0);
  EXPECT_EQ(fnd_onkey(130, nullptr, nullptr), 0);
  EXPECT_EQ(u->uses, 1u);
  rls_prg(u);
}

TEST_F(EV, GlobalBindingsAnswerWithoutName) {
  int_var("R");
  ProcBuilder b;
  key_proc(b, 2, kEvtGlobal, "K1");
  put_proc("MAIN", b);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  EXPECT_EQ(execute(u, 1, 0), 0);
  char16_t name[kEvtLabelMax + 1] = u"x";
  EXPECT_EQ(fnd_onkey(2, nullptr, name), 1);
  EXPECT_EQ(name[0], 0);
  EXPECT_EQ(evt_current()->keys[1].unit, nullptr);
  EXPECT_EQ(evt_global()->keys[1].unit, u);
  raz_evt(evt_global());
  rls_prg(u);
}

TEST_F(EV, OnkeyBindsInTheScreenBlockWhenOneIsSet) {
  int_var("R");
  ProcBuilder b;
  key_proc(b, 2, 0, "K1");
  put_proc("MAIN", b);
  EventBlock* scr = new_evt();
  ASSERT_NE(scr, nullptr);
  EXPECT_EQ(sw_evt(scr), nullptr);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  EXPECT_EQ(execute(u, 1, 0), 0);
  EXPECT_EQ(scr->keys[1].unit, u);
  EXPECT_EQ(evt_current()->keys[1].unit, nullptr);
  EXPECT_EQ(fre_evt(scr), 0);  // gives the use back, no screen block left
  EXPECT_EQ(evt_screen(), nullptr);
  EXPECT_EQ(u->uses, 1u);
  rls_prg(u);
}

TEST_F(EV, AnEventBindingIsHiddenInsideALabelCall) {
  int_var("R");
  int_var("SEEN");
  // MAIN: 1 Onevent CONTROL -> 4 / 2 Call SUB / 3 End / 4 R = 1 / 5 End
  //       6 SUB: End
  ProcBuilder b;
  b.ins(ST_ONEVENT, 0, 2, b.ide("CONTROL"), 4, 0);
  b.ins(ST_CALL, 0, 3, b.ide("SUB"), 0, 0);
  b.end();
  b.assign(b.var("R"), b.cint(1));
  b.end();
  int sub = b.end();
  b.label("SUB", sub);
  put_proc("MAIN", b);
  static int seen_inside = -1;
  seen_inside = -1;
  ASSERT_EQ(add_cl_lev([](int) {
              seen_inside = fnd_onevt(nullptr, 4);
              return 0;
            }),
            0);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  EXPECT_EQ(execute(u, 1, 0), 0) << err_last();
  EXPECT_EQ(seen_inside, 0);              // hidden during the call
  EXPECT_EQ(fnd_onevt(nullptr, 4), 4);    // visible again after it
  EXPECT_EQ(run_evt(nullptr, 4), 0);
  EXPECT_EQ(get("R"), 1);
  EXPECT_EQ(run_evt(nullptr, 5), 0);      // unbound
  EXPECT_EQ(run_evt(nullptr, 10), -E_INVALID);
  raz_err();
  raz_evt(nullptr);
  EXPECT_EQ(u->uses, 1u);
  rls_prg(u);
}

TEST_F(EV, OneventErrorsAndTheEndOfTheScreenBlock) {
  ProcBuilder b;
  b.ins(ST_ONEVENT, 0, 2, b.ide("NOPE"), 3, 0);
  b.end();
  b.end();
  int clear = b.ins(ST_ONEVENT, 0, 0, 0, 0, 0);
  (void)clear;
  put_proc("MAIN", b);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  EXPECT_EQ(execute(u, 1, 0), -E_BOUNDS);
  expect_error(E_BOUNDS, "NOPE");
  EventBlock* scr = new_evt();
  sw_evt(scr);
  EXPECT_EQ(execute(u, 4, 0), 0);
  EXPECT_EQ(evt_screen(), nullptr);
  fre_evt(scr);
  rls_prg(u);
}

TEST_F(EV, KeyActionOfAFailingOrUnknownKey) {
  ProcBuilder b;
  key_proc(b, 2, 0, "K1", true);
  put_proc("MAIN", b);
  static int shown = 0;
  shown = 0;
  ExecClient c{};
  c.cli_err = [](int n) {
    shown = n;
    raz_err();
    return 0;
  };
  exec_set_client(&c);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  EXPECT_EQ(execute(u, 1, 0), 0);
  EXPECT_EQ(tchact(nullptr, 2), -2);
  EXPECT_EQ(shown, E_NOVAR);
  EXPECT_EQ(err_last(), 0);
  EXPECT_EQ(tchact(nullptr, 300), -2);
  EXPECT_EQ(shown, E_BOUNDS);
  EXPECT_EQ(tchact(nullptr, 131), 0);  // unbound
  exec_set_client(nullptr);
  raz_evt(nullptr);
  rls_prg(u);
}

}  // namespace
}  // namespace tmr
