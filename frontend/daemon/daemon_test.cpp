// daemon_test.cpp - the daemon and the launcher end to end on 127.0.0.1:
// a client connects to `tmrd -s PORT`, the real launcher authenticates it
// (PAM through pam_wrapper) and starts the test double that stands for
// the requested program; the double reports its argv, uid and pid.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/sys/sys.h"
#include "core/text/text.h"
#include "core/mem/mem.h"
#include "frontend/perf/perf.h"
#include "frontend/perfdata/perfdata.h"
#include "frontend/testing/front_testkit.h"

namespace tmr {
namespace {

using testing::cred;
using testing::talk;
using testing::free_port;
using testing::FrontInstall;

struct Report {
  int32_t answer = 0;  // the launcher's pid answer
  std::vector<std::string> argv;
  std::map<std::string, std::string> fields;
};

Report parse(const std::string& got) {
  Report r;
  if (got.size() < 4) return r;
  r.answer = wire_get32(reinterpret_cast<const uint8_t*>(got.data()));
  std::istringstream in(got.substr(4));
  std::string line;
  while (std::getline(in, line)) {
    size_t eq = line.find('=');
    if (eq == std::string::npos) continue;
    r.fields[line.substr(0, eq)] = line.substr(eq + 1);
  }
  std::string a = r.fields["argv"];
  size_t start = 0;
  while (!a.empty()) {
    size_t bar = a.find('|', start);
    r.argv.push_back(a.substr(start, bar - start));
    if (bar == std::string::npos) break;
    start = bar + 1;
  }
  return r;
}

std::string byte(int b) { return std::string(1, static_cast<char>(b)); }

std::string refusal(int code, const std::string& text) {
  std::string r = "\xFF\xFF\xFF\xFF";
  r += static_cast<char>(text.size() + 5);
  r += std::string("\0\0\0", 3) + static_cast<char>(code) + text + std::string(1, '\0');
  return r;
}

class DaemonTest : public ::testing::Test {
 protected:
  FrontInstall inst_;
  int port_ = 0;
  // Starts tmrd on a port of its own (into *port): another port is taken
  // when the one chosen was taken before the daemon could bind it.
  int listen(int* port) { return inst_.start_listener("tmrd", {}, port); }
  std::string desc_prefix() { return "(client=127.0.0.1,port="; }
};

TEST_F(DaemonTest, ClassicLogonStartsTheRuntimeWithTheUserAndWithoutThePassword) {
  ASSERT_GT(listen(&port_), 0);
  Report r = parse(talk(port_, byte(107) + cred("bob", "bob", "secret")));
  ASSERT_EQ(r.argv.size(), 9u) << r.fields["argv"];
  EXPECT_EQ(r.argv[0], "tamrol");
  EXPECT_EQ(r.argv[1], "-c");
  EXPECT_EQ(r.argv[2], "-x");
  EXPECT_EQ(r.argv[3], "bob");
  EXPECT_EQ(r.argv[4], "-z");
  EXPECT_EQ(r.argv[5], r.argv[6]);  // the accepted socket, for reading and writing
  EXPECT_EQ(r.argv[8].rfind(desc_prefix(), 0), 0u);
  EXPECT_NE(r.argv[8].find(",srv=" + std::to_string(port_) + ")"), std::string::npos);
  EXPECT_EQ(r.fields["argv"].find("secret"), std::string::npos);
  EXPECT_EQ(std::to_string(r.answer), r.fields["pid"]);
  ASSERT_EQ(r.fields["pwd"].rfind("CRYPT:", 0), 0u);
  char clear[kPwSize];
  ASSERT_EQ(pwdecode(r.fields["pwd"].c_str() + 6, nullptr, clear), 0);
  EXPECT_STREQ(clear, "secret");
  if (sys_euid() == 0) {
    EXPECT_EQ(r.fields["uid"], std::to_string(testing::kTestUid));
  }
}

TEST_F(DaemonTest, ACryptPasswordIsUnscrambledBeforeTheLogon) {
  ASSERT_GT(listen(&port_), 0);
  char scrambled[kPwSize];
  ASSERT_EQ(pwcode("secret", nullptr, scrambled), 0);
  std::string pw = std::string("CRYPT:") + scrambled;
  Report r = parse(talk(port_, byte(107) + cred("DOM\\bob", "bob", pw.c_str())));
  ASSERT_GE(r.argv.size(), 4u);
  EXPECT_EQ(r.argv[3], "DOM\\bob");  // one word, as the client gave it
}

TEST_F(DaemonTest, ARefusedLogonAnswersTheUserAndIsCounted) {
  inst_.set("PERFCNT=1");
  ASSERT_GT(listen(&port_), 0);
  EXPECT_EQ(talk(port_, byte(107) + cred("bob", "bob", "wrong")), refusal(1, "bob"));
  EXPECT_EQ(talk(port_, byte(101) + cred("nobody-here", "x", "secret")), refusal(1, "nobody-here"));
  // The counters library sees the daemon and its two refusals.
  sys_setenv("TMRSHMNS", inst_.ns().c_str());
  sys_setenv("TMRREG", (inst_.root() + "/reg").c_str());
  ASSERT_EQ(pd_open(), 0u);
  std::vector<uint8_t> buf(4096);
  uint8_t* p = buf.data();
  uint32_t bytes = 4096, objects = 0;
  ASSERT_EQ(pd_collect("1000", &p, &bytes, &objects), 0u);
  std::string text;
  ASSERT_EQ(pd_print(buf.data(), bytes, objects, &text), 0);
  pd_close();
  sys_setenv("TMRSHMNS", nullptr);
  sys_setenv("TMRREG", nullptr);
  EXPECT_EQ(text.rfind("object 1000 counters 8 instances 1 length", 0), 0u) << text;
  EXPECT_NE(text.find("  instance - id -1: 0 0 2 "), std::string::npos) << text;
}

TEST_F(DaemonTest, SecurityModeZeroIsRefusedUnlessTheKindIsAllowed) {
  ASSERT_GT(listen(&port_), 0);
  EXPECT_EQ(talk(port_, byte(3) + cred("", "", "")), refusal(27, "security mode unavailable"));
  int other = 0;
  inst_.set("TMRMODE0=9, 3");
  ASSERT_GT(listen(&other), 0);
  Report r = parse(talk(other, byte(3) + cred("", "", "")));
  ASSERT_EQ(r.argv.size(), 5u) << r.fields["argv"];
  EXPECT_EQ(r.argv[0], "stmora");
  EXPECT_EQ(r.argv[1], r.argv[2]);
  EXPECT_EQ(std::to_string(r.answer), r.fields["pid"]);
}

TEST_F(DaemonTest, KindsOutsideTheTableCloseTheConnectionWithoutAnAnswer) {
  ASSERT_GT(listen(&port_), 0);
  EXPECT_EQ(talk(port_, byte(13)), "");
  EXPECT_EQ(talk(port_, byte(100)), "");
}

TEST_F(DaemonTest, TwoDaemonsTakeTwoSlotsAndADeadOnesSlotIsFreed) {
  inst_.set("PERFCNT=1");
  int a = listen(&port_);
  ASSERT_GT(a, 0);
  int other = 0;
  ASSERT_GT(listen(&other), 0);
  std::string out;
  EXPECT_EQ(inst_.run("tmrd", {"-s", std::to_string(port_)}, &out), 1);  // the port is taken
  sys_setenv("TMRSHMNS", inst_.ns().c_str());
  ASSERT_EQ(gtshmem(1), 0);
  PerfBlock* d = perf_daemon_block();
  EXPECT_EQ(le_get32(d->view + kDsPort), static_cast<uint32_t>(port_));
  EXPECT_EQ(le_get32(d->view + kPerfDaemonSlotSize + kDsPort), static_cast<uint32_t>(other));
  EXPECT_EQ(sys_byte_held(d->fd, 0), 1);
  EXPECT_EQ(sys_byte_held(d->fd, 1), 1);
  sys_kill(a, 9);
  int st;
  ASSERT_EQ(sys_wait(a, 20000, &st), 1);
  inst_.forget(a);
  // kill -9 frees the slot. A launcher the daemon was starting when it was
  // killed shares its open of the block until that child ends (at once,
  // its gate closed): the slot is free once the child is gone.
  int held = 1;
  for (int64_t end = sys_mono_ms() + 20000; (held = sys_byte_held(d->fd, 0)) == 1 && sys_mono_ms() < end;)
    sys_sleep_ms(5);
  EXPECT_EQ(held, 0);
  int third = 0;
  ASSERT_GT(listen(&third), 0);
  EXPECT_EQ(le_get32(d->view + kDsPort), static_cast<uint32_t>(third));
  EXPECT_EQ(sys_byte_held(d->fd, 0), 1);
  shclose();
  sys_setenv("TMRSHMNS", nullptr);
}

TEST_F(DaemonTest, CommandLineBreachesGiveTheUsageAndExitCodeOne) {
  for (std::vector<std::string> args : {std::vector<std::string>{"extra"}, {"-o", "5:"}, {"-x"}}) {
    std::string out;
    EXPECT_EQ(inst_.run("tmrd", args, &out), 1) << args[0];
    EXPECT_EQ(out.rfind("Usage :\n", 0), 0u) << args[0];
  }
}

// A daemon that could not serve anyone ends at once and says what it
// lacks: the installation, or the port of a service name this machine
// does not know.
TEST_F(DaemonTest, AStartWithoutInstallationOrPortSaysWhichAndEnds) {
  struct Case {
    std::vector<std::string> env, args;
    const char* said;
  } const cases[] = {
      {{"TMRDIR"}, {"-s", std::to_string(free_port())}, "tmrd : TMRDIR non defini"},
      {{"TMRSVCPORT"}, {"-s", "tmr-no-such-service"}, "tmrd : service tmr-no-such-service inconnu"},
      {{"TMRSVCPORT"}, {"-s", "tmr-no-such-service"}, "TMRSVCPORT"},
  };
  for (const Case& c : cases) {
    FrontInstall inst;
    for (const std::string& e : c.env) inst.unset(e);
    std::string out, err;
    EXPECT_EQ(inst.run("tmrd", c.args, &out, &err), 1) << c.said;
    EXPECT_NE(err.find(c.said), std::string::npos) << err;
  }
}

TEST_F(DaemonTest, TheDirectModeStartsTheKindOnThePipesAndAnswersFirst) {
  std::string out;
  // tmrsrv with no argument: the first byte on its standard input.
  std::string prog = testing::build_path("frontend/tmrsrv");
  char* argv[] = {prog.data(), nullptr};
  std::string root = "TMRDIR=" + inst_.root();
  const char* env[] = {root.c_str(), nullptr};
  SysChild c;
  ASSERT_EQ(sys_spawn(prog.c_str(), argv, env, &c), 0);
  char b = 13;
  sys_fd_write(c.in_fd, &b, 1);
  char buf[512];
  int n;
  while ((n = sys_read_wait(c.out_fd, buf, sizeof buf, 10000)) > 0) out.append(buf, n);
  sys_child_close(&c);
  int st;
  sys_wait(c.pid, 5000, &st);
  Report r = parse(out);
  ASSERT_EQ(r.argv.size(), 1u) << out;
  EXPECT_EQ(r.argv[0], "stmldap");
  EXPECT_EQ(std::to_string(r.answer), r.fields["pid"]);
}

}  // namespace
}  // namespace tmr

