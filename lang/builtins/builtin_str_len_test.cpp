// builtin_str_len_test.cpp - len of a text variable: counted in the stored
// field once the reference is resolved, as the loaded text would be.
#include <gtest/gtest.h>

#include <string>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/testing/unit_assembler.h"
#include "lang/vars/var_testkit.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

class LenTest : public VarTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    VarTest::SetUp();
    ini_nodes();
    ASSERT_EQ(dcl_var(v_, "Z", VT_TEXT16, 4, nullptr, nullptr, 0, nullptr), 0);
    ASSERT_EQ(dcl_var(v_, "L", VT_LONGTEXT, 0, nullptr, nullptr, 0, nullptr), 0);
  }

  VarDesc* var(const char* name) {
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(v_, name, &d), 1) << name;
    return d;
  }
  void put(const char* name, const std::u16string& s) {
    TypedValue v{};
    ASSERT_EQ(val_text(&v, static_cast<int>(s.size()) + 1), 0);
    for (char16_t c : s) ASSERT_EQ(wst_addc(v.text, c), 0);  // zero characters too
    v.type = VT_LONGTEXT;
    ASSERT_EQ(st_var(var(name), nullptr, 0, &v), 0);
    tmp_free(&v);
  }
  // len(NAME) evaluated twice through one unit: first resolving the
  // reference, then with it resolved. "i:3" or the error.
  std::pair<std::string, std::string> len_twice(const char* name) {
    UnitAssembler a;
    int root = a.node(FN_LEN, 0, a.var(name));
    std::string out[2];
    for (std::string& s : out) {
      raz_err();
      TypedValue v{};
      int r = calcul(&v, a.unit(), root);
      s = r < 0 ? "E" + std::to_string(-r) + " " + err_name()
                : v.type == VT_INT ? "i:" + std::to_string(v.integer) : "type " + std::to_string(v.type);
      tmp_free(&v);
    }
    return {out[0], out[1]};
  }
};

TEST_F(LenTest, StoredTextsCountAsLoaded) {
  struct Case {
    const char* name;
    std::u16string text;
    const char* want;
  };
  const Case cases[] = {
      {"Z", u"", "i:0"},
      {"Z", u"abc", "i:3"},
      {"Z", u"abcd", "i:4"},       // the whole field, no zero after it
      {"Z", u"abcdefg", "i:4"},    // cut to the field by the store
      {"L", u"", "i:0"},
      {"L", u"abcdefghi", "i:9"},  // past a four-character step
      {"L", std::u16string(300, u'\u20AC'), "i:300"},
      {"L", std::u16string(u"ab\0cdef", 7), "i:2"},  // stops at a zero character
      {"L", std::u16string(u"abcde\0f", 7), "i:5"},
  };
  for (const Case& c : cases) {
    put(c.name, c.text);
    auto got = len_twice(c.name);
    EXPECT_EQ(got.first, c.want) << c.name << " " << c.text.size();
    EXPECT_EQ(got.second, c.want) << c.name << " " << c.text.size();
  }
}

// A long-text field whose count is odd or passes its capacity: the count
// read as the load reads it, and the load's error.
TEST_F(LenTest, DamagedCountsAsLoaded) {
  put("L", u"abcdef");
  uint8_t* field = adr_var(var("L"), nullptr, 0);
  ASSERT_NE(field, nullptr);
  wire_put32(field, 7);  // three characters and a half
  EXPECT_EQ(len_twice("L"), std::make_pair(std::string("i:3"), std::string("i:3")));
  wire_put32(field, 1021);  // the field holds 1020 bytes after its count
  auto got = len_twice("L");
  EXPECT_EQ(got.first, "E50 ld_val");
  EXPECT_EQ(got.second, "E50 ld_val");
}

}  // namespace
}  // namespace tmr
