// sessions_file_test.cpp - tests of the sessions files within one process:
// layout, numbering, claims and releases, liveness seen through a second
// open of the same file (locks belong to the open file, so a second open
// stands for another session), fields and the process list.
#include "core/files/sessions_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/files/seq_file.h"
#include "core/files/sessions_file_state.h"
#include "core/files/volume.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder, a one-byte reserve file whose path goes to tmf_resv,
// and tmf_init(12) before any session file is opened; the global session kind and tmrmua are reset
// both here and in TearDown because several tests change them.
class SessionsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    reserve_ = dir_ / "reserve";
    std::ofstream(reserve_).put('r');
    tmf_resv(reserve_.c_str());
    // tmf_init runs after tmf_resv has the reserve path and before any iniusr; TearDown undoes it
    // with tmf_init(0) only after endusr has closed the session files.
    ASSERT_EQ(tmf_init(12), 0);
    usrlay();
    usrtyp(0, 1);
    // tmrmua sets the range size: with 2047 a fresh folder file reports 2047 records, and tests
    // such as EveryRecordHeld lower it, so it is restored both here and on teardown to keep it
    // from leaking into the next test.
    tmrmua = 2047;
    raz_err();
  }
  // endusr comes first so that held records are released and entries closed while the file layer
  // is still set up.
  void TearDown() override {
    endusr();
    tmf_init(0);
    tmrmua = 2047;
    usrtyp(0, 1);
  }

  // Creates file `name` in the test folder with `bytes` and gives its ref.
  FileRef make_file(const std::string& name, const std::vector<uint8_t>& bytes = {}) {
    // The stream truncates, so an empty `bytes` gives an empty file, which the code treats as a
    // file whose records were never used.
    fs::path p = dir_ / name;
    std::ofstream out(p, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return ref_of(name);
  }
  FileRef ref_of(const std::string& name) {
    FileRef ref;
    EXPECT_GE(fn_build(ref, "", (dir_ / name).c_str(), "", "", "", nullptr), 0) << name;
    return ref;
  }
  std::vector<uint8_t> bytes_of(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  // Returns 0xffffffff when fewer than four bytes remain at `at`, so a file shorter than expected
  // fails the comparison instead of reading past the vector.
  static uint32_t be32(const std::vector<uint8_t>& b, size_t at) {
    if (b.size() < at + 4) return 0xffffffffu;
    return wire_get32u(b.data() + at);
  }
  // Each value becomes four big-endian bytes, one folder record: counters({0, 0, 6}) gives 12
  // bytes with record 3's counter 6 at offset 8.
  static std::vector<uint8_t> counters(std::initializer_list<uint32_t> values) {
    std::vector<uint8_t> b;
    for (uint32_t v : values)
      for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(v >> s));
    return b;
  }

  testkit::TempDir tmp_{"tmr_users_"};
  fs::path dir_ = tmp_.path();
  fs::path reserve_;
};

// The stored fields follow each other without gaps: 0+4=4, 4+17=21, 21+26=47 and so on up to
// 140+4=144, and the process list's 144+441=585 is the installation record size; offset -1 marks
// fields kept outside the record.
TEST_F(SessionsFileTest, LayoutTable) {
  struct Case {
    int bit;
    char kind;
    int offset, size;
  } cases[] = {
      {0x1, 'n', 0, 4},      {0x2, 'c', 4, 17},    {0x4, 'c', 21, 26},   {0x8, 'c', 47, 17},
      {0x10, 'c', 64, 17},   {0x20, 'c', 81, 17},  {0x40, 'c', 98, 30},  {0x80, 'c', -1, 26},
      {0x2000, 'c', -1, 10}, {0x100, 'c', 128, 10}, {0x200, 'n', 138, 2}, {0x800, 'n', 140, 4},
      {0x1000, 'c', -1, 6},  {0x400, 'o', 144, 441},
  };
  for (const Case& c : cases) {
    char kind = 0;
    int offset = 0, size = 0;
    ASSERT_EQ(gttyos(c.bit, &kind, &offset, &size), 0) << c.bit;
    EXPECT_EQ(kind, c.kind) << c.bit;
    EXPECT_EQ(offset, c.offset) << c.bit;
    EXPECT_EQ(size, c.size) << c.bit;
  }
  char kind;
  int offset, size;
  // A bit missing from the table is an error named after gttyos, not a zero-sized field.
  EXPECT_EQ(gttyos(0x4000, &kind, &offset, &size), -E_INVALID);
  EXPECT_STREQ(err_name(), "gttyos");
}

