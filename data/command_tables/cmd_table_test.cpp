// cmd_table_test.cpp - a command's output read as a table.
#include "data/command_tables/cmd_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/mem/mem.h"

namespace tmr {
namespace {

constexpr int kCmdFields = 3;

// Reads a record and gives its fields as texts (empty for empty fields).
std::vector<std::string> fields(const uint8_t* rec) {
  std::vector<std::string> out;
  for (int k = 0; k < kCmdFields; k++) {
    const char* p = reinterpret_cast<const char*>(rec + k * kCmdField);
    out.emplace_back(p, strnlen(p, kCmdField));
  }
  return out;
}

using F = std::vector<std::string>;

TEST(CmdTable, WordsOfEachLineAndTheLastLineWithoutLineFeed) {
  CmdTable t;
  ASSERT_EQ(cmd_open(&t, "printf 'a  b\\nc d'", kCmdFields), 0) << err_name();
  uint8_t rec[kCmdFields * kCmdField];
  ASSERT_EQ(cmd_read(&t, 0, rec), 0);
  EXPECT_EQ(fields(rec), (F{"a", "b", ""}));
  ASSERT_EQ(cmd_read(&t, 2, rec), 0);
  EXPECT_EQ(fields(rec), (F{"c", "d", ""}));
  EXPECT_EQ(cmd_read(&t, 2, rec), 4);
  ASSERT_EQ(cmd_read(&t, 3, rec), 0);  // previous after the end: the last line
  EXPECT_EQ(fields(rec), (F{"c", "d", ""}));
  ASSERT_EQ(cmd_read(&t, 3, rec), 0);
  EXPECT_EQ(fields(rec), (F{"a", "b", ""}));
  EXPECT_EQ(cmd_read(&t, 3, rec), 4);  // nothing before the first
  ASSERT_EQ(cmd_read(&t, 1, rec), 0);
  EXPECT_EQ(fields(rec), (F{"c", "d", ""}));
  ASSERT_EQ(cmd_read(&t, 0, rec), 0);
  ASSERT_EQ(cmd_read(&t, 4, rec), 0);  // current: the same record again
  EXPECT_EQ(fields(rec), (F{"a", "b", ""}));
  EXPECT_EQ(cmd_read(&t, 5, rec), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), "rd_sys");
  cmd_close(&t);
}

TEST(CmdTable, EmptyOutputHasNoRecord) {
  CmdTable t;
  ASSERT_EQ(cmd_open(&t, "true", kCmdFields), 0);
  uint8_t rec[kCmdFields * kCmdField];
  EXPECT_EQ(cmd_read(&t, 0, rec), 4);
  EXPECT_EQ(cmd_read(&t, 1, rec), 4);
  EXPECT_EQ(cmd_read(&t, 4, rec), 4);
  cmd_close(&t);
}

// Lines of 300 and 256 characters: pieces of 256, and a full piece
// followed by its line feed gives no empty record.
TEST(CmdTable, LongLinesAreCutInPiecesOf256) {
  struct Case {
    const char* command;
    std::vector<size_t> lengths;
  } cases[] = {
      {"printf %0300d 0", {255, 44}},       // first word cut at 255 characters
      {"printf %0256d\\n 0", {255}},
      {"printf %0256d\\n%02d 0 7", {255, 2}},
      {"printf x\\n\\ny", {1, 0, 1}},        // an empty line is an empty record
  };
  for (const auto& c : cases) {
    CmdTable t;
    ASSERT_EQ(cmd_open(&t, c.command, kCmdFields), 0) << c.command;
    uint8_t rec[kCmdFields * kCmdField];
    std::vector<size_t> got;
    for (int mode = 0; cmd_read(&t, mode, rec) == 0; mode = 2)
      got.push_back(strnlen(reinterpret_cast<char*>(rec), kCmdField));
    EXPECT_EQ(got, c.lengths) << c.command;
    cmd_close(&t);
  }
}

TEST(CmdTable, CommandOnAnotherServerIsRefused) {
  CmdTable t;
  raz_err();
  EXPECT_EQ(cmd_open(&t, "host@ls", kCmdFields), -E_SYSTEM);
  EXPECT_STREQ(err_name(), "host");
  EXPECT_EQ(cmd_open(&t, "@printf x", kCmdFields), 0);  // empty server: this machine
  cmd_close(&t);
}

// A server's command: the whole text is one shell command line (its @
// and quotes included), never split into a server part or into words.
TEST(CmdTable, ServerCommandIsOneShellWord) {
  struct Case {
    const char* command;
    const char* first;
  } cases[] = {
      {"echo a@b", "a@b"},
      {"printf '%s\\n' 'x y' | tr ' ' _", "x_y"},
  };
  for (const Case& c : cases) {
    CmdTable t;
    ASSERT_EQ(cmd_run(&t, c.command, kCmdFields, kCmdShell), 0) << c.command;
    uint8_t rec[kCmdFields * kCmdField];
    ASSERT_EQ(cmd_read(&t, 0, rec), 0) << c.command;
    EXPECT_STREQ(reinterpret_cast<char*>(rec), c.first) << c.command;
    cmd_close(&t);
  }
}

}  // namespace
}  // namespace tmr
