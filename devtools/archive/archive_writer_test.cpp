// archive_writer_test.cpp - units written into an archive and read back by
// the reader; replacement, removal, the free list and the index slots.
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "core/units/units.h"
#include "core/sys/sys.h"
#include "devtools/archive/archive_writer_internal.h"
#include "devtools/archive/archive_writer_testkit.h"

namespace tmr {
namespace {

uint32_t read32(int fn, int64_t pos) {
  uint32_t v = 0;
  EXPECT_EQ(aw_read32(fn, pos, &v), 1) << pos;
  return v;
}

// The free list as (start, end) pairs, from the head.
std::vector<std::pair<uint32_t, uint32_t>> free_list(int dat) {
  std::vector<std::pair<uint32_t, uint32_t>> out;
  int64_t size = aw_size(dat);
  for (uint32_t pos = read32(dat, kAtxFreeHead); pos != 0 && out.size() < 1000;) {
    AwBlock b{};
    EXPECT_EQ(aw_block(dat, size, pos, &b), 1);
    out.emplace_back(b.start, b.end);
    pos = b.next;
  }
  return out;
}

// The checker passes; returns the number of blocks in use.
int expect_consistent(int dat) {
  const char* why = "";
  int used = atx_chk(dat, &why);
  EXPECT_GE(used, 0) << why;
  return used;
}

// The entry header at `pos`.
AtxHead header_at(int dat, uint32_t pos) {
  AtxHead h{};
  EXPECT_EQ(atx_fflush(dat), 0);
  EXPECT_EQ(get_hda(dat, &h, pos), 1) << pos;
  return h;
}

// The chain from FIRST_HDA: each header's previous is the one before.
std::vector<uint32_t> chain(int dat) {
  std::vector<uint32_t> out;
  uint32_t prev = 0;
  for (uint32_t pos = read32(dat, kAtxFirstHda); pos != 0 && out.size() < 1000;) {
    AtxHead h = header_at(dat, pos);
    EXPECT_EQ(h.w1, prev) << pos;
    out.push_back(pos);
    prev = pos;
    pos = h.w2;
  }
  return out;
}

class ArchiveWriter : public ArchiveWriterTest {
 protected:
  // Opens APP's archive as a later run does (not created in this run).
  void reopen(AtxCtx* ctx) {
    AtxCtx first;
    open(&first);
    arch_close(&first);
    open(ctx);
    ASSERT_EQ(ctx->created, 0);
  }
};

TEST_F(ArchiveWriter, UnitsWrittenLoadBackAsTheyWere) {
  AtxCtx ctx;
  open(&ctx);
  EXPECT_EQ(ctx.created, 1);
  ctx.fixed_time = 0x0A0B0C0D;
  ASSERT_EQ(put(&ctx, "FIRST", 100, 3), 0);
  // The first unit of a new archive: header block at 8, header at 12.
  EXPECT_EQ(ctx.hda, 12u);
  EXPECT_EQ(read32(ctx.dat, kAtxFirstHda), 12u);
  int64_t size = aw_size(ctx.dat);
  EXPECT_EQ((size - 12) % kAtxBlockUnit, 0);
  EXPECT_EQ(read32(ctx.dat, size - 4), kAtxEndMarker);
  // A name of exactly 12 characters, and one cut at 12.
  ASSERT_EQ(put(&ctx, "TWELVE_CHARS", 200, 40), 0);
  ASSERT_EQ(put(&ctx, "SECOND", 300, 700), 0);
  arch_close(&ctx);

  EXPECT_TRUE(loads_as("FIRST", 100, 3));
  EXPECT_TRUE(loads_as("TWELVE_CHARS", 200, 40));
  EXPECT_TRUE(loads_as("TWELVE_CHARSX", 200, 40));  // names compare on 12
  EXPECT_TRUE(loads_as("SECOND", 300, 700));
  int r = 0;
  EXPECT_EQ(load("THIRD", &r), nullptr);
  EXPECT_EQ(r, -E_NOTINARCHIVE);
  raz_err();

  AtxHead h{};
  ASSERT_EQ(atx_hda(reader_slot(), "SECOND", &h), 1);
  EXPECT_EQ(h.type, 't');  // the source's letter, lowered
  EXPECT_EQ(h.subtype, 'L');
  EXPECT_EQ(h.version[0], -1);
  EXPECT_EQ(h.format, 11);
  EXPECT_EQ(h.entry, 1);
  EXPECT_STREQ(h.text, "abcd");
  EXPECT_STREQ(h.title, "SECOND");       // the rest of the header line
  EXPECT_STREQ(h.line2, "Titre 300");    // the source's title
  EXPECT_EQ(h.v1, 0x0A0B0C0Du);          // the time of writing
  EXPECT_EQ(h.v2, 0u);
  // The entry size: the header's estimate and each section's request.
  uint32_t want = 6 + 9 + 4 + 90;
  CodeUnit* u = marker_unit(300, 700);
  for (int id = 0; id < kPoolCount; ++id)
    want += static_cast<uint32_t>((gc_len(unit_pool(u, id)) + 1) * pool_stored_size(id) + 4);
  free_unit(u);
  EXPECT_EQ(h.v3, want);
  EXPECT_EQ(h.pos[0], static_cast<uint32_t>(atx_pos(reader_slot(), "SECOND")));
}

TEST_F(ArchiveWriter, TheChainRunsFromTheNewestEntryWhenTheArchiveIsNotNew) {
  AtxCtx ctx;
  reopen(&ctx);
  std::vector<uint32_t> written;
  for (const char* name : {"A", "B", "C"}) {
    ASSERT_EQ(put(&ctx, name, 7, 2), 0);
    written.insert(written.begin(), ctx.hda);
  }
  EXPECT_EQ(chain(ctx.dat), written);
  // A run that created the archive leaves the chain alone.
  AtxCtx fresh;
  ASSERT_EQ(arch_open(&fresh, "APP", 1), 0);
  fresh.created = 1;
  ASSERT_EQ(put(&fresh, "D", 8, 2), 0);
  EXPECT_EQ(chain(ctx.dat), written);
  arch_close(&fresh);
  arch_close(&ctx);
}

TEST_F(ArchiveWriter, ReplacingFreesTheOldEntryWhichTheNextUnitReuses) {
  AtxCtx ctx;
  reopen(&ctx);
  ctx.fixed_time = 1000;
  ASSERT_EQ(put(&ctx, "KEEP", 1, 5), 0);
  ASSERT_EQ(put(&ctx, "UNIT", 2, 5), 0);
  uint32_t old = ctx.hda;
  AtxHead before = header_at(ctx.dat, old);
  int64_t size = aw_size(ctx.dat);
  ASSERT_EQ(put(&ctx, "UNIT", 3, 5), 0);
  uint32_t now = ctx.hda;
  EXPECT_NE(now, old);
  EXPECT_TRUE(loads_as("UNIT", 3, 5));
  EXPECT_TRUE(loads_as("KEEP", 1, 5));
  // The old twelve blocks, which follow each other, are one free block.
  auto list = free_list(ctx.dat);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].first, old - 4);
  EXPECT_EQ(list[0].second, static_cast<uint32_t>(size - 4));
  EXPECT_EQ(atx_live(ctx.dat, old), 0);
  EXPECT_EQ(chain(ctx.dat), (std::vector<uint32_t>{now, before.w2}));
  expect_consistent(ctx.dat);
  // Within the second they were freed in, the blocks are not taken again.
  int64_t grown = aw_size(ctx.dat);
  ASSERT_EQ(put(&ctx, "OTHER", 4, 5), 0);
  EXPECT_GT(ctx.hda, static_cast<uint32_t>(grown - 4));
  // A second later they are, first.
  ctx.fixed_time = 1001;
  grown = aw_size(ctx.dat);
  ASSERT_EQ(put(&ctx, "LATER", 5, 5), 0);
  EXPECT_EQ(ctx.hda, old);
  EXPECT_EQ(aw_size(ctx.dat), grown);
  EXPECT_TRUE(free_list(ctx.dat).empty());  // the same sizes fit exactly
  EXPECT_EQ(expect_consistent(ctx.dat), 4 * kAtxPositions);
  arch_close(&ctx);
  EXPECT_TRUE(loads_as("LATER", 5, 5));
  EXPECT_TRUE(loads_as("OTHER", 4, 5));
}

