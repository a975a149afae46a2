// loc_commit_test.cpp - commits, rollbacks and killed writers of local
// tables: nothing committed is lost, nothing uncommitted is read, and the
// count always equals the records read.
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "core/values/values.h"
#include "data/local_tables/loc_table.h"
#include "data/local_tables/loc_table_testkit.h"
#include "data/local_tables/local_tables.h"

namespace tmr {
namespace {

// SEQ 32-bit, NOM text 8: record length 12.
const LocField kFields[] = {{0, VT_INT, 0, 1}, {4, VT_TEXT8, 8, 1}};
constexpr int kCommitRec = 12;

std::string rec(int seq) {
  std::string r(kCommitRec, '\0');
  wire_put32(reinterpret_cast<uint8_t*>(r.data()), seq);
  std::memcpy(r.data() + 4, "ROW", 3);
  return r;
}
const uint8_t* commit_bytes(const std::string& s) {
  return reinterpret_cast<const uint8_t*>(s.data());
}

int open_t(LocTable* t, int kind, int flags, ZoneHandle z) {
  return lt_open(t, kind, "ART", flags, kCommitRec, kFields, 2, z, 5000);
}

// The sequence numbers a table's reader finds, and its count.
std::vector<int> rows_of(LocTable* t, int32_t* count) {
  std::vector<int> v;
  for (int r = lt_read(t, 0); r == 0; r = lt_read(t, 2)) v.push_back(wire_get32(t->rec));
  if (count != nullptr && lt_count(t, count) < 0) *count = -1;
  return v;
}

std::vector<int> seq(int from, int to) {
  std::vector<int> v;
  for (int i = from; i < to; i++) v.push_back(i);
  return v;
}

struct ReadArgs {
  ZoneHandle zone;
  int kind;
  int pipe;
};

// Another session reading the table: writes the count it is told and the
// sequence numbers it reads (4 bytes each), then -1.
int reader(void* p) {
  auto* a = static_cast<ReadArgs*>(p);
  lt_test_forget();  // a session of its own
  LocTable t;
  if (open_t(&t, a->kind, kLocRead, a->zone) < 0) return 1;
  int32_t n = -1;
  std::vector<int> v = rows_of(&t, &n);
  v.insert(v.begin(), n);
  v.push_back(-1);
  for (int x : v) {
    uint8_t b[4];
    wire_put32(b, x);
    if (sys_fd_write(a->pipe, b, 4) < 0) return 2;
  }
  return lt_close(&t) < 0 ? 3 : 0;
}

class LocCommit : public LocTableTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    LocTableTest::SetUp();
    ASSERT_EQ(lt_create(GetParam(), "ART", "APP"), 0);
  }
  void TearDown() override {
    if (lt_intrans()) lt_trend(0);
    LocTableTest::TearDown();
  }
  int kind() const { return GetParam(); }
  // What a reader of another session (a process) reads, and the count it
  // is told.
  std::vector<int> others_read(int32_t* count = nullptr) {
    int fds[2];
    if (sys_pipe(fds) < 0) return {-2};
    ReadArgs a{zone_, kind(), fds[1]};
    int pid = sys_fork_call(reader, &a);
    sys_close(fds[1]);
    std::vector<int> v;
    uint8_t b[4];
    while (pid > 0 && sys_fd_read(fds[0], b, 4) == 0 && wire_get32(b) != -1)
      v.push_back(wire_get32(b));
    sys_close(fds[0]);
    int status = -1;
    if (pid <= 0 || sys_wait(pid, 30000, &status) != 1 || status != 0 || v.empty()) return {-3};
    if (count != nullptr) *count = v[0];
    v.erase(v.begin());
    return v;
  }
  // The file's size for n records of this layout.
  int64_t size_for(int n) const {
    return kind() == 1 ? 4 + n * (4 + 4 + 2 + 3 + 1) : n * (kCommitRec + 1);
  }
};

TEST_P(LocCommit, ReadersSeeCommittedRecordsOnly) {
  LocTable w;
  ASSERT_EQ(open_t(&w, kind(), kLocRead | kLocWrite, zone_), 0);
  for (int i = 0; i < 3; i++) ASSERT_EQ(lt_insert(&w, commit_bytes(rec(i))), 0);
  int32_t n = -1;
  EXPECT_EQ(others_read(&n), seq(0, 0));  // nothing committed yet
  EXPECT_EQ(n, 0);
  EXPECT_EQ(rows_of(&w, nullptr), seq(0, 3));  // the writer reads its own
  ASSERT_EQ(lt_commit(&w), 0);
  EXPECT_EQ(others_read(&n), seq(0, 3));
  EXPECT_EQ(n, 3);
  ASSERT_EQ(lt_close(&w), 0);
  EXPECT_EQ(static_cast<int64_t>(read("ART.dat").size()), size_for(3));
  EXPECT_FALSE(std::filesystem::exists(file("ART.mrk")));
}

TEST_P(LocCommit, RollbackCutsBackToTheBegin) {
  LocTable w;
  ASSERT_EQ(open_t(&w, kind(), kLocRead | kLocWrite, zone_), 0);
  ASSERT_EQ(lt_insert(&w, commit_bytes(rec(0))), 0);  // before the transaction: kept
  ASSERT_EQ(lt_trbegin(), 0);
  for (int i = 1; i < 4; i++) ASSERT_EQ(lt_insert(&w, commit_bytes(rec(i))), 0);
  EXPECT_EQ(rows_of(&w, nullptr), seq(0, 4));
  ASSERT_EQ(lt_trend(0), 0);
  int32_t n = -1;
  EXPECT_EQ(rows_of(&w, &n), seq(0, 1));
  EXPECT_EQ(n, 1);
  // The table goes on after the rollback: the next record follows.
  ASSERT_EQ(lt_insert(&w, commit_bytes(rec(9))), 0);
  ASSERT_EQ(lt_close(&w), 0);
  EXPECT_EQ(others_read(&n), (std::vector<int>{0, 9}));
  EXPECT_EQ(n, 2);
  EXPECT_EQ(static_cast<int64_t>(read("ART.dat").size()), size_for(2));
}

