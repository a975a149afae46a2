// stmfsq_process_test.cpp - the file server and the connections that reach
// it, as processes: stmfsq started in each start mode (standard input and
// output behind a fake launcher on pipes, a listening socket with its port
// report, inherited handles), the handshake as a fake launcher on TCP sees
// it, the launcher's answers and the sessions file, remote files and
// archives through the file server, signals and the end of a session.
//
// Each test makes a private installation (TMRDIR): a copy of the
// installation tree with an application folder APP and a bin folder that
// holds stmfsq and a fake launcher script.
#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "core/wire/wire.h"
#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 10000;

// The launcher on pipes: takes its four descriptors, reads the first byte,
// starts stmfsq on its standard input and output for kind 6 and answers
// its pid, or refuses any other kind with code 2 and the text "nope".
const char* kFakeLauncher = R"SH(#!/bin/bash
eval "exec 0<&$1 1>&$4 $2>&- $3<&-"
b=$(dd bs=1 count=1 2>/dev/null | od -An -tu1 | tr -d ' ')
if [ $((b % 100)) -ne 6 ]; then
  printf '\377\377\377\377\011\000\000\000\002nope\000'
  exit 0
fi
"$TMRDIR/bin/stmfsq" 0<&0 1>&1 &
p=$!
printf "\\$(printf %03o $((p >> 24 & 255)))\\$(printf %03o $((p >> 16 & 255)))"
printf "\\$(printf %03o $((p >> 8 & 255)))\\$(printf %03o $((p & 255)))"
)SH";

// Runs `program` with `args` in the installation; its exit status and
// what it wrote on standard output.
int run_program(const std::string& program, const std::vector<std::string>& args,
                const std::vector<std::string>& env, std::string* out) {
  std::vector<std::string> words = {program};
  words.insert(words.end(), args.begin(), args.end());
  testkit::RunResult r = testkit::run(words, env, 1, "", 30000);
  *out += r.out + r.err;
  return r.status;
}

// Pools of two units equal element by element from element 1.
bool same_pools(CodeUnit* a, CodeUnit* b, std::string* why) {
  for (int id = 0; id < kPoolCount; ++id) {
    Container* x = unit_pool(a, id);
    Container* y = unit_pool(b, id);
    if (gc_len(x) != gc_len(y)) {
      *why = "pool " + std::to_string(id) + " count";
      return false;
    }
    for (int i = 1; i <= gc_len(x); ++i) {
      bool same = id == kPoolDcb
                      ? dcbcmp(static_cast<Decimal*>(gc_item(x, i)),
                               static_cast<Decimal*>(gc_item(y, i))) == 0
                      : memcmp(gc_item(x, i), gc_item(y, i), static_cast<size_t>(x->esize)) == 0;
      if (!same) {
        *why = "pool " + std::to_string(id) + " element " + std::to_string(i);
        return false;
      }
    }
  }
  if (a->entry != b->entry || a->type != b->type) {
    *why = "entry word or type";
    return false;
  }
  return true;
}

// A started stmfsq in socket mode.
struct Server {
  SysChild child;
  int port = 0;
};

