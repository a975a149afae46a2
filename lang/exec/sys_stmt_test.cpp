// sys_stmt_test.cpp - System with a real shell, the calls to the client
// without a client, Blk against a recorded client, Raz and Kill.
#include <fstream>
#include <string>
#include <vector>

#include "lang/exec/exec_loop_testkit.h"
#include "lang/exec/sys_stmt.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

// Fixture for the system statements: system variables are set up so stat1 can be read, and each
// test starts with no client calls installed.
class SysStmt : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    // system_i records its count through set_sysint, which stores nothing unless SV_STAT1 is
    // registered, so stat1() depends on this.
    ASSERT_EQ(sysv_ini(s_), 0);
  }
  void TearDown() override {
    // Resets every client call to null, so BlkClient installed by one test cannot answer calls in
    // the next.
    exec_set_calls(nullptr);
    ExecTest::TearDown();
  }
  // Text array V(0..n-1).
  void texts(const char* name, int32_t n) {
    ASSERT_EQ(dcl_var(v_, name, VT_TEXT16, 40, &n, nullptr, 1, nullptr), 0);
  }
  // System [NAME =] "command".
  int system(UnitAssembler& a, const char* command, const char* result = nullptr) {
    int cmd = a.text(command);
    // With a result, op2 is an ND_EQ node: system_i takes the range from its first operand and the
    // command from its second.
    int op2 = result == nullptr ? cmd : a.node(ND_EQ, 0, a.var(result), cmd);
    a.ins(ST_SYSTEM, 0, 0, op2);
    return run(a);
  }
  int32_t stat1() {
    TypedValue v{};
    EXPECT_EQ(ld_var(sysv_find(SV_STAT1), nullptr, 0, &v), 0);
    return v.integer;
  }
  testkit::TempDir tmp_{"tmrsys"};
};

TEST_F(SysStmt, OutputLinesFillTheRangeAndAreAllCounted) {
  texts("V", 10);
  UnitAssembler a;
  ASSERT_EQ(system(a, "for i in 1 2 3 4 5 6 7 8 9 10 11 12; do echo line$i; done", "V"), 0)
      << err_name();
  EXPECT_EQ(var("V", 0), "line1");
  EXPECT_EQ(var("V", 9), "line10");
  EXPECT_EQ(stat1(), 12);
}

TEST_F(SysStmt, TheCommandIsOneShellWord) {
  texts("V", 4);
  struct Case {
    const char* command;
    std::vector<std::string> lines;  // V(0), V(1), ...
    int count;
  } cases[] = {
      {"echo mail a@b; echo 'x  y' | tr a-z A-Z", {"mail a@b", "X  Y", ""}, 2},
      {"printf 'no end'", {"no end", ""}, 1},
      {"true", {""}, 0},
  };
  for (const Case& c : cases) {
    UnitAssembler a;
    ASSERT_EQ(system(a, c.command, "V"), 0) << c.command << " " << err_name();
    for (size_t k = 0; k < c.lines.size(); ++k)
      EXPECT_EQ(var("V", static_cast<int>(k)), c.lines[k]) << c.command;
    EXPECT_EQ(stat1(), c.count) << c.command;
  }
}

TEST_F(SysStmt, ALeadingAtRunsTheRestAndGoesOn) {
  std::string mark = tmp_.path() + "/mark";
  UnitAssembler a;
  // A leading "@" with no result runs through sys_cmd without reading output, so the test checks
  // the file the command wrote.
  ASSERT_EQ(system(a, ("@echo done > " + mark).c_str()), 0) << err_name();
  std::ifstream in(mark);
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, "done");
}

// No calls are installed, so client_call fails with E_NOTAVAIL before the host is split; raz_err
// clears the error between cases.
TEST_F(SysStmt, ClientCallsNeedAClient) {
  texts("V", 2);
  for (int st : {ST_REPORT, ST_CALLUI, ST_ASKUI}) {
    UnitAssembler a;
    int op2 = a.node(ND_EQ, 0, a.var("V"), a.text("host@R"));
    a.ins(st, 0, 0, op2);
    EXPECT_EQ(run(a), -E_NOTAVAIL) << st;
    raz_err();
  }
}

// A client that records Blk's groups and answers with its own.
struct BlkClient {
  static inline std::vector<int32_t> sent;
  static inline int answer = 0;
  // Records the 4*groups values sent and writes 100+k into all cap elements, so the test can see
  // which ones blk_i copies back.
  static int blk(int groups, int32_t* values, int cap) {
    sent.assign(values, values + 4 * groups);
    for (int k = 0; k < cap; ++k) values[k] = 100 + k;
    return answer;
  }
};

TEST_F(SysStmt, BlkSendsWhatTheArrayHolds) {
  ExecCalls calls{};
  calls.cli_blk = BlkClient::blk;
  exec_set_calls(&calls);
  declare("N", VT_INT);
  int_array(v_, "T", 9, 0);
  struct Case {
    int32_t count;    // N before
    int answer;       // groups the client answers
    size_t sent;      // values sent
    const char* after;  // N after
  } cases[] = {
      {1, 1, 4, "1"},
      {100, 5, 8, "2"},  // 9 elements hold 2 groups
      {-3, 0, 0, "0"},   // a negative count sends nothing
  };
  for (const Case& c : cases) {
    UnitAssembler a;
    a.assign(a.var("N"), a.integer(c.count));
    a.ins(ST_BLK, 0, a.var("N"), a.var("T"));
    BlkClient::answer = c.answer;
    ASSERT_EQ(run(a), 0) << err_name();
    EXPECT_EQ(BlkClient::sent.size(), c.sent) << c.count;
    EXPECT_EQ(var("N"), c.after) << c.count;
  }
  // The second case stored back values k = 0..7 (100+k); T(8) lies beyond 4*2 and later cases
  // store nothing.
  EXPECT_EQ(var("T", 7), "107");
  EXPECT_EQ(var("T", 8), "0");  // beyond the groups: untouched
}

TEST_F(SysStmt, RazAndKill) {
  int_array(v_, "T", 3, 0);
  int other = new_class("OTHER", kClassPlain, 64, 4, 1);
  ASSERT_EQ(top_dftl(0, other), 0);
  UnitAssembler a;
  a.assign(a.var("T", {a.integer(1)}), a.integer(5));
  a.assign(a.var("T", {a.integer(2)}), a.integer(6));
  a.ins(ST_RAZ, 0, a.var("T", {a.integer(1)}));
  ASSERT_EQ(run(a), 0) << err_name();
  EXPECT_EQ(var("T", 1), "0");
  EXPECT_EQ(var("T", 2), "6");

  UnitAssembler k;
  int item = k.node(311, k.vref(k.clref(0, "OTHER"), nullptr));
  k.ins(ST_KILL, 0, item);
  // OTHER is neither the current V nor the current L instance, so kill_item refuses it with the
  // class name.
  EXPECT_EQ(run(k), -E_DEFINED);
  EXPECT_STREQ(err_name(), "[OTHER]");
  EXPECT_TRUE(cls_exists(other));
  raz_err();

  UnitAssembler kv;
  kv.ins(ST_KILL, 0, kv.node(311, kv.vref(0, "T")));
  ASSERT_EQ(run(kv), 0) << err_name();
  EXPECT_EQ(var("T", 1), "?");
}

}  // namespace
}  // namespace tmr
