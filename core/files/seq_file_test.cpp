/*
 * Exercises the sequential-file layer end to end through the SeqFileTest fixture, which sets up a
 * seven-slot table whose free slots each hold a reserve descriptor on the fixture's reserve file,
 * and records the process's descriptor count as fds_. Most tests finish by comparing fd_count()
 * with fds_: claiming a slot closes its reserve and opening a file takes one descriptor, so a
 * balanced count means no file and no reserve leaked. The tests drive the slot table through
 * tmf_init, tmf_end, tmf_resv and zone frees, and the buffer through reads, writes, seeks, line
 * reads and put-backs, checking results against the files on disk.
 */
#include "core/files/seq_file.h"

#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/files/seq_file_slot.h"
#include "core/files/seq_file_testkit.h"
#include "core/sys/sys.h"

namespace tmr {
namespace {

TEST_F(SeqFileTest, CountIsBoundedAndShrinkingRespectsOpenSlots) {
  // A bounds error is set with an empty name, so err_name() reads back as the empty string.
  EXPECT_EQ(tmf_init(17), -E_BOUNDS);
  EXPECT_STREQ(err_name(), "");
  EXPECT_EQ(tmf_init(-1), -E_BOUNDS);
  for (int i = 1; i <= 5; ++i) {
    write("APP/f" + std::to_string(i), "x");
    EXPECT_EQ(open_in(tmg_dzone(), ("f" + std::to_string(i)).c_str(), "r"), i);
  }
  // Slots 4 and 5 still have owners, so shrinking to 3 is refused and the count stays 7.
  EXPECT_EQ(tmf_init(3), -E_NOSLOT);
  EXPECT_TRUE(tmf_valid(5));
  EXPECT_EQ(fd_count(), fds_ + 5 - 5);  // 5 files in place of 5 reserves
  // A count of 0 skips the owner check: all five files are closed and every reserve dropped, so 5
  // files and 2 free reserves leave the process.
  EXPECT_EQ(tmf_init(0), 0);
  for (int i = 1; i <= 5; ++i) EXPECT_FALSE(tmf_valid(i));
  EXPECT_EQ(fd_count(), fds_ - 7);  // no reserve left either
  // Growing from 0 opens all 7 reserves again, which restores the count recorded after the set-up.
  EXPECT_EQ(tmf_init(7), 0);
  EXPECT_EQ(fd_count(), fds_);
}

// The session's end closes the files with what their buffers hold; the
// free slots keep their reserves for the process's end, the closed ones
// take none, and the table goes on from there.
TEST_F(SeqFileTest, EndClosesTheFilesAndTakesNoNewReserve) {
  write("APP/in", "x");
  EXPECT_EQ(open_in(tmg_dzone(), "in", "r"), 1);
  int out = open_in(tmg_dzone(), "out", "w");
  ASSERT_EQ(out, 2);
  EXPECT_EQ(tmf_fwrite(out, "kept", 4), 0);
  EXPECT_EQ(fd_count(), fds_);
  // tmf_end closes each owned slot with new reserves held off, yet the pending "kept" still
  // reaches the file.
  tmf_end();
  EXPECT_FALSE(tmf_valid(1));
  EXPECT_FALSE(tmf_valid(2));
  EXPECT_EQ(read("APP/out"), "kept");
  EXPECT_EQ(fd_count(), fds_ - 2);  // the 5 free slots' reserves alone
  EXPECT_EQ(tmf_count(), 7);
  // The count is unchanged, so this call neither grows nor shrinks and gives slots 1 and 2 no
  // reserve back.
  EXPECT_EQ(tmf_init(7), 0);
  EXPECT_EQ(open_in(tmg_dzone(), "in", "r"), 1);
  EXPECT_EQ(tmf_close(1), 0);
  EXPECT_EQ(fd_count(), fds_ - 1);  // slot 1 holds a reserve again
}

TEST_F(SeqFileTest, GrowingFailsCleanlyWithoutReserveFile) {
  ASSERT_EQ(tmf_init(2), 0);
  tmf_resv((root_ + "/lan/NONE").c_str());
  int before = fd_count();
  // tmf_resv cleared every on-path mark, so no reserve can be copied: the new path is opened,
  // fails, and nothing is left open.
  EXPECT_EQ(tmf_init(5), -E_NOTFOUND);
  EXPECT_EQ(fd_count(), before);
  tmf_resv((root_ + "/lan/FRA").c_str());
  EXPECT_EQ(tmf_init(5), 0);  // no slot left holding a stray descriptor
}

// Each free slot's reserve is a descriptor of the reserve path of the
// moment it was taken: a slot freed or a table grown after the path changed
// holds the new file, and a path that is gone fails the growth.
TEST_F(SeqFileTest, ReservesAreOfThePathSetWhenTheyWereTaken) {
  // Resolves a slot's reserve descriptor to the file it names through the Linux /proc/self/fd
  // links; a reserve of 0 shows as "(none)".
  auto reserve_file = [](int slot) {
    int fd = seq_slot_at(slot).reserve - 1;
    if (fd < 0) return std::string("(none)");
    return std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd)).string();
  };
  const std::string fra = root_ + "/lan/FRA";
  const std::string other = root_ + "/lan/ENG";
  write("lan/ENG", "reserve\n");
  write("APP/f", "x");
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(reserve_file(i), fra) << i;
  EXPECT_EQ(open_in(tmg_dzone(), "f", "r"), 1);
  EXPECT_EQ(open_in(tmg_dzone(), "f", "r"), 2);
  EXPECT_EQ(reserve_file(1), "(none)");
  tmf_resv(other.c_str());
  // With no reserve marked on the new path, the freed slot 2 opens the new path itself.
  EXPECT_EQ(tmf_close(2), 0);
  // Growing to 9 copies slot 2's reserve, the only one on the present path, so slots 8 and 9 hold
  // the new file too.
  ASSERT_EQ(tmf_init(9), 0);
  tmf_resv(fra.c_str());
  // Setting the path back clears the marks again, so slot 1 opens its path afresh while slots 3 to
  // 7 keep their reserves from the set-up.
  EXPECT_EQ(tmf_close(1), 0);
  struct Case {
    int slot;
    const std::string& file;
  } cases[] = {{1, fra}, {2, other}, {3, fra}, {7, fra}, {8, other}, {9, other}};
  for (const Case& c : cases) EXPECT_EQ(reserve_file(c.slot), c.file) << c.slot;
  ASSERT_EQ(tmf_init(7), 0);
  tmf_resv((root_ + "/lan/NONE").c_str());
  // The table is back at 7, and this growth, finding no reserve on the missing path, opens nothing
  // and leaves the count untouched.
  EXPECT_EQ(tmf_init(8), -E_NOTFOUND);
  EXPECT_EQ(fd_count(), fds_);
  tmf_resv(fra.c_str());
}

