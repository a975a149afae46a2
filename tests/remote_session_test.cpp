// remote_session_test.cpp - two real runtimes over 127.0.0.1: A (started
// by the test client) opens a remote runtime session with Optmrd through
// the listener daemon `tmrd` and the real launcher (PAM through
// pam_wrapper, bob through nss_wrapper); B, the runtime the launcher
// starts for server kind 7, runs MENU, whose Execws serves A's calls. A
// calls labels of B's process SRV with Calliu and funciu, sees the changed
// element of its array, gets error 129 for a failing label, closes B, and
// opens a second B that drops the connection (error 130, the channel name
// free again: a later call is error 131).
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "frontend/testing/front_testkit.h"
#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"
#include "tests/uiclient/uic_client.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;
using testing::FrontInstall;

// The process B serves: a label that changes element 2 of its array, a
// function, a label that fails after changing element 4 (the change
// reaches the caller with the error), and one that ends B's session. The
// second Optmrd names no application (its list's leading integer is
// passed over): B's session is A's folder.
const char* kSrv = R"(End
Subprog CHG(w)
Variable Integer w
w(2) = 42
w(3) = w(3)
End
Funprog DBL(n)
Value Integer n
End n * 2
Subprog BAD(w)
Variable Integer w
Integer z
w(4) = 99
z = 0
z = 1 / z
End
Subprog QUIT(w)
Variable Integer w
Reb "APP"
End
)";

// MENU: B (no ROLE in its environment) serves calls; A drives B.
std::string menu(const std::string& server, const std::string& errfile) {
  return "If getenv$(\"ROLE\") <> \"A\" Then\n"
         "  Execws\n"
         "  End\n"
         "Endif\n"
         "Integer T(5), V\n"
         "Char M(250)\n"
         "Onerrgo E1\n"
         "Optmrd \"" + server + "\" With \"APP\" Using [RT]\n"
         "T(2) = 1\n"
         "T(3) = 7\n"
         "Calliu \"X.SRV:CHG\" With T Using [RT]\n"
         "If T(2) = 42 And T(3) = 7 Then\n"
         "  Nap \"calliu ok\"\n"
         "Else\n"
         "  Nap \"calliu faux\"\n"
         "Endif\n"
         "V = funciu \"X.SRV:DBL\" Using [RT] With (21)\n"
         "If V = 42 Then\n"
         "  Nap \"funciu ok\"\n"
         "Else\n"
         "  Nap \"funciu faux\"\n"
         "Endif\n"
         "Onerrgo E2\n"
         "Calliu \"X.SRV:BAD\" With T Using [RT]\n"
         "Nap \"bad passe\"\n"
         "End\n"
         "E1\n"
         "Nap \"echec optmrd\"\n"
         "End\n"
         "E2\n"
         "M = errm\n"
         "Openo \"" + errfile + "\"\n"
         "Wrseq M\n"
         "Openo \"\"\n"
         "If errn = 129 And T(4) = 99 Then\n"
         "  Nap \"erreur 129\"\n"
         "Else\n"
         "  Nap \"autre erreur\"\n"
         "Endif\n"
         "Onerrgo E3\n"
         "Optmrd Using [RT]\n"
         "Nap \"ferme\"\n"
         "Optmrd \"" + server + "\" With 0 Using [RT]\n"
         "Calliu \"X.SRV:QUIT\" With T Using [RT]\n"
         "Nap \"quit passe\"\n"
         "End\n"
         "E3\n"
         "If errn = 130 Then\n"
         "  Nap \"perdu\"\n"
         "Else\n"
         "  Nap \"autre perte\"\n"
         "Endif\n"
         "Onerrgo E4\n"
         "Calliu \"X.SRV:CHG\" With T Using [RT]\n"
         "Nap \"encore\"\n"
         "End\n"
         "E4\n"
         "If errn = 131 Then\n"
         "  Nap \"libre\"\n"
         "Else\n"
         "  Nap \"pas libre\"\n"
         "Endif\n"
         "End\n";
}