class Fsq : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.ok());
    root_ = dir_.path();
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, root_, root_ + "/reg", {});
    ASSERT_EQ(a.why, "");
    fs::create_directories(root_ + "/bin");
    fs::create_symlink(TMR_STMFSQ, root_ + "/bin/stmfsq");
    std::ofstream(root_ + "/bin/tmrsrv") << kFakeLauncher;
    fs::permissions(root_ + "/bin/tmrsrv", fs::perms::owner_all);
    tmrdir_.set(root_.c_str());
    inivol(nullptr);
    tmf_resv((root_ + "/lan/FRA").c_str());
    ASSERT_EQ(tmf_init(8), 0);
    sig_set(nullptr, nullptr, 0, nullptr);
    static bool com = false;
    if (!com) {
      ASSERT_EQ(inicom(nullptr, nullptr), 0);
      // Channel 0 is the session's client channel in a runtime.
      ZoneHandle z = tmg_new(nullptr, nullptr);
      int idx[2];
      ASSERT_EQ(chnrsv(1), 0);
      ASSERT_EQ(alccbuf(z, idx, 2), 0);
      ASSERT_EQ(crechn(0, 1, z, kChanMemory, idx[1], idx[1], idx[0], idx[0], 0, nullptr), 0);
      com = true;
    }
    srv_reset();
    char me[256];
    ASSERT_GT(sys_user_name(me, sizeof me), 0);
    me_ = me;
    srvusr("#", me, "");
    setdusr(me);
    setauth(kAuthPassword);
    set_svc("tamrol");
    raz_err();
  }
  void TearDown() override {
    for (Server& s : servers_) {
      if (s.child.pid > 0) {  // never a pid of 0 or -1: those name groups
        sys_kill(s.child.pid, 15);
        int st;
        sys_wait(s.child.pid, kWaitMs, &st);
      }
      sys_child_close(&s.child);
    }
    for (int c = 1; c < kChanCount; ++c)
      if (chnptr(c) != nullptr) {
        clschn(c);
        chnfree(c);
      }
    atx_test_reset();
    tmf_init(0);
    endusr();
  }

  // stmfsq with `args` after its name (the report pipe is its standard
  // output when the first argument is "1").
  SysChild spawn(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    std::vector<std::string> words = {TMR_STMFSQ};
    words.insert(words.end(), args.begin(), args.end());
    SysChild child;
    EXPECT_EQ(testkit::spawn(words, env, 0, &child), 0);
    return child;
  }

  // A server in socket mode: its port comes in the port report.
  Server& socket_server(const std::vector<std::string>& env = {}) {
    servers_.push_back(Server{spawn({"1"}, env), 0});
    Server& s = servers_.back();
    EXPECT_EQ(port_report_read(s.child.out_fd, kWaitMs, &s.port), 0);
    EXPECT_GT(s.port, 0);
    return s;
  }

  // The file server of a socket-mode server, through consrv.
  int connect(const Server& s) {
    int c = -1;
    std::string name = "127.0.0.1:" + std::to_string(s.port);
    EXPECT_EQ(consrv(name.c_str(), kKindStmfsq, nullptr, &c), 0) << err_name();
    return c;
  }

  // A server started with `words` on pipes (its standard input and output
  // as inherited handles, no security mode): the channel to it.
  int pipe_channel(const std::vector<std::string>& words) {
    servers_.push_back(Server{SysChild{}, 0});
    return testkit::spawn_channel(words, {}, cnxid(kKindStmfsq, 9), &servers_.back().child);
  }

  testkit::TempDir dir_{"tmrfsq"};
  testkit::EnvGuard tmrdir_{"TMRDIR"};
  testkit::EnvGuard secmode_{"TMRSECMODE"};
  testkit::EnvGuard accept_limit_{"TMRNSVTMO", "10"};
  std::string root_;
  std::string me_;
  std::deque<Server> servers_;  // references stay valid as servers are added
};

// A fake launcher on TCP, run on a thread: records the first byte and what
// follows it (up to `want` bytes), then answers `answer`.
struct FakeLauncher {
  int ls = -1;
  int port = 0;
  std::vector<uint8_t> got;
  std::thread t;
  FakeLauncher(int want, std::vector<uint8_t> answer) {
    ls = sys_tcp_listen_loopback(&port);
    t = std::thread([this, want, answer] {
      int s = sys_tcp_accept(ls, kWaitMs);
      if (s < 0) return;
      for (int i = 0; i < want; ++i) {
        uint8_t b;
        if (sys_sock_recv(s, &b, 1) < 0) break;
        got.push_back(b);
      }
      if (!answer.empty()) sys_sock_send(s, answer.data(), static_cast<int>(answer.size()));
      uint8_t b;
      while (sys_sock_recv(s, &b, 1) == 0) {
      }
      sys_sock_close(s);
    });
  }
  ~FakeLauncher() {
    if (t.joinable()) t.join();
    sys_sock_close(ls);
  }
  std::string name() const { return "127.0.0.1:" + std::to_string(port); }
};

std::vector<uint8_t> pid_answer(int32_t pid) {
  uint8_t b[4];
  cnx_pack_pid(b, pid);
  return {b, b + 4};
}

