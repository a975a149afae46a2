// archive_test.cpp - the archive reader against archives made by a small
// writer that lays entries out as prcomp does: opening a folder's archive,
// entry headers, loading units, failures, locks.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/units/archive.h"
#include "core/units/archive_internal.h"
#include "core/units/atx_file.h"
#include "core/units/atx_format.h"
#include "core/units/code_unit.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/units/unit_pool.h"
#include "core/files/files.h"
#include "tests/support/test_support.h"
#include "tests/support/zone_unit.h"

namespace tmr {
namespace {

// ---- a test writer, following prcomp's layout (atx_format.h) ----

using Bytes = std::vector<uint8_t>;

// Grows the vector first, then writes v into the new last four bytes in wire order. The
// hand-written index entry further down puts position 12 in its final byte, so that order is
// big-endian.
void put32(Bytes& b, uint32_t v) {
  b.resize(b.size() + 4);
  wire_put32(b.data() + b.size() - 4, static_cast<int32_t>(v));
}

void put16(Bytes& b, uint16_t v) {
  b.resize(b.size() + 2);
  wire_put16(b.data() + b.size() - 2, v);
}

// Overwrites four bytes already in b. The caller must have sized b to at least at + 4.
void set32(Bytes& b, size_t at, uint32_t v) { wire_put32(b.data() + at, static_cast<int32_t>(v)); }

// What an entry header says besides its positions.
struct EntryText {
  // Goes after "%I% " on the header's first line. The reader returns it as h.title, not as the
  // unit's title.
  std::string name;             // the unit's name, the rest of the header line
  // The reader returns this as h.line2.
  std::string title = "Titre";  // the second text line
  // Only the first four bytes are written, zero-padded. A leading space does not survive the read:
  // " xy" comes back as "xy".
  std::string text = "abcd";    // trailer text
  // Lowercase, so the trailer, format and entry fields are written. An uppercase letter leaves
  // them out.
  char type = 't';
  char subtype = 'L';
  uint16_t format = 11;
  uint16_t entry = 1;
  // The 0x0A byte sits inside a value that is itself followed by a line feed. A reader that split
  // the header on line feeds would cut this value short.
  uint32_t size = 0x0000010A;   // V3, with a line-feed byte
  uint32_t time = 0x0A0A0A0A;   // V1, every byte a line feed
};

// Lays out one entry header. First comes the text line "#<Tmr" + type + subtype + ">@(#)%I% " +
// name, then the title line. Then, for non-uppercase types, the trailer. Then prev, next, the
// positions, and three value lines. Every field after the text lines has a fixed width, so the
// size does not depend on the numbers given.
Bytes header_bytes(const EntryText& e, uint32_t prev, uint32_t next,
                   const uint32_t pos[kAtxPositions]) {
  std::string line = "#<Tmr";
  line += e.type;
  line += e.subtype;
  line += ">@(#)%I% " + e.name + "\n" + e.title + "\n";
  Bytes b(line.begin(), line.end());
  // Uppercase types have no trailer, format or entry word. The reader then reports format 1.
  if (!(e.type >= 'A' && e.type <= 'Z')) {
    char t[4] = {};
    std::memcpy(t, e.text.data(), e.text.size() < 4 ? e.text.size() : 4);
    b.insert(b.end(), t, t + 4);
    put16(b, e.format);
    put16(b, e.entry);
  }
  put32(b, prev);
  put32(b, next);
  for (int i = 0; i < kAtxPositions; ++i) put32(b, pos[i]);
  // The three values are V2 (always 0), V3 (the size) and V1 (the time). Each is four bytes plus a
  // line feed, which is the layout the damaged-header cases probe at values + 4, + 9 and + 14.
  for (uint32_t v : {uint32_t{0}, e.size, e.time}) {
    put32(b, v);
    b.push_back('\n');
  }
  return b;
}

// A section: body length, count (slot 0 included), the stored pool.
Bytes section_bytes(CodeUnit* u, int id) {
  // Asks the pool library for the stored length, then writes into a buffer one byte larger. The
  // write must fill exactly n bytes.
  int n = pool_stored_len(u, id);
  Bytes body(static_cast<size_t>(n) + 1);
  int w = pool_writer(id)(body.data(), n, u);
  EXPECT_EQ(w, n);
  // A negative write result leaves an empty body instead of resizing to a huge size_t.
  body.resize(static_cast<size_t>(w > 0 ? w : 0));
  Bytes b;
  // The length is cut to 16 bits. A body over 65535 bytes would wrap, so samples stay below that:
  // the large test unit's section is about 20 KB.
  put16(b, static_cast<uint16_t>(body.size()));
  // The count includes slot 0, hence the + 1 over gc_len.
  put16(b, static_cast<uint16_t>(gc_len(unit_pool(u, id)) + 1));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// Builds an archive data file and its index in memory. The data file starts with three words: a
// zero, the first-header word, and the end marker. Blocks are carved from the end marker's place.
// Entries form a chain whose head is the entry most recently added.
class TestArchive {
 public:
  TestArchive() {
    put32(dat_, 0);
    put32(dat_, kAtxNewFirstHda);
    put32(dat_, kAtxEndMarker);
  }

  // A block for `size` bytes, taking the end marker's place; returns its
  // data position.
  uint32_t alloc(size_t size) {
    // A new block starts where the end marker lies. That is always the last four bytes, since
    // every alloc moves the marker to the new end.
    uint32_t start = static_cast<uint32_t>(dat_.size()) - 4;
    // Reserves four bytes beyond size for the block word, rounded up to whole block units. For
    // example, with a unit of 16, a 30-byte header would take ceil(34 / 16) * 16 = 48 bytes.
    uint32_t need = static_cast<uint32_t>((size + 4 + kAtxBlockUnit - 1) / kAtxBlockUnit *
                                          kAtxBlockUnit);
    dat_.resize(start + need + 4);
    // The block word holds the block's end plus one. The data starts kAtxBlockWord bytes in.
    set32(dat_, start, start + need + 1);
    // The marker moves to the new end, so the next alloc starts there.
    set32(dat_, start + need, kAtxEndMarker);
    return start + kAtxBlockWord;
  }

  // Writes unit u as a new entry at the head of the chain; returns the
  // header's position.
  // `fix` may change the positions before the header is written.
  uint32_t add(CodeUnit* u, EntryText e,
               void (*fix)(uint32_t pos[kAtxPositions], size_t size) = nullptr) {
    // The header's entry word comes from the unit, whatever the caller put in e.
    e.entry = u->entry;
    // The new entry's next is the current head; its prev stays 0 because it becomes the head.
    Entry x{e, {}, first_, 0};
    // The header's room is taken before the sections, with zero positions. The fixed-width fields
    // make the final header the same size.
    x.pos[0] = alloc(header_bytes(e, 0, 0, x.pos).size());
    // Each pool id gets its own section, at positions 1 onward. Position 0 is the header.
    for (int id = 0; id < kPoolCount; ++id) {
      Bytes s = section_bytes(u, id);
      x.pos[id + 1] = alloc(s.size());
      put(x.pos[id + 1], s);
    }
    // Runs after every block is placed, so a fix can point a section at, or past, the file's
    // current size.
    if (fix != nullptr) fix(x.pos, dat_.size());
    // The old head's prev must name the new entry. Its header is rewritten in place, which works
    // because the size stays the same.
    for (Entry& old : entries_) {
      if (old.pos[0] == first_) {
        old.prev = x.pos[0];
        put(old.pos[0], header_bytes(old.text, old.prev, old.next, old.pos));
      }
    }
    put(x.pos[0], header_bytes(e, 0, x.next, x.pos));
    entries_.push_back(x);
    first_ = x.pos[0];
    // The file's first-header word now names the new head, so a reader walking the chain starts
    // from the newest entry.
    set32(dat_, kAtxFirstHda, first_);
    return first_;
  }

  // Appends one index entry: a 16-bit state, the name zero-padded or cut to kIndNameLen, and a
  // 32-bit header position. That makes 18 bytes, matching the 600 entries = 10,800 bytes noted
  // below.
  void index(const std::string& name, uint32_t pos, uint16_t state = 0) {
    put16(ind_, state);
    char n[kIndNameLen] = {};
    std::memcpy(n, name.data(), name.size() < 12 ? name.size() : 12);
    ind_.insert(ind_.end(), n, n + kIndNameLen);
    put32(ind_, pos);
  }

  // The positions of the entry most recently added. Cut functions damage that entry's sections.
  const uint32_t* last_positions() const { return entries_.back().pos; }
  Bytes& data() { return dat_; }
  Bytes& index_bytes() { return ind_; }

 private:
  struct Entry {
    EntryText text;
    uint32_t pos[kAtxPositions];
    uint32_t next;
    uint32_t prev;
  };
  void put(uint32_t at, const Bytes& b) { std::memcpy(dat_.data() + at, b.data(), b.size()); }

  Bytes dat_;
  Bytes ind_;
  std::vector<Entry> entries_;
  uint32_t first_ = 0;
};

// ---- units ----

// A cleared unit living in a zone of its own, pools set up.
CodeUnit* new_unit() {
  CodeUnit* u = testkit::zone_unit();
  EXPECT_NE(u, nullptr);
  return u;
}

// A process with something in every pool.
CodeUnit* sample_unit(int seed) {
  // Fills every pool so a load that dropped or shifted any pool would fail the comparison. seed
  // varies the first integer, so units from different seeds differ.
  CodeUnit* u = new_unit();
  EXPECT_GT(stfint(u, 7 + seed), 0);
  // Every byte of this integer is a line feed, so no section reader can stop early on that byte.
  EXPECT_GT(stfint(u, 0x0A0A0A0A), 0);
  Decimal d;
  EXPECT_GE(dcbasc(&d, "12.5"), 0);
  EXPECT_GT(stfdcb(u, &d), 0);
  // UTF-16 text with accented letters, to check the text pool round-trips characters outside
  // ASCII.
  EXPECT_GT(stfstu(u, u"Bonjour \u00e9t\u00e9"), 0);
  int ide = stfide(u, "VAR1");
  int lab_name = stfide(u, "DEBUT");
  ClassRef c{static_cast<uint16_t>(ide), 0};
  int cla = stfcla(u, &c);
  VarRef v{static_cast<uint16_t>(cla), static_cast<uint16_t>(ide), 0, nullptr};
  EXPECT_GT(stfcid(u, &v), 0);
  // Two entry points are linked, giving the node pool a chain to keep.
  int n1 = newep(u, 302, 1, 0, 0, 302, 0);
  int n2 = newep(u, 1000, 5, 300, 0, 302, 0);
  EXPECT_GE(upepnx(u, n1, n2), 0);
  for (int i = 0; i < 3; ++i) {
    // Three instructions, each with a source position. The 0x0A0A field again puts line-feed bytes
    // inside a section.
    InstrRec ins{static_cast<uint16_t>(10 + i), static_cast<uint16_t>(i * 256),
                 static_cast<uint16_t>(i < 2 ? i + 2 : 0), 0x0A0A, 300, 7};
    EXPECT_GT(gc_add(&u->ins, &ins, 1), 0);
    SrcPos p{static_cast<uint16_t>(20 + i), 4};
    EXPECT_GT(gc_add(&u->ist, &p, 1), 0);
  }
  for (int i = 0; i < 2; ++i) {
    SrcPos p{static_cast<uint16_t>(30 + i), 10};
    EXPECT_GT(gc_add(&u->est, &p, 1), 0);
  }
  LabelRec l{static_cast<uint16_t>(lab_name), 2};
  EXPECT_GT(gc_add(&u->lab, &l, 1), 0);
  // Matches the writer's default lowercase type and the entry word that add copies into the
  // header.
  u->entry = 1;
  u->type = 't';
  return u;
}

void free_unit(CodeUnit* u) {
  // A failed load frees the unit's zone itself, and then tmg_index reports 0. Freeing only when it
  // is non-zero keeps a zone from being freed twice.
  if (u != nullptr && tmg_index(u->zone) != 0) tmg_free(u->zone);
}

// Pools equal element by element (slot 0 aside: ist's holds the header
// lines after a load).
void expect_same_pools(CodeUnit* a, CodeUnit* b) {
  // Slot 0 is skipped: after a load, ist's slot 0 holds the header lines.
  for (int id = 0; id < kPoolCount; ++id) {
    SCOPED_TRACE(id);
    Container* x = unit_pool(a, id);
    Container* y = unit_pool(b, id);
    ASSERT_EQ(gc_len(x), gc_len(y));
    for (int i = 1; i <= gc_len(x); ++i) {
      // Decimals are compared with dcbcmp, by value. Every other pool is compared byte for byte
      // over its element size.
      if (id == kPoolDcb) {
        EXPECT_EQ(dcbcmp(static_cast<Decimal*>(gc_item(x, i)),
                         static_cast<Decimal*>(gc_item(y, i))), 0);
      } else {
        EXPECT_EQ(std::memcmp(gc_item(x, i), gc_item(y, i), static_cast<size_t>(x->esize)), 0);
      }
    }
  }
}

// ---- fixture: an installation tree with folder APP ----

class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    ASSERT_TRUE(tmp_.ok());
    // The volume and folder tables are reset so that only APP, under the temporary root named by
    // TMRDIR, exists.
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    fs::create_directories(root_ + "/APP");
    tmg_test_begin();
    // Each test gets a fresh zone system of 65536 bytes. The test_begin/test_end pair brackets it.
    ASSERT_EQ(Ini_malloc(65536, kZoneBackSystem), 0);
    // Archive slots are reset on both sides of a test. Tests expect the slot numbering from the
    // start; the failed-open test expects slot 1.
    atx_test_reset();
  }
  void TearDown() override {
    atx_test_reset();
    tmg_test_end();
  }