class RemoteSessions : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_.root(), inst_.root() + "/reg", {});
    ASSERT_EQ(a.why, "");
    inst_.set("TMRNOAR=1");
    inst_.put_program("tamrol", TMR_TAMROL);
    compile("SRV", kSrv);
  }

  // Compiles MENU, then gives the installation to bob when the test runs
  // as root (the sessions the launcher starts run as bob).
  void menu_is(const std::string& source) {
    compile("MENU", source);
    if (sys_euid() == 0) {
      for (const auto& e : fs::recursive_directory_iterator(inst_.root()))
        sys_chown_file(e.path().c_str(), testing::kTestUid, testing::kTestUid);
      sys_chown_file(inst_.root().c_str(), testing::kTestUid, testing::kTestUid);
    }
  }

  void compile(const std::string& name, const std::string& source) {
    testkit::RunResult r = testkit::app_compile(TMR_PRCOMP, inst_.env(), inst_.root(), name, source);
    ASSERT_EQ(r.status, 0) << name << ": " << r.out;
  }

  // A's environment: the installation and ROLE=A.
  std::vector<std::string> runtime_env() {
    return {"TMRDIR=" + inst_.root(), "TMRREG=" + inst_.root() + "/reg", "TMRNOAR=1", "HOMEPATH", "ROLE=A"};
  }

  // Starts A through `client` and sends its start lines: the application,
  // the client's level line, the server user and password when given.
  void start(uic::Client& client, const std::string& level = "150066", const std::string& user = "",
             const std::string& password = "") {
    ASSERT_TRUE(client.start(TMR_TAMROL, {"APP"}, runtime_env())) << client.error;
    std::vector<std::string> lines(17);
    lines[0] = "APP";
    lines[1] = level;
    lines[8] = user;
    lines[9] = password;
    ASSERT_TRUE(client.send_lines(lines)) << client.error;
  }
  // Adds the texts of A's next n Nap boxes to *out; at(i) looks at the
  // client when the box i has come.
  void naps(uic::Client& client, int n, std::vector<std::string>* out,
            const std::function<void(int)>& at = nullptr) {
    uic::Frame f;
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(client.until("14/26", &f)) << client.error << "\n" << client.transcript << client.stderr_text();
      out->push_back(client.model.nap);
      if (at) at(i);
    }
  }
  // Reads what A still sends and waits for its clean end.
  void ends(uic::Client& client) {
    ASSERT_TRUE(client.drain()) << client.error << "\n" << client.transcript;
    EXPECT_EQ(client.wait_exit(20000), 0) << client.stderr_text();
  }

  FrontInstall inst_;
  int port_ = 0;
};

TEST_F(RemoteSessions, ARuntimeDrivesAnotherThroughTheDaemonAndCallsItsLabels) {
  std::string errfile = inst_.root() + "/err129.txt";
  ASSERT_GT(inst_.start_listener("tmrd", {}, &port_), 0);
  menu_is(menu("127.0.0.1:" + std::to_string(port_), errfile));
  uic::Client client;
  ASSERT_NO_FATAL_FAILURE(start(client, "150066", "bob", "secret"));  // the server's user and password
  std::vector<std::string> naps;
  ASSERT_NO_FATAL_FAILURE(this->naps(client, 6, &naps));
  ASSERT_NO_FATAL_FAILURE(ends(client));
  EXPECT_EQ(naps[0], "calliu ok");
  EXPECT_EQ(naps[1], "funciu ok");
  // Error 129 is named by B's process and message: "PROCESS:", a line
  // feed, the message, a line feed.
  EXPECT_EQ(naps[2], "erreur 129");
  std::string named = testkit::slurp(errfile);
  EXPECT_NE(named.find("SRV"), std::string::npos) << named;
  EXPECT_NE(named.find(":\n"), std::string::npos) << named;
  EXPECT_NE(named.find("Division"), std::string::npos) << named;
  EXPECT_EQ(naps[3], "ferme");
  EXPECT_EQ(naps[4], "perdu");
  EXPECT_EQ(naps[5], "libre");
}

