// text_class.cpp - the character class table and the folding table.
//
// NOTES: both tables are built at compile time from the ranges that define
// them, so that each range is written once. The code page is Latin-1: the
// accented capitals 0xC0..0xDD (0xD0 excepted) sit 32 below their small
// letters, which `lowcpy` relies on.
#include <array>

#include "core/text/text.h"

namespace tmr {

namespace {

constexpr void mark(std::array<uint16_t, 256>& t, int lo, int hi, uint16_t bits) {
  for (int c = lo; c <= hi; ++c) t[c] |= bits;
}

constexpr std::array<uint16_t, 256> make_classes() {
  std::array<uint16_t, 256> t{};
  mark(t, '0', '9', CC_DIGIT);
  mark(t, 'A', 'Z', CC_UPPER | CC_LETTER);
  mark(t, 0xC0, 0xCF, CC_UPPER | CC_LETTER);
  mark(t, 0xD1, 0xDD, CC_UPPER | CC_LETTER);
  mark(t, 'a', 'z', CC_LOWER | CC_LETTER);
  mark(t, 0xE0, 0xEF, CC_LOWER | CC_LETTER);
  mark(t, 0xF1, 0xFD, CC_LOWER | CC_LETTER);
  mark(t, 0x20, 0x20, CC_BLANK);
  mark(t, 0x08, 0x08, CC_BLANK);
  mark(t, 0x00, 0x14, CC_CONTROL);
  mark(t, 0x81, 0x94, CC_CONTROL);
  mark(t, 0x80, 0x94, CC_SCREEN1);
  mark(t, 0x15, 0x1F, CC_SCREEN2);
  mark(t, 0x95, 0x9F, CC_SCREEN2);
  return t;
}

constexpr void put(std::array<char16_t, 256>& t, int lo, int hi, char c) {
  for (int i = lo; i <= hi; ++i) t[i] = static_cast<unsigned char>(c);
}

constexpr std::array<char16_t, 256> make_fold() {
  std::array<char16_t, 256> t{};
  put(t, 1, 255, ' ');
  for (int c = 33; c <= 126; ++c) t[c] = static_cast<char16_t>(c);
  put(t, 21, 21, '-');
  put(t, 149, 149, '-');
  put(t, 22, 30, '+');
  put(t, 150, 158, '+');
  put(t, 31, 31, '!');
  put(t, 159, 159, '!');
  put(t, 192, 198, 'A');
  put(t, 199, 199, 'C');
  put(t, 200, 203, 'E');
  put(t, 204, 207, 'I');
  put(t, 209, 209, 'N');
  put(t, 210, 216, 'O');
  put(t, 217, 220, 'U');
  put(t, 221, 221, 'Y');
  put(t, 223, 223, 'S');
  put(t, 224, 230, 'a');
  put(t, 231, 231, 'c');
  put(t, 232, 235, 'e');
  put(t, 236, 239, 'i');
  put(t, 241, 241, 'n');
  put(t, 242, 248, 'o');
  put(t, 249, 252, 'u');
  put(t, 253, 253, 'y');
  return t;
}

}  // namespace

constexpr std::array<uint16_t, 256> char_class = make_classes();
constexpr std::array<char16_t, 256> char_fold = make_fold();

static_assert(char_class['7'] == CC_DIGIT);
static_assert(char_class[0xE9] == (CC_LOWER | CC_LETTER));
static_assert(char_class[0xD0] == 0 && char_class[0xD7] == (CC_UPPER | CC_LETTER));
static_assert(char_fold[0xC9] == u'E' && char_fold[32] == u' ' && char_fold[0] == 0);

}  // namespace tmr
