// Property tests: random values of every storage type, stored and loaded
// back, give the value the type can hold, and no store writes past its
// field.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/text.h"
#include "core/values/typed_value.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

using testkit::Val;

constexpr int kIterations = 100000;
constexpr uint8_t kGuard = 0xA5;
constexpr int kGuardBytes = 8;

class RoundTrip : public ::testing::Test {
 protected:
  std::mt19937 rng{314};
  Val v, back;
  std::vector<uint8_t> field;

  int pick(int lo, int hi) { return lo + static_cast<int>(rng() % static_cast<uint32_t>(hi - lo + 1)); }

  // Stores v in a guarded field and loads it into `back`.
  void store_load(int type, int k, int utf8 = 0) {
    int size = valsiz(type, k);
    field.assign(static_cast<size_t>(size) + kGuardBytes, kGuard);
    ASSERT_EQ(st_val(field.data(), type, k, v.get(), utf8), 0) << type << "/" << k;
    for (int i = size; i < size + kGuardBytes; ++i) ASSERT_EQ(field[i], kGuard) << type << "/" << k;
    ASSERT_EQ(ld_val(back.get(), field.data(), type, k, utf8), 0) << type << "/" << k;
    ASSERT_EQ(back->type, typconv(type));
  }

  std::u16string random_text(int max_len, char16_t lo, char16_t hi) {
    std::u16string t(static_cast<size_t>(pick(0, max_len)), u' ');
    for (char16_t& c : t) c = static_cast<char16_t>(pick(lo, hi));
    return t;
  }

  std::u16string text_of(const TypedValue* x) { return std::u16string(x->text->text, static_cast<size_t>(x->text->len)); }
};

TEST_F(RoundTrip, Integers) {
  for (int i = 0; i < kIterations; ++i) {
    int type = pick(300, 302);
    int32_t n = static_cast<int32_t>(rng());
    if (type == VT_BYTE) n = pick(0, 255);
    if (type == VT_SHORT) n = pick(-32768, 32767);
    v->type = VT_INT;
    v->integer = n;
    store_load(type, 0);
    ASSERT_EQ(back->integer, n);
  }
}

TEST_F(RoundTrip, DatesBySizeCode) {
  const int codes[] = {0, 3, 4, 6};
  for (int i = 0; i < kIterations; ++i) {
    v->type = VT_DATE;
    v->date = pick(0, kDateMax);
    store_load(VT_DATE, codes[i % 4]);
    ASSERT_EQ(back->date, v->date);
  }
}

TEST_F(RoundTrip, Doubles) {
  for (int i = 0; i < kIterations; ++i) {
    uint64_t bits = (uint64_t{rng()} << 32) | rng();
    std::memcpy(&v->real, &bits, sizeof bits);
    if (!std::isfinite(v->real)) continue;
    v->type = VT_DOUBLE;
    store_load(VT_DOUBLE, 0);
    ASSERT_EQ(std::memcmp(&back->real, &v->real, sizeof(double)), 0);
  }
}

// A float holds six significant digits: a double written with six digits
// loads back as exactly that double.
TEST_F(RoundTrip, FloatsOfSixDigits) {
  for (int i = 0; i < kIterations; ++i) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%d.%05de%d", (rng() & 1) ? "-" : "", pick(1, 9), pick(0, 99999),
                  pick(-30, 29));
    v->type = VT_DOUBLE;
    v->real = std::strtod(text, nullptr);
    store_load(VT_FLOAT, 0);
    ASSERT_EQ(back->real, v->real) << text;
  }
}

// Raw and 17-byte key forms keep every digit; shorter keys round, and a
// loaded key stores back to the same bytes.
TEST_F(RoundTrip, Decimals) {
  std::vector<uint8_t> again;
  for (int i = 0; i < kIterations; ++i) {
    uint8_t d[kDecDigits];
    int count = pick(0, kDecDigits);
    for (int j = 0; j < count; ++j) d[j] = static_cast<uint8_t>(pick(0, 99));
    ASSERT_EQ(dcbmak(&v->decimal, static_cast<int>(rng() & 1), pick(-60, 60), d, count), 0);
    v->type = VT_DECIMAL;
    int k = (i % 3 == 0) ? 0 : (i % 3 == 1) ? 17 : pick(2, 16);  // 1 byte holds no digit
    store_load(VT_DECIMAL, k);
    if (k == 0 || k == 17) {
      ASSERT_EQ(dcbcmp(&back->decimal, &v->decimal), 0);
    } else {
      again.assign(static_cast<size_t>(k), 0);
      ASSERT_EQ(st_val(again.data(), VT_DECIMAL, k, back.get(), 0), 0);
      ASSERT_EQ(std::memcmp(again.data(), field.data(), static_cast<size_t>(k)), 0);
    }
  }
}

