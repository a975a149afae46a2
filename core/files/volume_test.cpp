#include "core/files/volume.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

// A private installation tree: TMRDIR points at it while a test runs.
class VolumeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    raz_err();
    clear_folders();
  }
  // The folder table is the process's own: leave it empty for the tests
  // that run after this one in the same process.
  void TearDown() override { clear_folders(); }
  static void clear_folders() {
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
  }
  void write(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(root_) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  void volumes(const std::string& text) {
    write("tmrvolumes", text);
    inivol(nullptr);
  }
  testkit::TempDir tmp_{"tmrvol"};
  std::string root_ = tmp_.path();
  testkit::EnvGuard dir_env_{"TMRDIR", root_};
};

TEST_F(VolumeTest, ReadsTheVolumesFile) {
  volumes("A:" + root_ + "/va\r\nnot a volume\nB:" + root_ + "\\vb\\\n");
  EXPECT_STREQ(vol_root(), root_.c_str());
  EXPECT_EQ(vol_letter(1), 'A');
  EXPECT_EQ(vol_path(1), root_ + "/va");
  EXPECT_EQ(vol_letter(2), 'B');
  EXPECT_EQ(vol_path(2), root_ + "/vb");
  EXPECT_EQ(vol_letter(3), 0);
  EXPECT_EQ(vol_letter(0), 0);  // until fldusr
}

TEST_F(VolumeTest, WithoutVolumesFileTheRootIsVolumeZero) {
  char out[256];
  inivol(out);
  EXPECT_STREQ(out, root_.c_str());
  EXPECT_EQ(vol_letter(1), '0');
  EXPECT_EQ(vol_path(1), root_);
  EXPECT_EQ(vol_letter(2), 0);
}

TEST_F(VolumeTest, LoadKeepsFifteenVolumesAndSkipsOverlongPaths) {
  inivol(nullptr);
  std::string text = "C:D:\\x\\y\\\nL:/" + std::string(300, 'p') + "\n";
  for (int i = 0; i < 20; ++i) text += std::string(1, char('a' + i)) + ":/v" + std::to_string(i) + "\n";
  EXPECT_EQ(vol_load(text.data(), text.size()), 15);
  EXPECT_EQ(vol_letter(1), 'C');
  EXPECT_STREQ(vol_path(1), "/x/y");
  EXPECT_EQ(vol_letter(2), 'a');  // the long line is skipped
  EXPECT_EQ(vol_letter(15), 'n');
  EXPECT_EQ(vol_load("", 0), 0);
  EXPECT_EQ(vol_letter(1), '0');
}

struct PathCase {
  const char* name;
  std::string path;  // relative to the root unless it starts with "/"
  int result;
};

TEST_F(VolumeTest, MapsLogicalNamesToLocalPaths) {
  volumes("A:" + root_ + "/va\nB:" + root_ + "/vb\n");
  write("vb/APP/.users", "");
  write("va/APP/TRT/PROC.tra", "x");
  const PathCase cases[] = {
      {"@A%APP.TRT/PROC$tra", "va/APP/TRT/PROC.tra", 1},
      {"@!.tmrvolumes", "tmrvolumes", 1},
      {"@APP.TRT/P", "vb/APP/TRT/P", 0},    // the volume holding APP/.users
      {"@APP..users", "vb/APP/.users", 1},
      {"@X.TRT/P", "X/TRT/P", 0},           // no volume holds X: the root
      {"@TRT/P$s", "TRT/P.s", 0},           // no folder
      {"@/tmp/x.y", "/tmp/x.y", 0},
      {"@C:\\data\\f", "/data/f", 0},        // drive dropped
      {"@C:", "/", 1},
      {"@/", "/", 1},
      {"@./rel/f", "./rel/f", 0},
  };
  for (const PathCase& c : cases) {
    SCOPED_TRACE(c.name);
    char out[256];
    std::string want = c.path[0] == '/' || c.path[0] == '.' ? c.path : root_ + "/" + c.path;
    EXPECT_EQ(loc_path(c.name, out), c.result);
    EXPECT_EQ(std::string(out), want);
  }
}