// A table closed inside the transaction keeps its file and lock until the
// end: the rollback still cuts its records, the commit still keeps them,
// and the same session opening it again goes on with the same writer.
TEST_P(LocCommit, TableClosedInsideTheTransaction) {
  for (int commit : {0, 1}) {
    SCOPED_TRACE(commit);
    LocTable w, r;
    ASSERT_EQ(lt_trbegin(), 0);
    ASSERT_EQ(open_t(&w, kind(), kLocRead | kLocWrite, zone_), 0);
    ASSERT_EQ(lt_insert(&w, commit_bytes(rec(10 * commit))), 0);
    ASSERT_EQ(lt_close(&w), 0);
    ASSERT_EQ(open_t(&r, kind(), kLocRead, zone_), 0);  // this session sees it
    EXPECT_EQ(rows_of(&r, nullptr).size(), 1u);
    lt_close(&r);
    ASSERT_EQ(open_t(&w, kind(), kLocRead | kLocWrite, zone_), 0);
    ASSERT_EQ(lt_insert(&w, commit_bytes(rec(10 * commit + 1))), 0);
    ASSERT_EQ(lt_close(&w), 0);
    ASSERT_EQ(lt_trend(commit), 0);
    EXPECT_FALSE(std::filesystem::exists(file("ART.mrk")));
  }
  int32_t n = -1;
  EXPECT_EQ(others_read(&n), (std::vector<int>{10, 11}));
  EXPECT_EQ(n, 2);
  // The lock went with the end: another writer gets the table at once.
  LocTable w;
  ASSERT_EQ(lt_open(&w, kind(), "ART", kLocWrite, kCommitRec, kFields, 2, zone_, 0), 0);
  lt_close(&w);
}

// ---- killed writers ----------------------------------------------------------

struct KillArgs {
  ZoneHandle zone;
  int kind;
  int batch;
  int pipe;   // the writer reports here each commit that returned
};

// The writer: transactions of `batch` records numbered on, each reported
// once its commit returned; runs until it is killed.
int writer(void* p) {
  auto* a = static_cast<KillArgs*>(p);
  lt_test_forget();
  LocTable t;
  if (open_t(&t, a->kind, kLocRead | kLocWrite, a->zone) < 0 || lt_take(&t) < 0) return 1;
  for (int next = t.count;;) {
    if (lt_trbegin() < 0) return 2;
    for (int i = 0; i < a->batch; i++)
      if (lt_insert(&t, commit_bytes(rec(next + i))) < 0) return 3;
    if (lt_trend(1) < 0) return 4;
    next += a->batch;
    uint8_t b[4];
    wire_put32(b, next);
    if (sys_fd_write(a->pipe, b, 4) < 0) return 5;
  }
}

TEST_P(LocCommit, WriterKilledAtRandomMomentsLosesNoCommit) {
  constexpr int kBatch = 3;
  std::mt19937 rnd(1234 + kind());
  int reported = 0;  // the records of every commit that returned
  for (int round = 0; round < 24; round++) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(sys_pipe(fds), 0);
    KillArgs a{zone_, kind(), kBatch, fds[1]};
    int pid = sys_fork_call(writer, &a);
    ASSERT_GT(pid, 0);
    sys_close(fds[1]);
    // Let it commit a few times, then kill it at a moment of its work.
    int commits = 1 + static_cast<int>(rnd() % 4);
    uint8_t b[4];
    for (int i = 0; i < commits; i++) {
      ASSERT_EQ(sys_fd_read(fds[0], b, 4), 0);
      reported = wire_get32(b);
    }
    sys_sleep_ms(static_cast<int>(rnd() % 3));  // into a later transaction
    ASSERT_EQ(sys_kill(pid, 9), 0);
    int status = 0;
    ASSERT_EQ(sys_wait(pid, 30000, &status), 1);
    while (sys_fd_read(fds[0], b, 4) == 0) reported = wire_get32(b);
    raz_err();
    sys_close(fds[0]);

    // A reader, before any writer came back: committed records only, in
    // whole transactions, every reported one among them.
    int32_t n = -1;
    std::vector<int> got = others_read(&n);
    EXPECT_EQ(static_cast<int>(got.size()), n);
    EXPECT_EQ(got.size() % kBatch, 0u);
    EXPECT_GE(static_cast<int>(got.size()), reported);
    EXPECT_LE(static_cast<int>(got.size()), reported + kBatch);
    EXPECT_EQ(got, seq(0, static_cast<int>(got.size())));
    // The next writer, taking the lock, cuts off what the killed one left
    // beyond its commit.
    LocTable w;
    ASSERT_EQ(open_t(&w, kind(), kLocRead | kLocWrite, zone_), 0) << err_name();
    ASSERT_EQ(lt_take(&w), 0) << err_name();
    got = rows_of(&w, &n);
    ASSERT_EQ(lt_close(&w), 0);
    EXPECT_EQ(static_cast<int>(got.size()), n);
    EXPECT_EQ(got, seq(0, n));
    EXPECT_GE(n, reported);
    EXPECT_LE(n, reported + kBatch);
    EXPECT_EQ(static_cast<int64_t>(read("ART.dat").size()), size_for(n));
    EXPECT_FALSE(std::filesystem::exists(file("ART.mrk")));
    reported = n;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, LocCommit, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param == 0 ? "Text" : "Binary"; });

}  // namespace
}  // namespace tmr