TEST_F(Fsq, HandshakeBytesAnswersAndSessionsFile) {
  // The installation's sessions file with this session's record.
  FileRef inst;
  ASSERT_GE(fn_build(inst, "", (root_ + "/inst").c_str(), "", "", "", nullptr), 0);
  std::ofstream(root_ + "/inst").flush();
  const int32_t counts[kUsersKinds] = {1, 0, 0, 0, 0};
  usrlay();
  usrtyp(0, 1);
  ASSERT_EQ(iniusr(inst, counts, 2048, 1), 1);
  ASSERT_EQ(addusr(1), 1);

  srvusr("#", "DOMAIN\\me", "");
  char host[256] = "";
  {
    FakeLauncher fake(9, pid_answer(4242));
    srvusr(fake.name().c_str(), "x", "y");
    srvhost(srvslt(fake.name().c_str()), host, sizeof host);
    int c = -1;
    ASSERT_EQ(consrv(fake.name().c_str(), kKindStmfsq, nullptr, &c), 0) << err_name();
    int again = -1;
    EXPECT_EQ(consrv(fake.name().c_str(), kKindStmfsq, nullptr, &again), 1);
    EXPECT_EQ(again, c);
    clschn(c);
    chnfree(c);
    fake.t.join();
    EXPECT_EQ(fake.got, (std::vector<uint8_t>{106, 0x07, 0x01, 'x', 0x02, 0x6D, 0x65, 0x01, 'y'}));
  }
  uint8_t rec[kUsersRecordSize];
  ASSERT_EQ(usrget(1, 1, rec, sizeof rec), static_cast<int>(kUsersRecordSize));
  int32_t pid = 0;
  char text[64];
  ASSERT_EQ(usr_read_proc(rec, sizeof rec, 1, &pid, text, sizeof text), 1);
  EXPECT_EQ(pid, 4242);
  EXPECT_EQ(std::string(text), "stmfsq(" + std::string(host) + ")");

  // A refusal: the error mapped from its code, named by its text; nothing
  // is recorded and the channel slot is free again.
  {
    const std::vector<uint8_t> refusal = {0, 0, 0, 0, 9, 0, 0, 0, 2, 'n', 'o', 'p', 'e', 0};
    FakeLauncher fake(1, refusal);
    int c = -1;
    raz_err();
    EXPECT_EQ(consrv(fake.name().c_str(), kKindStmldap, nullptr, &c), -errno_to_error(2));
    EXPECT_STREQ(err_name(), "nope");
    fake.t.join();
    EXPECT_EQ(fake.got.at(0), 113);
  }
  ASSERT_EQ(usrget(1, 1, rec, sizeof rec), static_cast<int>(kUsersRecordSize));
  EXPECT_EQ(usr_read_proc(rec, sizeof rec, 2, &pid, text, sizeof text), 0);
}

TEST_F(Fsq, KerberosModeSendsTwoHundredThirteen) {
  // No ticket cache: the client reports its failure to the server (error
  // status 95 and a text) and fails with 95 itself.
  std::ofstream(root_ + "/krb5.conf") << "[libdefaults]\n default_realm = NONE.TEST\n";
  testkit::EnvGuard config("KRB5_CONFIG", root_ + "/krb5.conf");
  testkit::EnvGuard cache("KRB5CCNAME", "FILE:" + root_ + "/no-cache");
  FakeLauncher fake(5, {});
  setauth(kAuthKerberos);
  int c = -1;
  raz_err();
  int r = consrv(fake.name().c_str(), kKindStmldap, nullptr, &c);
  fake.t.join();
  setauth(kAuthPassword);
  EXPECT_EQ(r, -E_NOCRED);
  ASSERT_EQ(fake.got.size(), 5u);
  EXPECT_EQ(fake.got[0], 213);
  EXPECT_EQ(wire_get32(fake.got.data() + 1), tok_error_status(E_NOCRED));
}

TEST_F(Fsq, LocalConnectorMissing) {
  int c = -1;
  raz_err();
  EXPECT_EQ(consrv("#", kKindStmfsq, nullptr, &c), -E_NOTAVAIL);
}

TEST_F(Fsq, LauncherOnPipesStartsTheServer) {
  int c = -1;
  ASSERT_EQ(consrv("", kKindStmfsq, nullptr, &c), 0) << err_name();
  std::ofstream(root_ + "/APP/hello") << "bonjour";
  int f = rmt_open(c, "APP.hello", "r");
  ASSERT_GT(f, 0) << err_name();
  char buf[64] = {};
  EXPECT_EQ(rmt_read(c, f, 64, buf), 7);
  EXPECT_STREQ(buf, "bonjour");
  EXPECT_EQ(rmt_close(c, f), 0);
  // A kind the fake launcher does not start: its refusal.
  int d = -1;
  raz_err();
  EXPECT_EQ(consrv("", kKindStmora, nullptr, &d), -errno_to_error(2));
  EXPECT_STREQ(err_name(), "nope");
  EXPECT_EQ(rmt_end(c), 0);
}