// next_number gives the next number of record r: v + m when v already belongs to r under m, else
// the first number above v that r holds, e.g. 259 under the older modulus 256 gives 3 + 2048 =
// 2051, while 2050 gives -1 since 2049 mod 256, 1024 and 2048 is 1, which points at record 2.
TEST_F(SessionsFileTest, NextNumbers) {
  struct Case {
    int32_t v, r, m;
    int result;
    int32_t next;
  } cases[] = {
      {0, 1, 2048, 0, 1},
      {1, 1, 2048, 0, 2049},
      {2049, 1, 2048, 0, 4097},
      {2050, 3, 2048, -1, 0},  // belongs to record 2 under every modulus
      {259, 3, 2048, 0, 2051}, // written with modulus 256
      {1027, 3, 2048, 0, 2051},  // written with modulus 1024
      {8195, 3, 2048, 0, 10243},  // also record 3's under the modulus 2048
      {0, 2048, 2048, 0, 2048},  // the record the modulus reaches
      {2048, 2048, 2048, 0, 4096},
      {4096, 2048, 2048, 0, 6144},
      {2147481601, 1, 2048, 0, 1},  // the next number would overflow
      {-5, 1, 2048, -1, 0},
      {0, 2049, 2048, -1, 0},
  };
  // The overflow case: 2147481601 + 2048 passes INT32_MAX, so numbering restarts at r itself (1);
  // a negative counter or a record past the modulus gives -1.
  for (const Case& c : cases) {
    int32_t next = 0;
    EXPECT_EQ(users::next_number(c.v, c.r, c.m, &next), c.result) << c.v << " in " << c.r;
    if (c.result == 0) {
      EXPECT_EQ(next, c.next) << c.v << " in " << c.r;
    }
  }
  // (2048 - 1) mod 2048 = 2047 and (4097 - 1) mod 2048 = 0, so 4097 shares record 1 with 1 and
  // 2049.
  EXPECT_EQ(users::record_index(2048, 2048), 2047);
  EXPECT_EQ(users::record_index(4097, 2048), 0);
}

// Each reuse of record 1 adds the modulus to its counter: 1, then 2049, then 4097, and the counter
// kept in the file is the last number given.
TEST_F(SessionsFileTest, FreshFolderFileNumbersGrowOnReuse) {
  FileRef ref = make_file(".users");
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 2), 2);
  EXPECT_EQ(addusr(2), 1);
  EXPECT_EQ(usrrec(2), 1);
  EXPECT_EQ(ismusr(2), 2047);
  EXPECT_EQ(subusr(2), 0);
  EXPECT_EQ(usrrec(2), 0);
  EXPECT_EQ(addusr(2), 2049);
  EXPECT_EQ(subusr(2), 0);
  EXPECT_EQ(addusr(2), 4097);
  EXPECT_EQ(be32(bytes_of(".users"), 0), 4097u);
  // A second claim while one record is held is refused rather than replacing it.
  EXPECT_EQ(addusr(2), -E_INVALID);  // already holds one
  EXPECT_STREQ(err_name(), "addusr");
}

// Another open of the same file stands for another session: its reads must
// see what this one wrote, even after it read the same bytes before.
TEST_F(SessionsFileTest, TwoSessionsShareTheFile) {
  FileRef ref = make_file(".users");
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 2), 2);
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 3), 3);
  EXPECT_EQ(addusr(2), 1);
  // File 2's lock on record 1 makes file 3 skip to record 2, even within one process, since locks
  // belong to the open file.
  EXPECT_EQ(addusr(3), 2);  // record 1 is held
  EXPECT_EQ(usrliv(3, 1), 1);
  EXPECT_EQ(usrliv(2, 2), 1);
  // usrliv reports the caller's own held record as live too.
  EXPECT_EQ(usrliv(2, 1), 1);  // its own record
  EXPECT_EQ(getnbu(2), 2);
  EXPECT_EQ(nbrusr(2), 2);
  EXPECT_EQ(subusr(2), 0);
  // After file 2 releases, file 3 sees record 1 as dead and getnbu drops to one.
  EXPECT_EQ(usrliv(3, 1), 0);
  EXPECT_EQ(getnbu(3), 1);
  EXPECT_EQ(subusr(3), 0);
  // File 3 reuses record 1 (2049); file 2 then reuses it after it: 4097.
  EXPECT_EQ(addusr(3), 2049);
  EXPECT_EQ(subusr(3), 0);
  EXPECT_EQ(addusr(2), 4097);
  // A number whose record was taken over is dead while the newer lives.
  EXPECT_EQ(usrliv(3, 2049), 0);
  EXPECT_EQ(usrliv(3, 4097), 1);
}

// A session that read a record earlier must not take the number another
// session wrote since from its buffered input.
TEST_F(SessionsFileTest, ReadsSeeOtherSessionsWrites) {
  FileRef ref = make_file(".users", counters({0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 2), 2);
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 3), 3);
  uint8_t rec[kFolderRecordSize];
  // File 2 reads record 1 (four bytes) before file 3 claims it; the later claim by file 2 must
  // still see file 3's counter 1 and give 2049, because read_at reads past buffered input.
  ASSERT_EQ(usrget(2, 1, rec, sizeof rec), 4);
  EXPECT_EQ(addusr(3), 1);
  EXPECT_EQ(usrliv(2, 1), 1);
  EXPECT_EQ(subusr(3), 0);
  EXPECT_EQ(addusr(2), 2049);
}

