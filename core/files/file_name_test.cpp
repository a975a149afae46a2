/*
 * Tests parsing into parts, storing in the pool, copying refs, building full names from defaults,
 * dropping the suffix and short names. SetUp empties the folder table and the aliases before each
 * test, so server lookups and alias mapping start from nothing. Parse cases compare every part,
 * rendered by part(), with "-" for an absent part. Build cases compare the full name and check
 * that it parses back to the same folder, name and suffix.
 */
#include "core/files/file_name.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/files/volume.h"

namespace tmr {
namespace {

// "-" stands for an absent part.
std::string part(const char* p) { return p ? std::string(p) : "-"; }

struct ParseCase {
  const char* text;
  const char* server;
  const char* volume;
  const char* folder;
  const char* directory;
  const char* name;
  const char* suffix;
};

// "/x" gives a present, empty directory. ".users" has no folder, because the dot search starts at
// the second character. "A%/abs/x" keeps its volume, because the absolute test on the rest runs
// only after the volume is split off. In "TRT/a$b$c" the suffix starts after the first "$".
const ParseCase kParseCases[] = {
    {"srv@A%APP.TRT/PROC$tra", "srv", "A", "APP", "TRT", "PROC", "tra"},
    {"/tmp/x.y", "-", "-", "-", "/tmp", "x.y", "-"},
    {"C:", "-", "-", "-", "C:/", "", "-"},
    {"C:/", "-", "-", "-", "C:/", "", "-"},
    {"C:\\data\\y.z", "-", "-", "-", "C:/data", "y.z", "-"},
    {"/", "-", "-", "-", "/", "", "-"},
    {"/x", "-", "-", "-", "", "x", "-"},
    {"PROC", "-", "-", "-", "-", "PROC", "-"},
    {"APP.PROC$tmr", "-", "-", "APP", "-", "PROC", "tmr"},
    {"./a/b", "-", "-", "-", "./a", "b", "-"},
    {"../b.c", "-", "-", "-", "..", "b.c", "-"},
    {".users", "-", "-", "-", "-", ".users", "-"},
    {"APP..users", "-", "-", "APP", "-", ".users", "-"},
    {"@!.lan/FRA", "", "-", "!", "lan", "FRA", "-"},
    {"A%/abs/x", "-", "A", "-", "/abs", "x", "-"},
    {"TRT/a$b$c", "-", "-", "-", "TRT", "a", "b$c"},
    {"", "-", "-", "-", "-", "", "-"},
};

class FileNameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    raz_err();
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    dir_set(0, "");
    dir_set(1, "");
  }
};

TEST_F(FileNameTest, ParsesEveryPart) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.text);
    FileRef ref;
    ASSERT_NE(fn_parse(ref, c.text), nullptr);
    EXPECT_EQ(part(ref.server), c.server);
    EXPECT_EQ(part(ref.volume), c.volume);
    EXPECT_EQ(part(ref.folder), c.folder);
    EXPECT_EQ(part(ref.directory), c.directory);
    EXPECT_EQ(part(ref.name), c.name);
    EXPECT_EQ(part(ref.suffix), c.suffix);
    EXPECT_STREQ(ref.full, "");
  }
}

TEST_F(FileNameTest, NameTooLongForThePoolFailsInsteadOfBeingCut) {
  std::string dir(200, 'd');
  std::string name = dir + "/" + std::string(60, 'n');
  FileRef ref;
  // This fills the ref first, so the failing parse below must also clear the old folder.
  fn_parse(ref, "APP.x");
  EXPECT_EQ(fn_parse(ref, name.c_str()), nullptr);
  EXPECT_EQ(err_last(), E_BOUNDS);
  EXPECT_EQ(ref.name, nullptr);  // cleared, not half filled
  EXPECT_EQ(ref.folder, nullptr);
  // The same length just fits when the name is shorter by the overflow.
  std::string fits = dir + "/" + std::string(52, 'n');
  // A 200-character directory takes 201 bytes and a 52-character name takes 53, which is exactly
  // the 254-byte pool; 60 characters would need 262.
  ASSERT_NE(fn_parse(ref, fits.c_str()), nullptr);
  EXPECT_EQ(std::strlen(ref.name), 52u);
}

TEST_F(FileNameTest, PutRefusesTextsLongerThanAskedOrThanThePoolRoom) {
  FileRef ref;
  EXPECT_STREQ(fn_put(ref, "abc", 4), "abc");
  EXPECT_EQ(ref.used, 4);
  EXPECT_EQ(fn_put(ref, "abcd", 4), nullptr);
  EXPECT_EQ(err_last(), E_BOUNDS);
  // "abc" took 4 bytes, so 250 are left: 249 characters plus the terminator. After that used is
  // 254, and even "" needs one byte.
  std::string big(kFileRefPool - 4 - 1, 'x');  // exactly the room left
  EXPECT_NE(fn_put(ref, big.c_str(), 256), nullptr);
  EXPECT_EQ(ref.used, kFileRefPool);
  EXPECT_EQ(fn_put(ref, "", 256), nullptr);  // no room for a terminator
}

TEST_F(FileNameTest, CopiesPointIntoTheirOwnPool) {
  FileRef a;
  ASSERT_EQ(fn_build(a, "TRT", "PROC", "tmr", "APP", "", nullptr), 2);
  FileRef b = a;
  FileRef c;
  fn_copy(c, a);
  // Clearing the source after copying shows that b and c depend on nothing in a's pool.
  fn_clear(a);
  for (FileRef* r : {&b, &c}) {
    EXPECT_GE(r->name, r->pool);
    EXPECT_LT(r->name, r->pool + kFileRefPool);
    EXPECT_STREQ(r->name, "PROC");
    EXPECT_STREQ(r->folder, "APP");
    EXPECT_STREQ(r->full, "@APP.TRT/PROC$tmr");
  }
}