TEST_F(RoundTrip, PackedDecimals) {
  for (int i = 0; i < kIterations; ++i) {
    int len = pick(1, 16);
    int places = pick(0, std::min(15, 2 * len - 1));
    int digits = pick(1, 2 * len - 1);
    // An integer of up to 2 len - 1 digits, times 10^-places.
    std::string text = (rng() & 1) ? "-" : "";
    for (int j = 0; j < digits; ++j) text += static_cast<char>('0' + pick(0, 9));
    text += "e-" + std::to_string(places);
    dcbasc(&v->decimal, text.c_str());
    v->type = VT_DECIMAL;
    store_load(VT_PACKED, len * 16 + places);
    ASSERT_EQ(dcbcmp(&back->decimal, &v->decimal), 0) << text << " in " << len << "/" << places;
  }
}

TEST_F(RoundTrip, ShortTexts) {
  for (int i = 0; i < kIterations; ++i) {
    int type = (i % 3 == 0) ? VT_TEXT8 : (i % 3 == 1) ? VT_TEXTZ : VT_TEXT16;
    int k = pick(0, 60);
    std::u16string t = type == VT_TEXT16 ? random_text(80, 1, 0xFFFF) : random_text(80, 1, 255);
    // A zero character inside a UCS-2 text ends what is stored.
    if (type == VT_TEXT16 && i % 5 == 0 && !t.empty()) t[static_cast<size_t>(pick(0, static_cast<int>(t.size()) - 1))] = 0;
    v.set_text(t);
    store_load(type, k);
    std::u16string want = t.substr(0, std::min(t.find(u'\0'), static_cast<size_t>(k)));
    ASSERT_EQ(text_of(back.get()), want);
  }
}

// Long texts: the UCS-2 form keeps (capacity - 4) / 2 - 1 characters; the
// UTF-8 form keeps the longest prefix whose bytes and terminator fit.
TEST_F(RoundTrip, LongTexts) {
  for (int i = 0; i < kIterations / 10; ++i) {
    int k = pick(0, 2);
    int utf8 = i & 1;
    v.set_text(random_text(3000, 1, 0xFFFF));
    store_load(VT_LONGTEXT, k, utf8);
    std::u16string t = text_of(v.get()), got = text_of(back.get());
    ASSERT_EQ(t.compare(0, got.size(), got), 0) << "not a prefix";
    int cap = 1024 << k;
    if (!utf8) {
      ASSERT_EQ(got.size(), std::min(t.size(), static_cast<size_t>((cap - 4) / 2 - 1)));
    } else if (got.size() < t.size()) {
      char one[4];
      int used = 0;
      for (char16_t c : got) used += u8put(one, 4, c);
      ASSERT_LE(used + 1, cap - 4);
      ASSERT_GT(used + u8put(one, 4, t[got.size()]) + 1, cap - 4);
    }
  }
}

TEST_F(RoundTrip, Binaries) {
  std::vector<uint8_t> bin(4 + 5000);
  for (int i = 0; i < kIterations / 10; ++i) {
    int k = pick(0, 2);
    uint32_t len = static_cast<uint32_t>(pick(0, 5000));
    bin[0] = 0, bin[1] = 0, bin[2] = static_cast<uint8_t>(len >> 8), bin[3] = static_cast<uint8_t>(len);
    for (uint32_t j = 0; j < len; ++j) bin[4 + j] = static_cast<uint8_t>(rng());
    v->type = VT_BINARY;
    v->binary = bin.data();
    store_load(VT_BINARY, k);
    uint32_t kept = std::min(len, static_cast<uint32_t>((1024 << k) - 4));
    ASSERT_EQ(back->binary, field.data());
    ASSERT_EQ(back->integer, 1024 << k);
    ASSERT_EQ(static_cast<uint32_t>(back->binary[2] << 8 | back->binary[3]), kept);
    ASSERT_EQ(std::memcmp(back->binary + 4, bin.data() + 4, kept), 0);
  }
}

}  // namespace
}  // namespace tmr
