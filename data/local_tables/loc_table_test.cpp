// loc_table_test.cpp - local text and binary table files, byte by byte.
#include "data/local_tables/loc_table.h"

#include <cstring>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "core/values/values.h"
#include "data/local_tables/loc_table_testkit.h"

namespace tmr {
namespace {

// NOM text 10, N 16-bit: record length 12.
const LocField kLocFields[] = {{0, VT_TEXT8, 10, 1}, {10, VT_SHORT, 0, 1}};
constexpr int kRec = 12;

std::string rec(const char* nom, int n) {
  std::string r(kRec, '\0');
  std::memcpy(r.data(), nom, std::strlen(nom));
  r[10] = static_cast<char>(n >> 8);
  r[11] = static_cast<char>(n & 0xff);
  return r;
}

const uint8_t* u8(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

using LocTables = LocTableTest;

TEST_F(LocTables, BinaryTableFileIsByteExact) {
  ASSERT_EQ(lt_create(1, "ART", "APP"), 0);
  EXPECT_EQ(read("ART.dat"), bytes({0, 0, 0, 0}));
  LocTable t;
  ASSERT_EQ(lt_open(&t, 1, "ART", 8 | 4, kRec, kLocFields, 2, zone_, 0), 0) << err_name();
  EXPECT_EQ(lt_insert(&t, u8(rec("AB", 1))), 0);
  EXPECT_EQ(lt_insert(&t, u8(rec("ABCDEFGHIJ", 258))), 0);
  EXPECT_EQ(lt_insert(&t, u8(rec("", 0))), 0);
  ASSERT_EQ(lt_close(&t), 0);
  std::string want = bytes({0, 0, 0, 3,                             // count
                            0, 0, 0, 6, 0, 2, 'A', 'B', 0, 1, 10,   // "AB", 1
                            0, 0, 0, 14, 0, 10, 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J',
                            1, 2, 10,                               // full text, 258
                            0, 0, 0, 4, 0, 0, 0, 0, 10});           // empty
  EXPECT_EQ(read("ART.dat"), want);

  // Reopened for reading: first, next, next, then the end.
  ASSERT_EQ(lt_open(&t, 1, "ART", 8, kRec, kLocFields, 2, zone_, 0), 0);
  int32_t n = 0;
  EXPECT_EQ(lt_count(&t, &n), 0);
  EXPECT_EQ(n, 3);
  EXPECT_EQ(lt_read(&t, 0), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.rec), kRec), rec("AB", 1));
  EXPECT_EQ(lt_read(&t, 2), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.rec), kRec), rec("ABCDEFGHIJ", 258));
  EXPECT_EQ(lt_read(&t, 2), 0);
  EXPECT_EQ(lt_read(&t, 2), 4);
  EXPECT_EQ(lt_read(&t, 1), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), "rd_tiv");
  EXPECT_EQ(lt_insert(&t, u8(rec("X", 1))), -E_ACCESS);
  lt_close(&t);
}

TEST_F(LocTables, InsertAfterOpenAppendsAndReadGoesOn) {
  ASSERT_EQ(lt_create(1, "ART", "APP"), 0);
  LocTable t;
  ASSERT_EQ(lt_open(&t, 1, "ART", 12, kRec, kLocFields, 2, zone_, 0), 0);
  ASSERT_EQ(lt_insert(&t, u8(rec("ONE", 1))), 0);
  ASSERT_EQ(lt_close(&t), 0);
  ASSERT_EQ(lt_open(&t, 1, "ART", 12, kRec, kLocFields, 2, zone_, 0), 0);
  ASSERT_EQ(lt_insert(&t, u8(rec("TWO", 2))), 0);  // never over record 1
  ASSERT_EQ(lt_read(&t, 0), 0);
  ASSERT_EQ(lt_insert(&t, u8(rec("THREE", 3))), 0);
  ASSERT_EQ(lt_read(&t, 2), 0);  // the read goes on after record 1
  EXPECT_EQ(std::string(reinterpret_cast<char*>(t.rec), 3), "TWO");
  ASSERT_EQ(lt_close(&t), 0);
  EXPECT_EQ(read("ART.dat").substr(0, 4), bytes({0, 0, 0, 3}));
  ASSERT_EQ(lt_open(&t, 1, "ART", 8, kRec, kLocFields, 2, zone_, 0), 0);
  const char* names[] = {"ONE", "TWO", "THREE"};
  for (int i = 0; i < 3; i++) {
    ASSERT_EQ(lt_read(&t, i == 0 ? 0 : 2), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(t.rec), names[i]);
  }
  lt_close(&t);
}

