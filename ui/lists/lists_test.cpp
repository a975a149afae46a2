// lists_test.cpp - the reader of the key a client answers to a list.
#include <gtest/gtest.h>

#include <vector>

#include "core/err/error.h"
#include "core/mem/mem.h"
#include "tests/support/fuzz_setup.h"
#include "ui/lists/lists.h"

namespace tmr {
namespace {

// A key is taken only when it is well formed and one the list sent: the
// answer's length must lie within the data, the part count within 1..16,
// the values within the length, nothing after them.
TEST(ListAnswer, OnlyAWellFormedKeyOfARowSent) {
  ASSERT_TRUE(testkit::fuzz_memory());
  ListBoxDesc d{};
  d.zone = tmg_new(nullptr, nullptr);
  ASSERT_NE(d.zone, 0);
  const std::vector<uint8_t> three = {1, 0x2E, 0, 0, 0, 0, 3};
  const std::vector<uint8_t> text = {1, 0x7A, 2, 0, 'a', 0, 'b', 0, 0};
  ASSERT_EQ(lst_remember(&d, three.data(), static_cast<int>(three.size())), 0);
  ASSERT_EQ(lst_remember(&d, text.data(), static_cast<int>(text.size())), 0);
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    int want;
  };
  const Case cases[] = {
      {"a key sent", {0, 7, 1, 0x2E, 0, 0, 0, 0, 3}, 7},
      {"the text key sent", {0, 9, 1, 0x7A, 2, 0, 'a', 0, 'b', 0, 0}, 9},
      {"a key not sent", {0, 7, 1, 0x2E, 0, 0, 0, 0, 4}, -E_BADANSWER},
      {"a byte after the value", {0, 8, 1, 0x2E, 0, 0, 0, 0, 3, 0}, -E_BADANSWER},
      {"a length past the data", {0, 9, 1, 0x2E, 0, 0, 0, 0, 3}, -E_BADANSWER},
      {"no part", {0, 2, 0, 0}, -E_BADANSWER},
      {"17 parts", {0, 7, 17, 0x2E, 0, 0, 0, 0, 3}, -E_BADANSWER},
      {"a value cut short", {0, 5, 1, 0x2E, 0, 0, 0}, -E_BADANSWER},
      {"a text longer than its key", {0, 9, 1, 0x7A, 9, 0, 'a', 0, 'b', 0, 0}, -E_BADANSWER},
      {"no data", {}, -E_BADANSWER},
  };
  for (const Case& c : cases) {
    uint8_t kv[kKeyValSize];
    EXPECT_EQ(lst_answer(&d, c.data.data(), static_cast<int>(c.data.size()), kv), c.want) << c.what;
    if (c.want > 0) {
      EXPECT_EQ(std::vector<uint8_t>(kv, kv + c.want), std::vector<uint8_t>(c.data.begin() + 2, c.data.end()))
          << c.what;
    }
    raz_err();
  }
  lst_forget(&d);
  tmg_free(d.zone);
}

// An old client's list answers with a row's values: a count up to the
// column count and that many values, the same bytes as a row sent.
TEST(ListAnswer, OldClientRowValues) {
  ASSERT_TRUE(testkit::fuzz_memory());
  ListBoxDesc d{};
  d.values = true;
  d.ncols = 2;
  d.zone = tmg_new(nullptr, nullptr);
  ASSERT_NE(d.zone, 0);
  const std::vector<uint8_t> row = {2, 0x2E, 0, 0, 0, 0, 3, 0x7A, 1, 0, 'a', 0, 0};
  ASSERT_EQ(lst_remember(&d, row.data(), static_cast<int>(row.size())), 0);
  std::vector<uint8_t> sent = {0, static_cast<uint8_t>(row.size())};
  sent.insert(sent.end(), row.begin(), row.end());
  std::vector<uint8_t> three = sent;
  three[2] = 3;  // more values than columns
  std::vector<uint8_t> other = sent;
  other[12] = 'b';
  uint8_t kv[kKeyValSize];
  EXPECT_EQ(lst_answer(&d, sent.data(), static_cast<int>(sent.size()), kv), static_cast<int>(row.size()));
  EXPECT_EQ(lst_answer(&d, three.data(), static_cast<int>(three.size()), kv), -E_BADANSWER);
  EXPECT_EQ(lst_answer(&d, other.data(), static_cast<int>(other.size()), kv), -E_BADANSWER);
  raz_err();
  lst_forget(&d);
  tmg_free(d.zone);
}

}  // namespace
}  // namespace tmr