namespace tmr {
namespace {

using testing::free_port;
using testing::FrontInstall;

TEST(DaemonQuery, TmrdwhatThroughTheDaemonPrintsTheAllowedVariable) {
  FrontInstall inst;
  int port = 0;
  inst.set("TMRMODE0=9");
  inst.set("TMRWHATVARS=TMRDIR TMRREG");
  ASSERT_GT(inst.start_listener("tmrd", {}, &port), 0);
  struct Row {
    std::vector<std::string> args;
    std::string expect;
  } rows[] = {
      {{std::to_string(port)}, "TMRDIR : " + inst.root() + "\n"},
      {{"TMRREG", std::to_string(port)}, "TMRREG : " + inst.root() + "/reg\n"},
      {{"TMRSHMNS", std::to_string(port)}, "TMRSHMNS : \n"},  // set, but not on the list
  };
  for (auto& r : rows) {
    std::string out;
    EXPECT_EQ(inst.run("tmrdwhat", r.args, &out), 0);
    EXPECT_EQ(out, r.expect);
  }
}

TEST(DaemonQuery, ARefusedQueryIsPrintedAsARefusal) {
  FrontInstall inst;
  int port = 0;
  ASSERT_GT(inst.start_listener("tmrd", {}, &port), 0);
  std::string out;
  std::string err;
  EXPECT_EQ(inst.run("tmrdwhat", {std::to_string(port)}, &out, &err), 1);
  EXPECT_EQ(out, "tmrdwhat : refus 27 (security mode unavailable)\n");
  EXPECT_NE(err.find("TMRMODE0 doit lister le type 9"), std::string::npos) << err;
  out.clear();
  EXPECT_EQ(inst.run("tmrdwhat", {}, &out), 1);
  EXPECT_EQ(out, "\nUsage : tmrdwhat [VAR] Service\n-? -h -> Affiche l'Usage\n");
}

// Failures that name their cause on standard error: no daemon on the
// port, and a daemon whose port is taken.
TEST(DaemonQuery, FailuresNameTheirCause) {
  FrontInstall inst;
  int port = 0;
  int ls = sys_listen_on("*", 0, 0, &port);
  ASSERT_GE(ls, 0);
  std::string out, err;
  EXPECT_EQ(inst.run("tmrd", {"-s", std::to_string(port)}, &out, &err), 1);  // the port is taken
  EXPECT_NE(err.find("port " + std::to_string(port)), std::string::npos) << err;
  EXPECT_NE(err.find(std::strerror(EADDRINUSE)), std::string::npos) << err;
  sys_close(ls);  // now nothing listens there
  out.clear();
  err.clear();
  EXPECT_EQ(inst.run("tmrdwhat", {std::to_string(port)}, &out, &err), 1);
  EXPECT_NE(err.find(std::strerror(ECONNREFUSED)), std::string::npos) << err;
  EXPECT_NE(err.find("service " + std::to_string(port)), std::string::npos) << err;
}

// The server side as the launcher starts it: the listening socket's
// number is the daemon's, never inherited (close-on-exec), so in tmrdwhat
// it names whatever descriptor happens to carry it - here the very one
// the query arrives on, which must stay open.
TEST(DaemonQuery, TheServerKeepsTheDescriptorsItWasGiven) {
  FrontInstall inst;
  std::vector<std::string> words = {testing::build_path("frontend/tmrdwhat"), "0", "1", "0",
                                    "(client=127.0.0.1,port=1,srv=2)"};
  testkit::RunResult r = testkit::run(words, inst.env(), 1, std::string(1, '\0'), 10000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::string value = inst.root();
  uint8_t len[4];
  wire_put32(len, static_cast<int32_t>(value.size() + 1));
  EXPECT_EQ(r.out, std::string(reinterpret_cast<char*>(len), 4) + value + std::string(1, '\0'));
}

// The daemon's events as the event log receives them (the test sink),
// with the installation's own message file: the start and the stop of the
// service build, a listen that fails, the start of the console build;
// each carries its text and its arguments.
TEST(DaemonEvents, EachEventCarriesItsText) {
  FrontInstall inst;
  std::filesystem::create_directories(inst.root() + "/lan");
  std::filesystem::copy_file(std::string(TMR_INSTALL_TREE) + "/lan/FRA", inst.root() + "/lan/FRA");
  std::string sink = inst.root() + "/events";
  inst.set("TMREVTSINK=" + sink);
  inst.set("PERFCNT=1");
  int port = 0;
  int pid = inst.start_listener("tmrdsrv", {}, &port);
  ASSERT_GT(pid, 0);
  ASSERT_EQ(sys_kill(pid, 15), 0);
  int st = -1;
  EXPECT_EQ(sys_wait(pid, 10000, &st), 1);
  inst.forget(pid);
  int taken = 0;
  int ls = sys_listen_on("*", 0, 0, &taken);
  ASSERT_GE(ls, 0);
  std::string out;
  EXPECT_EQ(inst.run("tmrd", {"-s", std::to_string(taken)}, &out), 1);
  sys_close(ls);
  int other = 0;
  pid = inst.start_listener("tmrd", {}, &other);
  ASSERT_GT(pid, 0);
  sys_kill(pid, 15);
  sys_wait(pid, 10000, &st);
  inst.forget(pid);
  std::ifstream in(sink);
  std::stringstream got;
  got << in.rdbuf();
  const std::string p = std::to_string(port), t = std::to_string(taken);
  EXPECT_EQ(got.str(),
            "tmrdsrv\tinformation\t0x40000010\tService démarré : attente des connexions\ttmrdsrv\n"
            "tmrdsrv\tinformation\t0x40000011\tService arrêté\ttmrdsrv\n"
            "-\terror\t0xC0000012\tÉcoute impossible sur le port du service\t-\t" + t + "\n"
            "-\tinformation\t0x40000010\tService démarré : attente des connexions\t-\n");
}

// A daemon whose answer is malformed: tmrdwhat names the answer it could
// not read (the launcher's, "r_cnx"; the value's, "wht_answer"), never
// prints a value, and ends with exit code 1.
TEST(DaemonQuery, AMalformedAnswerIsNamedAsSuch) {
  FrontInstall inst;
  const struct {
    std::vector<uint8_t> answer;
    const char* named;
  } rows[] = {
      {{0xFF, 0xFF, 0xFF, 0xFB, 0, 0, 0, 3, 'a', 'b', 0}, "r_cnx"},  // a negative pid
      {{0, 0, 0, 0, 3, 0, 0, 0}, "r_cnx"},                          // a refusal too short
      {{0, 0, 0x12, 0x34, 0, 0, 0, 3, 'a', 'b', 'c'}, "wht_answer"},  // a value without its zero
  };
  for (const auto& row : rows) {
    int port = 0;
    int ls = sys_tcp_listen_loopback(&port);
    ASSERT_GE(ls, 0);
    std::thread t([&] {
      int s = sys_tcp_accept(ls, 10000);
      if (s < 0) return;
      uint8_t b[64];
      sys_sock_recv(s, b, 30);  // the whole query: kind, credential block, variable
      sys_sock_send(s, row.answer.data(), static_cast<int>(row.answer.size()));
      sys_sock_shutdown(s);
      sys_sock_close(s);
    });
    std::string out, err;
    EXPECT_EQ(inst.run("tmrdwhat", {std::to_string(port)}, &out, &err), 1) << row.named;
    t.join();
    sys_sock_close(ls);
    EXPECT_EQ(out.find("TMRDIR : "), std::string::npos) << out;
    EXPECT_NE(err.find(std::string(": ") + row.named + " :"), std::string::npos) << row.named << ": " << err;
  }
}

TEST(LauncherAnswer, AStartWhoseAnswerCannotBeWrittenNeverRuns) {
  FrontInstall inst;
  std::string prog = testing::build_path("frontend/tmrsrv");
  char* argv[] = {prog.data(), nullptr};
  std::string root = "TMRDIR=" + inst.root();
  std::string mark = inst.root() + "/ran";
  std::string mark_env = "TMRDOUBLEMARK=" + mark;
  const char* env[] = {root.c_str(), mark_env.c_str(), nullptr};
  SysChild c;
  ASSERT_EQ(sys_spawn(prog.c_str(), argv, env, &c), 0);
  sys_close(c.out_fd);  // nobody reads the answer: writing it fails
  c.out_fd = -1;
  char b = 13;
  sys_fd_write(c.in_fd, &b, 1);
  sys_child_close(&c);
  int st = 0;
  ASSERT_EQ(sys_wait(c.pid, 5000, &st), 1);
  EXPECT_NE(st, 0);
  sys_sleep_ms(200);
  EXPECT_FALSE(std::filesystem::exists(mark));
}

}  // namespace
}  // namespace tmr

namespace tmr {
namespace {

TEST(DaemonFileServerMode, TheValueAfterTheColonIsStmfsqsOnlyArgument) {
  testing::FrontInstall inst;
  struct Row {
    const char* value;
    const char* expect;
  } rows[] = {{"9:hello", "argv=stmfsq|hello\n"}, {"plain", "argv=stmfsq|plain\n"}};
  for (const Row& r : rows) {
    std::string out;
    EXPECT_EQ(inst.run("tmrd", {"-o", r.value}, &out), 0);
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), r.expect);
  }
}

}  // namespace
}  // namespace tmr
