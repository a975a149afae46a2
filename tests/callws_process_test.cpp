// callws_process_test.cpp - Callws through the real programs: three
// screens compiled by scrcomp, a process compiled by prcomp that loads
// them, fills the two input screens and calls a web-services server (the
// test's own, tests/support/wss_server.h, on 127.0.0.1); tamrol runs it in
// background mode and writes what the third screen holds afterwards.
//
// IN1: NOM (text of 10) on line 2, QTE (integer) on line 3.
// IN2: PRIX (integer) on line 2, TAB (3 integers) on line 3.
// OUT: LIB (text of 20) on line 2, TOTAL (integer) on line 3, TAB (3
//      integers) on line 4.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/app_testkit.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"
#include "tests/support/wss_server.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

std::string field(const std::string& name, int type, int len, int line, int dim = 0) {
  std::string decl = name + "\t" + std::to_string(type) + "\t" + std::to_string(len);
  if (dim > 0) decl += "\t" + std::to_string(dim);
  return "{\n" + decl + "\n" + std::to_string(line) + ",2\t\"A10\"\t1\n0\t1\n\n}\n";
}

std::string screen(const std::string& title, const std::string& fields) {
  return "#<TmrVL> @(#) 1.0.0.0 " + title + "\n0,0\t24,80\n" + fields;
}

// An integer entry of an outputs block: argument 0, the index, the value.
void int_entry(Bytes* b, int index, int value) {
  Bytes e = {0, 0, 0, static_cast<uint8_t>(index), 0x2E, 0, static_cast<uint8_t>(value >> 24),
             static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  b->insert(b->end(), e.begin(), e.end());
}

// A long-text entry ("}", size code 4, the UTF-8 bytes counted).
void text_entry(Bytes* b, int index, const std::string& utf8) {
  size_t n = utf8.size();
  Bytes e = {0, 0, 0, static_cast<uint8_t>(index), '}', 4, 0, 0, static_cast<uint8_t>(n >> 8),
             static_cast<uint8_t>(n)};
  e.insert(e.end(), utf8.begin(), utf8.end());
  b->insert(b->end(), e.begin(), e.end());
}

class CallwsProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_, tmp_.path() + "/reg", {"ECR", "MCHTRA"},
                                           testkit::kNoLogonEnv);
    ASSERT_EQ(a.why, "");
    env_ = a.env;
    app_ = a.app;
    const std::pair<std::string, std::string> screens[] = {
        {"IN1", screen("Entree", field("NOM", 378, 10, 2) + field("QTE", 302, 4, 3))},
        {"IN2", screen("Tarif", field("PRIX", 302, 4, 2) + field("TAB", 302, 4, 3, 3))},
        {"OUT", screen("Sortie", field("LIB", 378, 20, 2) + field("TOTAL", 302, 4, 3) +
                                     field("TAB", 302, 4, 4, 3))},
    };
    for (const auto& [name, source] : screens) {
      std::ofstream(app_ + "/ECR/" + name + ".srm", std::ios::binary) << source;
      testkit::RunResult r = testkit::run({TMR_SCRCOMP, "APP", name}, env_, 1);
      ASSERT_EQ(r.status, 0) << name << ": " << r.out << r.err;
    }
  }

  testkit::TempDir tmp_{"tmrcallws"};
  std::string inst_ = tmp_.path() + "/inst";
  std::string app_;
  std::vector<std::string> env_;
};