TEST_F(ArchiveWriter, RemovingTheNewestEntryMovesFirstHda) {
  AtxCtx ctx;
  reopen(&ctx);
  ASSERT_EQ(put(&ctx, "OLD", 1, 2), 0);
  uint32_t old = ctx.hda;
  ASSERT_EQ(put(&ctx, "NEW", 2, 2), 0);
  uint32_t newest = ctx.hda;
  ASSERT_EQ(chain(ctx.dat), (std::vector<uint32_t>{newest, old}));
  struct Step {
    uint32_t remove;
    uint32_t first_after;
  };
  // The newest goes: FIRST_HDA follows to the next; the last goes: 0.
  for (Step s : {Step{newest, old}, Step{old, 0}}) {
    ctx.hda = s.remove;
    ASSERT_EQ(atx_lock(ctx.dat, kLockTake), 1);
    EXPECT_EQ(efface(&ctx), 0);
    EXPECT_EQ(atx_lock(ctx.dat, kLockRelease), 1);
    EXPECT_EQ(read32(ctx.dat, kAtxFirstHda), s.first_after);
    if (s.first_after != 0) {
      EXPECT_EQ(header_at(ctx.dat, s.first_after).w1, 0u);
    }
    expect_consistent(ctx.dat);
  }
  // Removing it again is refused, and changes nothing.
  std::vector<std::pair<uint32_t, uint32_t>> list = free_list(ctx.dat);
  ctx.hda = old;
  EXPECT_EQ(efface(&ctx), -E_FORMAT);
  EXPECT_EQ(free_list(ctx.dat), list);
  raz_err();
  // An empty chain starts again with the next entry.
  ctx.fixed_time = static_cast<uint32_t>(std::time(nullptr)) + 5;
  ASSERT_EQ(put(&ctx, "AGAIN", 3, 2), 0);
  EXPECT_EQ(chain(ctx.dat), std::vector<uint32_t>{ctx.hda});
  arch_close(&ctx);
}