TEST_F(Fsq, RemoteFilesAcrossTwoServers) {
  Server& s1 = socket_server();
  Server& s2 = socket_server();
  int a = connect(s1);
  int b = connect(s2);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_NE(a, b);
  std::string hundred(100, 'h');
  std::ofstream(root_ + "/APP/cent") << hundred;

  int fa = rmt_open(a, "APP.data", "w+");
  ASSERT_GT(fa, 0) << err_name();
  EXPECT_EQ(rmt_write(a, fa, "abcdef", 6), 0);
  EXPECT_EQ(rmt_seek(a, fa, 0, 2), 0);
  char buf[16] = {};
  EXPECT_EQ(rmt_read(a, fa, 3, buf), 3);
  EXPECT_STREQ(buf, "cde");
  int64_t pos = 0;
  EXPECT_EQ(rmt_tell(a, fa, &pos), 0);
  EXPECT_EQ(pos, 5);
  EXPECT_EQ(rmt_lock(a, fa, kLockTake, 0, 4), 1);
  int fb = rmt_open(b, "APP.data", "r+");
  ASSERT_GT(fb, 0);
  EXPECT_EQ(rmt_lock(b, fb, kLockTest, 0, 4), 0);  // the second server sees it
  EXPECT_EQ(rmt_lock(a, fa, kLockRelease, 0, 4), 1);
  EXPECT_EQ(rmt_lock(b, fb, kLockTest, 0, 4), 1);

  // 4096 asked near the end of a 100-byte file: status 0, count 100.
  int fc = rmt_open(b, "APP.cent", "r");
  ASSERT_GT(fc, 0);
  std::vector<char> big(4096);
  EXPECT_EQ(rmt_seek(b, fc, 0, 0), 0);
  EXPECT_EQ(rmt_read(b, fc, 4096, big.data()), 100);
  EXPECT_EQ(std::string(big.data(), 100), hundred);

  // An error status: request 6 brings the error's text.
  raz_err();
  EXPECT_EQ(rmt_open(a, "APP.absent", "r"), -E_NOTFOUND);
  EXPECT_NE(std::string(err_name()).find("absent"), std::string::npos) << err_name();
  raz_err();
  EXPECT_EQ(rmt_close(a, 60), -E_INVALID);
  EXPECT_STREQ(err_name(), "loc_close");

  // Status and path: always five bytes; the server's own path.
  int64_t value = 0;
  EXPECT_EQ(rmt_stat(a, 8, "APP.cent", &value), 0);
  EXPECT_EQ(value, 100);
  raz_err();
  EXPECT_LT(rmt_stat(a, 8, "APP.absent", &value), 0);
  EXPECT_STREQ(err_name(), "APP.absent");
  char path[256];
  EXPECT_EQ(rmt_path(a, "APP.cent", path), 1);
  EXPECT_EQ(std::string(path), root_ + "/APP/cent");

  // A pipe to printf (the connection is authenticated: mode 1).
  int fp = rmt_popen(a, "printf tuyau", "r");
  ASSERT_GT(fp, 0) << err_name();
  char pbuf[32] = {};
  EXPECT_EQ(rmt_read(a, fp, 31, pbuf), 5);
  EXPECT_STREQ(pbuf, "tuyau");
  EXPECT_EQ(rmt_close(a, fp), 0);

  // Names outside the installation are refused.
  raz_err();
  EXPECT_EQ(rmt_open(a, "/etc/passwd", "r"), -E_ACCESS);

  // A text that does not fit the body fails here, uncut.
  raz_err();
  EXPECT_EQ(rmt_open(a, ("APP." + std::string(300, 'n')).c_str(), "r"), -E_BOUNDS);
  EXPECT_STREQ(err_name(), "rmt_open");
}

