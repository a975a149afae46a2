// cnx_writer_test.cpp - tmrora and tmrodbc as processes: the file's layout,
// the password block read back, usage errors.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/text/text.h"
#include "tools/common/tool_run_testkit.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;
using testing::ToolInstall;

// Reads the whole file in binary mode, so scrambled bytes come back unchanged.
std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// The expected password field: the scrambled block followed by its line feed.
std::string block(const std::string& pw) {
  uint8_t b[kCnxBlock];
  cnxscr(pw.c_str(), b);
  return std::string(reinterpret_cast<char*>(b), kCnxBlock) + "\n";
}

// The password of a file whose first two lines are text: the 8 bytes after
// them, taken by length.
std::string read_password(const std::string& file) {
  // Skips the first two lines. For "BASE\nscott\n…", p becomes 5 + 6 = 11.
  size_t p = file.find('\n');
  p = file.find('\n', p + 1) + 1;
  // Fewer than 8 bytes after the two lines means the block was cut short.
  if (p + kCnxBlock > file.size()) return "<short>";
  char pw[kCnxBlock];
  cnxunscr(pw, reinterpret_cast<const uint8_t*>(file.data() + p));
  // A shorter password comes back up to its first zero byte; an 8-character one fills the buffer,
  // so strnlen stops at 8.
  return std::string(pw, strnlen(pw, kCnxBlock));
}

// Each test gets its own installation copy with the application folder APP. inst_ is declared
// before app_ because app_'s initializer uses it.
class CnxWriter : public ::testing::Test {
 protected:
  ToolInstall inst_;
  std::string app_ = inst_.app("APP");
};

