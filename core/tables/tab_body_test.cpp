// tab_body_test.cpp - golden bytes of the client-side encoders: request
// bodies, descriptors, key values, read modes, section sizes and the SQL
// text block.
#include <cstring>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "core/wire/channel_testkit.h"
#include "core/wire/wire.h"

namespace tmr {
namespace {

using Bytes = std::vector<uint8_t>;

Bytes body(const TabBody& tb) { return Bytes(tb.b, tb.b + tb.n); }

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes key0_value(int32_t recno) {
  Bytes kv(kKeyValSize, 0);
  kv_key0(kv.data(), recno);
  return kv;
}

// The seven checked bytes end in 0x00 0x00 0x00 0x2A, so the record number 42 travels as a
// big-endian 32-bit number; every byte after the seventh must stay zero so that two key values for
// the same record compare equal.
TEST(TabEncode, KeyZeroValue) {
  Bytes kv = key0_value(42);
  EXPECT_EQ(Bytes(kv.begin(), kv.begin() + 7),
            (Bytes{0x01, 0x2E, 0x04, 0x00, 0x00, 0x00, 0x2A}));
  for (size_t i = 7; i < kv.size(); ++i) ASSERT_EQ(kv[i], 0) << i;
}

TEST(TabEncode, ReadModesAndTheirBits) {
  // Each of the kReadModes modes maps to its own bit pattern. OR-ing 0x500 into the mode leaves
  // the result unchanged, so only the low bits pick the mode. Modes 10 to 15 give 0.
  const int want[kReadModes] = {2, 1, 6, 5, 4, 12, 10, 14, 9, 13};
  for (int m = 0; m < kReadModes; ++m) EXPECT_EQ(mode_bits(m | 0x500), want[m]);
  for (int m = 10; m < 16; ++m) EXPECT_EQ(mode_bits(m), 0);
  EXPECT_EQ(rd_mode(RM_EQ, kModeLock | kModeSel), 0x115);
}

TEST(TabEncode, StatusAndSlots) {
  // The checked cases fit a status byte with its high bit set being read as 256 minus the byte,
  // for example 0xE2 = 226 gives 30 and 0xFF gives 1; a byte below 0x80, such as 4, gives 0.
  EXPECT_EQ(tab_errnum(0x80), 128);
  EXPECT_EQ(tab_errnum(0xFF), 1);
  EXPECT_EQ(tab_errnum(0xE2), 30);
  EXPECT_EQ(tab_errnum(4), 0);
  // Command-to-slot map, both levels.
  const int conn[20] = {-1, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                        35, 36, 37, 45, 49, 0, 0};
  // Connection commands 1 to 12 keep their own numbers as slots, 13 to 17 jump to 35, 36, 37, 45
  // and 49, and 18 and 19 give 0. Command 0 and anything from 20 up give -1.
  for (int c = 0; c < 20; ++c) EXPECT_EQ(tab_connslot(c), conn[c]) << c;
  EXPECT_EQ(tab_connslot(20), -1);
  const int table[33] = {-1, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23,
                         24, 25, 26, 27, 28, 29, 30, 31, 33, 32, 34, 38,
                         39, 40, 41, 42, 43, 44, 46, 47, 48};
  // Table commands 20 and 21 take slots 33 and 32, the only two out of order; commands 0 and 33
  // give -1.
  for (int c = 0; c < 33; ++c) EXPECT_EQ(tab_tableslot(c), table[c]) << c;
  EXPECT_EQ(tab_tableslot(33), -1);
}

TEST(TabEncode, ReadBody) {
  TabBody tb;
  Bytes kv = key0_value(42);
  ASSERT_GT(tab_read(&tb, TK_ORACLE, 0x0103, 2, rd_mode(RM_EQ, kModeLock),
                     kv.data(), 3, "P(7)"), 0);
  // The expected bytes are kind, command, keyword word 0x0103, parts 2, mode word 0x0105 and the
  // key value's length word 0x01F4 with its bytes. Then come the fixed 0 byte and link 3. The text
  // head 0x0006/0x0004 is the UTF-8 byte count plus 2, then the character count.
  Bytes want = cat({{0x02, 0x01, 0x01, 0x03, 0x02, 0x01, 0x05, 0x01, 0xF4},
                    kv,
                    {0x00, 0x03, 0x00, 0x06, 0x00, 0x04, 'P', '(', '7', ')'}});
  EXPECT_EQ(body(tb), want);
  // Without key value: the length word 0 and nothing more.
  ASSERT_GT(tab_read(&tb, TK_TEXT, 0, 0, RM_FIRST, nullptr, 0, ""), 0);
  // An empty text is the head 0x0002/0x0000 and nothing more: 15 bytes in all.
  EXPECT_EQ(body(tb), (Bytes{0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0}));
}

TEST(TabEncode, RangeBody) {
  TabBody tb;
  Bytes kv = key0_value(1);
  ASSERT_GT(tab_range(&tb, TK_ODBC, 2, 1, RM_GE, nullptr, kv.data(), 0,
                      0x01020304, ""), 0);
  // A null start key value becomes the length word 0 and is followed at once by the end value. The
  // count 0x01020304 travels big-endian.
  Bytes want = cat({{0x04, 0x13, 0x00, 0x02, 0x01, 0x00, 0x07, 0x00, 0x00,
                     0x01, 0xF4},
                    kv,
                    {0x00, 0x01, 0x02, 0x03, 0x04, 0x00, 0x02, 0x00, 0x00}});
  EXPECT_EQ(body(tb), want);
}

TEST(TabEncode, ConnectionBodies) {
  TabBody tb;
  ASSERT_GT(tab_opendb(&tb, TK_SYSCMD, 7, 0x100, "APP"), 0);
  // stmmem 0x100 takes four bytes, 0 0 1 0. "APP" is head 0x0005/0x0003 followed by its three
  // bytes.
  EXPECT_EQ(body(tb), (Bytes{3, 1, 7, 0, 0, 1, 0, 0, 5, 0, 3, 'A', 'P', 'P'}));
  ASSERT_GT(tab_open(&tb, TK_BINARY, 0x10, "12", "CLI", "", 3, 1, 0x0102), 0);
  EXPECT_EQ(body(tb), (Bytes{1, 2, 0x10, 0, 4, 0, 2, '1', '2', 0, 5, 0, 3,
                             'C', 'L', 'I', 0, 2, 0, 0, 0, 3, 1, 0, 0, 1, 2}));
  // A text of 8-bit characters above 127 travels as UTF-8.
  ASSERT_GT(tab_exists(&tb, TK_TEXT, "\xE9", "x"), 0);
  // The one 8-bit character 0xE9 becomes the two UTF-8 bytes C3 A9. Its head is therefore 0x0004,
  // for two bytes plus 2, then 0x0001, for one character.
  EXPECT_EQ(body(tb), (Bytes{0, 7, 0, 4, 0, 1, 0xC3, 0xA9, 0, 3, 0, 1, 'x'}));
  uint8_t sizes[kSecTable] = {0, 36, 0, 8};
  ASSERT_GT(tab_create(&tb, TK_ORACLE, TC_GRANTPRC, "T", "", "V", 4, 5,
                       0x0607, 8, 9, sizes), 0);
  // a and b are single bytes 4 and 5, while c, d and e are words, so 0x0607 becomes 6 7 and 8
  // becomes 0 8.
  EXPECT_EQ(body(tb), cat({{2, 17, 0, 3, 0, 1, 'T', 0, 2, 0, 0, 0, 3, 0, 1,
                            'V', 4, 5, 6, 7, 0, 8, 0, 9},
                           Bytes(sizes, sizes + kSecTable)}));
}

TEST(TabEncode, CompiledUploadBodies) {
  TabBody tb;
  uint8_t sizes[kSecTable] = {0, 36, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  Bytes sz(sizes, sizes + kSecTable);
  const int roots[3] = {1, 255, 9};
  ASSERT_GT(tab_keydcl(&tb, TK_TEXT, sizes, 3, 2, roots), 0);
  // Each root travels as one byte after the count and the link; 255 is the largest root that still
  // fits.
  EXPECT_EQ(body(tb), cat({{0, 12}, sz, {3, 2, 1, 255, 9}}));
  ASSERT_GT(tab_frmatt(&tb, TK_TEXT, sizes, 300, 1), 0);
  // A formula root is a word, so 300 is accepted and travels as 0x01 0x2C.
  EXPECT_EQ(body(tb), cat({{0, 13}, sz, {0x01, 0x2C, 1}}));
  const int h[2] = {4, 5}, k[2] = {1, 2}, r[2] = {7, 8};
  ASSERT_GT(tab_link(&tb, TK_TEXT, 2, sizes, h, k, r), 0);
  // After the count and the sizes come the triples handle, key, root for each link.
  EXPECT_EQ(body(tb), cat({{0, 15, 2}, sz, {4, 1, 7, 5, 2, 8}}));
  ASSERT_GT(tab_writef(&tb, TK_TEXT, 3, sizes), 0);
  EXPECT_EQ(body(tb), cat({{0, 18, 3}, sz}));
  ASSERT_GT(tab_cresel(&tb, TK_TEXT, sizes, 6, 1, 0), 0);
  // Any non-zero `every` is sent as 0x80.
  EXPECT_EQ(body(tb), cat({{0, 23}, sz, {6, 0x80, 0}}));
  const int nums[2] = {0x0102, -1};
  ASSERT_GT(tab_creidx(&tb, TK_ORACLE, 9, 0x0304, nums, 2, sizes), 0);
  // x is the option byte and y the head word. Each option number is a word, so -1 becomes FF FF.
  EXPECT_EQ(body(tb), cat({{2, 20, 2, 9, 3, 4, 1, 2, 0xFF, 0xFF}, sz}));

  // A root that one byte cannot carry is refused, never truncated.
  const int big[1] = {256};
  EXPECT_EQ(tab_keydcl(&tb, TK_TEXT, sizes, 1, 0, big), -E_BOUNDS);
  EXPECT_EQ(tab_writef(&tb, TK_TEXT, 256, sizes), -E_BOUNDS);
  EXPECT_EQ(tab_cresel(&tb, TK_TEXT, sizes, 300, 0, 0), -E_BOUNDS);
  EXPECT_EQ(tab_link(&tb, TK_TEXT, 1, sizes, h, k, big), -E_BOUNDS);
  raz_err();
}

// The bodies the other tests leave out, one case each.
TEST(TabEncode, OtherBodies) {
  uint8_t sizes[kSecTable] = {0, 36, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
  Bytes sz(sizes, sizes + kSecTable);
  struct Case {
    const char* what;
    std::function<int(TabBody*)> encode;
    Bytes want;
  };
  const Case cases[] = {
      {"cmd", [](TabBody* tb) { return tab_cmd(tb, TK_ORACLE, TC_COMMIT); }, {2, 4}},
      {"drop", [](TabBody* tb) { return tab_drop(tb, TK_TEXT, 1, "T"); },
       {0, 6, 1, 0, 3, 0, 1, 'T'}},
      {"rename", [](TabBody* tb) { return tab_rename(tb, TK_BINARY, 0, "A", "B", ""); },
       {1, 12, 0, 0, 3, 0, 1, 'A', 0, 3, 0, 1, 'B', 0, 2, 0, 0}},
      {"dir", [](TabBody* tb) { return tab_dir(tb, TK_SYSCMD, TC_LOG, "d"); },
       {3, 15, 0, 3, 0, 1, 'd'}},
      {"keysel", [](TabBody* tb) { return tab_keysel(tb, TK_TEXT, 5, 2); }, {0, 14, 5, 2}},
      {"byte", [](TabBody* tb) { return tab_byte(tb, TK_TEXT, TT_UNLINK, 3); }, {0, 27, 3}},
      {"reseq", [](TabBody* tb) { return tab_reseq(tb, TK_ODBC, "F", 0x01020304, -1); },
       {4, 22, 0, 3, 0, 1, 'F', 1, 2, 3, 4, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"dropidx",
       [&](TabBody* tb) { return tab_dropidx(tb, TK_TEXT, TT_DUPCHK, 2, 7, sizes); },
       cat({{0, 29, 2, 7}, sz})},
      {"long", [](TabBody* tb) { return tab_long(tb, TK_TEXT, TT_COPY, 0x0A0B0C0D); },
       {0, 28, 0x0A, 0x0B, 0x0C, 0x0D}},
  };
  for (const Case& c : cases) {
    TabBody tb;
    // Each encoder returns the new length, which must equal the whole expected body.
    EXPECT_EQ(c.encode(&tb), static_cast<int>(c.want.size())) << c.what;
    EXPECT_EQ(body(tb), c.want) << c.what;
  }
}

TEST(TabEncode, TextLimits) {
  TabBody tb;
  std::string t255(255, 'a'), t256(256, 'a');
  EXPECT_GT(tab_drop(&tb, TK_TEXT, 0, t255.c_str()), 0);
  // 2 bytes of kind and command, 1 flag byte, a 4-byte text head and 255 one-byte characters make
  // 262.
  EXPECT_EQ(tb.n, 2 + 1 + 4 + 255);
  // 256 characters is one past kText1Max, so tab_s refuses the text before anything is appended.
  EXPECT_EQ(tab_drop(&tb, TK_TEXT, 0, t256.c_str()), -E_BOUNDS);
  raz_err();
}

TEST(TabEncode, FieldDescriptor) {
  FldDesc f{};
  f.offset = 0x10;
  f.type = VT_TEXT8;
  f.dim = 2;
  f.first = 5;  // not on the wire
  f.extra = 7;
  std::strcpy(f.name, "NOM");
  f.size = 20;
  f.dims = 1;   // not on the wire
  uint8_t w[kFldWire];
  put_fld36(w, &f);
  // The offset 0x10 sits big-endian in bytes 4 to 7 and the size 20 in byte 31. `first` and `dims`
  // have no place in the wire form, which is why `first` reads back as 0.
  Bytes want = {0, 0, 0, 0, 0, 0, 0, 0x10, 0, 0, 0x01, 0x32, 0, 2, 0, 0, 0, 7,
                'N', 'O', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 20, 0, 0, 0, 0};
  EXPECT_EQ(Bytes(w, w + kFldWire), want);
  FldDesc back;
  get_fld36(&back, w);
  EXPECT_EQ(back.offset, 0x10);
  EXPECT_EQ(back.type, VT_TEXT8);
  EXPECT_EQ(back.dim, 2);
  EXPECT_EQ(back.extra, 7);
  EXPECT_STREQ(back.name, "NOM");
  EXPECT_EQ(back.size, 20);
  EXPECT_EQ(back.first, 0);
}

TEST(TabEncode, KeyDescriptor) {
  FldDesc f[2]{};
  f[0].offset = 0;
  f[0].type = VT_INT;
  f[0].dim = 1;
  f[1].offset = 4;
  f[1].type = VT_TEXT8;
  f[1].size = 10;
  f[1].dim = 3;
  FilKey k{};
  std::strcpy(k.name, "K1");
  k.flags = 1;
  k.nparts = 2;
  // Key parts name fields from 1, so 1 and 2 are f[0] and f[1].
  k.field[0] = 1;
  k.field[1] = 2;
  k.elem[1] = 1;
  k.desc_part[1] = 1;
  uint8_t w[kKeyWire];
  ASSERT_EQ(put_key96(w, &k, f, 2), 0);
  Bytes want(kKeyWire, 0);
  want[0] = 'K';
  want[1] = '1';
  want[13] = 1;
  want[14] = 2;
  // Offsets are 4-byte big-endian slots from byte 16 on. For part 2, the field offset 4 plus
  // element 1 times size 10 gives 14, stored in the low byte of the second slot.
  want[16 + 4 + 3] = 14;  // part 2: 4 + 10 x element 1
  want[81] = 1;
  EXPECT_EQ(Bytes(w, w + kKeyWire), want);
  SrvKeyDesc s;
  get_key96(&s, w);
  EXPECT_STREQ(s.name, "K1");
  EXPECT_EQ(s.nparts, 2);
  EXPECT_EQ(s.off[1], 14);
  EXPECT_EQ(s.dir[1], 1);
  // With only two fields, field 3 makes put_key96 fail with -E_NOKEY.
  k.field[1] = 3;  // no such field
  EXPECT_EQ(put_key96(w, &k, f, 2), -E_NOKEY);
  raz_err();
}

TEST(TabEncode, SqlBlockAndDescriptorsOnTheStream) {
  testing::Link link(testing::Via::kMemory);
  const char16_t* lines[2] = {u"SELECT", u"\u00e9"};
  ASSERT_EQ(snd_sqlblk(link.req, lines, 2), 0);
  uint8_t got[32];
  ASSERT_EQ(r_qraw(link.srv, got, 16), 0);
  // The block opens with the word 2, the number of lines passed. Each line then carries its text
  // head and its UTF-8 bytes; the second line's two bytes C3 A9 are read separately.
  EXPECT_EQ(Bytes(got, got + 16),
            (Bytes{0, 2, 0, 8, 0, 6, 'S', 'E', 'L', 'E', 'C', 'T', 0, 4, 0, 1}));
  ASSERT_EQ(r_qraw(link.srv, got, 2), 0);
  EXPECT_EQ(Bytes(got, got + 2), (Bytes{0xC3, 0xA9}));
}

TEST(TabEncode, SectionSizesOfAUnit) {
  ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  CodeUnit u{};
  u.zone = z;
  ini_ctx(&u);
  // The first node created is number 1 and the second number 2, because slot 0 counts in the
  // section sizes.
  ASSERT_EQ(newep(&u, 302, stfint(&u, 5), 0, 0, 302, 0), 1);
  ASSERT_EQ(newep(&u, 256, 0, 1, 0, 302, 0), 2);
  uint8_t sizes[kSecTable];
  int largest = 0;
  ASSERT_EQ(sec_siz(&u, sizes, &largest), 0);
  // 2 nodes + slot 0 = 36 bytes, 1 integer + slot 0 = 8, the rest empty.
  EXPECT_EQ(Bytes(sizes, sizes + kSecTable),
            (Bytes{0, 36, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  TabBody tb;
  ASSERT_GT(tab_alter(&tb, TK_ORACLE, 0x0A0B, sizes), 0);
  // Kind 2 and command 31 come first, then 0x0A0B as a word, then the 14 section sizes.
  EXPECT_EQ(body(tb), cat({{2, 31, 0x0A, 0x0B}, Bytes(sizes, sizes + kSecTable)}));
  tmg_free(z);
}

}  // namespace
}  // namespace tmr