TEST_F(Fsq, SequentialFilesByServerName) {
  Server& s = socket_server();
  testkit::EnvGuard service_port(kServicePortEnv, std::to_string(s.port));
  set_svc("tmr-test-service");
  FileRef ref;
  ASSERT_GE(fn_build(ref, "", "seq", "", "localhost@APP", "", nullptr), 0);
  int slot = tmf_open(tmg_dzone(), ref, "w");
  ASSERT_GT(slot, 0) << err_name();
  EXPECT_EQ(tmf_fwrite(slot, "par le serveur", 14), 0);
  EXPECT_EQ(tmf_close(slot), 0);
  EXPECT_EQ(testkit::slurp(root_ + "/APP/seq"), "par le serveur");
  EXPECT_EQ(tmf_stat(ref, 8), 14);
}

TEST_F(Fsq, ModeZeroRefusesCommandsAndChainsRequests) {
  // Inherited handles without a security mode: an unauthenticated
  // connection.
  int c = pipe_channel({TMR_STMFSQ, "0", "1", "x"});
  ASSERT_GT(c, 0);
  SysChild& ch = servers_.back().child;
  raz_err();
  EXPECT_EQ(rmt_popen(c, "printf x", "r"), -E_ACCESS);
  EXPECT_STREQ(err_name(), "popen");
  EXPECT_EQ(rmt_remove(c, "APP.x"), -E_ACCESS);

  // Two server requests in one message: both answered, in order.
  uint8_t body[kRmtBodyMax];
  body[0] = 9;
  body[1] = 0;
  int at = 2;
  ASSERT_EQ(rmt_put_text(body, &at, "APP", "test"), 0);
  body[at++] = 1;
  ASSERT_EQ(rmt_put_text(body, &at, "APP", "test"), 0);
  ASSERT_EQ(w_req(c, 0, body, at), 0);
  uint8_t st[2] = {9, 9};
  ASSERT_EQ(r_raw(c, st, 2), 0);
  EXPECT_EQ(st[0], 0);
  EXPECT_EQ(st[1], 0);

  // Request 5: answered, then the server ends with exit code 1.
  EXPECT_EQ(rmt_end(c), 0);
  int status = -1;
  EXPECT_EQ(sys_wait(ch.pid, kWaitMs, &status), 1);
  EXPECT_EQ(status, 1);
  ch.pid = -1;
}

// The archive open as the runtime sends it (ratx_ini: request 16, a name
// and a folder) on an unauthenticated pipe connection, by a server whose
// working folder lies outside the installation: names that leave the
// installation (relative ones from the working folder, absolute ones, a
// folder that is a link out) are refused with error 27, and nothing
// appears outside; the folder's own archive still opens.
TEST_F(Fsq, ArchiveOpenStaysInsideTheInstallation) {
  testkit::TempDir outside("tmrfsqout");
  ASSERT_TRUE(outside.ok());
  std::string work = outside.mkdir("a/b");
  fs::create_symlink(outside.path(), root_ + "/LNK");
  fs::create_directories(root_ + "/LNK2");
  std::ofstream(root_ + "/LNK2/.users").flush();
  fs::create_symlink(outside.path() + "/made.atx", root_ + "/LNK2/archive.atx");
  const std::string before = outside.listing();

  int c = pipe_channel({"/bin/sh", "-c", "cd \"$0\" && exec \"$1\" 0 1 x", work, TMR_STMFSQ});
  ASSERT_GT(c, 0);

  const struct {
    std::string name, folder;
  } hostile[] = {
      {"../ESCAPE", "APP"},                  // from the working folder, up
      {"APP/../../ESCAPE", "APP"},           // the same through a folder
      {outside.path() + "/ABS", "APP"},      // absolute
      {"archive", "LNK"},                    // a folder that links out
      {"archive", "LNK2"},                   // a data file that links out
  };
  for (const auto& h : hostile) {
    raz_err();
    EXPECT_EQ(ratx_ini(c, h.name.c_str(), h.folder.c_str()), -E_ACCESS) << h.name << " in " << h.folder;
  }
  EXPECT_EQ(outside.listing(), before);
  EXPECT_GT(ratx_ini(c, "archive", "APP"), 0) << err_name();
  EXPECT_TRUE(fs::exists(root_ + "/APP/archive.atx"));
  EXPECT_EQ(rmt_end(c), 0);
}