// With tmrmua 2 the range has two records; once files 2 and 3 hold them, both addusr and monusr on
// file 4 return 0, which means nothing was free, not an error.
TEST_F(SessionsFileTest, EveryRecordHeld) {
  tmrmua = 2;
  FileRef ref = make_file(".users");
  for (int n = 2; n <= 4; ++n) ASSERT_EQ(iniusr(ref, nullptr, 2048, n), n);
  EXPECT_EQ(addusr(2), 1);
  EXPECT_EQ(addusr(3), 2);
  EXPECT_EQ(addusr(4), 0);
  EXPECT_EQ(monusr(4), 0);
  EXPECT_EQ(usrrec(4), 0);
  EXPECT_EQ(nbrusr(4), 2);
}

// monusr claims all five records and gives one number, so getnbu counts five and file 3 can take
// none until file 2 releases everything at once.
TEST_F(SessionsFileTest, WholeRangeClaimedAndReleased) {
  tmrmua = 5;
  FileRef ref = make_file(".users");
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 2), 2);
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 3), 3);
  EXPECT_EQ(monusr(2), 1);
  EXPECT_EQ(nbrusr(2), 1);
  EXPECT_EQ(getnbu(2), 5);
  EXPECT_EQ(addusr(3), 0);
  EXPECT_EQ(monusr(3), 0);
  EXPECT_EQ(getnbu(3), 5);
  EXPECT_EQ(subusr(2), 0);
  EXPECT_EQ(getnbu(3), 0);
  // Record 1 was last numbered 1, so the whole-range claim after release numbers it 2049.
  EXPECT_EQ(monusr(3), 2049);
  EXPECT_EQ(addusr(2), 0);
  // Releasing with nothing held is an error named subusr.
  EXPECT_EQ(subusr(2), -E_INVALID);
  EXPECT_STREQ(err_name(), "subusr");
}

// With a modulus of 3, record 3 is the last a number can designate: its
// numbers 3, 6, 9... must be written in record 3, not before the file.
TEST_F(SessionsFileTest, RangeReachingTheModulus) {
  tmrmua = 5;  // cut to the 3 records the modulus can number
  FileRef ref = make_file(".users", counters({0, 0, 6}));
  for (int n = 2; n <= 4; ++n) ASSERT_EQ(iniusr(ref, nullptr, 3, n), n);
  EXPECT_EQ(usrrng(2), 1);
  EXPECT_EQ(ismusr(2), 3);
  EXPECT_EQ(addusr(3), 1);
  EXPECT_EQ(addusr(4), 2);
  // Record 3 holds 6, and (6 - 1) mod 3 = 2 makes it record 3's number, so the next is 6 + 3 = 9,
  // written at offset 8 without growing the 12-byte file.
  EXPECT_EQ(addusr(2), 9);
  std::vector<uint8_t> b = bytes_of(".users");
  EXPECT_EQ(b.size(), 12u);
  EXPECT_EQ(be32(b, 8), 9u);
  EXPECT_EQ(usrliv(3, 9), 1);
  EXPECT_EQ(getnbu(3), 3);
  EXPECT_EQ(subusr(2), 0);
  EXPECT_EQ(usrliv(3, 9), 0);
  EXPECT_EQ(getnbu(3), 2);
  // After release record 3 is reused: 9 + 3 = 12.
  EXPECT_EQ(addusr(2), 12);
  // Record 4 lies past what modulus 3 can number, so asking for its number is invalid.
  EXPECT_EQ(getnid(2, 4), -E_INVALID);
}

TEST_F(SessionsFileTest, DamagedCounters) {
  // Record 3 holds 2050 (record 2's number) and record 4 holds 259
  // (record 3's number under the old modulus 256).
  FileRef ref = make_file(".users", counters({0, 0, 2050, 259}));
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 2), 2);
  // A damaged counter is reported under the file's system path, kept in UsersFile::path.
  EXPECT_EQ(getnid(2, 3), -E_FORMAT);
  EXPECT_EQ(std::string(err_name()), (dir_ / ".users").string());
  raz_err();
  EXPECT_EQ(getnid(2, 4), -E_FORMAT);  // 259 belongs to record 3
  std::vector<uint8_t> b = bytes_of(".users");
  EXPECT_EQ(be32(b, 8), 2050u);  // nothing written
  EXPECT_EQ(be32(b, 12), 259u);

  FileRef ref2 = make_file("b.users", counters({0, 0, 259}));
  ASSERT_EQ(iniusr(ref2, nullptr, 2048, 3), 3);
  // Alone in record 3, 259 is accepted as that record's number under modulus 256 and moves on to 3
  // + 2048.
  EXPECT_EQ(getnid(3, 3), 2051);

  // A claim that meets a damaged counter fails and leaves the record free.
  FileRef ref3 = make_file("c.users", counters({7}));
  ASSERT_EQ(iniusr(ref3, nullptr, 2048, 4), 4);
  raz_err();
  // Counter 7 in record 1 belongs to record 7 ((7 - 1) mod 2048 = 6), so the claim fails with
  // E_FORMAT and the record stays unheld.
  EXPECT_EQ(addusr(4), -E_FORMAT);
  EXPECT_EQ(usrrec(4), 0);
  ASSERT_EQ(iniusr(ref3, nullptr, 2048, 1), 1);
  EXPECT_EQ(getnbu(4), 0);
}