TEST_F(ArchiveWriter, FreeSpaceStaysConsistentThroughWritesReplacesAndRemovals) {
  AtxCtx ctx;
  reopen(&ctx);
  std::map<std::string, std::pair<uint32_t, int>> latest;
  const char* names[] = {"P0", "P1", "P2", "P3", "P4"};
  uint32_t seed = 12345;
  for (int step = 0; step < 60; ++step) {
    seed = seed * 1103515245 + 12345;
    ctx.fixed_time = 5000 + static_cast<uint32_t>(step / 3);  // some reuse waits
    const char* name = names[(seed >> 8) % 5];
    int size = 1 + static_cast<int>((seed >> 16) % 400);
    auto marker = static_cast<uint32_t>(step);
    ASSERT_EQ(put(&ctx, name, marker, size), 0) << step;
    latest[name] = {marker, size};
    int used = expect_consistent(ctx.dat);
    EXPECT_EQ(used, kAtxPositions * static_cast<int>(latest.size())) << step;
    EXPECT_GE(list_free(ctx.dat), 0);
  }
  // Every entry in use is in the chain and in the index, and loads whole.
  std::set<uint32_t> in_chain;
  for (uint32_t p : chain(ctx.dat)) in_chain.insert(p);
  EXPECT_EQ(in_chain.size(), latest.size());
  arch_close(&ctx);
  for (const auto& [name, v] : latest) {
    EXPECT_TRUE(loads_as(name.c_str(), v.first, v.second)) << name;
    EXPECT_TRUE(in_chain.count(static_cast<uint32_t>(atx_pos(reader_slot(), name.c_str()))));
  }
}

