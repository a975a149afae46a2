// dir_walk_test.cpp - walking a tree: filters, collection, links, growth and
// failures of the listing.
#include "core/files/dir_walk.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kEntry = 64;  // a list entry: the path, "/" and the name

// Keeps dir + name in the entry.
int keep_path(void* entry, const char* dir, const char* name, int is_dir,
              int64_t /*mtime*/, int /*pass*/) {
  std::snprintf(static_cast<char*>(entry), kEntry, "%s%s%s",
                dir, name, is_dir != 0 ? "/" : "");
  return 0;
}

int accept_all(WalkCtx*, const char*, int, int64_t) { return 1; }

class DirWalkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(4096, kZoneBackSystem), 0);
    raz_err();
    zone_ = tmg_new(nullptr, nullptr);
    ASSERT_GT(zone_, 0);
    ASSERT_TRUE(tmp_.ok());
    for (const char* d : {"/sub", "/sub/deep", "/empty"}) fs::create_directory(root_ + d);
    for (const char* f : {"/A1.src", "/b-2.src", "/bad name.src", "/notes.txt",
                          "/sub/c_3.src", "/sub/deep/d.src"}) {
      std::ofstream(root_ + f) << "x";
    }
    // A link back to the top: followed, it would never end.
    fs::create_directory_symlink(root_, root_ + "/sub/loop");
  }
  void TearDown() override {
    dir_read_fault(0, 0);
    tmg_test_end();
  }

  WalkCtx ctx(int flags, const char* const* patterns = nullptr) {
    WalkCtx c{};
    c.zone = zone_;
    c.esize = kEntry;
    c.flags = flags;
    c.patterns = patterns;
    c.filter = dir_filt;
    c.collector = keep_path;
    return c;
  }

  // The collected entries, relative to the root.
  std::set<std::string> collected(const WalkCtx& c) {
    std::set<std::string> out;
    for (int i = 0; i < c.count; ++i) {
      std::string p = static_cast<const char*>(c.list) + i * kEntry;
      EXPECT_EQ(p.compare(0, root_.size() + 1, root_ + "/"), 0) << p;
      out.insert(p.substr(root_.size() + 1));
    }
    return out;
  }

  ZoneHandle zone_ = 0;
  testkit::TempDir tmp_{"tmrwalk"};
  std::string root_ = tmp_.path();
};

TEST_F(DirWalkTest, DescendsIntoDirectoriesButNeverThroughALink) {
  static const char* const kSrc[] = {"*.src", nullptr};
  struct Case {
    int flags;
    const char* const* patterns;
    std::set<std::string> expect;
  };
  const Case cases[] = {
      // Only this directory: "." and ".." pass the filter (empty base name).
      {0, nullptr, {".", "..", "A1.src", "b-2.src", "notes.txt", "sub", "empty"}},
      {0, kSrc, {"A1.src", "b-2.src"}},
      {kWalkDirs, kSrc, {"A1.src", "b-2.src", "sub/c_3.src", "sub/deep/d.src"}},
      {kWalkDirs, nullptr,
       {"./", "../", "A1.src", "b-2.src", "notes.txt", "sub/", "empty/",
        "sub/./", "sub/../", "sub/c_3.src", "sub/loop", "sub/deep/",
        "sub/deep/./", "sub/deep/../", "sub/deep/d.src", "empty/./",
        "empty/../"}},
  };
  for (const Case& c : cases) {
    WalkCtx w = ctx(c.flags, c.patterns);
    ASSERT_EQ(dir_walk(root_.c_str(), &w), 0) << c.flags;
    EXPECT_EQ(collected(w), c.expect) << c.flags;
    EXPECT_EQ(err_last(), 0);
  }
}