TEST_F(VolumeTest, UnknownVolumeGivesAnEmptyPath) {
  volumes("A:" + root_ + "/va\n");
  char out[256] = "junk";
  EXPECT_EQ(loc_path("@Q%APP.x", out), 0);
  EXPECT_STREQ(out, "");
}

TEST_F(VolumeTest, OverlongPathFailsInsteadOfBeingCut) {
  std::string deep = root_ + "/" + std::string(200, 'd');
  volumes("A:" + deep + "\n");
  std::string name = "@A%APP.TRT/" + std::string(255 - deep.size() - 9, 'n');
  char out[256];
  EXPECT_GE(loc_path(name.c_str(), out), 0);  // exactly 255 characters
  EXPECT_EQ(std::string(out).size(), 255u);
  name += "n";
  EXPECT_EQ(loc_path(name.c_str(), out), -E_BOUNDS);
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(err_name(), name.c_str());
}

TEST_F(VolumeTest, FolderVolumeIsTheFirstHoldingItsSessionsFile) {
  volumes("A:" + root_ + "/va\nB:" + root_ + "/vb\nC:" + root_ + "/vc\n");
  write("vb/APP/.users", "");
  write("vc/APP/.users", "");
  write("va/APP/other", "");
  EXPECT_EQ(fld_vol("APP"), 2);
  EXPECT_EQ(fld_vol("NONE"), 0);
}

// A folder found is remembered on its volume until the volumes are read
// again; one not found is looked for again. Names alike (a prefix, a
// longer name) and more folders than are remembered at once each keep
// their own volume.
// loc_path trusts the folder search's look at a ".users" only when that
// look was made by the same call: a file removed after its folder was
// remembered is reported absent.
TEST_F(VolumeTest, SessionsFileLookedAtOnceAndNotTakenFromMemory) {
  volumes("A:" + root_ + "/va\n");
  write("va/APP/.users", "");
  char out[256];
  EXPECT_EQ(loc_path("@APP..users", out), 1);
  EXPECT_EQ(std::string(out), root_ + "/va/APP/.users");
  std::filesystem::remove(root_ + "/va/APP/.users");
  EXPECT_EQ(loc_path("@APP..users", out), 0) << "the remembered folder is not the file";
  write("va/APP/.users", "");
  EXPECT_EQ(loc_path("@APP..other", out), 0) << "only the .users file itself";
}

TEST_F(VolumeTest, FoldersFoundAreRememberedUntilTheVolumesAreReadAgain) {
  volumes("A:" + root_ + "/va\nB:" + root_ + "/vb\n");
  const std::pair<std::string, int> found[] = {
      {"APP", 2}, {"AP", 1}, {"APP2", 1}, {"F1", 2}, {"F2", 1}, {"F3", 2},
      {"F4", 1}, {"F5", 2}, {"F6", 1}, {"F7", 2}, {"LONGER_THAN_15", 2}};
  for (const auto& [folder, volume] : found) {
    write((volume == 1 ? "va/" : "vb/") + folder + "/.users", "");
  }
  for (int round = 0; round < 2; ++round) {
    for (const auto& [folder, volume] : found) EXPECT_EQ(fld_vol(folder.c_str()), volume) << folder;
  }
  EXPECT_EQ(fld_vol("LATER"), 0);
  write("vb/LATER/.users", "");
  EXPECT_EQ(fld_vol("LATER"), 2) << "a folder made meanwhile is seen";
  EXPECT_EQ(fld_vol("APP"), 2);
  write("va/APP/.users", "");
  EXPECT_EQ(fld_vol("APP"), 2) << "remembered for the session";
  volumes("A:" + root_ + "/va\nB:" + root_ + "/vb\n");
  EXPECT_EQ(fld_vol("APP"), 1) << "looked for again once the volumes are read";
}

