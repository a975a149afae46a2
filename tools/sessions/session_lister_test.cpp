// session_lister_test.cpp - pstmr as a process over the installation's
// sessions file, whose records are held by helper processes through the
// core's services.
#include "tools/sessions/sessions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "tests/support/program_run.h"
#include "tools/common/tool_run_testkit.h"

namespace tmr {
namespace {

using testing::ToolInstall;

// Spawns `path` with words and the installation's TMRDIR.
SysChild spawn(const ToolInstall& inst, const std::vector<std::string>& words) {
  // A spawn failure is recorded as a test failure, but the child record is still returned and
  // kept, so TearDown still goes through it.
  SysChild c;
  EXPECT_EQ(testkit::spawn(words, {"TMRDIR=" + inst.root()}, 0, &c), 0);
  return c;
}

class Pstmr : public ::testing::Test {
 protected:
  // The sleepers are also in children_, so each one is killed here and then reaped by the loop
  // below. A holder that has not ended within 5000 after its input closes is killed and waited for
  // without a limit.
  void TearDown() override {
    for (int pid : sleepers_) sys_kill(pid, 9);
    for (auto& c : children_) {
      sys_child_close(&c);  // a holder ends at the end of its input
      int st;
      if (sys_wait(c.pid, 5000, &st) != 1) {
        sys_kill(c.pid, 9);
        sys_wait(c.pid, -1, &st);
      }
    }
  }

  // A holder of kind `kind` with the given field words; its session number.
  int hold(int kind, std::vector<std::string> fields) {
    // The holder's words are the kind, then field words such as "F4=text" or
    // "P<pid>=program(arg)".
    std::vector<std::string> words = {TMR_PROG_PSTMR_HOLDER, std::to_string(kind)};
    words.insert(words.end(), fields.begin(), fields.end());
    children_.push_back(spawn(inst_, words));
    char buf[64] = {};
    // The buffer is zeroed and at most 63 bytes are read, so atoi always sees an ended string. A
    // holder that writes nothing gives 0, which the tests' ASSERT_GT catches.
    int got = sys_read_wait(children_.back().out_fd, buf, sizeof buf - 1, 10000);
    EXPECT_GT(got, 0);
    return std::atoi(buf);
  }
  int sleeper() {
    // A process that stays alive for 30 seconds, so its pid can stand for a live process in a
    // record's process list.
    children_.push_back(spawn(inst_, {"/bin/sleep", "30"}));
    sleepers_.push_back(children_.back().pid);
    return children_.back().pid;
  }

  std::string pstmr(const std::vector<std::string>& args, int* status = nullptr) {
    auto r = inst_.run(TMR_PROG_PSTMR, args);
    if (status != nullptr) *status = r.status;
    return r.out + r.err;
  }

  // Cuts to width, then pads to width + 1; the extra byte is the column separator. For example,
  // pad("h", 3) is "h   " and pad("abcdef", 3) is "abc ".
  static std::string pad(const std::string& s, size_t width) {
    std::string t = s.substr(0, width);
    t.resize(width + 1, ' ');
    return t;
  }

