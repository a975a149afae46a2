// version_note_test.cpp - the version note read back from program images.
#include "core/sys/host/version_note.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/err/err.h"

namespace tmr {
namespace {

// A minimal 64-bit image: header, one note section at byte 128 holding one
// note (owner, type, description as given), words in the chosen order.
struct Img {
  // The image starts as 128 zero bytes: the ELF header and the one 64-byte section header fill it,
  // and the note begins at byte 128.
  std::string b = std::string(128, '\0');
  bool big = false;
  // Writes the low n bytes of v at `at`, growing the image as needed, most significant byte first
  // when big; e.g. put(0x3C, 1, 2) gives bytes 01 00 little-endian, 00 01 big-endian.
  void put(size_t at, uint64_t v, int n) {
    if (b.size() < at + n) b.resize(at + n);
    for (int i = 0; i < n; i++) b[at + i] = static_cast<char>(v >> (big ? 8 * (n - 1 - i) : 8 * i));
  }
  Img(bool big_endian, const std::string& owner, uint32_t type, const std::string& desc)
      : big(big_endian) {
    std::memcpy(b.data(), "\x7f" "ELF", 4);
    // Byte 4 set to 2 marks a 64-bit image; byte 5 set to 1 or 2 marks little- or big-endian
    // words.
    b[4] = 2;
    b[5] = big ? 2 : 1;
    put(0x28, 64, 8);   // section table
    put(0x3A, 64, 2);   // entry size
    put(0x3C, 1, 2);    // one section
    // Owner and description are padded to multiples of 4: the 4-byte "TMR\0" stays 4, the 6-byte
    // "2.5.1\0" takes 8.
    size_t name = (owner.size() + 3) / 4 * 4, d = (desc.size() + 3) / 4 * 4;
    // Section type 7 is a note section; its offset 128, its size (12-byte note header plus padded
    // owner and description) and alignment 4 follow at 0x18, 0x20 and 0x30.
    put(64 + 4, 7, 4);  // note section
    put(64 + 0x18, 128, 8);
    put(64 + 0x20, 12 + name + d, 8);
    put(64 + 0x30, 4, 8);
    put(128, owner.size(), 4);
    put(132, desc.size(), 4);
    put(136, type, 4);
    b.resize(140 + name + d, '\0');
    std::memcpy(&b[140], owner.data(), owner.size());
    std::memcpy(&b[140 + name], desc.data(), desc.size());
  }
};

int version_of(const std::string& img, char* out, int size) {
  return elf_version(reinterpret_cast<const uint8_t*>(img.data()), img.size(), out, size);
}

// Passes only when the running test program itself carries the note, with the same text
// tmr_product_version returns.
TEST(VersionNote, ReadFromThisProgram) {
  char out[64];
  ASSERT_EQ(sys_file_version("/proc/self/exe", out, sizeof out), 1);
  EXPECT_STREQ(out, tmr_product_version());
  EXPECT_NE(out[0], '\0');
}

// Here an image cut at byte 20 or inside the owner at byte 142 answers 0 like plain text; only the
// note whose description lacks its NUL answers -E_FORMAT.
TEST(VersionNote, Images) {
  const std::string owner("TMR\0", 4);
  struct Case {
    const char* why;
    std::string img;
    int result;
    const char* text;
  } cases[] = {
      {"little-endian", Img(false, owner, 1, std::string("2.5.1\0", 6)).b, 1, "2.5.1"},
      {"big-endian", Img(true, owner, 1, std::string("7.0\0", 4)).b, 1, "7.0"},
      {"cut to the buffer", Img(false, owner, 1, std::string("123456789\0", 10)).b, 1, "12345"},
      {"another owner", Img(false, std::string("GNU\0", 4), 1, std::string("x\0", 2)).b, 0, ""},
      {"another type", Img(false, owner, 3, std::string("x\0", 2)).b, 0, ""},
      {"no terminator", Img(false, owner, 1, "1.2.3").b, -E_FORMAT, ""},
      {"not ELF", "plain text, not a program", 0, ""},
      {"cut header", Img(false, owner, 1, std::string("1\0", 2)).b.substr(0, 20), 0, ""},
      {"cut note", Img(false, owner, 1, std::string("1.0\0", 4)).b.substr(0, 142), 0, ""},
  };
  for (const auto& c : cases) {
    // out is 6 bytes and starts as "x", so each case also shows that out is emptied on 0 or error
    // and that "123456789" is cut to five characters plus NUL.
    char out[6] = "x";
    EXPECT_EQ(version_of(c.img, out, sizeof out), c.result) << c.why;
    EXPECT_STREQ(out, c.text) << c.why;
    // Clears the error recorded by the case so the next one starts clean.
    raz_err();
  }
}

TEST(VersionNote, MissingFile) {
  char out[64];
  // A missing path answers the mapped system error -E_NOTFOUND.
  EXPECT_EQ(sys_file_version("/nonexistent/file", out, sizeof out), -E_NOTFOUND);
  raz_err();
}

}  // namespace
}  // namespace tmr
