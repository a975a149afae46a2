// name_guard_test.cpp - the guard of names from outside (vol_inside,
// loc_guard, folder checks of loc_init): an installation with a volume
// outside its root, a decoy folder beside it and links in and out.
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/files/local_names.h"
#include "core/files/volume.h"
#include "core/mem/mem.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

class NameGuard : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    root_ = tmp_.mkdir("inst");
    vol_ = tmp_.mkdir("vol");
    decoy_ = tmp_.mkdir("decoy");
    tmp_.write("inst/APP/.users", "");
    tmp_.mkdir("inst/APP/TRT");
    tmp_.write("inst/tmrvolumes", "R:" + root_ + "\nA:" + vol_ + "\n");
    fs::create_symlink(decoy_, root_ + "/APP/out");             // a folder link out
    fs::create_symlink("/etc", root_ + "/APP/etc");             // to the system's files
    fs::create_symlink(root_ + "/APP/TRT", root_ + "/APP/in");  // a link that stays in
    fs::create_symlink(vol_, root_ + "/APP/tovol");             // into a volume
    fs::create_symlink(decoy_ + "/new", root_ + "/APP/dangling");  // to a file to be made
    fs::create_symlink("loop", root_ + "/APP/loop");
    fs::create_symlink("../../decoy", root_ + "/APP/rel");      // relative, out
    env_.set(root_.c_str());
    inivol(nullptr);
    raz_err();
  }
  void TearDown() override { raz_err(); }

  testkit::TempDir tmp_{"tmrguard"};
  std::string root_, vol_, decoy_;
  testkit::EnvGuard env_{"TMRDIR"};
};

TEST_F(NameGuard, PathsAreJudgedWhereTheSystemWouldFollowThem) {
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {root_, true},
      {root_ + "/APP/x", true},
      {root_ + "/APP/../APP/TRT/x", true},
      {root_ + "/APP/in/x", true},
      {root_ + "/APP/tovol/x", true},
      {vol_ + "/APP/x", true},
      {root_ + "/APP/in/../../x", true},         // ".." from the link's target
      {root_ + "/../decoy/x", false},
      {root_ + "/APP/../../decoy", false},
      {root_ + "x", false},                       // a sibling sharing the prefix
      {root_ + "/APP/out/x", false},
      {root_ + "/APP/out", false},
      {root_ + "/APP/rel/x", false},
      {root_ + "/APP/etc/passwd", false},
      {root_ + "/APP/dangling", false},           // would create the link's target
      {root_ + "/APP/loop/x", false},
      {root_ + "/APP/in/../../../decoy", false},
      {decoy_ + "/x", false},
      {"/etc/passwd", false},
      {"", false},
      {root_ + "/APP/a\nb", false},
      {root_ + "/APP/a\x01" "b", false},
      {root_ + "/APP/a\x7f" "b", false},
      {root_ + "/APP/" + std::string(4096, 'n'), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path.substr(0, 120));
    raz_err();
    if (c.inside) {
      EXPECT_EQ(vol_inside(c.path.c_str(), "n"), 0);
    } else {
      EXPECT_EQ(vol_inside(c.path.c_str(), "n"), -E_ACCESS);
      EXPECT_EQ(err_last(), E_ACCESS);
    }
  }
}

// The trace area: the installation's folder "tra" itself and what lies
// below it, followed as vol_inside follows paths; the rest of the
// installation is outside it, and so is everything when "tra" is a link
// out of the installation.
TEST_F(NameGuard, AFolderOfTheInstallationAlone) {
  fs::create_directories(root_ + "/tra/sub");
  fs::create_symlink(decoy_, root_ + "/tra/out");
  fs::create_symlink(root_ + "/APP", root_ + "/tra/app");
  const struct {
    std::string path;
    bool inside;
  } cases[] = {
      {root_ + "/tra", true},
      {root_ + "/tra/ora1.tra", true},
      {root_ + "/tra/sub/ora1.tra", true},
      {root_ + "/APP/../tra/x", true},
      {root_ + "/APP/x", false},
      {root_ + "/trax/x", false},
      {root_ + "/tra/../APP/x", false},
      {root_ + "/tra/out/x", false},
      {root_ + "/tra/app/x", false},
      {vol_ + "/x", false},
      {decoy_ + "/x", false},
      {root_ + "/tra/a\nb", false},
      {"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    raz_err();
    EXPECT_EQ(vol_within(c.path.c_str(), "tra", "n"), c.inside ? 0 : -E_ACCESS);
  }
  // A trace area that is a link out of the installation holds nothing.
  fs::remove_all(root_ + "/tra");
  fs::create_symlink(decoy_, root_ + "/tra");
  EXPECT_EQ(vol_within((root_ + "/tra/x").c_str(), "tra", "n"), -E_ACCESS);
  raz_err();
}

TEST_F(NameGuard, AnInstallationReachedThroughALinkIsItself) {
  fs::create_symlink(root_, tmp_.file("via"));
  testkit::EnvGuard via("TMRDIR", tmp_.file("via"));
  inivol(nullptr);
  EXPECT_EQ(vol_inside((root_ + "/APP/x").c_str(), nullptr), 0);
  EXPECT_EQ(vol_inside((tmp_.file("via") + "/APP/x").c_str(), nullptr), 0);
  EXPECT_EQ(vol_inside((tmp_.file("via") + "/../decoy").c_str(), nullptr), -E_ACCESS);
}

TEST_F(NameGuard, NoInstallationHoldsNothing) {
  testkit::EnvGuard none("TMRDIR", nullptr);
  inivol(nullptr);
  EXPECT_EQ(vol_inside("/", nullptr), -E_ACCESS);
  EXPECT_EQ(vol_inside((root_ + "/APP/x").c_str(), nullptr), -E_ACCESS);
}

TEST_F(NameGuard, LogicalNamesAndFoldersFromAClient) {
  const struct {
    const char* name;
    int result;
  } names[] = {
      {"APP.x", 0},
      {"APP.TRT/PROC$src", 0},
      {"A%APP.x", 0},
      {"!.tmrvolumes", 0},
      {"APP.out/x", -E_ACCESS},
      {"APP.etc/shadow", -E_ACCESS},
      {"APP.TRT/../../../x", -E_ACCESS},
      {"../ESCAPE", -E_ACCESS},
      {"/etc/shadow", -E_ACCESS},
      {"Q%APP.x", -E_ACCESS},  // an unknown volume names no path
  };
  for (const auto& n : names) {
    SCOPED_TRACE(n.name);
    raz_err();
    char path[256] = "junk";
    EXPECT_EQ(loc_guard(n.name, path), n.result);
    if (n.result < 0) {
      EXPECT_STREQ(path, "");
      EXPECT_STREQ(err_name(), n.name);
    }
  }
  const struct {
    const char* folder;
    int result;
  } folders[] = {
      {"APP", 0},
      {"NONE", -E_NOFOLDER},
      {"..", -E_ACCESS},
      {"../decoy", -E_ACCESS},
      {"APP/out", -E_ACCESS},
      {"/etc", -E_NOFOLDER},  // below each volume: root//etc, not /etc
  };
  for (const auto& f : folders) {
    SCOPED_TRACE(f.folder);
    raz_err();
    EXPECT_EQ(loc_fldchk(f.folder), f.result);
    raz_err();
    EXPECT_EQ(loc_init(f.folder), f.result);
  }
}

}  // namespace
}  // namespace tmr