TEST_F(SessionsFileTest, RecordCutShort) {
  // Six bytes: record 1 is complete with counter 1, record 2 has only two of its four bytes, and
  // record 3 lies wholly past the end.
  FileRef ref = make_file(".users", {0, 0, 0, 1, 0, 0});
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 2), 2);
  EXPECT_EQ(getnid(2, 2), -E_FORMAT);  // two bytes of record 2
  EXPECT_EQ(getnid(2, 3), 3);          // past the end: never used
  // Opened as file 1 these bytes are read as 585-byte records, as usrget's results show.
  FileRef big = make_file("inst", std::vector<uint8_t>(600, 0));
  ASSERT_EQ(iniusr(big, nullptr, 2048, 1), 1);
  uint8_t rec[kUsersRecordSize];
  EXPECT_EQ(usrget(1, 1, rec, sizeof rec), static_cast<int>(kUsersRecordSize));
  rec[20] = 7;
  // Record 2 spans bytes 585 to 1169 but the file stops at 600; usrget still returns a whole
  // record, zero-filling what lies past the end, which clears rec[20].
  EXPECT_EQ(usrget(1, 2, rec, sizeof rec), static_cast<int>(kUsersRecordSize));
  EXPECT_EQ(rec[20], 0);  // past the end of the file
  // Record 3 starts at byte 1170, past the end, so nothing is read and 0 is returned.
  EXPECT_EQ(usrget(1, 3, rec, sizeof rec), 0);
  // A buffer shorter than one record is refused.
  EXPECT_EQ(usrget(1, 1, rec, 100), -E_INVALID);
}

TEST_F(SessionsFileTest, KindRanges) {
  // Kind ranges follow each other in this order: the first takes records 1 to 5, the second 6 to
  // 15, the third 16 to 18, the fourth none at 19, the fifth 19 to 20; each first record is 1 plus
  // the earlier counts.
  const int32_t counts[kUsersKinds] = {5, 10, 3, 0, 2};
  FileRef ref = make_file("inst");
  struct Case {
    int kind, first, count;
  } cases[] = {{1, 1, 5}, {2, 6, 10}, {3, 16, 3}, {4, 1, 5}, {12, 19, 0},
               {13, 19, 2}, {9, 1, 5}, {11, 16, 3}, {8, 1, 0}, {0, 1, 0}};
  for (const Case& c : cases) {
    usrtyp(0, c.kind);
    ASSERT_EQ(iniusr(ref, counts, 2048, 1), 1);
    // The range is computed on first use, so ismusr reports 0 before usrrng has run.
    EXPECT_EQ(ismusr(1), 0);
    EXPECT_EQ(usrrng(1), c.first) << c.kind;
    EXPECT_EQ(ismusr(1), c.count) << c.kind;
    ASSERT_EQ(clousr(1), 0);
  }
  EXPECT_EQ(usrtyp(1, 0), 0);
  // A batch session claims in records 16 to 18.
  usrtyp(0, 3);
  ASSERT_EQ(iniusr(ref, counts, 2048, 1), 1);
  EXPECT_EQ(addusr(1), 16);
  std::vector<uint8_t> b = bytes_of("inst");
  // Record 16 starts at byte 15 × 585, and its first four bytes now hold the number 16.
  EXPECT_EQ(be32(b, 15 * kUsersRecordSize), 16u);
}