TEST_F(VolumeTest, BuildSearchesTheFolderTableForAnEmptyFolder) {
  volumes("A:" + root_ + "/va\n");
  write("PAR/TRT/P.tmr", "");
  ASSERT_EQ(fld_set(0, "APP", ""), 0);
  ASSERT_EQ(fld_set(1, "PAR", ""), 0);
  FileRef ref;
  EXPECT_EQ(fn_build(ref, "TRT", "P", "tmr", "", "", nullptr), 1);
  EXPECT_STREQ(ref.full, "@PAR.TRT/P$tmr");
  EXPECT_EQ(fn_build(ref, "TRT", "Q", "tmr", "", "", nullptr), 0);
  EXPECT_STREQ(ref.full, "@APP.TRT/Q$tmr");
  // A remote folder of the table whose file server cannot be reached (the
  // service's port is unknown here): an error, not a pretended absence.
  ASSERT_EQ(fld_set(1, "PAR", "far"), 0);
  EXPECT_EQ(fn_build(ref, "TRT", "Q", "tmr", "", "", nullptr), -E_NOTFOUND);
}

TEST_F(VolumeTest, LocatingTheFolderNeedsASeparatorAfterTheVolumePath) {
  // Volume A's path is a prefix of volume B's, without being its parent.
  volumes("A:" + root_ + "/d/a\nB:" + root_ + "/d/ab\n");
  write("d/ab/APP/.users", std::string(8, '\0'));
  EXPECT_EQ(fldusr("APP", nullptr), 2);
  EXPECT_EQ(vol_letter(0), 'B');
  EXPECT_EQ(vol_path(0), root_ + "/d/ab");
  EXPECT_STREQ(fld_name(0), "APP");
  EXPECT_STREQ(fld_server(0), "");
  char out[256];
  EXPECT_EQ(loc_path("@B%APP..users", out), 1);
}

TEST_F(VolumeTest, LocatingAMissingOrRemoteFolderFails) {
  volumes("A:" + root_ + "/va\n");
  write("va/APP/.users", "");
  raz_err();
  EXPECT_EQ(fldusr("NONE", nullptr), -E_NOFOLDER);
  EXPECT_STREQ(err_name(), "NONE");
  EXPECT_STREQ(fld_name(0), "");  // nothing recorded
  EXPECT_EQ(fldusr("APP", "far"), -E_NOTFOUND);  // its file server is unreachable
  EXPECT_EQ(fldusr("FOLDER_OF_13C", nullptr), -E_BOUNDS);
  EXPECT_EQ(fldusr("APP", ""), 1);
}

TEST_F(VolumeTest, DirectoryAliases) {
  char out[256];
  EXPECT_STREQ(dir_get(0, out), "ECR");
  EXPECT_STREQ(dir_get(1, out), "MEN");
  EXPECT_STREQ(dir_get(2, out), "");
  ASSERT_EQ(dir_set(0, "SCR"), 0);
  EXPECT_STREQ(dir_get(0, out), "SCR");
  char* end = dir_map("ECR", out);
  EXPECT_STREQ(out, "SCR");
  EXPECT_EQ(end, out + 3);
  dir_map("ecr", out);  // exact match only
  EXPECT_STREQ(out, "ecr");
  dir_map("MEN", out);
  EXPECT_STREQ(out, "MEN");
  EXPECT_EQ(dir_set(1, "THIRTEEN_CHRS"), -E_BOUNDS);
  EXPECT_STREQ(dir_get(1, out), "MEN");
  EXPECT_EQ(dir_set(7, "X"), 0);  // ignored
  ASSERT_EQ(dir_set(0, ""), 0);
  dir_map("ECR", out);
  EXPECT_STREQ(out, "ECR");
}

TEST_F(VolumeTest, FolderTableRefusesTooLongTexts) {
  EXPECT_EQ(fld_set(0, "TWELVE_CHARS", "srv"), 0);
  EXPECT_STREQ(fld_name(0), "TWELVE_CHARS");
  EXPECT_EQ(fld_set(0, "THIRTEEN_CHRS", ""), -E_BOUNDS);
  EXPECT_EQ(fld_set(9, "A", ""), -E_BOUNDS);
  EXPECT_EQ(fld_set(0, "A", std::string(256, 's').c_str()), -E_BOUNDS);
  EXPECT_STREQ(fld_name(0), "TWELVE_CHARS");
  EXPECT_STREQ(fld_server(0), "srv");
  EXPECT_STREQ(fld_name(-1), "");
}

}  // namespace
}  // namespace tmr
