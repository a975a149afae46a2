// exec_loop_testkit.h - the fixture of the execution-loop, control-flow
// and assignment tests: the variable layer's fixture (classes S and V, the
// start-up default lists), a fresh executor table and stacks, assembled
// processes served by AsmProcs, a client that records what it was asked to
// show, and helpers to read variables of V as short texts.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "lang/exec/control_flow.h"
#include "lang/exec/assign.h"
#include "lang/exec/exec_loop.h"
#include "lang/exec/exec_table.h"
#include "lang/eval/eval.h"
#include "lang/testing/unit_assembler.h"
#include "lang/vars/var_testkit.h"

namespace tmr {

class ExecTest : public VarTest {
 protected:
  // What the fake client was asked.
  struct Client {
    std::vector<int> errs;            // cli_err numbers
    std::vector<std::string> texts;   // cli_errtxt texts
    std::vector<std::string> boxes;   // cli_box texts
    int box_answer = 1;
    int inter_answer = 0;
    int inter_calls = 0;
  };
  static inline Client* client_ = nullptr;
  static inline int hook_depth_ = 0;

  static void hook(CodeUnit* u) {
    hook_depth_ += u != nullptr ? 1 : -1;
  }
  static int cli_err(int n) {
    client_->errs.push_back(n);
    raz_err();
    return 0;
  }
  static int cli_errtxt(const char* t) {
    client_->texts.push_back(t);
    return 0;
  }
  static int cli_box(int kind, const char*, const char* text, int dflt, int) {
    EXPECT_EQ(kind, 4);
    EXPECT_EQ(dflt, 2);
    client_->boxes.push_back(text);
    return client_->box_answer;
  }
  static int cli_inter() {
    ++client_->inter_calls;
    return client_->inter_answer;
  }

  void SetUp() override {
    VarTest::SetUp();
    ini_nodes();
    ASSERT_EQ(ini_exec(hook), 0);
    hook_depth_ = 0;
    client = Client{};
    client_ = &client;
    ExecClient c{cli_err, cli_errtxt, cli_box, cli_inter};
    exec_set_client(&c);
    procs = new AsmProcs;
  }

  void TearDown() override {
    delete procs;
    exec_set_client(nullptr);
    exec_set_tables(nullptr);
    ini_exec_table();
    client_ = nullptr;
    VarTest::TearDown();
  }

  void renew() { TearDown(); SetUp(); }  // a fresh fixture for a table's next case

  // Finishes the unit and runs it from its entry.
  int run(UnitAssembler& a, int report = 0) {
    CodeUnit* u = a.finish();
    const int r = execute(u, u->entry, report);
    if (g_sum_work != 0) sum_work_flush();  // (left by the run, as its caller writes them)
    return r;
  }

  // The value of variable `name` of V (one index or none) as a short text:
  // the number or the text itself; "?" when it cannot be read.
  std::string var(const char* name, int index = INT32_MIN) {
    VarDesc* d = nullptr;
    if (fnd_var(v_, name, &d) != 1) return "?";
    TypedValue v{};
    int16_t idx = static_cast<int16_t>(index);
    int r = ld_var(d, &idx, index == INT32_MIN ? 0 : 1, &v);
    std::string out = "?";
    if (r >= 0) out = show(&v);
    if (v.text != nullptr) tmg_free(v.text->zone);
    return out;
  }

  static std::string show(TypedValue* v) {
    if (v->type == VT_LONGTEXT) {
      char buf[512];
      restostr(buf, sizeof buf, v);
      return buf;
    }
    char buf[kValTextSize];
    if (valtxt(v, buf) < 0) return "?";
    return buf;
  }

  // Declares variable `name` of V with a storage type (scalar).
  VarDesc* declare(const char* name, int type, int sizecode = 0) {
    EXPECT_EQ(dcl_var(v_, name, type, sizecode, nullptr, nullptr, 0, nullptr), 0);
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(v_, name, &d), 1);
    return d;
  }

  Client client;
  AsmProcs* procs = nullptr;
};

}  // namespace tmr