// The file starts as 0xEE bytes so that any byte a write misses can be told apart from a written
// zero.
TEST_F(SessionsFileTest, FieldWrites) {
  FileRef ref = make_file("inst", std::vector<uint8_t>(2 * kUsersRecordSize, 0xEE));
  // With counts {1, 1} the session kind set by usrtyp(0, 2) claims in record 2, the only one of
  // its range.
  const int32_t counts[kUsersKinds] = {1, 1, 0, 0, 0};
  usrtyp(0, 2);
  ASSERT_EQ(iniusr(ref, counts, 2048, 1), 1);
  EXPECT_EQ(usrsti(1, 0x10, 0, "x"), -E_INVALID);  // no record yet
  raz_err();
  // Record 2's counter 0xEEEEEEEE belongs to no record: rewrite it as fresh.
  {
    std::vector<uint8_t> b = bytes_of("inst");
    std::memset(b.data() + kUsersRecordSize, 0, 4);
    std::ofstream(dir_ / "inst", std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  ASSERT_EQ(addusr(1), 2);
  // Field 0x10 is 17 bytes at offset 64: the text is cut to 15 characters, the count byte holds
  // characters + 1 (16) and a zero follows at offset 80.
  EXPECT_EQ(usrsti(1, 0x10, 0, "ABCDEFGHIJKLMNOPQRSTUVWXYZ"), 0);
  EXPECT_EQ(usrsti(1, 0x100, 0, "bob"), 0);
  EXPECT_EQ(usrsti(1, 0x200, 513, nullptr), 0);
  EXPECT_EQ(usrsti(1, 0x800, 4097, nullptr), 0);
  // Rejected: fields kept outside the record, the process list, a missing text, a 2-byte field
  // given -1, and two bits at once.
  struct Bad {
    int bit;
    int32_t number;
    const char* text;
  } bad[] = {{0x80, 0, "x"}, {0x1000, 0, "x"}, {0x400, 0, "x"}, {0x10, 0, nullptr},
             {0x200, -1, nullptr}, {0x3, 0, "x"}};
  for (const Bad& c : bad) {
    raz_err();
    EXPECT_EQ(usrsti(1, c.bit, c.number, c.text), -E_INVALID) << c.bit;
    EXPECT_STREQ(err_name(), "usrsti");
  }
  std::vector<uint8_t> b = bytes_of("inst");
  const uint8_t* r = b.data() + kUsersRecordSize;
  EXPECT_EQ(r[64], 16);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r + 65), 15), "ABCDEFGHIJKLMNO");
  EXPECT_EQ(r[80], 0);
  EXPECT_EQ(r[81], 0xEE);  // the next field is untouched
  EXPECT_EQ(r[128], 4);
  // The 2-byte number 513 is stored big-endian at offsets 138 and 139.
  EXPECT_EQ(r[138] * 256 + r[139], 513);
  EXPECT_EQ(be32(b, kUsersRecordSize + 140), 4097u);
  EXPECT_EQ(b[0], 0xEE);  // record 1 untouched

  int32_t number = 0;
  char text[64];
  EXPECT_EQ(usr_read_field(r, kUsersRecordSize, 0x10, &number, text, sizeof text), 'c');
  EXPECT_STREQ(text, "ABCDEFGHIJKLMNO");
  EXPECT_EQ(usr_read_field(r, kUsersRecordSize, 0x800, &number, text, sizeof text), 'n');
  EXPECT_EQ(number, 4097);

  // Field writes on a folder file would hit other sessions' counters.
  FileRef folder = make_file(".users");
  ASSERT_EQ(iniusr(folder, nullptr, 2048, 2), 2);
  ASSERT_EQ(addusr(2), 1);
  EXPECT_EQ(usrsti(2, 0x10, 0, "x"), -E_INVALID);
  EXPECT_EQ(usrapr(2, 1, "x"), -E_INVALID);
}

TEST_F(SessionsFileTest, ProcessList) {
  FileRef ref = make_file("inst");
  const int32_t counts[kUsersKinds] = {1, 0, 0, 0, 0};
  ASSERT_EQ(iniusr(ref, counts, 2048, 1), 1);
  // Queued before the record exists: the eleventh is dropped.
  for (int i = 1; i <= 11; ++i) EXPECT_EQ(usrpnd(100 + i, "stmfsq(host)"), 0);
  // Adding a list entry needs a held record, like a field write.
  EXPECT_EQ(usrapr(1, 5, "x"), -E_INVALID);  // no record yet
  ASSERT_EQ(addusr(1), 1);
  // The flush writes the ten queued entries into the new record and empties the queue, so the
  // second flush has nothing to write.
  EXPECT_EQ(usrflu(1), 0);
  EXPECT_EQ(usrflu(1), 0);  // the queue is empty now
  raz_err();
  EXPECT_EQ(usrapr(1, 999, "x"), -E_INVALID);
  EXPECT_STREQ(err_name(), "usrapr");
  usrlog(1000, "dropped");  // fails quietly
  EXPECT_EQ(err_last(), 0);

  uint8_t rec[kUsersRecordSize];
  ASSERT_EQ(usrget(1, 1, rec, sizeof rec), static_cast<int>(kUsersRecordSize));
  // Offset 144 is the list's count byte; ten entries were written, not eleven.
  EXPECT_EQ(rec[144], 10);
  for (int i = 1; i <= 10; ++i) {
    int32_t pid = 0;
    char text[64];
    ASSERT_EQ(usr_read_proc(rec, sizeof rec, i, &pid, text, sizeof text), 1);
    EXPECT_EQ(pid, 100 + i);
    EXPECT_STREQ(text, "stmfsq(host)");
  }
  int32_t pid;
  char text[64];
  // Index 11 exceeds the ten entries a record can hold, which is an argument error rather than an
  // empty slot.
  EXPECT_EQ(usr_read_proc(rec, sizeof rec, 11, &pid, text, sizeof text), -E_INVALID);

  // A reused record's list restarts with the new session.
  ASSERT_EQ(subusr(1), 0);
  ASSERT_EQ(addusr(1), 2049);
  std::string long_text(60, 'z');
  // The list takes 441 = 1 + 10 × 44 bytes: each entry is a 4-byte pid and its text, which comes
  // back as 39 of the 60 characters.
  EXPECT_EQ(usrlog(77, long_text.c_str()), 0);
  ASSERT_EQ(usrget(1, 1, rec, sizeof rec), static_cast<int>(kUsersRecordSize));
  EXPECT_EQ(rec[144], 1);
  ASSERT_EQ(usr_read_proc(rec, sizeof rec, 1, &pid, text, sizeof text), 1);
  EXPECT_EQ(pid, 77);
  EXPECT_EQ(std::string(text), std::string(39, 'z'));
  // Only one entry follows the restart, so index 2 reads as absent (0).
  EXPECT_EQ(usr_read_proc(rec, sizeof rec, 2, &pid, text, sizeof text), 0);
}