// The -i option is absent, so the last field is an empty line. The file must be readable and
// writable by its owner only.
TEST_F(CnxWriter, OracleLayout) {
  auto r = inst_.run(TMR_PROG_TMRORA, {"-b", "BASE", "-u", "scott", "-p", "tiger", "-d", "DATA", "APP"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(slurp(app_ + "/tmrora"), "BASE\nscott\n" + block("tiger") + "DATA\n\n");
  auto perms = fs::status(app_ + "/tmrora").permissions();
  EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// An existing, longer and world-accessible file must be replaced completely and made private. Here
// -b and -t are absent, so they become empty lines.
TEST_F(CnxWriter, OdbcLayoutAndExistingFileMadePrivate) {
  std::ofstream(app_ + "/tmrodbc") << "old contents that are longer than the new ones\n";
  fs::permissions(app_ + "/tmrodbc", fs::perms::all);
  auto r = inst_.run(TMR_PROG_TMRODBC, {"-u", "sa", "-p", "x", "-d", "SRC", "-i", "IDX", "APP"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(slurp(app_ + "/tmrodbc"), "\nsa\n" + block("x") + "SRC\n\nIDX\n");
  auto perms = fs::status(app_ + "/tmrodbc").permissions();
  EXPECT_EQ(perms & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
}

// Every prefix of the 8-character string, including the empty one, must read back unchanged.
TEST_F(CnxWriter, PasswordsOfEveryLengthReadBack) {
  const std::string full = "aZ9-b_7~";
  for (size_t n = 0; n <= full.size(); n++) {
    std::string pw = full.substr(0, n);
    auto r = inst_.run(TMR_PROG_TMRORA, {"-b", "B", "-u", "U", "-p", pw, "APP"});
    ASSERT_EQ(r.status, 0) << n << r.out;
    EXPECT_EQ(read_password(slurp(app_ + "/tmrora")), pw) << n;
  }
}

// Blocks holding a line feed or a zero byte: the field is taken by length.
TEST_F(CnxWriter, BlocksWithLineFeedAndZeroReadBack) {
  std::string with_lf, with_nul;
  char pw[kCnxBlock + 1] = "pw";
  // Varies the third to fifth characters of "pw" over printable characters starting at '!' until
  // one block with a line feed and one with a zero byte have been found.
  for (int n = 0; n < 95 * 95 * 95 && (with_lf.empty() || with_nul.empty()); n++) {
    pw[2] = static_cast<char>('!' + n % 94);
    pw[3] = static_cast<char>('!' + n / 94 % 94);
    pw[4] = static_cast<char>('!' + n / (94 * 94) % 94);
    // Only the 8 block bytes are searched, not the line feed that follows them.
    std::string b = block(pw).substr(0, kCnxBlock);
    if (with_lf.empty() && b.find('\n') != std::string::npos) with_lf = pw;
    if (with_nul.empty() && b.find('\0') != std::string::npos) with_nul = pw;
  }
  ASSERT_FALSE(with_lf.empty());
  ASSERT_FALSE(with_nul.empty());
  for (const std::string& p : {with_lf, with_nul}) {
    auto r = inst_.run(TMR_PROG_TMRODBC, {"-u", "U", "-p", p, "-d", "S", "-t", "T", "APP"});
    ASSERT_EQ(r.status, 0) << r.out;
    std::string file = slurp(app_ + "/tmrodbc");
    EXPECT_EQ(read_password(file), p);
    // The fields after the block (-d, -t, then the absent -i) must sit where they belong, which
    // shows that the block was taken by length.
    EXPECT_EQ(file.substr(file.size() - 5), "S\nT\n\n");
  }
}

TEST_F(CnxWriter, PasswordFromStandardInput) {
  auto r = inst_.run(TMR_PROG_TMRORA, {"-b", "B", "-u", "U", "-p", "-", "APP"}, "s3cret\n");
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_EQ(read_password(slurp(app_ + "/tmrora")), "s3cret");
  // Nine characters on standard input give the same refusal as nine on the command line.
  r = inst_.run(TMR_PROG_TMRORA, {"-b", "B", "-u", "U", "-p", "-", "APP"}, "ninechars\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("le mot de passe a plus de 8 caracteres"), std::string::npos) << r.err;
}

// A password the file cannot hold is named as such by both tools, never
// blamed on another option.
TEST_F(CnxWriter, APasswordOfMoreThanEightCharactersIsNamed) {
  // Covers both tools and a password given before the other options. The refusal must name the
  // password, print the usage, and write no file.
  struct Case {
    const char* prog;
    std::vector<std::string> args;
  } cases[] = {
      {TMR_PROG_TMRORA, {"-b", "B", "-u", "U", "-p", "123456789", "APP"}},
      {TMR_PROG_TMRORA, {"-p", "a-long-password", "-b", "B", "-u", "U", "APP"}},
      {TMR_PROG_TMRODBC, {"-u", "U", "-p", "123456789", "-d", "SRC", "APP"}},
  };
  for (const auto& c : cases) {
    auto r = inst_.run(c.prog, c.args);
    EXPECT_EQ(r.status, 1) << c.prog;
    EXPECT_EQ(r.err, std::string(c.prog) + " : le mot de passe a plus de 8 caracteres\n") << c.prog;
    EXPECT_EQ(r.out.rfind("Usage :\r\n", 0), 0u) << c.prog;
    EXPECT_FALSE(fs::exists(app_ + "/tmrora")) << c.prog;
    EXPECT_FALSE(fs::exists(app_ + "/tmrodbc")) << c.prog;
  }
}

// Each breach must give status 1, exactly the usage text, and no file.
TEST_F(CnxWriter, UsageErrors) {
  const std::string prog = TMR_PROG_TMRORA;
  const std::string ora_usage = "Usage :\r\n    " + prog +
                                " -b base -u user -p mot_de_passe\n [ -d tablespace des donnees ]\n"
                                " [ -i tablespace des index ]\n nom_de_l'appli\n"
                                " -? -h : Affiche l'Usage\n";
  struct Case {
    const char* why;
    std::vector<std::string> args;
  } cases[] = {
      {"nine characters", {"-b", "B", "-u", "U", "-p", "123456789", "APP"}},
      {"repeated option", {"-b", "B", "-b", "C", "-u", "U", "-p", "p", "APP"}},
      {"missing -b", {"-u", "U", "-p", "p", "APP"}},
      {"no application", {"-b", "B", "-u", "U", "-p", "p"}},
      {"two words", {"-b", "B", "-u", "U", "-p", "p", "APP", "X"}},
      {"unknown option", {"-b", "B", "-u", "U", "-p", "p", "-z", "APP"}},
  };
  for (const auto& c : cases) {
    auto r = inst_.run(TMR_PROG_TMRORA, c.args);
    EXPECT_EQ(r.status, 1) << c.why;
    EXPECT_EQ(r.out, ora_usage) << c.why;
    EXPECT_FALSE(fs::exists(app_ + "/tmrora")) << c.why;
  }
  // tmrodbc requires -d, and its usage must show that line.
  auto r = inst_.run(TMR_PROG_TMRODBC, {"-u", "U", "-p", "p", "APP"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find(" -d source_de_donnees \n"), std::string::npos);
}

// The exit status is the error number reported for the missing application.
TEST_F(CnxWriter, MissingApplication) {
  auto r = inst_.run(TMR_PROG_TMRORA, {"-b", "B", "-u", "U", "-p", "p", "NOAPP"});
  EXPECT_EQ(r.err, "NOAPP : Application Inexistante\n");
  EXPECT_EQ(r.status, 73);
}

}  // namespace
}  // namespace tmr