  std::string path(const std::string& rel) const { return root_ + "/" + rel; }

  void write(const std::string& rel, const Bytes& b) const {
    std::ofstream(path(rel), std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  }
  Bytes read(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  void write_archive(TestArchive& a, const std::string& folder = "APP") const {
    write(folder + "/archive.atx", a.data());
    write(folder + "/atx.ind", a.index_bytes());
  }

  // The archive of folder `folder`, by name.
  static int open_archive(const char* folder, int* conn) {
    FileRef ref;
    std::string context = std::string("@") + folder;
    EXPECT_GE(fn_build(ref, "", kAtxDataName, kAtxDataSuffix, context.c_str(), "", nullptr), 0);
    return atx_get(ref, conn);
  }

  // Checks both the number and the name of the last error, then clears it so later checks start
  // clean.
  static void expect_error(int number, const char* name) {
    EXPECT_EQ(err_last(), number);
    EXPECT_STREQ(err_name(), name);
    raz_err();
  }

  // Members are built in declaration order. root_ needs tmp_, and the TMRDIR guard needs root_, so
  // this order must stay.
  testkit::TempDir tmp_{"tmratx"};
  std::string root_ = tmp_.path();
  testkit::EnvGuard dir_env_{"TMRDIR", root_};
  // TMRNOAR is unset, so archives are on. One test sets it to switch them off.
  testkit::EnvGuard noar_env_{"TMRNOAR", nullptr};
};

// ---- acceptance: a unit written and loaded back by name ----

TEST_F(ArchiveTest, LoadsUnitBehindSecondIndexBlockEqualToWhatWasWritten) {
  CodeUnit* fill = sample_unit(0);
  CodeUnit* target = sample_unit(1);
  CodeUnit* longname = sample_unit(2);
  TestArchive a;
  // Each add becomes the new head, so the chain runs longname, target, fill. That is why target's
  // w1 is long_pos and its w2 is fill_pos.
  uint32_t fill_pos = a.add(fill, {.name = "FILL"});
  uint32_t target_pos = a.add(target, {.name = "CIBLE", .title = "Le titre"});
  uint32_t long_pos = a.add(longname, {.name = "ABCDEFGHIJKL"});
  // 227 entries fill the first block; the unit is the 228th, at offset 2
  // of the second block, and a 12-character name ends the index.
  for (int i = 0; i < kIndBlockEntries; ++i) a.index("F" + std::to_string(i), fill_pos);
  a.index("CIBLE", target_pos);
  // Position 1 marks a name compiled without the archive. atx_fnd gives -1 for it and atx_pos
  // gives 0.
  a.index("SANSARCH", 1);
  a.index("ABCDEFGHIJKL", long_pos);
  write_archive(a);
  // 227 filler entries plus CIBLE, SANSARCH and the 12-character name make 230 entries.
  ASSERT_EQ(a.index_bytes().size(), size_t{230} * kIndEntry);

  int conn = -1;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  // A local folder is reached without a connection, shown by conn being set to 0.
  EXPECT_EQ(conn, 0);

  CodeUnit* loaded = new_unit();
  ASSERT_EQ(atx_ld(slot, "CIBLE", loaded), 0) << err_last() << " " << err_name();
  EXPECT_EQ(loaded->entry, target->entry);
  EXPECT_EQ(loaded->type, 't');
  // The loaded unit is named after the data file's name up to its last dot, followed by the unit
  // name.
  EXPECT_STREQ(loaded->name, "@APP.CIBLE");
  // Slot 0 of ist carries the header's line count, which is 1 here.
  EXPECT_EQ(gtist(loaded, 0)->line, 1);
  expect_same_pools(loaded, target);
  free_unit(loaded);

  loaded = new_unit();
  ASSERT_EQ(atx_ld(slot, "ABCDEFGHIJKL", loaded), 0);
  expect_same_pools(loaded, longname);
  free_unit(loaded);

  AtxHead h;
  // atx_hda returns the header's line count.
  ASSERT_EQ(atx_hda(slot, "CIBLE", &h), 1);
  EXPECT_EQ(h.v2, 0u);
  EXPECT_EQ(h.v3, 0x10Au);
  EXPECT_EQ(h.v1, 0x0A0A0A0Au);
  // title holds the name from the first line; line2 holds the title written on the second line.
  EXPECT_STREQ(h.title, "CIBLE");
  EXPECT_STREQ(h.line2, "Le titre");
  EXPECT_STREQ(h.text, "abcd");
  EXPECT_EQ(h.format, 11);
  EXPECT_EQ(h.version[0], -1);
  EXPECT_EQ(h.pos[0], target_pos);
  EXPECT_EQ(h.w1, long_pos);  // the newer entry, before it in the chain
  EXPECT_EQ(h.w2, fill_pos);

  // atx_pos returns the header position stored in the index.
  EXPECT_EQ(atx_pos(slot, "CIBLE"), static_cast<int>(target_pos));
  EXPECT_EQ(atx_fnd(slot, "CIBLE"), 1);
  EXPECT_EQ(atx_fnd(slot, "F226"), 1);
  EXPECT_EQ(atx_fnd(slot, "SANSARCH"), -1);  // compiled without the archive
  EXPECT_EQ(atx_pos(slot, "SANSARCH"), 0);
  free_unit(fill);
  free_unit(target);
  free_unit(longname);
}

// Units are read by position through a window of the file: a unit whose
// header or sections fall across the window's end, a section larger than
// the window, and a name found past the index's first window all come back
// as written.
TEST_F(ArchiveTest, UnitsAcrossAndBeyondTheReadWindowLoadAsWritten) {
  CodeUnit* big = sample_unit(3);
  // 5000 four-byte integers make a section larger than the read window, so it must be read
  // straight into the caller's buffer.
  for (int i = 0; i < 5000; ++i) ASSERT_GT(stfint(big, 100000 + i), 0);  // 20 KB section
  CodeUnit* small = sample_unit(4);
  // Each filler count shifts BIG's and SMALL's blocks, so headers and sections end up crossing the
  // window's end at different points.
  for (int fillers : {0, 7, 19, 33}) {
    SCOPED_TRACE(fillers);
    atx_test_reset();
    TestArchive a;
    CodeUnit* f = sample_unit(9);
    uint32_t fill_pos = 0;
    for (int i = 0; i < fillers; ++i) fill_pos = a.add(f, {.name = "F"});
    free_unit(f);
    uint32_t big_pos = a.add(big, {.name = "BIG"});
    uint32_t small_pos = a.add(small, {.name = "SMALL"});
    // 600 entries (10,800 bytes) before the last two names.
    for (int i = 0; i < 600; ++i) a.index("F" + std::to_string(i), fillers > 0 ? fill_pos : 1);
    a.index("BIG", big_pos);
    a.index("SMALL", small_pos);
    write_archive(a);
    int conn = 0;
    int slot = open_archive("APP", &conn);
    ASSERT_GT(slot, 0);
    EXPECT_EQ(atx_pos(slot, "SMALL"), static_cast<int>(small_pos));
    for (auto [name, want] : {std::pair{"BIG", big}, std::pair{"SMALL", small}}) {
      CodeUnit* u = new_unit();
      ASSERT_EQ(atx_ld(slot, name, u), 0) << name << " " << err_last() << " " << err_name();
      expect_same_pools(u, want);
      free_unit(u);
    }
  }
  free_unit(big);
  free_unit(small);
}

// ---- entry headers, over bytes in memory ----

int read_header(const Bytes& b, AtxHead* h) {
  // The source's name "ARC" is the name its format errors carry.
  AtxMemSource src(b.data(), b.size(), "ARC");
  return hda_read(src, h, 0);
}

// The last position has a line-feed byte in every byte, to show positions are read by width.
const uint32_t kPos[kAtxPositions] = {12, 300, 600, 900, 1200, 1500, 1800,
                                      2100, 2400, 2700, 3000, 0x0A0A0A0A};

TEST(ArchiveHeader, ReadsTheWritersLayout) {
  // The entry word 0x0A0B contains a line-feed byte. The trailer " xy" comes back as "xy".
  EntryText e{.name = "PROC", .title = "Un titre", .text = " xy", .entry = 0x0A0B};
  Bytes b = header_bytes(e, 0x0A000000, 0x0000000A, kPos);
  // hda_read still returns 1 and stops at the header's end.
  b.push_back('#');  // what follows is not read
  AtxHead h;
  ASSERT_EQ(read_header(b, &h), 1);
  EXPECT_EQ(h.lines, 1);
  EXPECT_EQ(h.type, 't');
  EXPECT_EQ(h.subtype, 'L');
  EXPECT_EQ(h.version[0], -1);
  EXPECT_STREQ(h.title, "PROC");
  EXPECT_STREQ(h.line2, "Un titre");
  EXPECT_STREQ(h.text, "xy");
  EXPECT_EQ(h.format, 11);
  EXPECT_EQ(h.entry, 0x0A0B);
  EXPECT_EQ(h.w1, 0x0A000000u);
  EXPECT_EQ(h.w2, 0x0000000Au);
  for (int i = 0; i < kAtxPositions; ++i) EXPECT_EQ(h.pos[i], kPos[i]);
  EXPECT_EQ(h.v2, 0u);
  EXPECT_EQ(h.v3, 0x10Au);
  EXPECT_EQ(h.v1, 0x0A0A0A0Au);
}

TEST(ArchiveHeader, UpperCaseTypeHasNoTrailerNorFurtherLine) {
  // V3 of all '#' bytes and, below, a first position starting with '#'. Neither may be taken for
  // the start of another header.
  EntryText e{.name = "SRC", .type = 'V', .size = 0x23232323};
  uint32_t pos[kAtxPositions] = {0x23000000};  // "#" first: no further line
  Bytes b = header_bytes(e, 0x23000000, 5, pos);
  AtxHead h;
  ASSERT_EQ(read_header(b, &h), 1);
  EXPECT_EQ(h.format, 1);
  EXPECT_EQ(h.w1, 0x23000000u);
  EXPECT_EQ(h.w2, 5u);
  EXPECT_EQ(h.pos[0], 0x23000000u);
  EXPECT_EQ(h.v3, 0x23232323u);
}

TEST(ArchiveHeader, NotAHeaderLeavesTheByteToRead) {
  Bytes b = {'x', 'y'};
  AtxMemSource src(b.data(), b.size(), "ARC");
  AtxHead h;
  // Filling with 0x55 shows that every field checked below was set by hda_read, not left over.
  std::memset(&h, 0x55, sizeof h);
  // A byte that does not start a header gives 0, and h gets the defaults checked below.
  ASSERT_EQ(hda_read(src, &h, 1), 0);
  EXPECT_EQ(h.type, '?');
  EXPECT_EQ(h.subtype, 'L');
  EXPECT_EQ(h.version[0], -1);
  EXPECT_EQ(h.lines, 0);
  EXPECT_EQ(h.pos[0], 0u);  // cleared: a freed block reads as no header
  char c = 0;
  // Only the 'x' was consumed; the next read gets the 'y'.
  EXPECT_EQ(src.read(&c, 1), 1);
  EXPECT_EQ(c, 'y');
}

TEST(ArchiveHeader, EveryCutOfAHeaderIsAFormatError) {
  Bytes full = header_bytes({.name = "PROC"}, 1, 2, kPos);
  // Every prefix, including the empty one, must be refused as a format error under the source's
  // name.
  for (size_t n = 0; n < full.size(); ++n) {
    SCOPED_TRACE(n);
    Bytes b(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
    AtxHead h;
    raz_err();
    ASSERT_EQ(read_header(b, &h), -E_FORMAT);
    EXPECT_STREQ(err_name(), "ARC");
  }
}

TEST(ArchiveHeader, DamagedHeadersAreFormatErrors) {
  Bytes good = header_bytes({.name = "PROC"}, 1, 2, kPos);
  // The offset where the three value lines begin.
  size_t values = good.size() - kAtxValues * kAtxValueLine;
  struct Case {
    const char* what;
    size_t at;
    uint8_t byte;
  } cases[] = {
      {"not <Tmr", 2, 'X'},
      {"no > after the letters", 7, '!'},
      {"V2 without its line feed", values + 4, 'x'},
      {"V3 without its line feed", values + 9, 0},
      {"V1 without its line feed", values + 14, 'A'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes b = good;
    b[c.at] = c.byte;
    AtxHead h;
    raz_err();
    EXPECT_EQ(read_header(b, &h), -E_FORMAT);
  }
  AtxHead h;
  AtxMemSource src(good.data(), good.size(), "ARC");
  // A third argument of -1 is refused with E_INVALID before any reading.
  EXPECT_EQ(hda_read(src, &h, -1), -E_INVALID);
  raz_err();
}

TEST(ArchiveHeader, LongTextLinesKeepTheirFirst255Bytes) {
  // The second text line is 300 bytes long. Only the first 255 are kept, and the rest of the line
  // is skipped, so the positions after it still read right.
  EntryText e{.name = "PROC", .title = std::string(300, 'T')};
  Bytes b = header_bytes(e, 1, 2, kPos);
  AtxHead h;
  ASSERT_EQ(read_header(b, &h), 1);
  EXPECT_EQ(std::string(h.line2), std::string(255, 'T'));
  EXPECT_EQ(h.pos[1], kPos[1]);
}

// ---- loading: failures ----

TEST_F(ArchiveTest, DamagedOrWrongEntriesFailAndFreeTheUnitsZone) {
  // The name that most format errors below carry: the data file's.
  const char* data = "@APP.archive$atx";
  struct Case {
    const char* what;
    EntryText text;
    void (*fix)(uint32_t pos[kAtxPositions], size_t size);  // before the header
    void (*cut)(Bytes& d, const uint32_t pos[kAtxPositions]);  // after
    bool bad_node;
    const char* name;
  } cases[] = {
      {"compiled screen", {.name = "U", .type = 'v'}, nullptr, nullptr, false, ""},
      {"format 10", {.name = "U", .format = 10}, nullptr, nullptr, false, ""},
      {"section beyond the file", {.name = "U"},
       [](uint32_t* p, size_t size) { p[3] = static_cast<uint32_t>(size) + 100; }, nullptr,
       false, data},
      {"section 4 bytes short of the end", {.name = "U"},
       [](uint32_t* p, size_t size) { p[3] = static_cast<uint32_t>(size) - 3; }, nullptr,
       false, data},
      {"section position 0", {.name = "U"}, [](uint32_t* p, size_t) { p[11] = 0; }, nullptr,
       false, data},
      {"section inside the archive's head", {.name = "U"},
       [](uint32_t* p, size_t) { p[5] = 4; }, nullptr, false, data},
      {"section body cut by the end of the file", {.name = "U"}, nullptr,
       [](Bytes& d, const uint32_t* p) { d.resize(p[4] + 6); }, false, data},
      {"text pool not ended by a zero", {.name = "U"}, nullptr,
       [](Bytes& d, const uint32_t* p) {
         // The section's 16-bit length is read, big-endian, from its first two bytes.
         size_t len = size_t{d[p[4]]} << 8 | d[p[4] + 1];
         // The body starts four bytes in, after the length and the count. This turns the last byte
         // of the body, the terminating zero, into 'x'.
         d[p[4] + 4 + len - 1] = 'x';
       },
       false, "rd_stu"},  // the reader's refusal stays the first error
      {"node linked past the node count", {.name = "U"}, nullptr, nullptr, true, data},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    atx_test_reset();
    CodeUnit* src = sample_unit(0);
    // Adds a node whose last argument links it past the node count.
    if (c.bad_node) newep(src, 302, 1, 0, 0, 302, 9);
    TestArchive a;
    uint32_t h = a.add(src, c.text, c.fix);
    if (c.cut != nullptr) c.cut(a.data(), a.last_positions());
    a.index("U", h);
    write_archive(a);
    int conn = 0;
    int slot = open_archive("APP", &conn);
    ASSERT_GT(slot, 0);
    CodeUnit* u = new_unit();
    ZoneHandle z = u->zone;
    raz_err();
    // Every case must fail with E_FORMAT under the first error's name. It must also free the zone
    // of the unit being filled, so that tmg_index reports 0.
    EXPECT_EQ(atx_ld(slot, "U", u), -E_FORMAT);
    EXPECT_EQ(err_last(), E_FORMAT);
    EXPECT_STREQ(err_name(), c.name);  // the first error's name
    EXPECT_EQ(tmg_index(z), 0) << "the unit's zone is freed";
    raz_err();
    free_unit(src);
  }
}

// ---- a unit replaced while it is read ----

// Files written over the archive by the load hook: at attempt n, the set
// versions[n - 1] when there is one.
struct Rewrite {
  std::string dat;
  std::string ind;
  std::vector<std::pair<Bytes, Bytes>> versions;
  int calls = 0;
};
Rewrite g_rewrite;

// Called at each load attempt, numbered from 1. Attempt n writes versions[n - 1] over the archive;
// attempts past the list only count.
void rewrite_hook(int attempt) {
  ++g_rewrite.calls;
  if (attempt > static_cast<int>(g_rewrite.versions.size())) return;
  const auto& v = g_rewrite.versions[static_cast<size_t>(attempt - 1)];
  auto put = [](const std::string& path, const Bytes& b) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  };
  put(g_rewrite.dat, v.first);
  put(g_rewrite.ind, v.second);
}

class ArchiveReloadTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    // The hook's paths are this test's folder files, and its count starts at 0.
    g_rewrite = Rewrite{path("APP/archive.atx"), path("APP/atx.ind"), {}, 0};
    atx_set_load_hook(rewrite_hook);
  }
  void TearDown() override {
    // The hook is removed before the base tear-down, so no later load reaches files the test no
    // longer owns.
    atx_set_load_hook(nullptr);
    ArchiveTest::TearDown();
  }

  // An archive holding `u` as "U" (after `filler` units), its entry written
  // at `time`; `damage` moves a section out of the file.
  static TestArchive archive_of(CodeUnit* u, int filler, uint32_t time, bool damage = false) {
    TestArchive a;
    CodeUnit* f = sample_unit(9);
    // Fillers push U's entry further into the file, changing its position between archive
    // versions.
    for (int i = 0; i < filler; ++i) a.add(f, {.name = "F"});
    free_unit(f);
    // The unary + turns the lambda into a function pointer, so the conditional can pick it or
    // nullptr. It puts section 2 at the file's end.
    auto cut = [](uint32_t* p, size_t size) { p[2] = static_cast<uint32_t>(size); };
    a.index("U", a.add(u, {.name = "U", .time = time}, damage ? +cut : nullptr));
    return a;
  }

  // Loads "U"; the unit must equal `want`.
  void expect_loads(CodeUnit* want) {
    int conn = 0;
    int slot = open_archive("APP", &conn);
    ASSERT_GT(slot, 0);
    CodeUnit* u = new_unit();
    ASSERT_EQ(atx_ld(slot, "U", u), 0) << err_last() << " " << err_name();
    // A retried load must leave no error from the attempt that failed.
    EXPECT_EQ(err_first(), 0) << "no error left by the torn read";
    expect_same_pools(u, want);
    free_unit(u);
  }
};

TEST_F(ArchiveReloadTest, UnitSwitchedToANewEntryIsLoadedAgain) {
  CodeUnit* before = sample_unit(1);
  CodeUnit* after = sample_unit(2);
  TestArchive a = archive_of(before, 0, 100);
  // The second version moves U to another position with a later time. The hook installs it at
  // attempt 1, and a second attempt (two calls) loads the new unit.
  TestArchive b = archive_of(after, 1, 200);  // the new entry lies further on
  write_archive(a);
  g_rewrite.versions = {{b.data(), b.index_bytes()}};
  expect_loads(after);
  EXPECT_EQ(g_rewrite.calls, 2);
  free_unit(before);
  free_unit(after);
}

// The loader asks for the position, then loads: a replacement between the
// two leaves the position found at a filler's entry, and the check after
// the load must take the unit from its new entry.
TEST_F(ArchiveReloadTest, UnitReplacedBetweenItsLookUpAndItsLoadIsTheNewOne) {
  CodeUnit* before = sample_unit(1);
  CodeUnit* after = sample_unit(2);
  TestArchive a = archive_of(before, 0, 100);
  TestArchive b = archive_of(after, 1, 200);
  write_archive(a);
  int conn = 0;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  // The index is read, and the position seen, before the files are replaced outside the hook.
  ASSERT_EQ(atx_pos(slot, "U"), kAtxFirstEntry);
  write_archive(b);
  CodeUnit* u = new_unit();
  ASSERT_EQ(atx_ld(slot, "U", u), 0) << err_last() << " " << err_name();
  expect_same_pools(u, after);
  EXPECT_EQ(g_rewrite.calls, 2);
  free_unit(u);
  free_unit(before);
  free_unit(after);
}

TEST_F(ArchiveReloadTest, HeaderWrittenAgainAtTheSamePlaceIsLoadedAgain) {
  CodeUnit* before = sample_unit(1);
  CodeUnit* after = sample_unit(2);  // the same sizes: the same positions
  TestArchive a = archive_of(before, 0, 100);
  TestArchive b = archive_of(after, 0, 101);
  // Equal index files prove the entry did not move. Only the header's time, 100 against 101, tells
  // the versions apart.
  ASSERT_EQ(a.index_bytes(), b.index_bytes());
  write_archive(a);
  g_rewrite.versions = {{b.data(), b.index_bytes()}};
  expect_loads(after);
  EXPECT_EQ(g_rewrite.calls, 2);
  free_unit(before);
  free_unit(after);
}

TEST_F(ArchiveReloadTest, ReadTornByAReplacementIsNotAnError) {
  CodeUnit* after = sample_unit(2);
  // Version a has a section past the file's end, so its read fails like a torn one. The hook then
  // installs b, and the load must succeed cleanly.
  TestArchive a = archive_of(after, 0, 100, true);  // what a torn read sees
  TestArchive b = archive_of(after, 1, 200);
  write_archive(a);
  g_rewrite.versions = {{b.data(), b.index_bytes()}};
  expect_loads(after);
  EXPECT_EQ(g_rewrite.calls, 2);
  free_unit(after);
}

TEST_F(ArchiveReloadTest, EntryChangingAtEveryLoadIsRefused) {
  CodeUnit* u1 = sample_unit(1);
  TestArchive a = archive_of(u1, 0, 100);
  TestArchive b = archive_of(u1, 0, 101);
  write_archive(a);
  for (int i = 0; i < kAtxLoadTries; ++i) {
    // The versions alternate, so each check sees the entry changed again. const_cast is needed
    // because data() and index_bytes() are not const.
    const TestArchive& next = i % 2 == 0 ? b : a;
    g_rewrite.versions.emplace_back(const_cast<TestArchive&>(next).data(),
                                    const_cast<TestArchive&>(next).index_bytes());
  }
  int conn = 0;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  CodeUnit* u = new_unit();
  ZoneHandle z = u->zone;
  EXPECT_EQ(atx_ld(slot, "U", u), -E_FORMAT);
  EXPECT_STREQ(err_name(), "@APP.archive$atx");
  // The loader stops after exactly kAtxLoadTries attempts. It reports E_FORMAT under the data
  // file's name and frees the zone.
  EXPECT_EQ(g_rewrite.calls, kAtxLoadTries);
  EXPECT_EQ(tmg_index(z), 0);
  raz_err();
  free_unit(u1);
}

TEST_F(ArchiveReloadTest, DamagedEntryThatStaysTheSameIsReadOnce) {
  CodeUnit* u1 = sample_unit(1);
  TestArchive a = archive_of(u1, 0, 100, true);
  write_archive(a);
  int conn = 0;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  EXPECT_EQ(atx_ld(slot, "U", new_unit()), -E_FORMAT);
  // The damaged entry did not change between reads, so the load fails after a single attempt.
  EXPECT_EQ(g_rewrite.calls, 1);
  raz_err();
  free_unit(u1);
}

// ---- opening the archive of a folder ----

TEST_F(ArchiveTest, FolderWithoutArchiveGetsAnEmptyOneAndFindsNothing) {
  int conn = -1;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  // Opening a folder with no archive creates these twelve bytes as its data file, along with an
  // empty index.
  EXPECT_EQ(read("APP/archive.atx"), (Bytes{0, 0, 0, 0, 0, 0, 0, 12, 0, 0, 0, 9}));
  EXPECT_TRUE(read("APP/atx.ind").empty());
  EXPECT_TRUE(std::filesystem::exists(path("APP/atx.ind")));

  CodeUnit* u = new_unit();
  ZoneHandle z = u->zone;
  // A missing unit carries the unit's name as the error name, and the unit's zone is freed.
  EXPECT_EQ(atx_ld(slot, "MENU", u), -E_NOTINARCHIVE);
  EXPECT_STREQ(err_name(), "MENU");
  EXPECT_EQ(tmg_index(z), 0);
  raz_err();
  AtxHead h;
  EXPECT_EQ(atx_hda(slot, "MENU", &h), -E_NOTINARCHIVE);
  raz_err();
  EXPECT_EQ(atx_pos(slot, "MENU"), 0);
  EXPECT_EQ(atx_fnd(slot, "MENU"), -1);
  // An empty name is refused by the index search, ind_fnd.
  EXPECT_EQ(atx_pos(slot, ""), -E_INVALID);
  expect_error(E_INVALID, "ind_fnd");
  // The empty archive's only header position reads as the end of the file.
  AtxSlot* s = atx_slot(slot);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->dat_created, 1);
  EXPECT_EQ(get_hda(s->dat, &h, kAtxNewFirstHda), -E_FORMAT);
  expect_error(E_FORMAT, "@APP.archive$atx");
}

TEST_F(ArchiveTest, ArchivesAreRememberedByFolder) {
  // The two folder names share their first eleven characters. They must still get separate slots.
  std::filesystem::create_directories(path("DOUZECARACTE"));
  std::filesystem::create_directories(path("DOUZECARACTF"));
  int conn = 0;
  int a = open_archive("APP", &conn);
  int b = open_archive("DOUZECARACTE", &conn);
  int c = open_archive("DOUZECARACTF", &conn);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(c, 0);
  EXPECT_NE(a, b);
  EXPECT_NE(b, c);
  EXPECT_EQ(open_archive("DOUZECARACTE", &conn), b);
  EXPECT_EQ(open_archive("APP", &conn), a);

  AtxConnect table[kAtxSlots] = {};
  std::strcpy(table[0].folder, "keep");
  // Slots are written from index 1 and table[0] is left as it was. The count returned is one more
  // than the number of archives: 4 for three, and 1 below for none.
  ASSERT_EQ(get_Connect_atx(table), 4);
  EXPECT_STREQ(table[0].folder, "keep");
  EXPECT_STREQ(table[1].folder, "APP");
  EXPECT_EQ(table[1].slot, a);
  EXPECT_STREQ(table[2].folder, "DOUZECARACTE");
  EXPECT_STREQ(table[3].folder, "DOUZECARACTF");
  EXPECT_EQ(table[3].conn, 0);
}

TEST_F(ArchiveTest, NamesThatCannotBeOpenedHere) {
  FileRef remote;
  ASSERT_GE(fn_build(remote, "", "archive", "atx", "hote@APP", "", nullptr), 0);
  int conn = -1;
  // The file server of "hote" cannot be reached: the service's port is
  // unknown on this machine (no TMRSVCPORT here).
  EXPECT_EQ(atx_get(remote, &conn), -E_NOTFOUND);
  // conn is set to 0 even though the open fails.
  EXPECT_EQ(conn, 0);
  raz_err();
  FileRef nofolder;
  // A name with no folder context is refused by atx_get.
  ASSERT_GE(fn_build(nofolder, "/", "archive", "atx", "", "", nullptr), 0);
  EXPECT_EQ(atx_get(nofolder, &conn), -E_INVALID);
  expect_error(E_INVALID, "atx_get");

}

TEST_F(ArchiveTest, SwitchedOffArchivesOpenOnlyTheIndex) {
  CodeUnit* src = sample_unit(0);
  TestArchive a;
  a.index("U", a.add(src, {.name = "U"}));
  write("APP/atx.ind", a.index_bytes());
  // An empty TMRNOAR switches archives off. Only the index is opened, and no data file is created.
  sys_setenv("TMRNOAR", "");
  int conn = 0;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  EXPECT_FALSE(std::filesystem::exists(path("APP/archive.atx")));
  // Positions and existence come from the index alone. Loading and headers need the data file and
  // report E_NOTINARCHIVE.
  EXPECT_GT(atx_pos(slot, "U"), 0);
  EXPECT_EQ(atx_fnd(slot, "U"), 1);
  CodeUnit* u = new_unit();
  EXPECT_EQ(atx_ld(slot, "U", u), -E_NOTINARCHIVE);
  expect_error(E_NOTINARCHIVE, "U");
  AtxHead h;
  EXPECT_EQ(atx_hda(slot, "U", &h), -E_NOTINARCHIVE);
  raz_err();
  free_unit(src);
}

TEST_F(ArchiveTest, FailedOpenLeavesNothingOpenAndTheSlotFree) {
  // A directory where the index should be makes the open fail after the data file was opened.
  std::filesystem::create_directories(path("APP/atx.ind"));  // the index cannot open
  // loc_free counts free local handles, to show the failed open released the data file.
  int before = loc_free();
  int conn = 0;
  EXPECT_LT(open_archive("APP", &conn), 0);
  raz_err();
  EXPECT_EQ(loc_free(), before) << "the data file was closed again";
  AtxConnect table[kAtxSlots];
  EXPECT_EQ(get_Connect_atx(table), 1) << "nothing remembered";
  std::filesystem::remove(path("APP/atx.ind"));
  int slot = open_archive("APP", &conn);
  EXPECT_EQ(slot, 1) << "the first slot is free again";
}

TEST_F(ArchiveTest, NameTreeSeesNewUnitsOnlyAfterARebuild) {
  CodeUnit* src = sample_unit(0);
  TestArchive a;
  uint32_t h = a.add(src, {.name = "A"});
  a.index("A", h);
  write_archive(a);
  int conn = 0;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  a.index("NOUVEAU", h);
  write("APP/atx.ind", a.index_bytes());
  // atx_pos reads the index and finds the new name at once. atx_fnd uses the tree built at open,
  // which lacks it until ini_avlatx.
  EXPECT_EQ(atx_pos(slot, "NOUVEAU"), static_cast<int>(h));
  EXPECT_EQ(atx_fnd(slot, "NOUVEAU"), -1);
  ASSERT_EQ(ini_avlatx(slot), 0);
  EXPECT_EQ(atx_fnd(slot, "NOUVEAU"), 1);
  EXPECT_EQ(atx_fnd(slot, "A"), 1);
  // An unused slot number is refused.
  EXPECT_EQ(atx_fnd(99, "A"), -E_INVALID);
  expect_error(E_INVALID, "atx_fnd");
  free_unit(src);
}

TEST_F(ArchiveTest, LostTreeZoneReadsAsEmptyUntilRebuilt) {
  std::filesystem::create_directories(path("AUTRE"));
  TestArchive a;
  a.index("A", 12);
  write_archive(a);
  write_archive(a, "AUTRE");
  int conn = 0;
  int one = open_archive("APP", &conn);
  int two = open_archive("AUTRE", &conn);
  ASSERT_GT(two, 0);
  ASSERT_EQ(atx_fnd(one, "A"), 1);
  a.index("B", 12);  // a changed index: the tree is built again
  write_archive(a, "AUTRE");
  // The list of names is had, the nodes are not: the tree zone is freed
  // with every slot's nodes.
  tmg_inject_faults(2, 8);
  EXPECT_EQ(ini_avlatx(two), -E_NOMEM);
  tmg_inject_faults(0, 0);
  raz_err();
  // Both slots lost their trees. Rebuilding one leaves the other empty until it too is rebuilt.
  EXPECT_EQ(atx_fnd(one, "A"), -1);
  EXPECT_EQ(atx_fnd(two, "A"), -1);
  ASSERT_EQ(ini_avlatx(one), 0);
  EXPECT_EQ(atx_fnd(one, "A"), 1);
  EXPECT_EQ(atx_fnd(two, "A"), -1);
}

// A tree asked again of an index that did not change is the one it has:
// no reading, no allocation (every one would fail), however often it is
// asked; a name added to the index is taken at the next call.
TEST_F(ArchiveTest, TreeOfAnUnchangedIndexIsNotBuiltAgain) {
  TestArchive a;
  a.index("A", 12);
  write_archive(a);
  int conn = 0;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  // With these faults every allocation fails, so rebuilding an unchanged index must neither read
  // nor allocate.
  tmg_inject_faults(1, 1 << 30);
  for (int i = 0; i < 1000; ++i) ASSERT_EQ(ini_avlatx(slot), 0) << i;
  tmg_inject_faults(0, 0);
  EXPECT_EQ(atx_fnd(slot, "A"), 1);
  a.index("NEW", 12);
  write_archive(a);
  EXPECT_EQ(atx_fnd(slot, "NEW"), -1);
  ASSERT_EQ(ini_avlatx(slot), 0);
  EXPECT_EQ(atx_fnd(slot, "NEW"), 1);
}

// The largest block the zones ask of the back end (allocations and
// reallocations), through a back end that passes everything on.
class LargestBlock {
 public:
  // Installs wrappers that record the size of each allocation and reallocation, passing every call
  // on. Free goes straight through. The fields are static because the back end takes plain
  // function pointers, so only one instance may exist at a time.
  LargestBlock() : saved_(tmg_back_end()) {
    under_ = saved_;
    largest_ = 0;
    tmg_set_back_end({al, under_.fr, ra});
  }
  // The saved back end comes back at scope end, so later tests allocate normally.
  ~LargestBlock() { tmg_set_back_end(saved_); }
  static uint32_t largest() { return largest_; }

