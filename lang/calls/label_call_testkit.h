// label_call_testkit.h - the fixture of the subprogram, label-call and
// event tests: the process-cache fixture (an application folder, files
// loader) plus the variable classes with the start-up default lists, the
// executors and the loader services installed.
#pragma once

#include <string>

#include "lang/exec/exec.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/calls/label_call.h"
#include "lang/calls/process_cache_testkit.h"
#include "lang/calls/subprog.h"
#include "lang/testing/class_lists.h"
#include "lang/vars/vars.h"

namespace tmr {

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

  // put_proc, then run.
  int put_run(const std::string& name, ProcBuilder& b) {
    put_proc(name, b);
    return run(name.c_str());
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
