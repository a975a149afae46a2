// text_test.cpp - 8-bit and UCS-2 text utilities.
#include "core/text/text.h"
#include "core/text/text_field.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace tmr {
namespace {

std::u16string latin(const char* s) {
  std::u16string out;
  for (; *s != '\0'; ++s) out += static_cast<char16_t>(static_cast<unsigned char>(*s));
  return out;
}

TEST(TextClass, RangesOfTheTable) {
  struct Case { int c; uint16_t bits; } cases[] = {
      {'5', CC_DIGIT},
      {'Q', CC_UPPER | CC_LETTER},
      {0xC9, CC_UPPER | CC_LETTER},      // E acute
      {0xD0, 0},                         // eth: not a letter
      {0xD7, CC_UPPER | CC_LETTER},      // inside 0xD1..0xDD
      {0xDE, 0},
      {0xE9, CC_LOWER | CC_LETTER},
      {0xF0, 0},
      {0xFD, CC_LOWER | CC_LETTER},
      {0xFF, 0},
      {' ', CC_BLANK},
      {0x08, CC_BLANK | CC_CONTROL},
      {0x00, CC_CONTROL},
      {0x14, CC_CONTROL},
      {0x15, CC_SCREEN2},
      {0x80, CC_SCREEN1},
      {0x81, CC_CONTROL | CC_SCREEN1},
      {0x94, CC_CONTROL | CC_SCREEN1},
      {0x95, CC_SCREEN2},
      {0xA0, 0},
  };
  for (const auto& k : cases) EXPECT_EQ(char_class[k.c], k.bits) << "code " << k.c;
}

TEST(TextByte, CaseRules) {
  char up[] = "abz\xE9Z";
  EXPECT_STREQ(upcase(up), "ABZ\xE9Z");  // only a..z change
  char low[16];
  EXPECT_STREQ(lowcpy(low, "\xC9" "COLE d\xC0"), "\xE9" "cole d\xE0");
}

TEST(TextByte, CopiesReturnTheirEnd) {
  char buf[16] = "ab";
  EXPECT_EQ(catstr(buf, "cd"), buf + 4);
  EXPECT_STREQ(buf, "abcd");
  EXPECT_EQ(cpystr(buf, "xyz"), buf + 3);
  char small[8];
  std::memset(small, '#', sizeof small);
  EXPECT_EQ(cpyn(small, "abcdef", 4), small + 3);
  EXPECT_STREQ(small, "abc");
  EXPECT_EQ(cpyn(small, "zz", 0), small);
  EXPECT_STREQ(small, "abc");  // n 0 writes nothing
}

TEST(TextByte, WidthNumbers) {
  struct Case { int32_t n; int width; const char* text; int sign; } cases[] = {
      {5, 3, "005", 0},
      {1234, 3, "***", 0},
      {-5, 3, "-05", 1},
      {-1234, 3, "-**", 1},
      {0, 0, "0", 0},
      {42, 0, "42", 0},
      {-2147483647 - 1, 0, "-2147483648", 1},
      {2147483647, 10, "2147483647", 0},
      {123, 3, "123", 0},
  };
  for (const auto& k : cases) {
    char buf[16];
    char* after = itoaw(buf, k.n, k.width);
    EXPECT_STREQ(buf, k.text) << k.n << " width " << k.width;
    EXPECT_EQ(after, buf + k.sign);
    char16_t wbuf[16];
    char16_t* wafter = itostu(wbuf, k.n, k.width);
    EXPECT_EQ(std::u16string(wbuf), latin(k.text));
    EXPECT_EQ(wafter, wbuf + k.sign);
  }
}

TEST(TextByte, SearchAndBlanks) {
  EXPECT_EQ(posch('c', "abcabc"), 3);
  EXPECT_EQ(posch('x', "abc"), 0);
  EXPECT_EQ(posch('\0', "abc"), 0);
  const char* t = " \b x";
  EXPECT_EQ(skipbl(t), t + 3);
  EXPECT_EQ(blanks(769), nullptr);
  EXPECT_EQ(blanks(-1), nullptr);
  EXPECT_STREQ(blanks(0), "");
  EXPECT_EQ(std::string(blanks(768)), std::string(768, ' '));
  EXPECT_EQ(std::string(blanks(3)), "   ");
}

TEST(TextByte, ExponentSign) {
  struct Case { const char* text; int sign; } cases[] = {
      {"15", 0}, {"1e-5", 2}, {"1e+5", 1}, {"1e5", 1}, {"1e", 1},
      {"1e 5-", 1}, {"1e x-3", 2}, {"2E-3", 0},
  };
  for (const auto& k : cases) EXPECT_EQ(expsgn(k.text), k.sign) << k.text;
}

TEST(TextByte, BlockMoves) {
  char b[] = "0123456789";
  shlblk(b, 7, 3);  // close a gap of 3 at the front
  EXPECT_STREQ(b, "3456789789");
  char c[] = "0123456789";
  shrblk(c, 7, 3);  // open a gap of 3
  EXPECT_STREQ(c, "0120123456");
  int e[] = {1, 2, 3, 4};
  shlelt(e, sizeof(int), 3);
  EXPECT_EQ(e[0], 2);
  EXPECT_EQ(e[2], 4);
  EXPECT_EQ(e[3], 4);
}

TEST(TextMatch, Wildcards) {
  struct Case { const char* text; const char* pat; int result; } cases[] = {
      {"AB12", "!!##", 1},
      {"AB12", "*2", 1},
      {"AB12", "A?", 0},  // the text is longer than the pattern
      {"AB12", "A???", 1},
      {"AB12", "!!!#", 0},
      {"", "", 1},
      {"", "***", 1},
      {"x", "", 0},
      {"abcbc", "*bc", 1},
      {"abcbd", "*bc", 0},
      {"aXbXc", "a*b*c", 1},
      {"ab", "a*b*", 1},
      {"mississippi", "m*iss*ppi", 1},
      {"\xE9t\xE9", "!!!", 1},   // Latin-1 letters
      {"a*", "a*", 1},
      {"a!", "a!", 0},          // "!" cannot be matched literally
  };
  for (const auto& k : cases) {
    EXPECT_EQ(patcmp(k.text, k.pat), k.result) << k.text << " ~ " << k.pat;
    EXPECT_EQ(stupat(latin(k.text).c_str(), latin(k.pat).c_str()), k.result)
        << k.text << " ~ " << k.pat;
  }
  EXPECT_EQ(stupat(u"\u0141", u"!"), 0);  // classes only below 256
  EXPECT_EQ(stupat(u"\u0141", u"?"), 1);
}

TEST(TextUcs2, ConversionsWithCounts) {
  char out[8];
  EXPECT_EQ(stutoa(out, u"abc\u01E9de", 5), 4);
  EXPECT_STREQ(out, "abc\xE9");  // the low byte
  char field[6];
  std::memset(field, '#', sizeof field);
  EXPECT_EQ(stutoaz(field, u"ab", 6), 2);
  EXPECT_EQ(std::string(field, 6), std::string("ab\0\0\0\0", 6));
  EXPECT_EQ(stutoaz(field, u"abcdefgh", 6), 6);
  EXPECT_EQ(std::string(field, 6), "abcdef");  // full: no terminator
  char16_t w[8];
  EXPECT_EQ(atostu(w, "\xE9t\xE9!", 4), 3);
  EXPECT_EQ(std::u16string(w), u"\u00E9t\u00E9");
  EXPECT_EQ(ctostu(w, '\xFF'), 1);
  EXPECT_EQ(std::u16string(w), u"\u00FF");
  EXPECT_EQ(stuncpy(w, u"abcdefgh", 4), w + 3);
  EXPECT_EQ(std::u16string(w), u"abc");
  char16_t wf[4] = {9, 9, 9, 9};
  EXPECT_EQ(stuncpyz(wf, u"a", 4), 1);
  EXPECT_EQ(std::u16string(wf, 4), std::u16string(u"a\0\0\0", 4));
  EXPECT_EQ(stucpy(w, u"xy"), w + 2);
  EXPECT_EQ(stulen(u"hello"), 5);
  EXPECT_EQ(stucata(w, "z\xE9"), w + 4);
  EXPECT_EQ(std::u16string(w), u"xyz\u00E9");
}

TEST(TextUcs2, CompareAndSearch) {
  EXPECT_EQ(stucmp(u"abc", u"abc"), 0);
  EXPECT_LT(stucmp(u"ab", u"abc"), 0);
  EXPECT_GT(stucmp(u"\uFFFF", u"a"), 0);  // unsigned 16-bit order
  EXPECT_EQ(stuncmp(u"abcX", u"abcY", 3), 0);
  EXPECT_LT(stuncmp(u"abcX", u"abcY", 4), 0);
  EXPECT_EQ(stuncmp(u"ab", u"ab", 10), 0);
  EXPECT_EQ(stuchr(u'c', u"abcabc"), 3);
  EXPECT_EQ(stuchr(u'z', u"abc"), 0);
  struct Case { int start; const char16_t* text; const char16_t* pat; int pos; } cases[] = {
      {1, u"abcabc", u"bc", 2},
      {3, u"abcabc", u"bc", 5},
      {-4, u"abcabc", u"bc", 2},
      {6, u"abcabc", u"bc", 0},
      {7, u"abcabc", u"c", 0},   // start beyond the text
      {4, u"abcabc", u"", 4},    // empty pattern matches at start
      {1, u"abc", u"abcd", 0},
  };
  for (const auto& k : cases) EXPECT_EQ(stustr(k.start, k.text, k.pat), k.pos) << k.start;
}

TEST(TextUcs2, BlankHandling) {
  const char16_t* src = u"  a  b  ";
  struct Case { int mode; const char16_t* out; } cases[] = {
      {1, u"  a  b"}, {2, u"a  b"}, {3, u"a"}, {4, u"ab"}, {5, u" a b "},
      {0, u"a  b  "}, {9, u"a  b  "},
  };
  for (const auto& k : cases) {
    char16_t out[16];
    EXPECT_EQ(stutrm(out, src, k.mode), stulen(k.out)) << "mode " << k.mode;
    EXPECT_EQ(std::u16string(out), std::u16string(k.out)) << "mode " << k.mode;
    char16_t same[16];
    stucpy(same, src);
    stutrm(same, same, k.mode);  // in place
    EXPECT_EQ(std::u16string(same), std::u16string(k.out)) << "mode " << k.mode;
  }
}

TEST(TextUcs2, Mapping) {
  char16_t out[16];
  std::u16string eleve = latin("\xC9l\xE8ve");
  EXPECT_EQ(wtrans(out, eleve.c_str(), nullptr, nullptr), 5);
  EXPECT_EQ(std::u16string(out), u"Eleve");
  EXPECT_EQ(wtrans(out, u"\x15\x16\x1F\xA0\u0141~", nullptr, nullptr), 6);
  EXPECT_EQ(std::u16string(out), u"-+! \u0141~");
  EXPECT_EQ(wtrans(out, u"aabbcc d", u"abc", u"xy"), 6);
  EXPECT_EQ(std::u16string(out), u"xxyy d");  // c dropped: "to" is shorter
  char16_t same[16];
  stucpy(same, u"abcabc");
  wtrans(same, same, u"abc", u"ABC");
  EXPECT_EQ(std::u16string(same), u"ABCABC");
}

TEST(TextUcs2, Entities) {
  struct Case { int n; const char* out; int consumed; } cases[] = {
      {20, "a&#233;b&#8364;", 4},
      {8, "a&#233;", 2},   // 7 bytes and the terminator
      {7, "a", 1},         // the entity would not fit
      {1, "", 0},
  };
  for (const auto& k : cases) {
    char out[32];
    int consumed = -1;
    EXPECT_EQ(stutoent(out, u"a\u00E9b\u20AC", k.n, &consumed),
              static_cast<int>(std::strlen(k.out)));
    EXPECT_STREQ(out, k.out);
    EXPECT_EQ(consumed, k.consumed);
  }
}

TEST(TextBigEndian, RoundTrip) {
  unsigned char be[16];
  std::memset(be, 0xAA, sizeof be);
  EXPECT_EQ(stutostb(be, u"A\u20AC\u00E9", 2), 2);  // at most n characters
  const unsigned char want[] = {0x00, 0x41, 0x20, 0xAC, 0x00, 0x00};
  EXPECT_EQ(std::memcmp(be, want, sizeof want), 0);
  EXPECT_EQ(stblen(be), 2);
  EXPECT_EQ(stbcnt(be), 2);
  char16_t w[8];
  EXPECT_EQ(stbtostu(w, be, 8), 2);
  EXPECT_EQ(std::u16string(w), u"A\u20AC");
  EXPECT_EQ(stbtostu(w, be, 2), 1);
  char a[8];
  EXPECT_EQ(stbtoa(a, be, 8), 2);
  EXPECT_STREQ(a, "A\xAC");
}

// Bounded fields, each byte of the characters zero in turn but no
// character zero until the one placed, at every place around the 4- and
// 8-character blocks; the buffers are exactly 2 * max bytes, so a block
// read or written past the bound shows under the sanitizer.
TEST(TextBigEndian, BoundedFields) {
  const char16_t kinds[] = {0x0100, 0x20AC, 0x0041, 0xFF00, 0x00FF, 0x8000};
  for (int max : {0, 1, 3, 4, 7, 8, 9, 15, 16, 17, 40}) {
    for (int zero = 0; zero <= max; ++zero) {  // zero == max: no zero character
      std::vector<char16_t> text(static_cast<size_t>(max) + 1, 0);
      std::vector<unsigned char> field(2 * static_cast<size_t>(max));
      for (int i = 0; i < max; ++i) {
        char16_t c = i == zero ? 0 : kinds[i % 6];
        text[i] = c;
        field[2 * i] = static_cast<unsigned char>(c >> 8);
        field[2 * i + 1] = static_cast<unsigned char>(c & 0xff);
      }
      SCOPED_TRACE(testing::Message() << "max " << max << " zero at " << zero);
      EXPECT_EQ(stbnlen(field.data(), max), zero);
      std::vector<char16_t> back(static_cast<size_t>(max) + 1, u'?');
      EXPECT_EQ(stbntou(back.data(), field.data(), max), zero);
      EXPECT_TRUE(std::equal(back.begin(), back.begin() + zero, text.begin()));
      EXPECT_EQ(back[zero], u'?');  // nothing written past the count
      std::vector<unsigned char> out(2 * static_cast<size_t>(max), 0xAA);
      EXPECT_EQ(stuntob(out.data(), text.data(), max), zero);
      EXPECT_TRUE(std::equal(out.begin(), out.begin() + 2 * zero, field.begin()));
      if (zero < max) {
        EXPECT_EQ(out[2 * zero], 0xAA);
      }
      // The head: the first four characters' bytes as memory holds them
      // (the characters past the zero one are not zero: never read in).
      uint64_t want = 0, head = 1;
      if (zero > 0) std::memcpy(&want, field.data(), 2 * static_cast<size_t>(std::min(zero, 4)));
      EXPECT_EQ(stbnhead(field.data(), max, &head), zero);
      EXPECT_EQ(head, want);
      EXPECT_EQ(stuhead(text.data(), zero), want);
      // Copied into fields shorter and longer than the text: the
      // characters that fit, then zero bytes to the end and over the
      // terminator, none past it.
      for (int dmax : {1, zero, max + 2}) {
        if (dmax < 1) continue;
        std::vector<unsigned char> dest(2 * static_cast<size_t>(dmax) + 3, 0xAA);
        const int n = std::min(zero, dmax);
        EXPECT_EQ(stbncpy(dest.data(), dmax, field.data(), max), n);
        EXPECT_TRUE(std::equal(dest.begin(), dest.begin() + 2 * n, field.begin()));
        EXPECT_TRUE(std::all_of(dest.begin() + 2 * n, dest.end() - 1, [](unsigned char c) { return c == 0; }));
        EXPECT_EQ(dest.back(), 0xAA);
      }
    }
  }
}

// Two bounded fields compared, and a field with native characters,
// against the order of their texts as std::u16string gives it: texts that
// differ at every place around the 4- and 8-character blocks, by a high or
// low byte alone, one a prefix of the other, cut by either bound, with
// characters after a zero pair; the buffers are exactly 2 * max bytes.
TEST(TextBigEndian, FieldsCompared) {
  const std::u16string base = u"abcdefghijklmnopqrst";
  std::vector<std::u16string> texts = {u"", u"\u00FF", u"\uFF00", u"\u8000x"};
  for (size_t n : {1, 3, 4, 5, 7, 8, 9, 12, 16, 17}) {
    texts.push_back(base.substr(0, n));
    std::u16string t = base.substr(0, n);
    t[n - 1] = u'\u0163';  // the last character's low byte above, high byte above
    texts.push_back(t);
    t[n - 1] = u'\u0062';
    texts.push_back(t);
  }
  auto field = [](const std::u16string& text, int max) {
    std::vector<unsigned char> f(2 * static_cast<size_t>(max), 0);
    for (int i = 0; i < max; ++i) {
      // Past the text: a zero pair, then characters again.
      char16_t c = i < static_cast<int>(text.size()) ? text[i] : i == static_cast<int>(text.size()) ? 0 : u'z';
      f[2 * i] = static_cast<unsigned char>(c >> 8);
      f[2 * i + 1] = static_cast<unsigned char>(c & 0xff);
    }
    return f;
  };
  for (const std::u16string& x : texts) {
    for (const std::u16string& y : texts) {
      for (int amax : {1, 4, 8, 9, 17, 20}) {
        const std::vector<unsigned char> f = field(x, amax);
        const std::u16string tf = x.substr(0, static_cast<size_t>(amax));
        const int native = tf < y ? -1 : tf == y ? 0 : 1;
        SCOPED_TRACE(testing::Message() << x.size() << " in " << amax << " against " << y.size() << " native");
        EXPECT_EQ(stbnucmp(f.data(), amax, y.data(), static_cast<int>(y.size())), native);
        EXPECT_EQ(stbnucmp<false>(f.data(), amax, y.data(), static_cast<int>(y.size())), native != 0 ? 1 : 0);
        for (int bmax : {3, 8, 12, 20}) {
          std::vector<unsigned char> a = field(x, amax), b = field(y, bmax);
          const std::u16string ta = x.substr(0, static_cast<size_t>(amax));
          const std::u16string tb = y.substr(0, static_cast<size_t>(bmax));
          const int want = ta < tb ? -1 : ta == tb ? 0 : 1;
          SCOPED_TRACE(testing::Message() << x.size() << "/" << y.size() << " in " << amax << "/" << bmax);
          EXPECT_EQ(stbncmp(a.data(), amax, b.data(), bmax), want);
          EXPECT_EQ(stbncmp<false>(a.data(), amax, b.data(), bmax), want != 0 ? 1 : 0);
        }
      }
    }
  }
}

}  // namespace
}  // namespace tmr
