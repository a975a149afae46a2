// label_call_testkit.h - the fixture of the subprogram, label-call and
// event tests: the process-cache fixture (an application folder, files
// loader) plus the variable classes with the start-up default lists, the
// executors and the loader services installed, and a small builder of
// processes from instructions and expression nodes.
#pragma once

#include <cstring>
#include <initializer_list>
#include <string>

#include "core/text/text.h"
#include "lang/exec/exec.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/calls/label_call.h"
#include "lang/calls/process_cache_testkit.h"
#include "lang/calls/subprog.h"
#include "lang/testing/class_lists.h"
#include "lang/vars/vars.h"
#include "tests/support/zone_unit.h"

namespace tmr {

// Builds a process in a unit of its own: instructions are appended in
// order (their `next` is set by the caller or by `seq`), labels point at
// instructions, nodes are expression nodes.
class ProcBuilder {
 public:
  ProcBuilder() {
    u_ = testkit::zone_unit();
    EXPECT_NE(u_, nullptr);
    u_->entry = 1;
    u_->type = 't';
  }

  CodeUnit* unit() const { return u_; }

  int ide(const char* name) { return stfide(u_, name); }

  // An integer constant.
  int cint(int32_t v) { return newep(u_, ND_INT, stfint(u_, v), 0, 0, VT_INT, 0); }

  // A text constant.
  int ctext(const char* s) {
    TypedValue v{};
    v.type = VT_LONGTEXT;
    v.text = wst_new(0, 16);
    wst_seta(v.text, s, 0);
    int n = stfcst(u_, &v);
    tmp_free(&v);
    return n;
  }

  // A variable node NAME, with index nodes linked by their next words.
  int var(const char* name, std::initializer_list<int> idx = {}) {
    VarRef r{0, static_cast<uint16_t>(ide(name)), 0, nullptr};
    int ref = stfcid(u_, &r);
    int first = list(idx);
    return newep(u_, ND_VAR, ref, first, 0, 0, 0);
  }

  // An identifier node (a name as text: a parameter, a process name).
  int ident(const char* name) { return newep(u_, ND_IDENT, ide(name), 0, 0, 0, 0); }

  // Links nodes through their next words; returns the first (0: none).
  template <class Nodes = std::initializer_list<int>>
  int list(const Nodes& nodes) {
    int first = 0;
    int last = 0;
    for (int n : nodes) {
      if (first == 0) first = n;
      if (last != 0) gtep(u_, last)->next = static_cast<uint16_t>(n);
      last = n;
    }
    return first;
  }

  // Appends an instruction; returns its index.
  int ins(int opcode, int variant, int next, int op1, int op2, int op3) {
    InstrRec r{static_cast<uint16_t>(opcode), static_cast<uint16_t>(variant),
               static_cast<uint16_t>(next), static_cast<uint16_t>(op1),
               static_cast<uint16_t>(op2), static_cast<uint16_t>(op3)};
    int i = gc_add(&u_->ins, &r, 1);
    SrcPos p{static_cast<uint16_t>(i + 1), 0};
    gc_add(&u_->ist, &p, 1);
    return i;
  }

  // Appends an instruction continuing at the one after it.
  int seq(int opcode, int variant, int op1, int op2, int op3) {
    int n = gc_len(&u_->ins) + 2;
    return ins(opcode, variant, n, op1, op2, op3);
  }

  // target = value (implicit assignment).
  int assign(int target, int value) { return seq(kOpAssign, 0, target, value, 0); }
  // End (stops the run).
  int end() { return ins(ST_END, 0, 0, 0, 0, 0); }

  // A label on instruction i.
  void label(const char* name, int i) {
    LabelRec l{static_cast<uint16_t>(ide(name)), static_cast<uint16_t>(i)};
    gc_add(&u_->lab, &l, 1);
  }

  void set_next(int i, int next) { gtins(u_, i)->next = static_cast<uint16_t>(next); }
  int count() const { return gc_len(&u_->ins); }

 private:
  CodeUnit* u_;
};

class LabelCallTest : public ProcessCacheTest {
 protected:
  void SetUp() override {
    ProcessCacheTest::SetUp();
    ASSERT_EQ(set_test_classes(ClassOrder::kSession, &v_, &s_), 0);
    ASSERT_EQ(ini_nodes(), 0);
    ASSERT_EQ(ini_exec(nullptr), 0);
    ASSERT_EQ(ini_calls(), 0);  // the executors, the loader's services and the built-ins of calls
    lab_test_reset();
    evt_test_reset();
    ASSERT_EQ(ini_evt(), 0);
    raz_err();
  }

  void TearDown() override {
    evt_test_reset();
    lab_test_reset();
    set_chain(nullptr);
    exec_set_loader(nullptr);
    for (int c = 1; c <= kClassCount; ++c) del_class(c);
    ProcessCacheTest::TearDown();
  }

  // Writes the builder's unit as process `name` of APP and frees it.
  void put_proc(const std::string& name, ProcBuilder& b) { put_unit(name, b.unit()); }

  // Declares an integer array NAME(0..size-1) (size 0: a scalar) in V.
  VarDesc* int_var(const char* name, int32_t size = 0) {
    int16_t lower = 0;
    EXPECT_EQ(dcl_var(v_, name, VT_INT, 0, size > 0 ? &size : nullptr, size > 0 ? &lower : nullptr,
                      size > 0 ? 1 : 0, nullptr),
              0);
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(v_, name, &d), 1);
    return d;
  }

  // The integer at element i of variable NAME of V (INT32_MIN on failure).
  int32_t get(const char* name, int i = -1) {
    VarDesc* d = nullptr;
    if (fnd_var(v_, name, &d) != 1) return INT32_MIN;
    int16_t idx = static_cast<int16_t>(i);
    TypedValue v{};
    int r = ld_var(d, i < 0 ? nullptr : &idx, i < 0 ? 0 : 1, &v);
    return r < 0 || v.type != VT_INT ? INT32_MIN : v.integer;
  }

  void set(const char* name, int i, int32_t value) {
    VarDesc* d = nullptr;
    ASSERT_EQ(fnd_var(v_, name, &d), 1);
    int16_t idx = static_cast<int16_t>(i);
    TypedValue v{};
    v.type = VT_INT;
    v.integer = value;
    ASSERT_EQ(st_var(d, i < 0 ? nullptr : &idx, i < 0 ? 0 : 1, &v), 0);
  }

  // Runs process `name` (files loader) as a top-level label call from its
  // entry point; returns the result.
  int run(const char* name, const char* label = "") {
    CodeUnit* u = nullptr;
    int r = prg_load(name, &u);
    if (r < 0) return r;
    r = call_lab(u, label, nullptr, kRunNewL, 0);
    rls_prg(u);
    return r;
  }

  int v_ = 0;
  int s_ = 0;
};

}  // namespace tmr