TEST_F(ArchiveWriter, BlocksAreTakenFirstFitSplitOrWhole) {
  AtxCtx ctx;
  reopen(&ctx);
  // Six blocks of 256 bytes at the end, then free ranges of 1, 2 and 3 of
  // them with one in use between each: [8,264) [520,1032) [1288,2056).
  int dat = ctx.dat;
  for (int i = 0; i < 9; ++i) ASSERT_EQ(mem_atx(dat, 100, 10), 8 + 4 + 256 * i);
  ASSERT_EQ(ins_free(dat, 8, 264, 5), 0);
  ASSERT_EQ(ins_free(dat, 1288, 2056, 5), 0);
  ASSERT_EQ(ins_free(dat, 520, 1032, 5), 0);  // in the middle of the list
  expect_consistent(dat);
  struct Case {
    int size;
    uint32_t now;
    int64_t want;  // data position
    std::vector<std::pair<uint32_t, uint32_t>> list_after;
  };
  const Case cases[] = {
      // Freed in second 5: not for an entry of second 5.
      {10, 5, 2312 + 4, {{8, 264}, {520, 1032}, {1288, 2056}}},
      // 508 + 4 bytes: two blocks; the first range is too short, the second
      // fits exactly and is taken whole.
      {508, 6, 520 + 4, {{8, 264}, {1288, 2056}}},
      // 300 bytes: two blocks from the three-block range, split.
      {300, 6, 1288 + 4, {{8, 264}, {1800, 2056}}},
      {1, 6, 8 + 4, {{1800, 2056}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mem_atx(dat, c.size, c.now), c.want) << c.size;
    EXPECT_EQ(free_list(dat), c.list_after) << c.size;
    expect_consistent(dat);
  }
  // A range freed after its free neighbour keeps a block of its own, so
  // the neighbour stays ready to be taken; one freed no later than its
  // neighbour joins it (and waits with it).
  ASSERT_EQ(ins_free(dat, 1288, 1800, 7), 0);
  ASSERT_EQ(ins_free(dat, 2056, 2312, 3), 0);
  using List = std::vector<std::pair<uint32_t, uint32_t>>;
  EXPECT_EQ(free_list(dat), (List{{1288, 1800}, {1800, 2312}}));
  AwBlock b{};
  ASSERT_EQ(aw_block(dat, aw_size(dat), 1800, &b), 1);
  EXPECT_EQ(b.stamp, 5u);
  expect_consistent(dat);
  // Once both may be taken, touching blocks are joined to fit a request.
  EXPECT_EQ(mem_atx(dat, 700, 8), 1288 + 4);
  EXPECT_EQ(free_list(dat), (List{{2056, 2312}}));
  expect_consistent(dat);
  arch_close(&ctx);
}

TEST_F(ArchiveWriter, RecompilingOftenKeepsTheFileWithinAFewTimesItsUnits) {
  AtxCtx ctx;
  reopen(&ctx);
  const int sizes[] = {40, 300, 120, 800, 60, 500};
  auto run = [&](uint32_t marker) {
    for (int i = 0; i < 6; ++i) {
      std::string name = "U" + std::to_string(i);
      ASSERT_EQ(put(&ctx, name.c_str(), marker + i, sizes[i]), 0);
    }
  };
  ctx.fixed_time = 20000;
  run(0);
  int64_t first = aw_size(ctx.dat);
  // Fifty recompiles of every unit, two runs in some seconds (as when two
  // developers compile at once).
  for (int k = 1; k <= 50; ++k) {
    ctx.fixed_time = 20000 + static_cast<uint32_t>(k - k / 3);
    run(static_cast<uint32_t>(100 * k));
    expect_consistent(ctx.dat);
  }
  EXPECT_LE(aw_size(ctx.dat), 4 * first) << first;
  arch_close(&ctx);
  for (int i = 0; i < 6; ++i)
    EXPECT_TRUE(loads_as(("U" + std::to_string(i)).c_str(), 5000u + i, sizes[i]));
}

TEST_F(ArchiveWriter, DamagedFreeListsAndRefusedLinksAreErrors) {
  AtxCtx ctx;
  reopen(&ctx);
  int dat = ctx.dat;
  for (int i = 0; i < 4; ++i) ASSERT_GT(mem_atx(dat, 10, 1), 0);
  ASSERT_EQ(ins_free(dat, 264, 520, 1), 0);
  ASSERT_EQ(ins_free(dat, 776, 1032, 1), 0);
  struct Case {
    const char* what;
    int64_t at;        // a 4-byte number changed
    uint32_t value;
  };
  const Case cases[] = {
      {"head below 8", kAtxFreeHead, 4},
      {"head off the block steps", kAtxFreeHead, 300},
      {"head beyond the file", kAtxFreeHead, 1u << 30},
      {"a block in use in the list", kAtxFreeHead, 8},
      {"a wrong back link", 776 + kAtxFreePrevOff, 8},
      {"a loop", 776 + kAtxFreeNextOff, 264},
      {"the first's previous is not the head", 264 + kAtxFreePrevOff, 776},
  };
  for (const Case& c : cases) {
    uint32_t keep = read32(dat, c.at);
    ASSERT_EQ(aw_write32(dat, c.at, c.value), 0);
    EXPECT_EQ(mem_atx(dat, 600, 9), -E_INVALID) << c.what;
    EXPECT_EQ(list_free(dat), -E_FREELIST) << c.what;
    EXPECT_EQ(atx_chk(dat, nullptr), -E_FREELIST) << c.what;
    EXPECT_EQ(ins_free(dat, 8, 264, 9), -E_INVALID) << c.what;
    raz_err();
    ASSERT_EQ(aw_write32(dat, c.at, keep), 0);
  }
  expect_consistent(dat);
  EXPECT_EQ(ins_free(dat, 264, 520, 9), -E_INVALID);  // already free
  EXPECT_EQ(ins_free(dat, 8, 100, 9), -E_INVALID);    // not on blocks
  EXPECT_EQ(chaine_free(dat, 264, 264), -E_FREELINK);
  EXPECT_EQ(wr_ptfree(dat, kAtxFirstHda, 0), -E_FREELINK);
  EXPECT_EQ(wr_spacefree(dat, kAtxFirstHda, 0, 4, 0, 0), -E_FREELINK);
  EXPECT_EQ(wr_spacefree(dat, 264, 520, 776, 776, 0), -E_FREELIST);
  EXPECT_EQ(mem_atx(dat, 0, 9), -E_INVALID);
  raz_err();
  expect_consistent(dat);
  arch_close(&ctx);
}

TEST_F(ArchiveWriter, ASectionThatCannotBeFramedTakesNoBlock) {
  AtxCtx ctx;
  reopen(&ctx);
  CodeUnit* u = marker_unit(1, 1);
  for (int k = 0; k < 5100; ++k) ASSERT_GT(newep(u, 302, 1, 0x0101, 0x0101, 0x1234, 0x0101), 0);
  int64_t size = aw_size(ctx.dat);
  std::strcpy(ctx.name, "BIG");
  UnitHeader h = source_header("big");
  EXPECT_EQ(arch_put(&ctx, u, &h), -E_NOMEM);
  EXPECT_STREQ(err_name(), "atxwrite_section");
  raz_err();
  EXPECT_EQ(aw_size(ctx.dat), size);
  EXPECT_EQ(atx_lock(ctx.dat, kLockTest), 1);  // the lock was released
  free_unit(u);
  arch_close(&ctx);
}

TEST_F(ArchiveWriter, APackedSectionIsFramedByItsPackedLength) {
  // 5,100 nodes would take 13 bytes each at most (over 65535), but
  // nodes without optional bytes pack in 5: the section fits.
  AtxCtx ctx;
  reopen(&ctx);
  CodeUnit* u = marker_unit(1, 1);
  for (int k = 0; k < 5100; ++k) ASSERT_GT(newep(u, 302, 1, 0, 0, 0x1234, 0), 0);
  std::strcpy(ctx.name, "WIDE");
  UnitHeader h = source_header("wide");
  EXPECT_EQ(arch_put(&ctx, u, &h), 0) << err_name();
  expect_consistent(ctx.dat);
  arch_close(&ctx);
  int r = 0;
  CodeUnit* got = load("WIDE", &r);
  ASSERT_NE(got, nullptr) << r;
  EXPECT_TRUE(same_pools(got, u));
  free_unit(got);
  free_unit(u);
}

TEST_F(ArchiveWriter, IndexSlotsAreReusedButNeverTheFirst) {
  AtxCtx ctx;
  reopen(&ctx);
  ASSERT_EQ(put(&ctx, "A", 1, 1), 0);
  EXPECT_EQ(ctx.entry, 0);
  ASSERT_EQ(put(&ctx, "B", 2, 1), 0);
  EXPECT_EQ(ctx.entry, kIndEntry);
  // Free entries 0 and 1 (names cleared), and cut a last entry short.
  const uint8_t none = 0;
  ASSERT_EQ(aw_write(ctx.ind, kIndNameOff, &none, 1), 0);
  ASSERT_EQ(aw_write(ctx.ind, kIndEntry + kIndNameOff, &none, 1), 0);
  ASSERT_EQ(aw_write(ctx.ind, 2 * kIndEntry, "xx", 2), 0);
  EXPECT_EQ(ind_free(ctx.ind), kIndEntry);
  ASSERT_EQ(put(&ctx, "C", 3, 1), 0);
  EXPECT_EQ(ctx.entry, kIndEntry);
  EXPECT_EQ(ind_free(ctx.ind), 0);
  ASSERT_EQ(put(&ctx, "D", 4, 1), 0);
  EXPECT_EQ(ctx.entry, 2 * kIndEntry);  // over the cut entry
  EXPECT_EQ(aw_size(ctx.ind), 3 * kIndEntry);
  arch_close(&ctx);
  EXPECT_TRUE(loads_as("C", 3, 1));
  EXPECT_TRUE(loads_as("D", 4, 1));
}

TEST_F(ArchiveWriter, AFullIndexTakesNoNewName) {
  AtxCtx ctx;
  reopen(&ctx);
  ASSERT_EQ(put(&ctx, "A", 1, 1), 0);
  // Every entry up to the most an index may hold is taken by a name.
  std::vector<uint8_t> taken(static_cast<size_t>(kIndMaxEntries - 1) * kIndEntry);
  for (size_t at = 0; at < taken.size(); at += kIndEntry) {
    taken[at + kIndNameOff] = 'N';
    wire_put32(taken.data() + at + kIndPosOff, 1);
  }
  ASSERT_EQ(aw_write(ctx.ind, kIndEntry, taken.data(), static_cast<int>(taken.size())), 0);
  EXPECT_EQ(put(&ctx, "B", 2, 1), -E_FBIG);
  EXPECT_EQ(err_last(), E_FBIG);
  EXPECT_STREQ(err_name(), "ind_add");
  raz_err();
  EXPECT_EQ(aw_size(ctx.ind), kIndMaxEntries * kIndEntry);
  EXPECT_EQ(put(&ctx, "A", 3, 1), 0);  // a name already there is replaced
  arch_close(&ctx);
}

TEST_F(ArchiveWriter, WithoutTheArchiveOnlyTheIndexKnowsTheUnit) {
  AtxCtx ctx;
  open(&ctx, 0);
  EXPECT_EQ(ctx.dat, 0);
  ASSERT_EQ(put(&ctx, "LOCAL", 1, 1), 0);
  ASSERT_EQ(put(&ctx, "LOCAL", 2, 1), 0);  // already there: unchanged
  EXPECT_EQ(aw_size(ctx.ind), kIndEntry);
  EXPECT_EQ(ind_pos(&ctx, "LOCAL"), 0);
  EXPECT_EQ(ctx.hda, 1u);
  arch_close(&ctx);
  // The archive then replaces it, and frees nothing.
  open(&ctx);
  ASSERT_EQ(put(&ctx, "LOCAL", 3, 1), 0);
  EXPECT_TRUE(free_list(ctx.dat).empty());
  expect_consistent(ctx.dat);
  arch_close(&ctx);
  EXPECT_TRUE(loads_as("LOCAL", 3, 1));
}

// The first offset where two byte strings differ (their shorter size when
// one begins the other), -1 when they are equal.
int64_t first_difference(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return static_cast<int64_t>(i);
  }
  return a.size() == b.size() ? -1 : static_cast<int64_t>(n);
}