// usrchp reads pairs of pid and text separated by colons; a trailing colon is accepted, a pid with
// no text is refused under the name usrpq5, and pairs read before the fault stay queued, as
// "1:a:2" shows.
TEST_F(SessionsFileTest, ProcessListText) {
  struct Case {
    const char* list;
    int result;
    std::vector<std::pair<int32_t, std::string>> queued;
  } cases[] = {
      {"123:tamrol(host):456:stmfsq(srv)", 0, {{123, "tamrol(host)"}, {456, "stmfsq(srv)"}}},
      {"7:a:", 0, {{7, "a"}}},
      {"", 0, {}},
      {"12", -E_INVALID, {}},
      {"12:", -E_INVALID, {}},
      {"1:a:2", -E_INVALID, {{1, "a"}}},
      {"5:0123456789012345678901234567890123456789XYZ", 0,
       {{5, "012345678901234567890123456789012345678"}}},
  };
  const int32_t counts[kUsersKinds] = {1, 0, 0, 0, 0};
  int i = 0;
  for (const Case& c : cases) {
    FileRef ref = make_file("inst" + std::to_string(i++));
    usrlay();
    raz_err();
    // Each case gets its own file and a fresh layout, so one case's queued entries do not reach
    // the next.
    EXPECT_EQ(usrchp(c.list), c.result) << c.list;
    if (c.result < 0) {
      EXPECT_STREQ(err_name(), "usrpq5") << c.list;
    }
    ASSERT_EQ(iniusr(ref, counts, 2048, 1), 1);
    ASSERT_GT(addusr(1), 0);
    EXPECT_EQ(usrflu(1), 0);
    uint8_t rec[kUsersRecordSize];
    ASSERT_EQ(usrget(1, 1, rec, sizeof rec), static_cast<int>(kUsersRecordSize));
    EXPECT_EQ(rec[144], c.queued.size()) << c.list;
    for (size_t i = 0; i < c.queued.size(); ++i) {
      int32_t pid;
      char text[64];
      ASSERT_EQ(usr_read_proc(rec, sizeof rec, static_cast<int>(i) + 1, &pid, text, sizeof text), 1);
      EXPECT_EQ(pid, c.queued[i].first) << c.list;
      EXPECT_EQ(text, c.queued[i].second) << c.list;
    }
  }
  raz_err();
  EXPECT_EQ(usrchp(nullptr), -E_INVALID);
  EXPECT_STREQ(err_name(), "usrchp");
}

