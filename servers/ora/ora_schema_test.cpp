// ora_schema_test.cpp - the schema cache: entries found again by name,
// added after the first four (the array grows), their link suffixes, a
// cleared cache starting again from entry 0.
#include <gtest/gtest.h>

#include <string>

#include "core/err/err.h"
#include "core/mem/zone.h"
#include "servers/ora/ora_internal.h"

namespace tmr {
namespace {

class OraSchemaCache : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    raz_err();
    ASSERT_EQ(Ini_malloc(128, kZoneBackSystem), 0);
    ora_schema_clear();
  }
  void TearDown() override {
    ora_schema_clear();
    tmg_test_end();
  }
  static std::string suffix(int idx) {
    char out[kOraSchemaName + 2] = "?";
    ora_suffix(idx, out);
    return out;
  }
};

TEST_F(OraSchemaCache, EntriesAreAddedOnceAndKept) {
  const char* names[] = {"", "@L1", "@L2", "@L3", "@L4", "@L5", "@L6", "@L7", "@L8", "@L9"};
  for (int i = 0; i < 10; ++i) EXPECT_EQ(ora_schema(names[i]), i) << names[i];
  for (int i = 9; i >= 0; --i) {
    EXPECT_EQ(ora_schema(names[i]), i) << names[i];
    EXPECT_EQ(suffix(i), names[i]);
  }
  // Names are kept to 12 characters; an index outside leaves out as it was.
  EXPECT_EQ(ora_schema("@ABCDEFGHIJKLMN"), 10);
  EXPECT_EQ(suffix(10), "@ABCDEFGHIJK");
  EXPECT_EQ(ora_schema("@ABCDEFGHIJKXY"), 10);
  EXPECT_EQ(suffix(11), "?");
  EXPECT_EQ(suffix(-1), "?");
  ora_schema_clear();
  EXPECT_EQ(suffix(0), "?");
  EXPECT_EQ(ora_schema("@L5"), 0);
}

}  // namespace
}  // namespace tmr