  ToolInstall inst_;
  std::vector<SysChild> children_;
  std::vector<int> sleepers_;
};

TEST_F(Pstmr, DefaultColumnsAndCount) {
  int a = hold(1, {"F4=poste-12/alice", "F16=COMPTA"});
  int b = hold(3, {"F4=BATCH", "F16=PAIE"});
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  // The expected listing is the title line, the dash line (ending in a space), one line per live
  // session with F4 as its second column, and the count.
  std::string expect = pad("Session", 11) + pad("Machine/Utilisateur", 26) + "\n" +
                       std::string(11, '-') + " " + std::string(26, '-') + " \n" +
                       pad(std::to_string(a), 11) + pad("poste-12/alice", 26) + "\n" +
                       pad(std::to_string(b), 11) + pad("BATCH", 26) + "\n" +
                       "2 session(s) active(s)\n";
  EXPECT_EQ(pstmr({}), expect);
  // A folder of no session: only the headers and the count of all.
  std::string none = pstmr({"-b", "NOWHERE"});
  EXPECT_EQ(none.substr(none.rfind('-') + 3), "2 session(s) active(s)\n") << none;
  std::string paie = pstmr({"-b", "PAIE", "-t"});
  // With -t, the folder (F16, 17 wide) and the kind (6 wide) follow the two default columns.
  EXPECT_NE(paie.find(pad(std::to_string(b), 11) + pad("BATCH", 26) + pad("PAIE", 17) + pad("3", 6)),
            std::string::npos)
      << paie;
  EXPECT_EQ(paie.find("alice"), std::string::npos);
}

TEST_F(Pstmr, ProcessLines) {
  int n = hold(1, {"F4=h", "P101=tamrol(h)", "P202=stmora(db1)", "P303=stmfsq(srv)"});
  std::string out = pstmr({"-x"});
  // The process lines after the first are indented by the two columns and their separators: 11 + 1
  // + 26 + 1 = 39 blanks.
  std::string blanks(11 + 1 + 26 + 1, ' ');
  EXPECT_NE(out.find(pad(std::to_string(n), 11) + pad("h", 26) + "101:tamrol(h)\n" + blanks +
                     "202:stmora(db1)\n" + blanks + "303:stmfsq(srv)\n1 session"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Processus \n"), 11u + 1 + 26 + 1) << out;
}

TEST_F(Pstmr, LoginAndCpuFromTheRuntimeProcess) {
  char host[256];
  ASSERT_EQ(sys_hostname(host, sizeof host, "test"), 0);
  char user[256];
  ASSERT_GT(sys_effective_user(user, sizeof user), 0);
  std::string owner = std::string(host) + "\\" + user;
  // A runtime process that has ended: the first stmfsq after it answers.
  SysChild gone = spawn(inst_, {"/bin/true"});
  int st;
  sys_wait(gone.pid, 5000, &st);
  sys_child_close(&gone);
  int fsq = sleeper();
  // The tamrol entry names an ended pid, so the owner comes from the next stmfsq entry. The stmora
  // entry between them is passed over.
  int n = hold(1, {"F4=h", "P" + std::to_string(gone.pid) + "=tamrol(h)", "P1=stmora(x)",
                   "P" + std::to_string(fsq) + "=stmfsq(h)"});
  std::string out = pstmr({"-n", "-z"});
  // The expected line shows the login column (26 wide) and the CPU column (10 wide) after the
  // default columns; a sleeping process shows "0:00".
  EXPECT_NE(out.find(pad(std::to_string(n), 11) + pad("h", 26) + pad(owner, 26) + pad("0:00", 10)),
            std::string::npos)
      << out;
}

TEST_F(Pstmr, Usage) {
  int st = 0;
  // -? gives the usage with status 0, an unknown option names itself and gives 1, and a stray word
  // or -b without its value gives 255.
  EXPECT_EQ(pstmr({"-?"}, &st).rfind("Usage :\r\n", 0), 0u);
  EXPECT_EQ(st, 0);
  std::string out = pstmr({"-k"}, &st);
  EXPECT_EQ(out.rfind("Usage :\r\n", 0), 0u);
  EXPECT_NE(out.find("option inconnue -k"), std::string::npos) << out;
  EXPECT_EQ(st, 1);
  EXPECT_EQ(pstmr({"word"}, &st).rfind("Usage :\r\n", 0), 0u);
  EXPECT_EQ(st, 255);
  EXPECT_EQ(pstmr({"-b"}, &st).rfind("Usage :\r\n", 0), 0u);
  EXPECT_EQ(st, 255);
}

TEST(PsCpuText, MinutesAndSeconds) {
  EXPECT_EQ(ps_cpu_text(125), "2:05");
  EXPECT_EQ(ps_cpu_text(0), "0:00");
  // Minutes are never carried into hours: 3600 seconds is "60:00".
  EXPECT_EQ(ps_cpu_text(3600), "60:00");
}

}  // namespace
}  // namespace tmr