TEST_F(SeqFileTest, FullTableFailsWithTheFileNameAndFreesTheZone) {
  write("APP/f", "x");
  // Each file has a zone of its own, and none of these zones is unkept, so a purge finds nothing
  // it may free.
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(open_in(tmg_new(nullptr, nullptr), "f", "r"), i);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  raz_err();
  // The slot search fails before the missing file is looked up, and the error is named by the
  // ref's full name.
  EXPECT_EQ(open_in(z, "g", "r"), -E_NOSLOT);
  EXPECT_STREQ(err_name(), "@APP.g");
  EXPECT_EQ(tmg_index(z), 0);
  ZoneHandle d = tmg_dzone();
  EXPECT_EQ(open_in(d, "g", "r"), -E_NOSLOT);
  EXPECT_EQ(tmg_dzone(), d);  // the default zone is never freed
  EXPECT_EQ(fd_count(), fds_);
}

TEST_F(SeqFileTest, FullTablePurgesAnUnkeptZoneButNeverTheRequester) {
  write("APP/f", "x");
  ZoneHandle cache = tmg_new(nullptr, nullptr);
  EXPECT_EQ(open_in(cache, "f", "r"), 1);
  // The unkept zone sits in slot 1 because a purge scans only slots 1 to count-1; in slot 7 it
  // would never be freed.
  ASSERT_EQ(tmg_unkeep(cache), 0);
  for (int i = 2; i <= 7; ++i) EXPECT_EQ(open_in(tmg_new(nullptr, nullptr), "f", "r"), i);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  // The purge frees the cache zone, whose freed hook closes its file, and the retried claim then
  // takes slot 1.
  EXPECT_EQ(open_in(z, "f", "r"), 1);  // the cache's slot
  EXPECT_EQ(tmg_index(cache), 0);
  EXPECT_EQ(tmf_zone(1), z);

  // An unkept zone asking for a slot is not purged to make room for itself.
  ASSERT_EQ(tmg_unkeep(z), 0);
  raz_err();
  // The only unkept zone is the requester, so the purge finds nothing; z is freed and its file
  // closed, leaving slot 1 with a reserve again.
  EXPECT_EQ(open_in(z, "f", "r"), -E_NOSLOT);
  EXPECT_EQ(fd_count(), fds_);
}