struct BuildCase {
  const char* dir;
  const char* name;
  const char* suffix;
  const char* context;
  const char* volume;
  const char* server;
  const char* full;
};

// "!lan" makes the context "!", so the folder becomes "!". "!X" makes the context "sys". The
// volume "Zed" contributes only "Z". The absolute "/tmp/x.y" takes no volume or folder. Every case
// has a folder or is absolute, so each returns 2.
const BuildCase kBuildCases[] = {
    {"TRT", "PROC", "tmr", "APP", "", nullptr, "@APP.TRT/PROC$tmr"},
    {"TRT", "PROC$x", "tmr", "APP", "", nullptr, "@APP.TRT/PROC$x"},
    {"TRT", "OTH.PROC", "tmr", "APP", "", nullptr, "@OTH.TRT/PROC$tmr"},
    {"TRT", "FIL/T", "dat", "APP", "", nullptr, "@APP.FIL/T$dat"},
    {"!lan", "FRA", "", "APP", "", nullptr, "@!.lan/FRA"},
    {"", "!X", "", "APP", "", nullptr, "@sys.X"},
    {"TRT", "PROC", "tmr", "srv@B%APP", "", nullptr, "srv@B%APP.TRT/PROC$tmr"},
    {"TRT", "PROC", "tmr", "APP", "Zed", "host", "host@Z%APP.TRT/PROC$tmr"},
    {"TRT", "/tmp/x.y", "", "APP", "Z", nullptr, "@/tmp/x.y"},
    {"", ".users", "", "APP", "", "", "@APP..users"},
    {"", "C:", "", "APP", "", nullptr, "@C:/"},
};

TEST_F(FileNameTest, BuildsFullNamesFromDefaults) {
  for (const BuildCase& c : kBuildCases) {
    SCOPED_TRACE(c.name);
    FileRef ref;
    EXPECT_EQ(fn_build(ref, c.dir, c.name, c.suffix, c.context, c.volume, c.server), 2);
    EXPECT_STREQ(ref.full, c.full);
    // The full name parses back to the same parts.
    FileRef again;
    fn_parse(again, ref.full);
    EXPECT_EQ(part(again.folder), part(ref.folder));
    EXPECT_EQ(part(again.name), part(ref.name));
    EXPECT_EQ(part(again.suffix), part(ref.suffix));
  }
}

// PAR is in the table, so its server "far" is taken. The unknown folder NEW falls to the session's
// server, "home" from entry 0. The expectations show "ECR" written as "SCR" while alias 0 is set,
// and unchanged after it is reset.
TEST_F(FileNameTest, BuildTakesTheServerOfAKnownFolderAndMapsAliases) {
  ASSERT_EQ(fld_set(0, "APP", "home"), 0);
  ASSERT_EQ(fld_set(1, "PAR", "far"), 0);
  ASSERT_EQ(dir_set(0, "SCR"), 0);
  FileRef ref;
  EXPECT_EQ(fn_build(ref, "ECR", "M", "msk", "PAR", "", nullptr), 2);
  EXPECT_STREQ(ref.full, "far@PAR.SCR/M$msk");
  EXPECT_EQ(fn_build(ref, "MEN", "M", "", "NEW", "", nullptr), 2);
  EXPECT_STREQ(ref.full, "home@NEW.MEN/M");  // unknown folder: the session's server
  ASSERT_EQ(dir_set(0, ""), 0);
  EXPECT_EQ(fn_build(ref, "ECR", "M", "msk", "APP", "", nullptr), 2);
  EXPECT_STREQ(ref.full, "home@APP.ECR/M$msk");
}

TEST_F(FileNameTest, BuildRefusesWhatDoesNotFit) {
  FileRef ref;
  // "FOLDER_OF_13C" has 13 characters, one more than kFolderNameMax.
  EXPECT_EQ(fn_build(ref, "TRT", "PROC", "", "FOLDER_OF_13C", "", nullptr), -E_BOUNDS);
  EXPECT_EQ(ref.name, nullptr);
  std::string name(250, 'n');
  raz_err();
  // "@APP.TRT/" plus 250 characters plus "$tmr" makes 263 characters, over 255, so the build fails
  // and the error carries the given name.
  EXPECT_EQ(fn_build(ref, "TRT", name.c_str(), "tmr", "APP", "", nullptr), -E_BOUNDS);
  EXPECT_STREQ(err_name(), name.c_str());
  EXPECT_STREQ(ref.full, "");
}

TEST_F(FileNameTest, NoSuffixAndShortNames) {
  FileRef ref;
  fn_build(ref, "TRT", "PROC", "tmr", "APP", "", nullptr);
  char out[256];
  EXPECT_STREQ(fn_nosfx(ref, out, sizeof out), "@APP.TRT/PROC");
  EXPECT_STREQ(fn_nosfx(ref, out, 5), "@APP");
  fld_set(0, "APP", "");
  // The folder APP equals table entry 0, so only the name is written. OTH differs, so it is
  // written as "OTH.PROC".
  EXPECT_EQ(fn_short(out, "@APP.TRT/PROC$tmr"), 0);
  EXPECT_STREQ(out, "PROC");
  EXPECT_EQ(fn_short(out, "@OTH.TRT/PROC$tmr"), 0);
  EXPECT_STREQ(out, "OTH.PROC");
}

}  // namespace
}  // namespace tmr
