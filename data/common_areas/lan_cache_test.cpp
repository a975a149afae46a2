// lan_cache_test.cpp - language messages through the cache: the pieces of
// a long message, a ring that wrapped over a cached message, messages the
// table does not have, no cache at all, and the tmrtms variable.
#include <string>

#include "data/common_areas/com_testkit.h"

namespace tmr {
namespace {

class LanTest : public ComTest {
 protected:
  void SetUp() override {
    ComTest::SetUp();
    sysvar("tmrtms", SV_TMRTMS, "MESSAGES");
    std::snprintf(sv_messname, sizeof sv_messname, "FRA");
  }
  void add(int chapter, int number, const std::string& t, const char* lang = "FRA") {
    put_row("MESSAGES", {text(lang), num(chapter), num(number), text(t.c_str())});
  }
  // The message, with `dflt` as the caller's text; *table the reads it took.
  std::string get(int chapter, int number, int* table = nullptr, const char* dflt = "") {
    char16_t out[kLanText + 1] = {};
    for (int i = 0; dflt[i] != 0; ++i) out[i] = static_cast<unsigned char>(dflt[i]);
    int before = keyed::reads();
    lan_mes(chapter, number, out);
    if (table != nullptr) *table = keyed::reads() - before;
    std::string s;
    for (int i = 0; out[i] != 0; ++i) s += static_cast<char>(out[i]);
    return s;
  }
  static std::string long_text() {
    std::string s;
    for (int i = 0; i < 70; ++i) s += static_cast<char>('A' + i % 26);
    return s;
  }
};

TEST_F(LanTest, SeventyCharactersFillThreeEntriesAndComeBackWithoutATableRead) {
  const std::string m = long_text();
  add(3, 7, m);
  add(3, 8, "court");
  // Exactly three entries: the text fits, and one more message afterwards
  // overwrites its first piece.
  ASSERT_EQ(lan_ini(3), 0);
  int reads = 0;
  EXPECT_EQ(get(3, 7, &reads), m);
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(get(3, 7, &reads), m);
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(get(3, 8, &reads), "court");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(get(3, 7, &reads), m);  // its head is gone: read again, whole
  EXPECT_EQ(reads, 1);
}

TEST_F(LanTest, AMessageIsNeverTakenFromItsMiddle) {
  const std::string m = long_text();
  add(1, 1, m);
  for (int k = 2; k <= 4; ++k) add(1, k, "m" + std::to_string(k));
  struct Case {
    const char* what;
    std::vector<int> before;  // messages looked up first (ring positions)
    std::vector<int> after;   // then looked up after the long one
    int reads;                // table reads of the last lookup of 1/1
  } cases[] = {
      // 4 entries: 1/1 at 0..2, 1/2 at 3, 1/3 at 0: head overwritten,
      // pieces 1 and 2 still in the ring.
      {"head overwritten", {}, {2, 3}, 1},
      // 1/2 at 0, 1/3 at 1, 1/1 at 2, 3, 0 (across the end): whole.
      {"across the end", {2, 3}, {}, 0},
      // Across the end, then 1/4 at 1 and 1/2 at 2: head overwritten.
      {"across the end, then overwritten", {2, 3}, {4, 2}, 1},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(lan_ini(4), 0);
    for (int k : c.before) get(1, k);
    EXPECT_EQ(get(1, 1), m) << c.what;
    for (int k : c.after) get(1, k);
    int reads = -1;
    EXPECT_EQ(get(1, 1, &reads), m) << c.what;
    EXPECT_EQ(reads, c.reads) << c.what;
  }
}

TEST_F(LanTest, AMissingMessageIsCachedAsAbsentNotAsTheCallersText) {
  ASSERT_EQ(lan_ini(8), 0);
  int reads = 0;
  EXPECT_EQ(get(9, 9, &reads, "premier"), "premier");
  EXPECT_EQ(reads, 1);
  EXPECT_EQ(get(9, 9, &reads, "second"), "second");
  EXPECT_EQ(reads, 0);
}

TEST_F(LanTest, WithoutCacheEveryLookupReadsTheTable) {
  add(2, 2, "deux");
  ASSERT_EQ(lan_ini(0), 0);
  int reads = 0;
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(get(2, 2, &reads), "deux");
    EXPECT_EQ(reads, 1);
  }
}

TEST_F(LanTest, ACachedMessageOutlivesAChangeOfLanguage) {
  add(4, 1, "bonjour");
  add(4, 1, "hello", "ENG");
  ASSERT_EQ(lan_ini(8), 0);
  EXPECT_EQ(get(4, 1), "bonjour");
  std::snprintf(sv_messname, sizeof sv_messname, "ENG");
  EXPECT_EQ(get(4, 1), "bonjour");
}

TEST_F(LanTest, TheTableVariable) {
  add(5, 1, "un");
  ASSERT_EQ(lan_ini(8), 0);
  VarDesc* d = sysv_find(SV_TMRTMS);
  TypedValue v{};
  ASSERT_EQ(ld_var(d, nullptr, 0, &v), 0);
  char name[256];
  restostr(name, sizeof name, &v);
  tmp_free(&v);
  EXPECT_STREQ(name, "MESSAGES");
  int16_t one = 1;
  EXPECT_EQ(ld_var(d, &one, 1, &v), -E_INDEX);
  TypedValue n = num(3);
  EXPECT_EQ(st_var(d, nullptr, 0, &n), -E_TYPE);
  // The assignment emptied the name and released the table: no lookup.
  int reads = 0;
  EXPECT_EQ(get(5, 1, &reads, "x"), "x");
  EXPECT_EQ(reads, 0);
  EXPECT_EQ(fnd_abr("lan_"), 0);
  sysvar("tmrtms", SV_TMRTMS, "MESSAGES");
  EXPECT_EQ(get(5, 1), "un");
}

}  // namespace
}  // namespace tmr