TEST_F(SeqFileTest, FailedOpenReleasesTheSlotWithoutLeak) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  write("APP/f", "x");
  int other = open_in(z, "f", "r");
  // The failed open frees a non-default zone, and freeing it closes every file the zone owns.
  EXPECT_EQ(open_in(z, "missing", "r"), -E_NOTFOUND);
  EXPECT_EQ(tmg_index(z), 0);  // freed, with its other file
  EXPECT_FALSE(tmf_valid(other));
  EXPECT_EQ(open_in(tmg_dzone(), "missing", "r"), -E_NOTFOUND);
  EXPECT_EQ(open_in(tmg_dzone(), "f", "q"), -E_INVALID);
  EXPECT_EQ(fd_count(), fds_);
  // All 7 slots can be claimed again, so every failed open above released its slot.
  for (int i = 1; i <= 7; ++i) EXPECT_EQ(open_in(tmg_dzone(), "f", "r"), i);
  raz_err();
  EXPECT_EQ(tmf_open(z, ref_of("f"), "r"), -E_INVALID);  // stale zone
  EXPECT_STREQ(err_name(), "tmf_open");
}

TEST_F(SeqFileTest, FreeingAZoneClosesItsFiles) {
  write("APP/f", "x");
  ZoneHandle z = tmg_new(nullptr, nullptr);
  int a = open_in(z, "f", "r");
  int b = open_in(z, "f", "r");
  int c = open_in(tmg_dzone(), "f", "r");
  EXPECT_EQ(tmf_zone(a), z);
  // tmf_init installed tmf_closez as the zone layer's freed hook, so freeing z closes a and b but
  // not the default zone's c.
  ASSERT_EQ(tmg_free(z), 0);
  EXPECT_FALSE(tmf_valid(a));
  EXPECT_FALSE(tmf_valid(b));
  EXPECT_TRUE(tmf_valid(c));
  EXPECT_EQ(tmf_close(c), 0);
  EXPECT_EQ(fd_count(), fds_);
}

