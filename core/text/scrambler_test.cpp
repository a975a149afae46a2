// scrambler_test.cpp - password scrambling: golden texts, round trips,
// malformed and oversized texts, the key setting.
#include "core/text/scrambler.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <random>
#include <string>

#include "core/mem/mem.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// Computed by hand from the formulas of scrambler.cpp. For "a" with the
// default key: k = 'q' = 113, L = 17, s = 130, m = 13, v = 97 + 130 = 227,
// w = 102, hi = 4, lo = 2: A2[17] = 'i', A1[15] = '3', A1[119 % 25] = 'N'.
TEST(Scrambler, GoldenTexts) {
  struct Case {
    const char* clear;
    const char* key;
    const char* scrambled;
  };
  const Case cases[] = {
      {"", kPwDefaultKey, ""},
      {"a", kPwDefaultKey, "i3N"},
      {"secret", kPwDefaultKey, "ir7gT7a5zSWiHdQF"},
      {"Mot de passe 1", kPwDefaultKey, "ozegeFpbTw81i0KQZfy4Izhr7CHMHybTq7qo32"},
      {"\xe9t\xe9", kPwDefaultKey, "Kzg8dM8"},
      {"a", "autre clef", "mKW"},
      {"secret", "autre clef", "mNFqq2nm0FKi8zq3d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clear);
    char out[kPwSize];
    ASSERT_EQ(pwcode(c.clear, c.key, out), 0);
    EXPECT_STREQ(out, c.scrambled);
    ASSERT_EQ(pwdecode(c.scrambled, c.key, out), 0);
    EXPECT_STREQ(out, c.clear);
  }
}

TEST(Scrambler, RoundTripOfRandomTexts) {
  std::mt19937 rng(20240611);
  std::uniform_int_distribution<int> printable(32, 126);
  std::uniform_int_distribution<int> any_byte(1, 255);
  for (int len = 0; len <= 170; len++) {
    for (bool latin1 : {false, true}) {
      std::string clear;
      for (int i = 0; i < len; i++) clear += static_cast<char>(latin1 ? any_byte(rng) : printable(rng));
      char scrambled[kPwSize], back[kPwSize];
      ASSERT_EQ(pwcode(clear.c_str(), kPwDefaultKey, scrambled), 0) << len;
      for (const char* p = scrambled; *p != '\0'; p++) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(*p))) << scrambled;
      ASSERT_EQ(pwdecode(scrambled, kPwDefaultKey, back), 0) << scrambled;
      ASSERT_EQ(std::string(back), clear);
    }
  }
}

TEST(Scrambler, MalformedTextIsCopiedUnchanged) {
  char good[kPwSize];
  ASSERT_EQ(pwcode("secret", kPwDefaultKey, good), 0);
  std::string wrong_third = good;
  wrong_third[2] = wrong_third[2] == '5' ? 'K' : '5';  // third character of an A2 group
  const std::string cases[] = {
      "motdepasse", "hello world", "i3",           // never scrambled, a cut group
      std::string(good) + "i",                     // a trailing lone character
      wrong_third,                                  // a wrong check character
      std::string(good).substr(2),                  // groups read at the wrong positions
  };
  for (const std::string& t : cases) {
    SCOPED_TRACE(t);
    char out[kPwSize];
    EXPECT_EQ(pwdecode(t.c_str(), kPwDefaultKey, out), -1);
    EXPECT_EQ(std::string(out), t);
  }
  // The right text with another key is not well formed either.
  char out[kPwSize];
  EXPECT_EQ(pwdecode(good, "autre clef", out), -1);
}

TEST(Scrambler, OversizedTextsAreRefusedNotCut) {
  char out[kPwSize] = "x";
  std::string clear(256, 'a');  // at least 512 characters scrambled
  raz_err();
  EXPECT_EQ(pwcode(clear.c_str(), kPwDefaultKey, out), -E_BOUNDS);
  EXPECT_STREQ(out, "");
  EXPECT_STREQ(err_name(), "pwcode");

  std::string text(kPwSize, 'Q');
  EXPECT_EQ(pwdecode(text.c_str(), kPwDefaultKey, out), -E_BOUNDS);
  EXPECT_STREQ(out, "");
  raz_err();
}

TEST(Scrambler, KeyPhraseComesFromTheSetting) {
  testkit::EnvGuard key(kPwKeyVariable, nullptr);
  char by_default[kPwSize], by_setting[kPwSize], explicit_key[kPwSize];

  EXPECT_STREQ(pw_key(), kPwDefaultKey);
  ASSERT_EQ(pwcode("secret", nullptr, by_default), 0);
  EXPECT_STREQ(by_default, "ir7gT7a5zSWiHdQF");

  key.set("");  // empty counts as unset
  EXPECT_STREQ(pw_key(), kPwDefaultKey);

  key.set("autre clef");
  ASSERT_EQ(pwcode("secret", nullptr, by_setting), 0);
  ASSERT_EQ(pwcode("secret", "autre clef", explicit_key), 0);
  EXPECT_STREQ(by_setting, explicit_key);
  char back[kPwSize];
  EXPECT_EQ(pwdecode(by_setting, "", back), 0);
  EXPECT_STREQ(back, "secret");
}

}  // namespace
}  // namespace tmr