// Entry number 0 asks for the lowest free entry: 1, then 2 while 3 is taken, then 4.
TEST_F(SessionsFileTest, OpeningAndFinding) {
  FileRef a = make_file("a.users");
  FileRef b = make_file("b.users");
  FileRef c = make_file("c.users");
  FileRef d = make_file("d.users");
  FileRef e = make_file("e.users");
  // usrfnd gives the entry holding the file, -1 here with nothing open, -2 when the file is not
  // open while an entry is free, and 0 once all four are taken.
  EXPECT_EQ(usrfnd(a), -1);
  ASSERT_EQ(iniusr(a, nullptr, 2048, 0), 1);
  ASSERT_EQ(iniusr(b, nullptr, 2048, 3), 3);
  EXPECT_EQ(usrfnd(a), 1);
  EXPECT_EQ(usrfnd(b), 3);
  EXPECT_EQ(usrfnd(c), -2);
  // Opening an already open file is refused, named iniusr(2); with every entry taken the name is
  // iniusr(1).
  EXPECT_EQ(iniusr(a, nullptr, 2048, 0), -E_INVALID);
  EXPECT_STREQ(err_name(), "iniusr(2)");
  ASSERT_EQ(iniusr(c, nullptr, 2048, 0), 2);
  ASSERT_EQ(iniusr(d, nullptr, 2048, 0), 4);
  EXPECT_EQ(usrfnd(e), 0);
  raz_err();
  EXPECT_EQ(iniusr(e, nullptr, 2048, 0), -E_INVALID);
  EXPECT_STREQ(err_name(), "iniusr(1)");
  raz_err();
  // opnusr reports a full table as E_NOMEM but returns the existing entry for a file already open.
  EXPECT_EQ(opnusr(e), -E_NOMEM);
  EXPECT_STREQ(err_name(), "iniusr");
  EXPECT_EQ(opnusr(c), 2);  // already open

  // Reopening a number closes its holder, releasing its record.
  ASSERT_EQ(addusr(4), 1);
  ASSERT_EQ(iniusr(e, nullptr, 2048, 4), 4);
  EXPECT_EQ(usrrec(4), 0);
  ASSERT_EQ(iniusr(d, nullptr, 2048, 2), 2);
  EXPECT_EQ(getnbu(2), 0);

  struct Bad {
    int n;
    int32_t modulus;
  } bad[] = {{5, 2048}, {-1, 2048}, {1, 0}};
  for (const Bad& x : bad) {
    raz_err();
    EXPECT_EQ(iniusr(a, nullptr, x.modulus, x.n), -E_INVALID);
    EXPECT_STREQ(err_name(), "iniusr");
  }
  FileRef missing = ref_of("missing.users");
  // The old holder of entry 3 is closed before the missing file is found, so a failed reopen still
  // leaves the entry empty.
  EXPECT_EQ(iniusr(missing, nullptr, 2048, 3), -E_NOTFOUND);
  EXPECT_EQ(usrrec(3), 0);  // its former holder is closed
}

TEST_F(SessionsFileTest, OtherFoldersFiles) {
  FileRef own = make_file("own.users");
  FileRef other = make_file("other.users");
  ASSERT_EQ(iniusr(own, nullptr, 2048, 2), 2);
  ASSERT_EQ(addusr(2), 1);
  // opnusr takes the lowest free entry, and the file it opens reports record 1 held, so file 4's
  // claim in the same file takes record 2.
  int n = opnusr(other);
  ASSERT_EQ(n, 1);
  EXPECT_EQ(usrrec(n), 1);
  EXPECT_EQ(opnusr(other), n);
  // A second session in the other folder, through another open.
  ASSERT_EQ(iniusr(other, nullptr, 2048, 4), 4);
  ASSERT_EQ(addusr(4), 2);
  // nbrusr(4) counts file 4, not the session's own folder file.
  EXPECT_EQ(nbrusr(4), 2);
  EXPECT_EQ(nbrusr(2), 1);
  EXPECT_EQ(nbrusr(1), 0);
  // Closing entry 1 releases its record, leaving one held in the other folder's file; a second
  // close is an error named clousr.
  EXPECT_EQ(clousr(n), 0);
  EXPECT_EQ(nbrusr(4), 1);
  EXPECT_EQ(clousr(n), -E_INVALID);
  EXPECT_STREQ(err_name(), "clousr");
}

TEST_F(SessionsFileTest, ClosedFileOperations) {
  struct Op {
    const char* name;
    int (*call)();
  } ops[] = {
      {"addusr", [] { return addusr(2); }},     {"monusr", [] { return monusr(2); }},
      {"subusr", [] { return subusr(2); }},     {"getnid", [] { return getnid(2, 1); }},
      {"nbrusr", [] { return nbrusr(2); }},     {"getnbu", [] { return getnbu(2); }},
      {"ismusr", [] { return ismusr(2); }},     {"clousr", [] { return clousr(2); }},
      {"usrrng", [] { return usrrng(2); }},     {"usrsti", [] { return usrsti(2, 0x10, 0, "x"); }},
      {"usrapr", [] { return usrapr(2, 1, "x"); }},
      {"addusr", [] { return addusr(5); }},     {"getnbu", [] { return getnbu(0); }},
  };
  // Each operation on an entry that is not open, or out of range (5, 0), fails with E_INVALID
  // under its own name.
  for (const Op& op : ops) {
    raz_err();
    EXPECT_EQ(op.call(), -E_INVALID) << op.name;
    EXPECT_STREQ(err_name(), op.name);
  }
  // usrrec and usrliv report 0 instead of an error for such entries.
  EXPECT_EQ(usrrec(2), 0);
  EXPECT_EQ(usrrec(9), 0);
  EXPECT_EQ(usrliv(2, 1), 0);
  EXPECT_EQ(usrliv(7, 1), 0);
}