// The requests on a handle reach only the files the client opened: the
// files an archive open made the server hold (its first file numbers) are
// not the client's to write, seek, read or close, and a closed handle is
// refused.
TEST_F(Fsq, HandleRequestsReachOnlyTheClientsFiles) {
  int c = pipe_channel({TMR_STMFSQ, "0", "1", "x"});
  ASSERT_GT(c, 0);
  int slot = ratx_ini(c, "archive", "APP");
  ASSERT_GT(slot, 0) << err_name();
  const std::string dat = testkit::slurp(root_ + "/APP/archive.atx");
  const std::string ind = testkit::slurp(root_ + "/APP/atx.ind");
  for (int h : {1, 2, 3}) {
    SCOPED_TRACE(h);
    raz_err();
    EXPECT_EQ(rmt_seek(c, h, 0, 2), -E_INVALID);
    EXPECT_EQ(rmt_write(c, h, "ECRASE", 6), -E_INVALID);
    char b[16];
    EXPECT_EQ(rmt_read(c, h, 16, b), -E_INVALID);
    int64_t pos = 0;
    EXPECT_EQ(rmt_tell(c, h, &pos), -E_INVALID);
    EXPECT_EQ(rmt_lock(c, h, kLockTake, 0, 4), -E_INVALID);
    EXPECT_EQ(rmt_close(c, h), -E_INVALID);
  }
  EXPECT_EQ(testkit::slurp(root_ + "/APP/archive.atx"), dat);
  EXPECT_EQ(testkit::slurp(root_ + "/APP/atx.ind"), ind);
  EXPECT_EQ(hf_ild(c, slot), 0);  // the archive's files are still open
  int f = rmt_open(c, "APP.mine", "w+");
  ASSERT_GT(f, 2) << err_name();
  EXPECT_EQ(rmt_write(c, f, "moi", 3), 0);
  EXPECT_EQ(rmt_close(c, f), 0);
  EXPECT_EQ(rmt_close(c, f), -E_INVALID);
  EXPECT_EQ(testkit::slurp(root_ + "/APP/mine"), "moi");
  EXPECT_EQ(rmt_end(c), 0);
}

TEST_F(Fsq, TermEndsWithFifteen) {
  servers_.push_back(Server{spawn({"0", "1", "x"}), 0});
  SysChild& ch = servers_.back().child;
  // One answered request: the server is in its loop.
  const uint8_t msg[] = {0, 0, 1, 6};
  ASSERT_EQ(sys_fd_write(ch.in_fd, msg, 4), 0);
  uint8_t b[2];
  ASSERT_GE(sys_read_wait(ch.out_fd, b, 2, kWaitMs), 1);
  ASSERT_EQ(sys_kill(ch.pid, 15), 0);
  int status = -1;
  EXPECT_EQ(sys_wait(ch.pid, kWaitMs, &status), 1);
  EXPECT_EQ(status, 15);
  ch.pid = -1;
}

