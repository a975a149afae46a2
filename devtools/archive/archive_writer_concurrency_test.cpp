// archive_writer_concurrency_test.cpp - several writer processes changing
// one archive while this process loads its units in a loop: every load
// gives a whole unit, and the archive is consistent afterwards.
//
// The writers are this test program run again through the system layer's
// command pipe (popenw32), with the test WriterProcess selected and its
// role in the environment variable TMR_ATX_CHILD ("root id keep").
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/units/units.h"
#include "core/sys/sys.h"
#include "devtools/archive/archive_writer_internal.h"
#include "devtools/archive/archive_writer_testkit.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

constexpr int kWriters = 3;       // keeping the archive; one more without
constexpr int kIterations = 25;   // units written by each writer
constexpr int kShared = 4;        // names every writer replaces

std::string shared_name(int i) { return "U" + std::to_string(i % kShared); }

// The size of a unit by its marker: every version has blocks of its own.
int size_of(uint32_t marker) { return 1 + static_cast<int>(marker * 37 % 300); }

class ArchiveConcurrency : public ArchiveWriterTest {
 protected:
  void SetUp() override {
    const char* role = sys_getenv("TMR_ATX_CHILD");
    if (role == nullptr) {
      ArchiveWriterTest::SetUp();
      return;
    }
    std::istringstream in(role);
    in >> root_ >> id_ >> keep_ >> epoch_ms_;
    child_ = true;
    enter(root_);
  }
  void TearDown() override {
    if (!child_) {
      ArchiveWriterTest::TearDown();
      return;
    }
    leave();
    std::ofstream(root_ + "/done." + std::to_string(id_)) << "done";
  }

  // Milliseconds since the epoch of the test: the writers' clock. Blocks
  // freed by one writer are reusable by the others a millisecond later, not
  // a second, so that the reader meets reused blocks many times.
  static int64_t now_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  }

  // The writer: replaces the shared units and adds names of its own, once
  // the reader has begun (on a loaded machine the writers could otherwise
  // be done before the reader's first load).
  void write_units() {
    auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(root_ + "/reading") && std::chrono::steady_clock::now() < limit)
      sys_sleep_ms(1);
    ASSERT_TRUE(std::filesystem::exists(root_ + "/reading"));
    AtxCtx ctx;
    open(&ctx, keep_);
    for (int i = 0; i < kIterations; ++i) {
      ctx.fixed_time = static_cast<uint32_t>(1000 + now_ms() - epoch_ms_);
      auto marker = static_cast<uint32_t>(1000 * id_ + i);
      std::string own = (keep_ ? "N" : "L") + std::to_string(id_) + "_" + std::to_string(i);
      ASSERT_EQ(put(&ctx, keep_ ? shared_name(i).c_str() : own.c_str(), marker, size_of(marker)), 0)
          << err_name();
      if (keep_ && i % 5 == 0) {
        ASSERT_EQ(put(&ctx, own.c_str(), marker, 2), 0) << err_name();
      }
    }
    EXPECT_EQ(arch_close(&ctx), 0);
  }

  // Loads `name`: the load must succeed and give a whole unit of one
  // version.
  void load_whole(const std::string& name) {
    int r = 0;
    CodeUnit* got = load(name.c_str(), &r);
    ASSERT_NE(got, nullptr) << name << " error " << r << " " << err_name();
    ASSERT_GE(gc_len(&got->ints), 1);
    auto marker = static_cast<uint32_t>(gtint(got, 1));
    CodeUnit* want = marker_unit(marker, size_of(marker));
    EXPECT_TRUE(same_pools(got, want)) << name << " marker " << marker;
    free_unit(want);
    free_unit(got);
  }

  bool all_done() const {
    for (int id = 1; id <= kWriters + 1; ++id) {
      if (!std::filesystem::exists(root_ + "/done." + std::to_string(id))) return false;
    }
    return true;
  }

  bool child_ = false;
  int id_ = 0;
  int keep_ = 1;
  int64_t epoch_ms_ = 0;
};

TEST_F(ArchiveConcurrency, WriterProcess) {
  if (!child_) GTEST_SKIP() << "run by WritersAndAReaderAtOnce";
  write_units();
}

TEST_F(ArchiveConcurrency, WritersAndAReaderAtOnce) {
  if (child_) GTEST_SKIP();
  // First versions, so that the reader finds every shared unit at once.
  {
    AtxCtx ctx;
    open(&ctx);
    for (uint32_t i = 0; i < kShared; ++i) ASSERT_EQ(put(&ctx, shared_name(i).c_str(), i, size_of(i)), 0);
    arch_close(&ctx);
  }
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::string command = self + " --gtest_filter=ArchiveConcurrency.WriterProcess";
  std::vector<std::FILE*> writers;
  int64_t epoch = now_ms();
  for (int id = 1; id <= kWriters + 1; ++id) {
    int keep = id <= kWriters ? 1 : 0;
    std::string role = root_ + " " + std::to_string(id) + " " + std::to_string(keep) + " " +
                       std::to_string(epoch);
    sys_setenv("TMR_ATX_CHILD", role.c_str());
    std::FILE* out = nullptr;
    ASSERT_EQ(popenw32(command.c_str(), "r", &out), 0);
    writers.push_back(out);
  }
  sys_setenv("TMR_ATX_CHILD", nullptr);

  // Load while they write (bounded: the writers end long before); they
  // begin once the first loads are done.
  auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  bool begun = false;
  do {
    for (int i = 0; i < kShared; ++i) load_whole(shared_name(i));
    if (!begun) std::ofstream(root_ + "/reading") << "reading";
    begun = true;
  } while (!all_done() && std::chrono::steady_clock::now() < limit && !HasFailure());
  for (std::FILE* out : writers) {
    std::string text;
    char buf[512];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, out)) > 0) text.append(buf, n);
    EXPECT_EQ(pclosew32(out), 0) << text;
  }
  EXPECT_TRUE(all_done());

  // Afterwards: the free space is consistent, every block in use belongs to
  // a unit of the index, no name was added twice, every unit loads whole.
  AtxCtx ctx;
  open(&ctx);
  const char* why = "";
  int used = atx_chk(ctx.dat, &why);
  ASSERT_GE(used, 0) << why;
  std::ifstream in(root_ + "/APP/atx.ind", std::ios::binary);
  std::string index((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(index.size() % kIndEntry, 0u);
  std::set<std::string> names;
  int archived = 0;
  for (size_t at = 0; at < index.size(); at += kIndEntry) {
    std::string name(index.c_str() + at + kIndNameOff, strnlen(index.c_str() + at + kIndNameOff, 12));
    ASSERT_FALSE(name.empty());
    EXPECT_TRUE(names.insert(name).second) << "added twice: " << name;
    auto pos = wire_get32u(reinterpret_cast<const uint8_t*>(index.data()) + at + kIndPosOff);
    if (name[0] == 'L') {
      EXPECT_EQ(pos, 1u) << name;
      continue;
    }
    ++archived;
    EXPECT_EQ(atx_live(ctx.dat, pos), 1) << name;
  }
  int own = kWriters * ((kIterations + 4) / 5) ;
  EXPECT_EQ(archived, kShared + own);
  EXPECT_EQ(static_cast<int>(names.size()), kShared + own + kIterations);
  EXPECT_EQ(used, kAtxPositions * archived);
  arch_close(&ctx);
  for (int i = 0; i < kShared; ++i) load_whole(shared_name(i));
}

}  // namespace
}  // namespace tmr