// A session reading a table and then writing to it: its first record
// takes the lock and reads the count again, and the read goes on where it
// was, through the records committed before and then its own; a read
// that took the next record's length along meets the insert's move of
// the stream.
TEST_F(LocTables, ReadGoesOnAcrossTheInsertThatTakesTheLock) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    ASSERT_EQ(lt_create(kind, "ART", "APP"), 0);
    LocTable t;
    ASSERT_EQ(lt_open(&t, kind, "ART", 12, kRec, kLocFields, 2, zone_, 0), 0);
    for (const char* nom : {"ONE", "TWO", "THREE"}) ASSERT_EQ(lt_insert(&t, u8(rec(nom, 1))), 0);
    ASSERT_EQ(lt_close(&t), 0);
    ASSERT_EQ(lt_open(&t, kind, "ART", 12, kRec, kLocFields, 2, zone_, 0), 0);
    ASSERT_EQ(lt_read(&t, 0), 0);
    ASSERT_EQ(lt_insert(&t, u8(rec("FOUR", 4))), 0);
    std::vector<std::string> got;
    while (lt_read(&t, 2) == 0) {
      got.push_back(reinterpret_cast<char*>(t.rec));
      if (got.size() == 1) {
        ASSERT_EQ(lt_insert(&t, u8(rec("FIVE", 5))), 0);
      }
    }
    EXPECT_EQ(got, (std::vector<std::string>{"TWO", "THREE", "FOUR", "FIVE"}));
    ASSERT_EQ(lt_close(&t), 0);
    ASSERT_EQ(lt_drop("ART", "APP"), 0);
  }
}

// A stored length read along with the record before it is checked as the
// first one is: beyond the largest record (14 bytes here), or negative.
TEST_F(LocTables, StoredLengthReadAheadIsChecked) {
  const std::string good = bytes({0, 0, 0, 6, 0, 2, 'A', 'B', 0, 1, 10});
  for (const std::string& bad : {bytes({0, 0, 0, 15}) + std::string(16, 'x'),
                                 bytes({0xff, 0xff, 0xff, 0xfe}) + std::string(16, 'x')}) {
    write("BIG.dat", bytes({0, 0, 0, 3}) + good + bad);
    LocTable t;
    ASSERT_EQ(lt_open(&t, 1, "BIG", 8, kRec, kLocFields, 2, zone_, 0), 0);
    EXPECT_EQ(lt_read(&t, 0), 0);
    raz_err();
    EXPECT_EQ(lt_read(&t, 2), -E_FORMAT);
    EXPECT_STREQ(err_name(), "BIG");
    raz_err();
    lt_close(&t);
  }
}

// Appends follow one another without positioning the stream. A random
// mix of inserts, reads, counts, commits and rollbacks on table ART must
// read what a model of the table holds, and leave the same bytes as table
// REF, given the same records with a read before each insert (the stream
// positioned for every record).
TEST_F(LocTables, AppendsInARowMatchAppendsPositionedOneByOne) {
  for (int kind : {0, 1}) {
    SCOPED_TRACE(kind);
    const LocField* fields = kind == 1 ? kLocFields : nullptr;
    int nf = kind == 1 ? 2 : 0;
    ASSERT_EQ(lt_create(kind, "ART", "APP"), 0);
    ASSERT_EQ(lt_create(kind, "REF", "APP"), 0);
    LocTable t, ref;
    ASSERT_EQ(lt_open(&t, kind, "ART", 12, kRec, fields, nf, zone_, 0), 0);
    ASSERT_EQ(lt_open(&ref, kind, "REF", 12, kRec, fields, nf, zone_, 0), 0);
    std::vector<std::string> all, committed;
    auto read_back = [&](LocTable* x, const std::vector<std::string>& want) {
      std::vector<std::string> got;
      for (int r = lt_read(x, 0); r == 0; r = lt_read(x, 2))
        got.emplace_back(reinterpret_cast<char*>(x->rec), kRec);
      EXPECT_EQ(got, want);
    };
    uint32_t seed = 99;
    auto next = [&seed](int n) {
      seed = seed * 1103515245u + 12345u;
      return static_cast<int>((seed >> 16) % static_cast<uint32_t>(n));
    };
    for (int step = 0; step < 600; ++step) {
      int what = next(20);
      if (what < 14) {
        std::string r = rec(("R" + std::to_string(step)).c_str(), step);
        ASSERT_EQ(lt_insert(&t, u8(r)), 0);
        int got = lt_read(&ref, 0);
        ASSERT_TRUE(got == 0 || got == 4) << got;
        ASSERT_EQ(lt_insert(&ref, u8(r)), 0);
        all.push_back(r);
      } else if (what < 16) {
        read_back(&t, all);
      } else if (what == 16) {
        int32_t n = 0;
        ASSERT_EQ(lt_count(&t, &n), 0);
        EXPECT_EQ(n, static_cast<int32_t>(all.size()));
      } else if (what < 19) {
        ASSERT_EQ(lt_commit(&t), 0);
        ASSERT_EQ(lt_commit(&ref), 0);
        committed = all;
      } else {
        ASSERT_EQ(lt_rollback(&t), 0);
        ASSERT_EQ(lt_rollback(&ref), 0);
        all = committed;
      }
    }
    ASSERT_EQ(lt_commit(&t), 0);
    ASSERT_EQ(lt_commit(&ref), 0);
    ASSERT_EQ(lt_close(&t), 0);
    ASSERT_EQ(lt_close(&ref), 0);
    EXPECT_EQ(read("ART.dat"), read("REF.dat"));
    ASSERT_EQ(lt_open(&t, kind, "ART", 8, kRec, fields, nf, zone_, 0), 0);
    read_back(&t, all);
    lt_close(&t);
    ASSERT_EQ(lt_drop("ART", "APP"), 0);
    ASSERT_EQ(lt_drop("REF", "APP"), 0);
  }
}

