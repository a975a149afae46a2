// perf_data_test.cpp - collections of the counters library over a private
// performance memory, and its reader program.
#include "frontend/perfdata/perf_data.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"
#include "frontend/perf/perf.h"
#include "frontend/perf/perf_testkit.h"
#include "frontend/perfdata/perf_data_format.h"
#include "frontend/perfdata/perf_data_print.h"

namespace tmr {
namespace {

using testing::OtherOpen;
using testing::PerfNamespace;

// The registry of the title indices (First Counter 1000, First Help 1001).
class PerfDataTest : public ::testing::Test {
 protected:
  // The registry lives as a directory tree under a temporary directory named by TMRREG. First
  // Counter 1000 makes the objects 1000 and 1018.
  void SetUp() override {
    std::string key = reg_.path() + "/HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/TMRMNT150/Performance";
    std::filesystem::create_directories(key);
    std::ofstream(key + "/values") << "First Counter:dword=1000\nFirst Help:dword=1001\n";
    sys_setenv("TMRREG", reg_.path().c_str());
  }
  // This closes any open the test left; a close without an open does nothing.
  void TearDown() override {
    pd_close();
    sys_setenv("TMRREG", nullptr);
  }
  // One collection into a buffer of `size` bytes; the answer as text.
  uint32_t collect(const char* value, uint32_t size, std::string* text, uint32_t* bytes_out = nullptr) {
    // The 64 bytes of 0xAB past `size` are checked after the collection, so any write beyond the
    // given size fails the test.
    std::vector<uint8_t> buf(size + 64, 0xAB);
    uint8_t* p = buf.data();
    uint32_t bytes = size, objects = 0;
    uint32_t r = pd_collect(value, &p, &bytes, &objects);
    if (bytes_out != nullptr) *bytes_out = bytes;
    for (size_t i = size; i < buf.size(); ++i) EXPECT_EQ(buf[i], 0xAB) << "written past the buffer";
    if (r == 0) {
      EXPECT_EQ(p, buf.data() + bytes);
      EXPECT_EQ(pd_print(buf.data(), bytes, objects, text), 0);
    }
    return r;
  }
  testkit::TempDir reg_;
  // Members are destroyed in reverse order, so the shared objects are removed before the registry
  // directory.
  PerfNamespace ns_;
};

TEST_F(PerfDataTest, WithoutADaemonBothObjectsComeWithTheirZeroedReserve) {
  ASSERT_EQ(pd_open(), 0u);
  std::string text;
  uint32_t bytes = 0;
  ASSERT_EQ(collect(nullptr, 4096, &text, &bytes), 0u);
  // The daemon object is 384+92 = 476 and the session object 304+84 = 388. One byte less returns
  // kPdMoreData and reports 0 bytes.
  EXPECT_EQ(bytes, 384u + 92 + 304 + 84);
  EXPECT_EQ(text,
            "object 1000 counters 8 instances 0 length 476\n"
            "object 1018 counters 6 instances 0 length 388\n");
  text.clear();
  EXPECT_EQ(collect("Global", bytes - 1, &text, &bytes), kPdMoreData);
  EXPECT_EQ(bytes, 0u);
}

// "x1018" is not a number, so only 1000 is listed. "Glob" is global by the prefix rule, and "42"
// names neither object.
TEST_F(PerfDataTest, ValueNamesChooseTheObjects) {
  ASSERT_EQ(pd_open(), 0u);
  struct Row {
    const char* value;
    const char* expect;
  } rows[] = {
      {"Foreign", ""},
      {"1018", "object 1018 counters 6 instances 0 length 388\n"},
      {"7 1000 x1018", "object 1000 counters 8 instances 0 length 476\n"},
      {"Costly", "object 1000 counters 8 instances 0 length 476\nobject 1018 counters 6 instances 0 length 388\n"},
      {"Glob", "object 1000 counters 8 instances 0 length 476\nobject 1018 counters 6 instances 0 length 388\n"},
      {"42", ""},
  };
  for (const Row& r : rows) {
    std::string text;
    ASSERT_EQ(collect(r.value, 4096, &text), 0u) << r.value;
    EXPECT_EQ(text, r.expect) << r.value;
  }
}

TEST_F(PerfDataTest, LiveDaemonsAndSessionsBecomeInstances) {
  ASSERT_EQ(shattach(7200, "tmrdsrv"), 0);
  ASSERT_EQ(crshtmr(7200), 0);
  ASSERT_EQ(fndslot(7200), 0);
  ASSERT_EQ(majmxconnect(), 0);
  // Two sessions live (their lock bytes held), a third one dead.
  PerfBlock b;
  int held = 0;
  ASSERT_EQ(opshtmr(7200, &held, 0, &b), 0);
  // This open holds lock bytes 0 and 2 as another process would, leaving slot 1 dead. It stays
  // open until the collection is done.
  OtherOpen sessions("TMR7200", kPerfSessionBlockSize);
  for (int j = 0; j < 3; ++j) {
    uint8_t* s = b.view + j * kPerfSessionSlotSize;
    s[kSsInUse] = 1;
    le_put32(s + kSsPid, 100 + j);
    for (int k = 0; k < 4; ++k) le_put32(s + kSsCounters + 4 * k, 10 * j + k);
    if (j != 1) {
      ASSERT_EQ(sys_byte_lock(sessions.fd, j), 1);
    }
  }
  // The mutex is released and the block closed before the library opens, so the collection's wait
  // on this mutex is not held up by it.
  if (held) sys_mutex_release(&b.mutex);
  perf_block_close(&b);

  ASSERT_EQ(pd_open(), 0u);
  std::string text;
  ASSERT_EQ(collect(nullptr, 4096, &text), 0u);
  // The sums are 2+22 = 24 and 3+23 = 26. The session object is 304 + 2*76 = 456 written; the
  // daemon keeps its 476 reserve because the session object follows.
  EXPECT_EQ(text,
            "object 1000 counters 8 instances 1 length 476\n"
            "  instance tmrdsrv id -1: 2 0 1 0 24 26 24 26\n"
            "object 1018 counters 6 instances 2 length 456\n"
            "  instance tamrol:100 id 100: 0 1 0 1 2 3\n"
            "  instance tamrol:102 id 102: 20 21 20 21 22 23\n");
}

// With a 31-character service name and ten-digit pids, each session needs 88 bytes. The answer
// must exceed the reserves and still fail one byte short.
TEST_F(PerfDataTest, LongNamesAndManySessionsAreSizedFromWhatIsLive) {
  ASSERT_EQ(shattach(7300, "a-service-name-of-thirty-one-ch"), 0);
  ASSERT_EQ(crshtmr(7300), 0);
  PerfBlock b;
  int held = 0;
  ASSERT_EQ(opshtmr(7300, &held, 0, &b), 0);
  OtherOpen sessions("TMR7300", kPerfSessionBlockSize);
  for (int j = 0; j < kPerfSessionSlots; ++j) {
    uint8_t* s = b.view + j * kPerfSessionSlotSize;
    s[kSsInUse] = 1;
    le_put32(s + kSsPid, 1000000000u + j);  // ten-digit process ids: long names
    ASSERT_EQ(sys_byte_lock(sessions.fd, j), 1);
  }
  if (held) sys_mutex_release(&b.mutex);
  perf_block_close(&b);
  ASSERT_EQ(pd_open(), 0u);
  // The daemon slot says 0 sessions; 256 are live and their names are
  // longer than the fixed reserve: the size must follow what is live.
  std::string text;
  uint32_t bytes = 0;
  ASSERT_EQ(collect(nullptr, 1 << 16, &text, &bytes), 0u);
  EXPECT_GT(bytes, 384u + 92 + 304 + 256u * 84);
  std::string ignored;
  EXPECT_EQ(collect(nullptr, bytes - 1, &ignored), kPdMoreData);
}

// Run on the library alone, the reader prints the 864-byte answer. With "Global" and 863 it exits
// with status 1 and prints the short-buffer code 234.
TEST_F(PerfDataTest, TheReaderProgramPrintsTheObjectsAndTheShortBufferCode) {
  std::string lib = std::string(TMR_BINARY_DIR) + "/frontend/tmrmnt130.so";
  std::string reader = std::string(TMR_BINARY_DIR) + "/frontend/tmrperf";
  auto run = [&](std::vector<std::string> args, std::string* out) {
    args.insert(args.begin(), reader);
    testkit::RunResult r = testkit::run(args, {}, 0, "", 5000);
    *out += r.out;
    return r.status;
  };
  std::string out;
  EXPECT_EQ(run({lib}, &out), 0);
  EXPECT_EQ(out,
            "bytes 864 objects 2\n"
            "object 1000 counters 8 instances 0 length 476\n"
            "object 1018 counters 6 instances 0 length 388\n");
  out.clear();
  EXPECT_EQ(run({lib, "Global", "863"}, &out), 1);
  EXPECT_EQ(out, "collect : 234\n");
}

// An empty name and any prefix match of "Global" are global. Tokens with letters in them never
// match, surrounding blanks are allowed, and a twenty-digit number does not match 0.
TEST(PerfValueName, KindsAndLists) {
  EXPECT_EQ(valuekind(nullptr), kVkGlobal);
  EXPECT_EQ(valuekind(""), kVkGlobal);
  EXPECT_EQ(valuekind("Glob"), kVkGlobal);
  EXPECT_EQ(valuekind("GlobalX"), kVkGlobal);
  EXPECT_EQ(valuekind("Foreign"), kVkForeign);
  EXPECT_EQ(valuekind("Costly"), kVkCostly);
  EXPECT_EQ(valuekind("1000 1018"), kVkList);
  EXPECT_EQ(inlist(1018, "1000 1018"), 1);
  EXPECT_EQ(inlist(1018, "1000 10x18 1018x"), 0);
  EXPECT_EQ(inlist(18, "  18  "), 1);
  EXPECT_EQ(inlist(0, "99999999999999999999"), 0);
}

}  // namespace
}  // namespace tmr