// Calliu without a channel goes to the session's own client (17/11): the
// test client reads the blocks and answers; what it changed is stored
// back, an error it reports is 129 named by its message, an output index
// beyond the argument is refused (30).
TEST_F(RemoteSessions, CalliuThroughTheSessionsOwnClient) {
  menu_is("Integer T(5)\n"
          "Char M(250)\n"
          "T(2) = 1\n"
          "Onerrgo E1\n"
          "Calliu \"X.SRV:CHG\" With T, 5\n"
          "If T(2) = 42 Then\n"
          "  Nap \"client ok\"\n"
          "Else\n"
          "  Nap \"client faux\"\n"
          "Endif\n"
          "Calliu \"X.SRV:BAD\" With T\n"
          "Nap \"bad passe\"\n"
          "End\n"
          "E1\n"
          "M = errm\n"
          "If errn = 129 And left$(M, 1) = \":\" And len(M) = 20 Then\n"
          "  Nap \"erreur client\"\n"
          "Else\n"
          "  Nap \"autre\"\n"
          "Endif\n"
          "Onerrgo E2\n"
          "Calliu \"X.SRV:OUT\" With T\n"
          "Nap \"hors passe\"\n"
          "End\n"
          "E2\n"
          "If errn = 30 And T(4) = 0 Then\n"
          "  Nap \"hors bornes\"\n"
          "Else\n"
          "  Nap \"autre hors\"\n"
          "Endif\n"
          "End\n");
  uic::Client client;
  uic::CallAnswer changed;
  changed.outputs = {0, 1, 0, 0, 0, 2, 0x2E, 0, 0, 0, 0, 42};
  uic::CallAnswer failed;
  failed.err = 53;
  failed.proc = "SRV";
  failed.msg = "division par z\xc3\xa9ro";
  uic::CallAnswer beyond;
  beyond.outputs = {0, 2, 0, 0, 0, 4, 0x2E, 0, 0, 0, 0, 9, 0, 0, 0, 7, 0x2E, 0, 0, 0, 0, 9};
  client.ws_answers = {changed, failed, beyond};
  ASSERT_NO_FATAL_FAILURE(start(client));
  std::vector<std::string> naps;
  ASSERT_NO_FATAL_FAILURE(this->naps(client, 3, &naps, [&](int i) {
    if (i != 0) return;
    // The first call's blocks: two arguments, T (5 integers) and 5.
    EXPECT_EQ(client.model.call_target, "X.SRV:CHG");
    uic::Bytes desc = {0, 8, 0, 5, 0, 5, 0, 0, 1, 46, 0, 1, 0, 1, 0, 0, 1, 46};
    EXPECT_EQ(client.model.call_desc, desc);
    ASSERT_EQ(client.model.call_values.size(), 2u + 6 * 6);
    EXPECT_EQ(client.model.call_values[1], 6);
  }));
  ASSERT_NO_FATAL_FAILURE(ends(client));
  EXPECT_EQ(naps[0], "client ok");
  // 129 named ":", a line feed, the client's message and a line feed.
  EXPECT_EQ(naps[1], "erreur client");
  EXPECT_EQ(naps[2], "hors bornes");
}

// Calliu From a field of a screen shown in a dialog box: the call carries
// that field's designation (the box's prefix, the field's code); a
// variable that is on no screen is refused (7) before anything is sent.
TEST_F(RemoteSessions, CalliuFromAFieldCarriesItsDesignation) {
  fs::create_directories(inst_.root() + "/APP/ECR");
  std::ofstream(inst_.root() + "/APP/ECR/S.srm", std::ios::binary)
      << "#<TmrVL> @(#) 1.0.0.0 Saisie\n0,0\t24,80\n"
         "{\nNOM\t378\t10\n2,2\t\"A10\"\t1\n0\t1\n\n}\n"
         "{\nQTE\t302\t4\n3,2\t\"9\"\t1\n0\t1\n\n}\n";
  testkit::RunResult sc = testkit::run({TMR_SCRCOMP, "APP", "S"}, inst_.env(), 1);
  ASSERT_EQ(sc.status, 0) << sc.out << sc.err;
  menu_is("Integer T(5)\n"
          "Dlgbox Mask \"S\" [M:S] As [D]\n"
          "Onerrgo E1\n"
          "Calliu \"X.SRV:CHG\" From [M:S]QTE With T\n"
          "Nap \"champ\"\n"
          "Calliu \"X.SRV:CHG\" From T With T\n"
          "Nap \"passe\"\n"
          "End\n"
          "E1\n"
          "If errn = 7 Then\n"
          "  Nap \"pas un champ\"\n"
          "Else\n"
          "  Nap \"autre\"\n"
          "Endif\n"
          "End\n");
  uic::Client client;
  client.ws_answers = {uic::CallAnswer{}};
  ASSERT_NO_FATAL_FAILURE(start(client));
  std::vector<std::string> naps;
  ASSERT_NO_FATAL_FAILURE(this->naps(client, 2, &naps, [&](int i) {
    if (i != 0) return;
    // The box's code and tab, QTE's code (the second field), row 0.
    ASSERT_EQ(client.model.call_desig.size(), 6u);
    EXPECT_NE(client.model.call_desig[0], 0);
    EXPECT_EQ(client.model.call_desig[1], 1);
    EXPECT_EQ(client.model.call_desig[2], 0);
    EXPECT_EQ(client.model.call_desig[3], 2);
    EXPECT_EQ(client.model.call_desig[4], 0);
    EXPECT_EQ(client.model.call_desig[5], 0);
  }));
  ASSERT_NO_FATAL_FAILURE(ends(client));
  EXPECT_EQ(naps[0], "champ");
  EXPECT_EQ(naps[1], "pas un champ");
}