TEST_F(ArchiveWriter, AHeldDataFileGoesOutAsWrittenWhenTheHoldEnds) {
  struct Write {
    int64_t at;
    std::string bytes;
  };
  struct Case {
    const char* what;
    std::vector<Write> writes;
  };
  const Case cases[] = {
      {"across a page boundary within the file", {{4090, "ABCDEFGHIJKL"}}},
      {"the same bytes twice: the last stays", {{100, "first"}, {102, "LAST"}}},
      {"past the end, a hole before it", {{9000, "END"}}},
      {"past the end, apart and out of order", {{6100, "B"}, {6000, "A"}, {13000, "C"}}},
      {"a hole before the end and ranges below it", {{7, "x"}, {8000, "y"}, {4999, "zz"}}},
      {"below the end and past it, a page between untouched", {{7, "x"}, {9000, "y"}}},
  };
  for (const Case& c : cases) {
    AtxCtx ctx;
    open(&ctx);
    std::string model;
    for (int i = 0; i < 500; ++i) model += "0123456789";
    ASSERT_EQ(aw_write(ctx.dat, 0, model.data(), static_cast<int>(model.size())), 0);
    std::string path = root_ + "/APP/archive.atx";
    auto on_disk = [&path] {
      std::ifstream in(path, std::ios::binary);
      return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    std::string before = on_disk();
    ASSERT_EQ(first_difference(before, model), -1) << path;
    ASSERT_EQ(aw_hold(ctx.dat), 0) << c.what;
    for (const Write& w : c.writes) {
      ASSERT_EQ(aw_write(ctx.dat, w.at, w.bytes.data(), static_cast<int>(w.bytes.size())), 0);
      if (model.size() < w.at + w.bytes.size()) model.resize(w.at + w.bytes.size(), '\0');
      model.replace(static_cast<size_t>(w.at), w.bytes.size(), w.bytes);
    }
    // Kept: each range reads back as the model has it (and no page more
    // is read: the write-out must not lean on pages it was not given), the
    // file untouched.
    EXPECT_EQ(aw_size(ctx.dat), static_cast<int64_t>(model.size())) << c.what;
    for (const Write& w : c.writes) {
      std::string got(w.bytes.size(), '?');
      EXPECT_EQ(aw_read(ctx.dat, w.at, got.data(), static_cast<int>(got.size())),
                static_cast<int>(got.size()));
      EXPECT_EQ(got, model.substr(static_cast<size_t>(w.at), got.size())) << c.what;
    }
    EXPECT_EQ(first_difference(on_disk(), before), -1) << c.what;
    ASSERT_EQ(aw_unhold(ctx.dat), 0) << c.what;
    EXPECT_EQ(first_difference(on_disk(), model), -1) << c.what;
    arch_close(&ctx);
    std::remove(path.c_str());
  }
}

TEST_F(ArchiveWriter, ATraceFollowsTheWritingWhenItsDirectoryExists) {
  std::filesystem::create_directories(root_ + "/APP/MCHTRA");
  AtxCtx ctx;
  reopen(&ctx);
  ASSERT_EQ(atx_tra_open(&ctx, "APP", "UNIT"), 0);
  ASSERT_EQ(put(&ctx, "UNIT", 1, 1), 0);
  ASSERT_EQ(put(&ctx, "UNIT", 2, 1), 0);
  // A unit's lines are in the file once it is written, the trace still open.
  auto read_trace = [this] {
    std::ifstream in(root_ + "/APP/MCHTRA/atx.tra");
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  std::string text = read_trace();
  EXPECT_NE(text.find("resultat de la fonction efface UNIT : st = 0\n"), std::string::npos);
  atx_tra_close(&ctx);
  arch_close(&ctx);
  EXPECT_EQ(read_trace(), text);
  std::string pid = std::to_string(aw_pid(&ctx)) + " | ";
  EXPECT_EQ(text.compare(0, pid.size() + 14, pid + "prcomp APP UNI"), 0) << text;
  for (const char* line : {"archive.atx:", " | Entete $", " | Lock de l'archive : 1\n",
                           " | Debut Fonction efface()\n", "resultat de la fonction efface UNIT : st = 0",
                           "Pas de chainage de blancs"}) {
    EXPECT_NE(text.find(line), std::string::npos) << line;
  }
  // More lines than the context keeps at once: all of them, in order.
  reopen(&ctx);
  ASSERT_EQ(atx_tra_open(&ctx, "APP", "MANY"), 0);
  std::string many;
  for (int i = 0; i < 1000; ++i) {
    atx_tra(&ctx, "%d | line %d of a long unit\n", aw_pid(&ctx), i);
    many += std::to_string(aw_pid(&ctx)) + " | line " + std::to_string(i) + " of a long unit\n";
  }
  atx_tra_close(&ctx);
  arch_close(&ctx);
  text = read_trace();
  ASSERT_GE(text.size(), many.size());
  EXPECT_EQ(text.substr(text.size() - many.size()), many);
  // No trace directory: the trace stays closed and the writing goes on.
  std::filesystem::remove_all(root_ + "/APP/MCHTRA");
  open(&ctx);
  EXPECT_LT(atx_tra_open(&ctx, "APP", "UNIT"), 0);
  raz_err();
  EXPECT_EQ(ctx.trace, 0);
  EXPECT_EQ(put(&ctx, "UNIT", 3, 1), 0);
  arch_close(&ctx);
}

}  // namespace
}  // namespace tmr