// Three calls on one connection: the first fills OUT (a long text in UTF-8,
// an integer, one element of an array); the second is answered with the
// server's error 53, which the statement raises named by the server's
// message; the third's answer names an element beyond TOTAL and is refused
// whole (30): OUT keeps what the first call stored. A Callws of two
// screens is refused (69) before anything is sent.
TEST_F(CallwsProcess, SendsTwoScreensAndFillsTheThird) {
  testkit::WssAnswer filled;
  filled.outputs = {0, 3};
  text_entry(&filled.outputs, 0, "Total r\xc3\xa9gl\xc3\xa9");
  int_entry(&filled.outputs, 0, 1234);
  int_entry(&filled.outputs, 2, 7);
  testkit::WssAnswer failed;
  failed.err = 53;
  failed.proc = "WSS";
  failed.msg = "service indisponible";
  testkit::WssAnswer beyond;
  beyond.outputs = {0, 2};
  text_entry(&beyond.outputs, 0, "x");
  int_entry(&beyond.outputs, 5, 99);
  testkit::WssServer srv({filled, failed, beyond});
  ASSERT_TRUE(srv.ok());
  std::string server = "127.0.0.1:" + std::to_string(srv.port());
  std::string call = "Callws \"facture\", \"calcul\", \"" + server + "\" Using [M:IN1], [M:IN2], [M:OUT]";
  testkit::RunResult r = testkit::app_compile(
      TMR_PRCOMP, env_, inst_, "MENU",
      "tmrifs = \";\"\n"
      "Openo \"OUT\", 0\n"
      "Mask \"IN1\" [M:IN1], \"IN2\" [M:IN2], \"OUT\" [M:OUT]\n"
      "[M:IN1]NOM = \"Dupont\"\n"
      "[M:IN1]QTE = 3\n"
      "[M:IN2]PRIX = 25\n"
      "[M:IN2]TAB(1) = 9\n" +
          call + " \"un\" : \"deux\" @ \"trois\"\n"
          "Wrseq len([M:OUT]LIB), [M:OUT]TOTAL, [M:OUT]TAB(0), [M:OUT]TAB(2)\n"
          "Onerrgo E1\n" +
          call + "\n"
          "Wrseq \"passe\"\n"
          "End\n"
          "E1\n"
          "Wrseq errn, errm\n"
          "Onerrgo E2\n" +
          call + "\n"
          "Wrseq \"passe\"\n"
          "End\n"
          "E2\n"
          "Wrseq errn, len([M:OUT]LIB), [M:OUT]TOTAL, [M:OUT]TAB(2)\n"
          "Onerrgo E3\n"
          "Callws \"a\", \"b\", \"" + server + "\" Using [M:IN1], [M:IN2]\n"
          "Wrseq \"passe\"\n"
          "End\n"
          "E3\n"
          "Wrseq errn\n");
  ASSERT_EQ(r.status, 0) << r.out;
  r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env_, 1, "", 20000);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(srv.problems(), "");

  std::vector<std::string> lines;
  std::istringstream out(testkit::slurp(app_ + "/OUT"));
  for (std::string line; std::getline(out, line);) lines.push_back(line);
  ASSERT_EQ(lines.size(), 4u) << testkit::slurp(app_ + "/OUT");
  // 11 characters: the text was decoded as UTF-8.
  EXPECT_EQ(lines[0], "11;1234;0;7");
  EXPECT_EQ(lines[1].rfind("53;", 0), 0u) << lines[1];
  EXPECT_NE(lines[1].find("service indisponible"), std::string::npos) << lines[1];
  EXPECT_EQ(lines[2], "30;11;1234;7");
  EXPECT_EQ(lines[3], "69");

  std::vector<testkit::WssRequest> reqs = srv.requests();
  ASSERT_EQ(reqs.size(), 3u);
  const testkit::WssRequest& q = reqs[0];
  EXPECT_EQ(q.first_byte % 100, 11);
  // L1, L2, then T3, T1, T2.
  EXPECT_EQ(q.texts, (std::vector<std::string>{"facture", "calcul", "trois", "un", "deux"}));
  EXPECT_EQ(reqs[1].texts, (std::vector<std::string>{"facture", "calcul", "", "", ""}));
  for (int s = 0; s < 3; ++s) {
    EXPECT_NE(q.entries[s], 0) << s;
    EXPECT_NE(q.sizes[s][0], 0) << s;  // the expression nodes
  }
  // IN1: NOM (1 element, size code 10), QTE (size code 4); then their
  // values.
  EXPECT_EQ(q.blocks[0], (Bytes{0, 6, 0, 1, 0, 1, 0, 10, 0, 1, 0, 1, 0, 4}));
  EXPECT_EQ(q.blocks[1], (Bytes{0, 2, 'z', 6, 0, 'D', 0, 'u', 0, 'p', 0, 'o', 0, 'n', 0, 't', 0, 0,
                                0x2E, 0, 0, 0, 0, 3}));
  // IN2: PRIX, TAB of 3.
  EXPECT_EQ(q.blocks[2], (Bytes{0, 6, 0, 1, 0, 1, 0, 4, 0, 3, 0, 3, 0, 4}));
  EXPECT_EQ(q.blocks[3], (Bytes{0, 4, 0x2E, 0, 0, 0, 0, 25, 0x2E, 0, 0, 0, 0, 0, 0x2E, 0, 0, 0, 0, 9,
                                0x2E, 0, 0, 0, 0, 0}));
  // One connection for the three calls: an answered error leaves it open.
  for (const auto& req : reqs) EXPECT_EQ(req.connection, 1);
}

}  // namespace
}  // namespace tmr