TEST_F(Fsq, ArchiveThroughTheFileServerEqualsTheLocalLoad) {
  std::ofstream(root_ + "/APP/TRT/UNIT.src") << "#<TmrTL> @(#) 1.0.0.0 Unite\n"
                                                 "x = 1\n"
                                                 "If x = 1\n"
                                                 " y = \"deux\" + \"!\"\n"
                                                 "Endif\n"
                                                 "z = 2.5 * x\n";
  std::string out;
  ASSERT_EQ(run_program(TMR_PRCOMP, {"APP", "UNIT"}, {"TMRDIR=" + root_, "TMRNOAR", "HOMEPATH"},
                        &out),
            0)
      << out;
  Server& s = socket_server();
  testkit::EnvGuard service_port(kServicePortEnv, std::to_string(s.port));
  set_svc("tmr-test-service");

  FileRef here, there;
  ASSERT_EQ(fn_parse(here, "APP.archive$atx") != nullptr, true);
  ASSERT_EQ(fn_parse(there, "localhost@APP.archive$atx") != nullptr, true);
  int lconn = -1, rconn = -1;
  int lslot = atx_get(here, &lconn);
  int rslot = atx_get(there, &rconn);
  ASSERT_GT(lslot, 0) << err_name();
  ASSERT_GT(rslot, 0) << err_name();
  EXPECT_EQ(lconn, 0);
  EXPECT_GT(rconn, 0);
  int again = -1;
  EXPECT_EQ(atx_get(there, &again), rslot);  // remembered
  EXPECT_EQ(again, rconn);

  ZoneHandle lz = tmg_new(nullptr, nullptr), rz = tmg_new(nullptr, nullptr);
  auto* lu = static_cast<CodeUnit*>(tmg_malloc(lz, sizeof(CodeUnit)));
  auto* ru = static_cast<CodeUnit*>(tmg_malloc(rz, sizeof(CodeUnit)));
  memset(static_cast<void*>(lu), 0, sizeof *lu);
  memset(static_cast<void*>(ru), 0, sizeof *ru);
  lu->zone = lz;
  ru->zone = rz;
  ini_ctx(lu);
  ini_ctx(ru);
  ASSERT_EQ(atx_ld(lslot, "UNIT", lu), 0) << err_name();
  CodeUnit* got = ru;
  ASSERT_EQ(ratx_ld(rconn, rslot, rz, "UNIT", &got), 0) << err_name();
  std::string why;
  EXPECT_TRUE(same_pools(lu, ru, &why)) << why;

  AtxHead lh, rh;
  ASSERT_GE(atx_hda(lslot, "UNIT", &lh), 0);
  ASSERT_GE(ratx_hda(rconn, rslot, rz, "UNIT", &rh), 0) << err_name();
  EXPECT_EQ(memcmp(lh.pos, rh.pos, sizeof lh.pos), 0);
  EXPECT_EQ(lh.v1, rh.v1);
  EXPECT_EQ(lh.v3, rh.v3);
  EXPECT_EQ(lh.type, rh.type);
  EXPECT_STREQ(lh.title, rh.title);
  EXPECT_EQ(ratx_pos(rconn, rslot, "UNIT"), 1);
  EXPECT_EQ(ratx_fnd(rconn, rslot, rz, "UNIT"), 1);
  EXPECT_EQ(ratx_fnd(rconn, rslot, rz, "NONE"), -1);
  EXPECT_EQ(ratx_pos(rconn, rslot, "NONE"), 0);
  EXPECT_EQ(hf_ild(rconn, rslot), 0);
  raz_err();
  EXPECT_EQ(ratx_hda(rconn, rslot, rz, "NONE", &rh), -E_NOTINARCHIVE);
  EXPECT_STREQ(err_name(), "NONE");
  tmg_free(lz);
  tmg_free(rz);
}

TEST_F(Fsq, MenuWritesThroughAServerName) {
  std::ofstream(root_ + "/APP/TRT/MENU.src") << "#<TmrTL> @(#) 1.0.0.0 Distant\n"
                                                 "tmrifs = \",\"\n"
                                                 "Openo \"localhost@APP.DIST\", 0\n"
                                                 "Wrseq \"par\", \"le\", \"serveur\"\n"
                                                 "Openo \"\"\n";
  std::string out;
  std::vector<std::string> env = {"TMRDIR=" + root_, "TMRNOAR", "HOMEPATH"};
  ASSERT_EQ(run_program(TMR_PRCOMP, {"APP", "MENU"}, env, &out), 0) << out;
  Server& s = socket_server();
  env.push_back(std::string(kServicePortEnv) + "=" + std::to_string(s.port));
  out.clear();
  EXPECT_EQ(run_program(TMR_TAMROL, {"-a", "-b", "APP"}, env, &out), 0) << out;
  EXPECT_EQ(testkit::slurp(root_ + "/APP/DIST"), "par,le,serveur\n") << out;
}

// Openo at a position on a file of the file server: the file is left
// exactly that long (cut, or extended with zero bytes) and written on from
// there; no temporary file stays beside it.
TEST_F(Fsq, MenuOpensAServersFileAtAPosition) {
  std::ofstream(root_ + "/APP/TRT/MENU.src") << "#<TmrTL> @(#) 1.0.0.0 Distant\n"
                                                 "Openo \"localhost@APP.DIST\", 10\n"
                                                 "Wrseq \"Z\"\n"
                                                 "Openo \"\"\n";
  std::string out;
  std::vector<std::string> env = {"TMRDIR=" + root_, "TMRNOAR", "HOMEPATH"};
  ASSERT_EQ(run_program(TMR_PRCOMP, {"APP", "MENU"}, env, &out), 0) << out;
  const struct {
    std::string before, after;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxy", "abcdefghijZ\n"},
      {"abcd", std::string("abcd\0\0\0\0\0\0Z\n", 12)},
  };
  for (const auto& c : cases) {
    std::ofstream(root_ + "/APP/DIST", std::ios::binary | std::ios::trunc) << c.before;
    // A server of its own for each session.
    std::vector<std::string> run_env = env;
    run_env.push_back(std::string(kServicePortEnv) + "=" + std::to_string(socket_server().port));
    out.clear();
    EXPECT_EQ(run_program(TMR_TAMROL, {"-a", "-b", "APP"}, run_env, &out), 0) << out;
    EXPECT_EQ(testkit::slurp(root_ + "/APP/DIST"), c.after) << c.before << ": " << out;
    for (const auto& e : fs::directory_iterator(root_ + "/APP"))
      EXPECT_EQ(e.path().filename().string().rfind("openo.", 0), std::string::npos) << e.path();
  }
}