TEST_F(DirWalkTest, CountsWithoutCollectorThenCollectsIntoTheGrownList) {
  WalkCtx w = ctx(kWalkDirs | kWalkTimes);
  w.collector = nullptr;
  ASSERT_EQ(dir_walk((root_ + "/").c_str(), &w), 0);
  EXPECT_EQ(w.count, 17);
  EXPECT_EQ(w.list, nullptr);
  // Grow to the count, then walk again from an empty list.
  int counted = w.count;
  w.count = counted - 1;
  ASSERT_EQ(lst_grow(&w), 0);
  EXPECT_EQ(w.cap, 64);
  w.count = 0;
  w.collector = keep_path;
  ASSERT_EQ(dir_walk((root_ + "/").c_str(), &w), 0);  // trailing "/" not doubled
  EXPECT_EQ(w.count, counted);
  EXPECT_EQ(w.cap, 64);
  EXPECT_TRUE(collected(w).count("sub/deep/d.src"));
}

TEST_F(DirWalkTest, TheListGrowsByAtLeast64Entries) {
  WalkCtx w = ctx(0);
  w.count = 0;
  ASSERT_EQ(lst_grow(&w), 0);
  EXPECT_EQ(w.cap, 64);
  w.count = 63;
  ASSERT_EQ(lst_grow(&w), 0);
  EXPECT_EQ(w.cap, 64);   // room for the 64th
  std::memset(w.list, 'x', 64 * kEntry);
  w.count = 64;
  ASSERT_EQ(lst_grow(&w), 0);  // the 65th
  EXPECT_EQ(w.cap, 128);
  EXPECT_EQ(static_cast<char*>(w.list)[63 * kEntry], 'x');
  w.count = 300;
  ASSERT_EQ(lst_grow(&w), 0);
  EXPECT_EQ(w.cap, 301);
}

TEST_F(DirWalkTest, AFailedListingStopsTheWalkAndIsReturned) {
  // Fail the listing at each point of the walk in turn: the top directory,
  // and below it the subdirectories.
  for (int skip : {0, 3, 9, 14}) {
    WalkCtx w = ctx(kWalkDirs);
    w.filter = accept_all;
    dir_read_fault(skip, EIO);
    int r = dir_walk(root_.c_str(), &w);
    EXPECT_EQ(r, -E_SYSTEM) << skip;
    EXPECT_EQ(err_last(), E_SYSTEM) << skip;
    EXPECT_EQ(err_syscode(), EIO);
    EXPECT_EQ(std::string(err_name()).compare(0, root_.size(), root_), 0) << err_name();
    // Only the entries read before the failure were taken (a listing's
    // end also counts as a read).
    EXPECT_LE(w.count, skip);
    if (skip == 0) {
      EXPECT_EQ(w.count, 0);
    }
    raz_err();
    dir_read_fault(0, 0);
  }
}

TEST_F(DirWalkTest, OtherFailuresStopTheWalk) {
  WalkCtx w = ctx(0);
  EXPECT_EQ(dir_walk((root_ + "/notes.txt").c_str(), &w), -E_FORMAT);
  EXPECT_EQ(dir_walk((root_ + "/gone").c_str(), &w), -E_NOTFOUND);
  raz_err();
  w.collector = [](void*, const char*, const char* name, int, int64_t, int) {
    return std::strcmp(name, "b-2.src") == 0 ? -E_RANGE : 0;
  };
  EXPECT_EQ(dir_walk(root_.c_str(), &w), -E_RANGE);
  raz_err();
}

TEST_F(DirWalkTest, ThePatternFilterTakesPlainBaseNamesMatchingEveryPattern) {
  static const char* const kTwo[] = {"*.src", "A*", nullptr};
  struct Case {
    const char* name;
    const char* const* patterns;
    int expect;
  };
  const Case cases[] = {
      {"ABC", nullptr, 1},          // no dot: the whole name is the base name
      {"a.b.c", nullptr, 1},        // the base name is "a"
      {"a b.src", nullptr, 0},      // a blank in the base name
      {"\xe9t\xe9.src", nullptr, 0},  // accented letters are not plain
      {".hidden", nullptr, 1},      // an empty base name passes
      {"A-_9.src", kTwo, 1},
      {"B.src", kTwo, 0},           // must match every pattern
      {"A.txt", kTwo, 0},
  };
  for (const Case& c : cases) {
    WalkCtx w = ctx(0, c.patterns);
    EXPECT_EQ(dir_filt(&w, c.name, 0, 0), c.expect) << c.name;
  }
}

}  // namespace
}  // namespace tmr
