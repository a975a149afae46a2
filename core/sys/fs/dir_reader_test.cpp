// dir_reader_test.cpp - listing a directory: entries, kinds, times, links,
// the end of the listing and failures.
#include "core/sys/fs/dir_reader.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "core/err/err.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

// One entry's kind and time as dir_read gave them, stored in list_all's map under the entry's
// name.
struct Seen {
  int is_dir;
  int64_t mtime;
};

class DirReaderTest : public ::testing::Test {
 protected:
  // Each test starts with no recorded error and a directory holding a plain file, a subdirectory
  // and a link to that subdirectory: five entries with "." and "..".
  void SetUp() override {
    raz_err();
    std::ofstream(tmp_.file("plain.src")) << "x";
    fs::create_directory(tmp_.file("sub"));
    fs::create_directory_symlink(tmp_.file("sub"), tmp_.file("link"));
  }
  // Cancels a fault that a test armed but never reached, so that it cannot make a later test's
  // reads fail.
  void TearDown() override { dir_read_fault(0, 0); }

  // Every entry of the temporary directory until the end of the listing.
  std::map<std::string, Seen> list_all(int* last) {
    std::map<std::string, Seen> seen;
    DirHandle* h = dir_open(tmp_.path().c_str());
    EXPECT_NE(h, nullptr);
    if (h == nullptr) return seen;
    char name[kDirNameMax + 1];
    Seen s{};
    int r;
    // Stops at the first result not above 0 (0 at the end, negative on error), which is handed
    // back through last; s is reused, and dir_read rewrites both of its fields for every entry.
    while ((r = dir_read(h, name, sizeof name, &s.is_dir, &s.mtime)) > 0) {
      EXPECT_EQ(r, static_cast<int>(std::strlen(name)) + 1);
      seen[name] = s;
    }
    *last = r;
    EXPECT_EQ(dir_close(h), 0);
    return seen;
  }

  testkit::TempDir tmp_;
};

TEST_F(DirReaderTest, ListsEveryEntryWithItsKindAndTimeThenEnds) {
  // Fifty hours back, a time the file cannot get from being written during the test; the expected
  // value is that instant converted to the system clock, in whole seconds.
  auto when = fs::file_time_type::clock::now() - std::chrono::hours(50);
  fs::last_write_time(tmp_.file("plain.src"), when);
  int64_t expect_time = std::chrono::duration_cast<std::chrono::seconds>(
                            std::chrono::file_clock::to_sys(when).time_since_epoch())
                            .count();
  int last = -1;
  auto seen = list_all(&last);
  EXPECT_EQ(last, 0);            // the end of the listing is not an error
  EXPECT_EQ(err_last(), 0);
  ASSERT_EQ(seen.size(), 5u);    // ".", "..", plain.src, sub, link
  EXPECT_EQ(seen["."].is_dir, 1);
  EXPECT_EQ(seen[".."].is_dir, 1);
  EXPECT_EQ(seen["sub"].is_dir, 1);
  EXPECT_EQ(seen["link"].is_dir, 0);  // a link to a directory is no directory
  EXPECT_EQ(seen["plain.src"].is_dir, 0);
  EXPECT_EQ(seen["plain.src"].mtime, expect_time);
}

TEST_F(DirReaderTest, OpeningRefusesWhatIsNotADirectory) {
  struct Case {
    std::string path;
    int flags;
    int error;  // 0: opens
  };
  // The last path is one byte longer than kDirPathMax, so it is refused before anything is opened.
  const Case cases[] = {
      {tmp_.file("plain.src"), 0, E_FORMAT},
      {tmp_.file("missing"), 0, E_NOTFOUND},
      {tmp_.file("link"), kDirNoFollow, E_FORMAT},
      {tmp_.file("link"), 0, 0},
      {tmp_.file("sub") + "/", kDirNoFollow, 0},
      {std::string(kDirPathMax + 1, 'a'), 0, E_BOUNDS},
  };
  for (const Case& c : cases) {
    raz_err();
    DirHandle* h = dir_open(c.path.c_str(), c.flags);
    if (c.error == 0) {
      EXPECT_NE(h, nullptr) << c.path;
      EXPECT_STREQ(dir_path(h), c.path.c_str());
      EXPECT_EQ(dir_close(h), 0);
      continue;
    }
    EXPECT_EQ(h, nullptr) << c.path;
    EXPECT_EQ(err_last(), c.error) << c.path;
    EXPECT_NE(err_name()[0], 0);
    // The recorded name must match the start of the path; only its leading part is compared.
    EXPECT_EQ(c.path.compare(0, std::strlen(err_name()), err_name()), 0);
  }
  raz_err();
}

TEST_F(DirReaderTest, AFailedListingIsAnErrorNamedByThePath) {
  // The first two reads succeed and the third fails with EIO, so exactly two entries are kept and
  // the failure reaches list_all as a negative result, not as the end.
  dir_read_fault(2, EIO);
  int last = 0;
  auto seen = list_all(&last);
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_LT(last, 0);
  EXPECT_EQ(err_last(), E_SYSTEM);
  EXPECT_EQ(err_syscode(), EIO);
  EXPECT_STREQ(err_name(), tmp_.path().c_str());
  raz_err();
}

TEST_F(DirReaderTest, ANameThatDoesNotFitIsRefused) {
  DirHandle* h = dir_open(tmp_.path().c_str());
  ASSERT_NE(h, nullptr);
  char name[5];  // "sub" and "link" fit; "plain.src" does not
  int r;
  bool refused = false;
  // The loop goes on past the refusal: the refused entry was already consumed, so the next call
  // returns the entry after it and the listing still reaches 0.
  while ((r = dir_read(h, name, sizeof name, nullptr, nullptr)) != 0) {
    if (r > 0) continue;
    EXPECT_EQ(err_last(), E_NOMEM);
    EXPECT_STREQ(err_name(), "plain.src");
    refused = true;
    raz_err();
  }
  EXPECT_TRUE(refused);
  EXPECT_EQ(dir_close(h), 0);
  // A null handle is refused before anything is read.
  EXPECT_EQ(dir_read(nullptr, name, sizeof name, nullptr, nullptr), -E_INVALID);
  raz_err();
}

}  // namespace
}  // namespace tmr