TEST_F(Fsq, SocketModeRefusesAnotherUser) {
  Server& s = socket_server();
  int sock = sys_tcp_connect("127.0.0.1", s.port);
  ASSERT_GE(sock, 0);
  uint8_t block[kCredBlockMax];
  int n = cred_pack(block + 1, "intrus", "intrus", "");
  block[0] = 106;
  ASSERT_EQ(sys_sock_send(sock, block, n + 1), 0);
  uint8_t head[5];
  ASSERT_EQ(sys_sock_recv(sock, head, 5), 0);
  EXPECT_EQ(wire_get32(head), -1);
  sys_sock_close(sock);
  int status = -1;
  EXPECT_EQ(sys_wait(s.child.pid, kWaitMs, &status), 1);
  EXPECT_EQ(status, E_ACCESS);
  s.child.pid = -1;
}

// A client that connects and then says nothing (or stops half way through
// its credential block) cannot hold the server past its handshake time.
TEST_F(Fsq, SocketModeHandshakeHasATimeLimit) {
  for (int sent : {0, 2}) {
    SCOPED_TRACE(sent);
    Server& s = socket_server({"TMRNSVHSK=1"});
    int sock = sys_tcp_connect("127.0.0.1", s.port);
    ASSERT_GE(sock, 0);
    uint8_t part[2] = {106, 40};  // the first byte, a block length, no block
    if (sent > 0) {
      ASSERT_EQ(sys_sock_send(sock, part, sent), 0);
    }
    int status = -1;
    EXPECT_EQ(sys_wait(s.child.pid, kWaitMs, &status), 1);
    EXPECT_EQ(status, E_ACCESS);
    s.child.pid = -1;
    sys_sock_close(sock);
  }
}

TEST_F(Fsq, SocketModeServesAKerberosClientOfItsOwnAccountOnly) {
  testkit::Kdc kdc({me_, "intrus"}, "secret");
  ASSERT_EQ(kdc.why(), "");
  if (!kdc.ok()) GTEST_SKIP() << "no KDC (krb5-kdc not installed?)";
  testkit::EnvGuard config("KRB5_CONFIG", kdc.config());
  testkit::EnvGuard cache("KRB5CCNAME");
  struct Row {
    std::string user;
    int result;  // of consrv
    int exit;    // of the server, once the client has gone
  } rows[] = {{me_, 0, E_CHANNEL}, {"intrus", -E_ACCESS, E_ACCESS}};
  for (const Row& r : rows) {
    std::string cc = "FILE:" + kdc.dir() + "/cc-" + r.user;
    ASSERT_EQ(kdc.kinit(r.user, cc), 0) << r.user;
    cache.set(cc.c_str());
    libcrd(0);
    ASSERT_EQ(krbget(0, nullptr), 0) << err_name();
    Server& s = socket_server({"KRB5_CONFIG=" + kdc.config(), "KRB5_KTNAME=" + kdc.keytab()});
    setauth(kAuthKerberos);
    int c = -1;
    // The server's principal is host/localhost: the client names it so.
    std::string name = "localhost:" + std::to_string(s.port);
    raz_err();
    EXPECT_EQ(consrv(name.c_str(), kKindStmfsq, nullptr, &c), r.result) << r.user << ": " << err_name();
    setauth(kAuthPassword);
    if (c >= 0 && r.result == 0) {
      // Served: the file protocol answers.
      EXPECT_EQ(rmt_open(c, "APP.absent", "r"), -E_NOTFOUND) << r.user;
      clschn(c);
      chnfree(c);
    }
    int status = -1;
    EXPECT_EQ(sys_wait(s.child.pid, kWaitMs, &status), 1) << r.user;
    EXPECT_EQ(status, r.exit) << r.user;
    s.child.pid = -1;
  }
  libcrd(0);
}

}  // namespace
}  // namespace tmr