TEST_F(LocTables, TextTableRecordsAndIncompleteTail) {
  ASSERT_EQ(lt_create(0, "TXT", "APP"), 0);
  EXPECT_EQ(read("TXT.dat"), "");
  LocTable t;
  ASSERT_EQ(lt_open(&t, 0, "TXT", 12, kRec, nullptr, 0, zone_, 0), 0);
  ASSERT_EQ(lt_insert(&t, u8(rec("AB", 0x4142))), 0);
  ASSERT_EQ(lt_close(&t), 0);
  EXPECT_EQ(read("TXT.dat"), rec("AB", 0x4142) + "\n");
  // A skipped record (final byte 0) and an incomplete tail.
  write("TXT.dat", rec("AB", 1) + std::string(1, '\0') + rec("CD", 2) + "\n" + "XYZ");
  ASSERT_EQ(lt_open(&t, 0, "TXT", 8, kRec, nullptr, 0, zone_, 0), 0);
  int32_t n = 0;
  EXPECT_EQ(lt_count(&t, &n), 0);
  EXPECT_EQ(n, 2);
  EXPECT_EQ(lt_read(&t, 0), 0);
  EXPECT_STREQ(reinterpret_cast<char*>(t.rec), "CD");
  EXPECT_EQ(lt_read(&t, 2), 4);
  EXPECT_EQ(lt_read(&t, 1), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), "rd_tif");
  lt_close(&t);
}

TEST_F(LocTables, RefusesBadNamesAndStoredLengthsBeyondTheBuffer) {
  LocTable t;
  for (const char* name : {"../x", "a/b", "..", "", "%APP.TRT/ART", "FIL/../x"}) {
    raz_err();
    EXPECT_EQ(lt_open(&t, 1, name, 8, kRec, kLocFields, 2, zone_, 0), -E_INVALID) << name;
    EXPECT_EQ(lt_create(1, name, "APP"), -E_INVALID) << name;
  }
  // Largest record of this layout: 2 + 10 + 2 = 14 bytes.
  write("BIG.dat", bytes({0, 0, 0, 1, 0, 0, 0, 15}) + std::string(16, 'x'));
  ASSERT_EQ(lt_open(&t, 1, "BIG", 8, kRec, kLocFields, 2, zone_, 0), 0);
  raz_err();
  EXPECT_EQ(lt_read(&t, 0), -E_FORMAT);
  EXPECT_STREQ(err_name(), "BIG");
  lt_close(&t);
  write("BIG.dat", bytes({0, 0, 0, 1, 0, 0, 0, 4, 0, 11, 'A', 'B', 10}));  // text count 11 > 10
  ASSERT_EQ(lt_open(&t, 1, "BIG", 8, kRec, kLocFields, 2, zone_, 0), 0);
  EXPECT_EQ(lt_read(&t, 0), -E_FORMAT);
  lt_close(&t);
}