 private:
  static void* al(uint32_t size) {
    largest_ = std::max(largest_, size);
    return under_.al(size);
  }
  static void* ra(void* addr, uint32_t size) {
    largest_ = std::max(largest_, size);
    return under_.ra(addr, size);
  }
  ZoneBackEnd saved_;
  static inline ZoneBackEnd under_{};
  static inline uint32_t largest_ = 0;
};

TEST_F(ArchiveTest, IndexGrownWithEmptySpaceCostsItsNamesNotItsSize) {
  namespace fs = std::filesystem;
  TestArchive a;
  a.index("A", 12);
  a.index("B", 12);
  write_archive(a);
  int conn = 0;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  // The largest index accepted: kIndMaxEntries entries of kIndEntry bytes.
  const int64_t most = kIndMaxEntries * kIndEntry;
  struct Case {
    const char* what;
    int64_t size;  // the index grown (sparse) to this size
    bool last;     // a name "Z" in its last whole entry
    int result;    // of ini_avlatx and atx_pos
  } cases[] = {
      {"grown to the most entries, a name at the end", most, true, 0},
      {"grown to the most entries and a cut entry", most + kIndEntry - 1, false, 0},
      {"one entry too many", most + kIndEntry, true, -E_FBIG},
      {"grown to 1 GiB", int64_t{1} << 30, false, -E_FBIG},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    write_archive(a);
    // The index is grown with zero bytes. Those entries hold no names, so only A, B and, when
    // present, Z are kept.
    fs::resize_file(path("APP/atx.ind"), static_cast<uintmax_t>(c.size));
    if (c.last) {
      std::fstream f(path("APP/atx.ind"), std::ios::in | std::ios::out | std::ios::binary);
      // The last whole entry. In the case with a cut entry there is no such Z write, so the extra
      // partial entry is all zeros.
      f.seekp((c.size / kIndEntry - 1) * kIndEntry);
      // State 0, name "Z", and position 12 in the entry's last four bytes.
      const char z[kIndEntry] = {0, 0, 'Z', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 12};
      f.write(z, kIndEntry);
    }
    LargestBlock blocks;
    ASSERT_EQ(ini_avlatx(slot), c.result);
    // Memory must scale with the names read, never with the file's size. No block of 64 KiB or
    // more is requested.
    EXPECT_LT(LargestBlock::largest(), 65536u) << "room taken for the file's size";
    if (c.result < 0) {
      EXPECT_EQ(err_last(), E_FBIG);
      EXPECT_STREQ(err_name(), "@APP.atx$ind");
      raz_err();
      // An oversized index refuses atx_pos as well, with the same error.
      EXPECT_EQ(atx_pos(slot, "A"), -E_FBIG);
      raz_err();
      continue;
    }
    EXPECT_EQ(atx_fnd(slot, "A"), 1);
    EXPECT_EQ(atx_fnd(slot, "B"), 1);
    EXPECT_EQ(atx_fnd(slot, "Z"), c.last ? 1 : -1);
    EXPECT_EQ(atx_pos(slot, "Z"), c.last ? 12 : 0);
  }
}

TEST_F(ArchiveTest, WriterLocksExcludeEachOtherAcrossOpens) {
  int conn = 0;
  int slot = open_archive("APP", &conn);
  ASSERT_GT(slot, 0);
  AtxSlot* s = atx_slot(slot);
  FileRef dat = s->dat_ref;
  FileRef ind = s->ind_ref;
  // Second handles on the same two files, for checking locks held through the slot's own handles.
  int d2 = atx_fopen(dat, "r+");
  int i2 = atx_fopen(ind, "r+");
  ASSERT_GT(d2, 0);
  ASSERT_GT(i2, 0);
  // The slot's handle gets the data lock (1). The second handle is then refused (0) with both 3
  // and 2.
  EXPECT_EQ(atx_lock(s->dat, 2), 1);
  EXPECT_EQ(atx_lock(d2, 3), 0);
  EXPECT_EQ(atx_lock(d2, 2), 0);
  // Index locks are per entry. A lock on another entry is granted; a lock on the same entry
  // through the other handle is refused.
  EXPECT_EQ(ind_lock(s->ind, kIndEntry, 2), 1);
  EXPECT_EQ(ind_lock(i2, 2 * kIndEntry, 2), 1) << "another entry";
  EXPECT_EQ(ind_lock(i2, kIndEntry, 2), 0);
  // After the slot's handle calls with 0, the second handle's call with 2 succeeds.
  EXPECT_EQ(atx_lock(s->dat, 0), 1);
  EXPECT_EQ(atx_lock(d2, 2), 1);
  EXPECT_EQ(loc_close(d2), 0);
  EXPECT_EQ(loc_close(i2), 0);
}

TEST(ArchiveUnitName, TakesTheDataFileNameUpToItsLastDot) {
  struct Case {
    const char* data;
    const char* unit;
    const char* name;
  } cases[] = {
      {"@APP.archive$atx", "MENU", "@APP.MENU"},
      {"srv.example.org@APP.archive$atx", "MENU", "srv.example.org@APP.MENU"},
      {"@B%APP.archive$atx", "ABCDEFGHIJKLM", "@B%APP.ABCDEFGHIJKL"},
      {"archive$atx", "MENU", "MENU"},
  };
  for (const Case& c : cases) {
    char out[256];
    atx_unit_name(out, c.data, c.unit);
    EXPECT_STREQ(out, c.name);
  }
  std::string longname(250, 'x');
  longname.append(".archive");
  char out[256];
  atx_unit_name(out, longname.c_str(), "MENUMENU");
  // The result is cut to 255 characters, so it fits a 256-byte buffer with its terminating zero.
  EXPECT_EQ(std::strlen(out), 255u);
}

}  // namespace
}  // namespace tmr