TEST_F(SeqFileTest, InvalidSlotsAreErrorsNamedByTheOperation) {
  // The buffers are static so that lambdas without captures can use them and still convert to the
  // plain function pointers the table holds.
  static char c;
  static char line[8];
  struct Case {
    const char* name;
    int (*call)();
  };
  // Slots 0, -1 and 65 are out of range; slots 2, 3 and 4 are in range but have no owner in this
  // test.
  const Case cases[] = {
      {"tmf_close", [] { return tmf_close(0); }},
      {"tmf_ftell", [] { return static_cast<int>(tmf_ftell(3)); }},
      {"tmf_fseek", [] { return tmf_fseek(65, 0, 0); }},
      {"tmf_lock", [] { return tmf_lock(2, 3, 0, 1); }},
      {"tmf_fflush", [] { return tmf_fflush(-1); }},
      {"tmf_getc", [] { return tmf_getc(4, &c); }},
      {"tmf_ungetc", [] { return tmf_ungetc(4, 'x'); }},
      {"tmf_fread", [] { return tmf_fread(4, line, 1); }},
      {"tmf_fwrite", [] { return tmf_fwrite(4, "x", 1); }},
      {"tmf_uget", [] { return tmf_uget(4, line, '\n', 7, nullptr); }},
      {"tmf_uget", [] { return tmf_uput(4, "x", '\n'); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    raz_err();
    EXPECT_EQ(k.call(), -E_INVALID);
    EXPECT_STREQ(err_name(), k.name);
  }
  EXPECT_EQ(tmf_name(3), nullptr);
  EXPECT_EQ(tmf_zone(3), 0);
  EXPECT_EQ(tmf_valid(3), 0);
}

TEST_F(SeqFileTest, LinesLongerThanTheMaximumComeInPieces) {
  write("APP/t", std::string(300, 'a').append("\nend"));
  int s = open_in(tmg_dzone(), "t", "r");
  char line[256];
  int n = -1;
  EXPECT_EQ(tmf_uget(s, line, '\n', 255, &n), 1);
  EXPECT_EQ(n, 255);
  EXPECT_EQ(std::strlen(line), 255u);
  // The first call took 255 of the 300 'a's, so this piece is the remaining 45, ended by the
  // newline.
  EXPECT_EQ(tmf_uget(s, line, '\n', 255, &n), 1);
  EXPECT_EQ(n, 45);
  // A line ended by the end of the file yields status 0 with its bytes; a later call yields 0 and
  // an empty line.
  EXPECT_EQ(tmf_uget(s, line, '\n', 255, &n), 0);  // last line without delimiter
  EXPECT_STREQ(line, "end");
  EXPECT_EQ(tmf_uget(s, line, '\n', 255, &n), 0);
  EXPECT_EQ(n, 0);
  EXPECT_EQ(tmf_close(s), 0);
}

// Each line read leaves the file where reading the same bytes one by one
// leaves it, and its last byte can be put back.
TEST_F(SeqFileTest, LineReadsMoveTheFileAsByteReadsDo) {
  struct Case {
    const char* text;
    char delim;
    int max;
  };
  const Case cases[] = {
      {"ab\ncd\n\nlast", '\n', 255},  // empty line, last line without delimiter
      {"abcdef\nij", '\n', 3},  // cut at max; the delimiter right after a full piece
      {"x;y;;z", ';', 8},               // another delimiter
      {"", '\n', 255},                  // empty file
      {"abc\n", '\n', 0},               // nothing asked
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    write("APP/t", c.text);
    int a = open_in(tmg_dzone(), "t", "r");
    int b = open_in(tmg_dzone(), "t", "r");
    for (int round = 0; round < 12; ++round) {
      char line[256];
      int n = -1;
      int st = tmf_uget(a, line, c.delim, c.max, &n);
      std::string bytes;
      // want starts at 1 so that with max 0 no byte is read and the expected status is 1, as
      // tmf_uget gives for an empty request.
      int want = 1;
      char ch;
      // A delimiter is consumed but not stored; a piece cut at max leaves the next byte unread,
      // which is why a delimiter right after a full piece comes back as an empty line.
      while (static_cast<int>(bytes.size()) < c.max && (want = tmf_getc(b, &ch)) == 1 && ch != c.delim)
        bytes += ch;
      EXPECT_EQ(st, want);
      EXPECT_EQ(n, static_cast<int>(bytes.size()));
      EXPECT_EQ(std::string(line), bytes);
      EXPECT_EQ(tmf_ftell(a), tmf_ftell(b));
      // The put-back byte is read again at once, so the position is where it was and both slots
      // stay in step for the next round.
      if (st == 1 && c.max > 0) {
        EXPECT_EQ(tmf_ungetc(a, '#'), 1);
        EXPECT_EQ(tmf_getc(a, &ch), 1);
        EXPECT_EQ(ch, '#');
      }
    }
    EXPECT_EQ(tmf_close(a), 0);
    EXPECT_EQ(tmf_close(b), 0);
  }
}

// A line read after the end of the file sees what was appended since.
TEST_F(SeqFileTest, LineReadsSeeTextAppendedAfterTheEnd) {
  write("APP/t", "one\n");
  int s = open_in(tmg_dzone(), "t", "r");
  char line[256];
  int n = -1;
  EXPECT_EQ(tmf_uget(s, line, '\n', 255, &n), 1);
  EXPECT_STREQ(line, "one");
  EXPECT_EQ(tmf_uget(s, line, '\n', 255, &n), 0);
  EXPECT_EQ(n, 0);
  std::ofstream(std::filesystem::path(root_) / "APP/t", std::ios::binary | std::ios::app) << "two\n";
  // After returning end of file, a line read asks the file again, so the appended text is
  // delivered.
  EXPECT_EQ(tmf_uget(s, line, '\n', 255, &n), 1);
  EXPECT_STREQ(line, "two");
  EXPECT_EQ(tmf_close(s), 0);
}

TEST_F(SeqFileTest, UngetOnlyAfterAByteWasRead) {
  write("APP/t", "abc");
  int s = open_in(tmg_dzone(), "t", "r");
  raz_err();
  // Nothing has been read, so there is no byte to put back and the call fails under its own name.
  EXPECT_EQ(tmf_ungetc(s, 'z'), -E_INVALID);
  EXPECT_STREQ(err_name(), "tmf_ungetc");
  char c;
  EXPECT_EQ(tmf_getc(s, &c), 1);
  EXPECT_EQ(c, 'a');
  EXPECT_EQ(tmf_ungetc(s, 'z'), 1);
  // The put-back byte stands in for 'a' in the buffer, so the position goes back to 0 and the file
  // itself is untouched.
  EXPECT_EQ(tmf_ftell(s), 0);
  char buf[8] = {};
  EXPECT_EQ(tmf_fread(s, buf, 8), 3);
  EXPECT_STREQ(buf, "zbc");
  EXPECT_EQ(tmf_getc(s, &c), 0);
  EXPECT_EQ(tmf_close(s), 0);
}

TEST_F(SeqFileTest, UngetAfterAWriteIsDeliveredNext) {
  write("APP/t", "abcdef");
  int s = open_in(tmg_dzone(), "t", "r+");
  char buf[8] = {};
  EXPECT_EQ(tmf_fread(s, buf, 2), 2);
  // Read 2, so the pending write covers offsets 2 and 3 of the file.
  EXPECT_EQ(tmf_fwrite(s, "XY", 2), 0);  // at 2..3
  EXPECT_EQ(tmf_ungetc(s, 'q'), 1);
  char c;
  EXPECT_EQ(tmf_getc(s, &c), 1);
  EXPECT_EQ(c, 'q');
  EXPECT_EQ(tmf_getc(s, &c), 1);
  // After the put-back 'q' the reading goes on at offset 4, past the written bytes.
  EXPECT_EQ(c, 'e');
  // A seek back over the put-back byte goes to the file, not into the
  // buffer's unused part.
  EXPECT_EQ(tmf_fseek(s, -3, 1), 0);
  EXPECT_EQ(tmf_getc(s, &c), 1);
  EXPECT_EQ(c, 'X');
  EXPECT_EQ(tmf_close(s), 0);
  EXPECT_EQ(read("APP/t"), "abXYef");
}

TEST_F(SeqFileTest, WritingAfterReadingMovesBackOverTheUnreadBytes) {
  write("APP/t", "0123456789");
  int s = open_in(tmg_dzone(), "t", "r+");
  char buf[16] = {};
  EXPECT_EQ(tmf_fread(s, buf, 8), 8);
  // The first read filled the read-ahead with all 10 bytes, so moving back 4 stays within it.
  EXPECT_EQ(tmf_fseek(s, -4, 1), 0);  // inside the read-ahead
  EXPECT_EQ(tmf_ftell(s), 4);
  // drop_read_ahead moves the file back over the unread bytes, so the pending write lands at
  // offset 4.
  EXPECT_EQ(tmf_fwrite(s, "ab", 2), 0);
  EXPECT_EQ(tmf_ftell(s), 6);  // pending writes count
  EXPECT_EQ(tmf_fseek(s, 0, 0), 0);
  EXPECT_EQ(tmf_fread(s, buf, 16), 10);
  EXPECT_EQ(std::string(buf, 10), "0123ab6789");
  EXPECT_EQ(tmf_close(s), 0);
  EXPECT_EQ(read("APP/t"), "0123ab6789");
}

TEST_F(SeqFileTest, BigWritesAndReadsCrossTheBuffer) {
  std::string data;
  // 10000 bytes of the alphabet repeated; 5000 written raw, then 5000 plus the '!' delimiter by
  // tmf_uput, so 10001 in all.
  for (int i = 0; i < 10000; ++i) data += char('a' + i % 26);
  int s = open_in(tmg_dzone(), "big", "w+");
  ASSERT_GT(s, 0);
  EXPECT_EQ(tmf_fwrite(s, data.data(), 5000), 0);
  EXPECT_EQ(tmf_uput(s, data.c_str() + 5000, '!'), 0);
  EXPECT_EQ(tmf_ftell(s), 10001);
  // Seeking flushes the pending bytes first, so the 20 bytes read back match what was written.
  EXPECT_EQ(tmf_fseek(s, 4090, 0), 0);
  std::string back(20, '\0');
  EXPECT_EQ(tmf_fread(s, back.data(), 20), 20);
  EXPECT_EQ(back, data.substr(4090, 20));
  EXPECT_EQ(tmf_fflush(s), 0);
  EXPECT_EQ(tmf_close(s), 0);
  EXPECT_EQ(read("APP/big"), data + "!");
}

TEST_F(SeqFileTest, CloseReleasesTheSlotEvenWhenPendingWritesFail) {
  write("APP/ro", "data");
  int s = open_in(tmg_dzone(), "ro", "r");
  EXPECT_EQ(tmf_fwrite(s, "xyz", 3), 0);  // pending in the buffer
  // The slot's file was opened for reading only, so flushing the pending bytes fails; the slot is
  // still released and the file keeps its content.
  EXPECT_LT(tmf_close(s), 0);             // the stream refuses to write
  EXPECT_FALSE(tmf_valid(s));
  EXPECT_EQ(fd_count(), fds_);
  EXPECT_EQ(read("APP/ro"), "data");
}

TEST_F(SeqFileTest, RemoveOnClose) {
  write("APP/tmp", "x");
  int s = open_in(tmg_dzone(), "tmp", "r");
  tmf_rmclose(s);
  EXPECT_EQ(tmf_close(s), 0);
  EXPECT_FALSE(std::filesystem::exists(root_ + "/APP/tmp"));
}

TEST_F(SeqFileTest, LocksAreSeenThroughAnotherOpenOfTheFile) {
  write("APP/lk", std::string(100, '.'));
  int a = open_in(tmg_dzone(), "lk", "r+");
  int b = open_in(tmg_dzone(), "lk", "r+");
  char buf[4];
  EXPECT_EQ(tmf_fread(a, buf, 4), 4);
  // The call returns 1 and leaves a positioned at the start of the range, offset 10, not at 4.
  EXPECT_EQ(tmf_lock(a, 2, 10, 5), 1);
  EXPECT_EQ(tmf_ftell(a), 10);  // left at the range
  // While a holds 10..14, b's requests touching offset 12 or the range 0..19 return 0.
  EXPECT_EQ(tmf_lock(b, 3, 12, 1), 0);
  EXPECT_EQ(tmf_lock(b, 2, 0, 20), 0);
  // After a's call with mode 0, the same requests from b succeed, and repeating the mode 3 call
  // still succeeds.
  EXPECT_EQ(tmf_lock(a, 0, 10, 5), 1);
  EXPECT_EQ(tmf_lock(b, 3, 12, 1), 1);
  EXPECT_EQ(tmf_lock(b, 3, 12, 1), 1);  // the test left it free
  EXPECT_EQ(tmf_close(a), 0);
  EXPECT_EQ(tmf_close(b), 0);
}

TEST_F(SeqFileTest, SeekInsideTheReadAheadDoesNotAskThePipe) {
  int s = tmf_popen(tmg_dzone(), "printf 0123456789abcdefghijklmnopqrstuvwxyz", "r", "");
  ASSERT_GT(s, 0);
  char buf[32] = {};
  EXPECT_EQ(tmf_fread(s, buf, 20), 20);
  // The 20 bytes read lie in the read-ahead, so the slot moves its read position back instead of
  // seeking the pipe.
  EXPECT_EQ(tmf_fseek(s, -10, 1), 0);  // a pipe cannot seek: the buffer moved
  EXPECT_EQ(tmf_fread(s, buf, 10), 10);
  EXPECT_EQ(std::string(buf, 10), "abcdefghij");
  // Position 20 minus 30 lies outside the read-ahead, so the seek goes to the pipe, which cannot
  // seek.
  EXPECT_LT(tmf_fseek(s, -30, 1), 0);  // outside: the pipe refuses
  EXPECT_EQ(tmf_close(s), 0);
  EXPECT_EQ(fd_count(), fds_);
}

TEST_F(SeqFileTest, PipeNeedsTwoFreeSlots) {
  write("APP/f", "x");
  for (int i = 1; i <= 6; ++i) ASSERT_EQ(open_in(tmg_dzone(), "f", "r"), i);
  // A pipe needs two slots and only slot 7 is free: the call fails and leaves slot 7 unclaimed.
  EXPECT_EQ(tmf_popen(tmg_dzone(), "true", "r", ""), -E_NOSLOT);
  EXPECT_FALSE(tmf_valid(7));
  ZoneHandle z = tmg_new(nullptr, nullptr);
  // The non-default zone is freed by the failed start, as with a failed open.
  EXPECT_EQ(tmf_popen(z, "true", "r", ""), -E_NOSLOT);
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_EQ(fd_count(), fds_ - 6 + 6);
  EXPECT_EQ(tmf_close(6), 0);
  // With slots 6 and 7 free the pipe starts in 6, and slot 7 is not left in use.
  int s = tmf_popen(tmg_dzone(), "true", "r", nullptr);  // default: local
  EXPECT_EQ(s, 6);
  EXPECT_FALSE(tmf_valid(7));
  EXPECT_EQ(tmf_close(s), 0);
}

TEST_F(SeqFileTest, PipeThatCannotStartLeavesNothingOpen) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  // A program that cannot be started leaves no slot claimed, no descriptor open and the zone
  // freed.
  EXPECT_LT(tmf_popen(z, "/nonexistent/program", "r", ""), 0);
  EXPECT_EQ(tmg_index(z), 0);
  EXPECT_EQ(fd_count(), fds_);
  for (int i = 1; i <= 7; ++i) EXPECT_FALSE(tmf_valid(i));
}

TEST_F(SeqFileTest, WrappedDescriptor) {
  write("APP/w", "wrapped");
  int fd = sys_open_readonly((root_ + "/APP/w").c_str());
  ASSERT_GE(fd, 0);
  // The wrapped descriptor now belongs to the slot: closing the slot closes it, and the slot has
  // an empty name.
  int s = tmf_sopen(tmg_dzone(), fd, "r", "socket");
  ASSERT_GT(s, 0);
  EXPECT_STREQ(tmf_name(s), "");
  char buf[16] = {};
  EXPECT_EQ(tmf_fread(s, buf, 16), 7);
  EXPECT_STREQ(buf, "wrapped");
  EXPECT_EQ(tmf_close(s), 0);
  EXPECT_EQ(fd_count(), fds_);
  // A stale zone: the descriptor is closed all the same.
  ZoneHandle z = tmg_new(nullptr, nullptr);
  tmg_free(z);
  fd = sys_open_readonly((root_ + "/APP/w").c_str());
  // Even though the zone is stale and the call fails, the descriptor given to it is closed.
  EXPECT_EQ(tmf_sopen(z, fd, "r", "x"), -E_INVALID);
  EXPECT_EQ(fd_count(), fds_);
}

TEST_F(SeqFileTest, RemoteNamesFailInsteadOfOpeningLocally) {
  write("APP/f", "x");
  FileRef ref;
  ASSERT_EQ(fn_build(ref, "", "f", "", "far@APP", "", nullptr), 2);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  // The name carries server "far", for which no file server can be reached, so each call below
  // fails with not found instead of using the local APP folder.
  EXPECT_EQ(tmf_open(z, ref, "r"), -E_NOTFOUND);
  EXPECT_EQ(tmg_index(z), 0);
  char path[256];
  EXPECT_EQ(tmf_path(ref, path), -E_NOTFOUND);
  EXPECT_EQ(tmf_stat(ref, 0), -E_NOTFOUND);
  EXPECT_EQ(tmf_conn("far", "APP"), -E_NOTFOUND);
  EXPECT_EQ(tmf_popen(tmg_dzone(), "true", "r", "far"), -E_NOTFOUND);
  EXPECT_EQ(fd_count(), fds_);
}

TEST_F(SeqFileTest, PathAndStatusOfLocalFiles) {
  write("APP/f", "12345");
  char path[256];
  // tmf_path returns 1 with the local path when the file exists, 0 when it does not.
  EXPECT_EQ(tmf_path(ref_of("f"), path), 1);
  EXPECT_EQ(std::string(path), root_ + "/APP/f");
  EXPECT_EQ(tmf_path(ref_of("g"), path), 0);
  EXPECT_EQ(tmf_stat(ref_of("f"), 8), 5);
  // Asking the status of a missing file returns 0, not an error.
  EXPECT_EQ(tmf_stat(ref_of("g"), 0), 0);
  EXPECT_EQ(tmf_remove(ref_of("f")), 0);
  // The first removal deleted the file, so a second one fails with not found.
  EXPECT_EQ(tmf_remove(ref_of("f")), -E_NOTFOUND);
}

TEST_F(SeqFileTest, WritingToAFileThatCannotSeekKeepsTheReadAhead) {
  std::string fifo = root_ + "/APP/fifo";
  ASSERT_EQ(sys_cmd(("mkfifo " + fifo).c_str()), 0);
  int s = open_in(tmg_dzone(), "fifo", "r+");
  ASSERT_GT(s, 0);
  EXPECT_EQ(tmf_fwrite(s, "abc", 3), 0);
  EXPECT_EQ(tmf_fflush(s), 0);
  char buf[8] = {};
  EXPECT_EQ(tmf_fread(s, buf, 3), 3);
  EXPECT_EQ(tmf_fseek(s, -2, 1), 0);   // inside the read-ahead: "bc" unread
  // The fifo cannot seek, so drop_read_ahead keeps the unread "bc" and the new bytes go straight
  // to the file.
  EXPECT_EQ(tmf_fwrite(s, "XY", 2), 0);  // cannot move back: written through
  EXPECT_EQ(tmf_fflush(s), 0);
  EXPECT_EQ(tmf_fread(s, buf, 4), 4);
  // The read takes "bc" from the kept read-ahead first, then "XY" from the fifo.
  EXPECT_EQ(std::string(buf, 4), "bcXY");
  EXPECT_EQ(tmf_close(s), 0);
}

}  // namespace
}  // namespace tmr