// funciu through the session's client gives a binary: its bytes outlive
// the call (they are kept until the next call's binary result).
TEST_F(RemoteSessions, FunciuGivesABinaryResult) {
  menu_is("Blbfile B(1)\n"
          "Integer T(2)\n"
          "B = funciu \"X.SRV:BIN\" With (T)\n"
          "If len(B) = 3 Then\n"
          "  Nap \"binaire ok\"\n"
          "Else\n"
          "  Nap \"binaire faux\"\n"
          "Endif\n"
          "End\n");
  uic::Client client;
  uic::CallAnswer bin;
  bin.result = {'|', 4, 0, 0, 0, 3, 1, 2, 3};
  client.ws_answers = {bin};
  ASSERT_NO_FATAL_FAILURE(start(client));
  std::vector<std::string> naps;
  ASSERT_NO_FATAL_FAILURE(this->naps(client, 1, &naps));
  EXPECT_EQ(naps[0], "binaire ok");
  ASSERT_NO_FATAL_FAILURE(ends(client));
}

// Execws whose dialog a key handler ends with 54 (mkstat 1024 + 54) serves
// calls without end on the target of the answer that ran the handler: each
// call reads its own blocks, every one answering a result (the code of
// the first), until the client goes.
TEST_F(RemoteSessions, ExecwsEndedBy54ServesCallsUntilTheClientGoes) {
  menu_is("Onkey 130 Titled \"cle\" Goto K7\n"
          "Execws\n"
          "End\n"
          "K7\n"
          "mkstat = 1078\n"
          "End\n");
  uic::Client client;
  client.hold = true;  // the ends of the calls (19/1) are read here
  uic::DialogAnswer key;
  key.code = 130;
  std::string target = "X.SRV:DBL";
  key.data = {0, static_cast<uint8_t>(target.size() + 2), 0, static_cast<uint8_t>(target.size())};
  key.data.insert(key.data.end(), target.begin(), target.end());
  client.dialogs = {key};
  ASSERT_NO_FATAL_FAILURE(start(client));
  uic::Frame f;
  ASSERT_TRUE(client.until("14/30", &f)) << client.error << "\n" << client.transcript << client.stderr_text();
  // One integer argument (element count 1, one value, size code 0, 302).
  const uic::Bytes desc = {0, 0, 0, 10, 0, 4, 0, 1, 0, 1, 0, 0, 1, 46};
  for (int n : {21, 5}) {
    uic::Bytes call = desc;
    uic::Bytes vals = {0, 0, 0, 8, 0, 1, 0x2E, 0, 0, 0, 0, static_cast<uint8_t>(n)};
    call.insert(call.end(), vals.begin(), vals.end());
    ASSERT_TRUE(client.send(call)) << client.error;
    ASSERT_TRUE(client.until("19/1", &f)) << client.error << "\n" << client.transcript << client.stderr_text();
    EXPECT_EQ(f.body[8] << 8 | f.body[9], 0) << n;  // no error
    uic::Bytes len, result, outs;
    ASSERT_TRUE(client.read_exact(4, &len) && client.read_exact(len[3], &result)) << client.error;
    EXPECT_EQ(result, (uic::Bytes{0x2E, 0, 0, 0, 0, static_cast<uint8_t>(2 * n)})) << n;
    ASSERT_TRUE(client.read_exact(4, &len) && client.read_exact(len[3], &outs)) << client.error;
    EXPECT_EQ(outs, (uic::Bytes{0, 0})) << n;
  }
  client.close();
  EXPECT_NE(client.wait_exit(20000), -1000) << client.stderr_text();
}

// A client below level 65 takes no calls: Calliu does nothing, funciu is
// 0, and nothing reaches the client.
TEST_F(RemoteSessions, AClientBelowLevel65IsNotCalled) {
  menu_is("Integer T(5), V\n"
          "V = 5\n"
          "Calliu \"X.SRV:CHG\" With T\n"
          "V = funciu \"X.SRV:DBL\" With (21)\n"
          "If V = 0 Then\n"
          "  Nap \"zero\"\n"
          "Else\n"
          "  Nap \"autre\"\n"
          "Endif\n"
          "End\n");
  uic::Client client;
  client.level = 64;
  ASSERT_NO_FATAL_FAILURE(start(client, "150064"));
  std::vector<std::string> naps;
  ASSERT_NO_FATAL_FAILURE(this->naps(client, 1, &naps));
  EXPECT_EQ(naps[0], "zero");
  EXPECT_EQ(client.model.call_target, "");
  ASSERT_NO_FATAL_FAILURE(ends(client));
}

}  // namespace
}  // namespace tmr