TEST_F(SessionsFileTest, EndReleasesEverything) {
  FileRef ref = make_file(".users");
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 2), 2);
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 3), 3);
  ASSERT_EQ(addusr(2), 1);
  ASSERT_EQ(addusr(3), 2);
  usrpnd(1, "x");
  seterr(E_INVALID, "something");
  // endusr returns 0 and leaves no error, even with one set beforehand and entries pending in the
  // queue.
  EXPECT_EQ(endusr(), 0);
  EXPECT_EQ(err_last(), 0);
  EXPECT_EQ(usrrec(2), 0);
  ASSERT_EQ(iniusr(ref, nullptr, 2048, 2), 2);
  EXPECT_EQ(getnbu(2), 0);
  // The released record's counter stays in the file, so the next claim gives 2049, not 1.
  EXPECT_EQ(addusr(2), 2049);
}

TEST_F(SessionsFileTest, RecordImageReaders) {
  std::vector<uint8_t> rec(kUsersRecordSize, 0);
  int32_t number = 0;
  char text[8];
  // All zero: empty texts, zero numbers, an empty list.
  EXPECT_EQ(usr_read_field(rec.data(), rec.size(), 0x4, &number, text, sizeof text), 'c');
  EXPECT_STREQ(text, "");
  int32_t pid;
  EXPECT_EQ(usr_read_proc(rec.data(), rec.size(), 1, &pid, text, sizeof text), 0);
  // A text longer than the output is cut to it.
  rec[4] = 10;
  // Count byte 10 stands for nine characters; an 8-byte output keeps seven and the terminator.
  std::memcpy(&rec[5], "123456789", 10);
  EXPECT_EQ(usr_read_field(rec.data(), rec.size(), 0x2, &number, text, sizeof text), 'c');
  EXPECT_STREQ(text, "1234567");
  struct Case {
    size_t at;
    uint8_t value;
    int bit;
    size_t len;
    int result;
  } cases[] = {
      {4, 17, 0x2, kUsersRecordSize, -E_FORMAT},  // count passes the field
      {4, 16, 0x2, kUsersRecordSize, 'c'},
      {4, 5, 0x2, 20, -E_FORMAT},                 // image shorter than the field
      {4, 5, 0x1, 3, -E_FORMAT},
      {4, 5, 0x80, kUsersRecordSize, -E_INVALID},   // not stored
      {4, 5, 0x400, kUsersRecordSize, -E_INVALID},  // the list has its reader
      {4, 5, 0x7, kUsersRecordSize, -E_INVALID},
  };
  // A count of 17 passes field 0x2's 16 usable bytes; an image of 20 bytes stops before that
  // field's end at 21, and 3 bytes before the 4-byte counter.
  for (const Case& c : cases) {
    std::vector<uint8_t> r = rec;
    r[c.at] = c.value;
    EXPECT_EQ(usr_read_field(r.data(), c.len, c.bit, &number, text, sizeof text), c.result)
        << c.at << " " << int(c.value) << " " << c.bit;
  }
  // A list count above ten marks damage (E_FORMAT), and an image of 584 bytes stops short of the
  // list's end at 144 + 1 + 440 = 585.
  rec[144] = 11;
  EXPECT_EQ(usr_read_proc(rec.data(), rec.size(), 1, &pid, text, sizeof text), -E_FORMAT);
  rec[144] = 1;
  EXPECT_EQ(usr_read_proc(rec.data(), 584, 1, &pid, text, sizeof text), -E_FORMAT);
  EXPECT_EQ(usr_read_proc(rec.data(), rec.size(), 0, &pid, text, sizeof text), -E_INVALID);
  int32_t counter = 5;
  // An empty image is a record never written, so its counter reads as 0 rather than an error.
  EXPECT_EQ(usr_read_counter(rec.data(), 0, &counter), 0);
  EXPECT_EQ(counter, 0);
  EXPECT_EQ(usr_read_counter(rec.data(), 2, &counter), -E_FORMAT);
}

TEST_F(SessionsFileTest, InstallationFile) {
  // The installation's file lives in the system folder under its settings.
  fs::path root = dir_ / "root";
  fs::create_directories(root);
  std::ofstream(root / kInstallUsersName).close();
  // TMRDIR points the system folder at the test folder; inivol reads it, and after restore it runs
  // again so later tests see the real settings.
  testkit::EnvGuard root_env("TMRDIR", root.string());
  inivol(nullptr);
  usrtyp(0, 13);  // kind 5: records 1793..2048
  EXPECT_EQ(usr_open_install(), 1);
  EXPECT_EQ(usrrng(1), 1793);
  EXPECT_EQ(ismusr(1), 256);
  EXPECT_EQ(addusr(1), 1793);
  endusr();
  root_env.restore();
  inivol(nullptr);
  // Only record 1793's counter was written, so the file ends there: 1792 whole records of 585
  // bytes plus 4 bytes, which is 1793 × 585 - 585 + 4.
  EXPECT_EQ(fs::file_size(root / kInstallUsersName), 1793 * kUsersRecordSize - 585 + 4);
}

}  // namespace
}  // namespace tmr