// The first record takes the lock of the file; it is held until the
// commit (here: the close), and the next writer counts on from there.
TEST_F(LocTables, WriterHoldsTheFileUntilItCommits) {
  ASSERT_EQ(lt_create(1, "ART", "APP"), 0);
  LocTable a, b;
  ASSERT_EQ(lt_open(&a, 1, "ART", 12, kRec, kLocFields, 2, zone_, 0), 0);
  ASSERT_EQ(lt_open(&b, 1, "ART", 12, kRec, kLocFields, 2, zone_, 0), 0);
  ASSERT_EQ(lt_insert(&a, u8(rec("A", 1))), 0);
  raz_err();
  EXPECT_EQ(lt_insert(&b, u8(rec("B", 2))), -E_LOCKED);
  EXPECT_STREQ(err_name(), "ART");
  // A reader is not held back.
  LocTable c;
  ASSERT_EQ(lt_open(&c, 1, "ART", 8, kRec, kLocFields, 2, zone_, 0), 0);
  lt_close(&c);
  ASSERT_EQ(lt_close(&a), 0);
  ASSERT_EQ(lt_insert(&b, u8(rec("B", 2))), 0);
  EXPECT_EQ(b.count, 2);
  ASSERT_EQ(lt_close(&b), 0);
  EXPECT_EQ(read("ART.dat").substr(0, 4), bytes({0, 0, 0, 2}));
}

TEST_F(LocTables, FlagsFromPermissionsExistsDropRename) {
  ASSERT_EQ(lt_create(0, "RO", "APP"), 0);
  EXPECT_EQ(lt_exists("RO") & 6, 6);
  LocTable t;
  ASSERT_EQ(lt_open(&t, 0, "RO", 0, kRec, nullptr, 0, zone_, 0), 0);
  EXPECT_EQ(t.flags, kLocRead | kLocWrite);  // flags 0: the file's permissions
  lt_close(&t);
  EXPECT_EQ(lt_exists("NONE"), 0);
  ASSERT_EQ(lt_rename(0, "RO", "RO2", "APP"), 0);  // no .lob: still done
  EXPECT_EQ(lt_exists("RO"), 0);
  EXPECT_NE(lt_exists("RO2"), 0);
  ASSERT_EQ(lt_drop("RO2", "APP"), 0);
  EXPECT_EQ(lt_exists("RO2"), 0);
}

}  // namespace
}  // namespace tmr

namespace tmr {
namespace {

struct Writer {
  ZoneHandle zone;
  int id;
};

// A second session: opens the table for writing (waiting for the other
// writer), appends 200 records and closes it.
int write_200(void* p) {
  auto* w = static_cast<Writer*>(p);
  LocTable t;
  if (lt_open(&t, 1, "ART", 12, kRec, kLocFields, 2, w->zone, 20000) < 0) return 1;
  for (int i = 0; i < 200; i++) {
    std::string r = rec(w->id == 1 ? "ONE" : "TWO", i);
    if (lt_insert(&t, reinterpret_cast<const uint8_t*>(r.data())) < 0) return 2;
  }
  return lt_close(&t) < 0 ? 3 : 0;
}

TEST_F(LocTables, TwoSessionsWritingOneTableLoseNothing) {
  ASSERT_EQ(lt_create(1, "ART", "APP"), 0);
  Writer a{zone_, 1}, b{zone_, 2};
  int pa = sys_fork_call(write_200, &a);
  int pb = sys_fork_call(write_200, &b);
  ASSERT_GT(pa, 0);
  ASSERT_GT(pb, 0);
  int sa = -1, sb = -1;
  ASSERT_EQ(sys_wait(pa, 30000, &sa), 1);
  ASSERT_EQ(sys_wait(pb, 30000, &sb), 1);
  EXPECT_EQ(sa, 0);
  EXPECT_EQ(sb, 0);
  LocTable t;
  ASSERT_EQ(lt_open(&t, 1, "ART", 8, kRec, kLocFields, 2, zone_, 0), 0);
  EXPECT_EQ(t.count, 400);
  int n = 0, ones = 0;
  for (int r = lt_read(&t, 0); r == 0; r = lt_read(&t, 2)) {
    n++;
    if (std::memcmp(t.rec, "ONE", 3) == 0) ones++;
  }
  EXPECT_EQ(n, 400);
  EXPECT_EQ(ones, 200);
  lt_close(&t);
}

}  // namespace
}  // namespace tmr
