// archive_index_test.cpp - the index reader over index bytes in memory, and
// the name tree.
#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/units/archive.h"
#include "core/units/archive_internal.h"
#include "core/units/atx_format.h"
#include "core/mem/mem.h"

namespace tmr {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends an index entry: state, 12 name bytes (NUL-padded), position.
void entry(Bytes& b, const std::string& name, uint32_t pos, uint16_t state = 0) {
  // The state goes out high byte first, then the name NUL-padded and cut to kIndNameLen bytes,
  // then the position as four bytes high first, so 0x01020304 is written 01 02 03 04.
  b.push_back(static_cast<uint8_t>(state >> 8));
  b.push_back(static_cast<uint8_t>(state));
  char n[kIndNameLen] = {};
  std::memcpy(n, name.data(), std::min<size_t>(name.size(), kIndNameLen));
  b.insert(b.end(), n, n + kIndNameLen);
  for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<uint8_t>(pos >> s));
}

// The source is named "IND", so a format error found by the index reader is reported under that
// name.
int find(const Bytes& b, const char* name) {
  AtxMemSource src(b.data(), b.size(), "IND");
  return ind_find(src, name);
}

TEST(ArchiveIndex, FindsTheFirstMatchingEntry) {
  Bytes b;
  // Fills a whole first block with entries N0, N1, ... at positions 1000 + i, so that the entries
  // added after them sit in the second block.
  for (int i = 0; i < kIndBlockEntries; ++i) entry(b, "N" + std::to_string(i), 1000 + i, 1);
  entry(b, "SECOND", 0x0A0A0A0A);           // 228th: offset 2 of the second block
  entry(b, "ABCDEFGHIJKL", 5000);           // 12 characters, no terminator
  entry(b, "", 6000);                       // a free entry
  entry(b, "HORS", 1);                      // compiled without the archive
  entry(b, "HORS", 7000);                   // not reached: the first match decides
  entry(b, "TWICE", 12);
  entry(b, "TWICE", 8000);
  entry(b, "HAUT", 0x80000000);             // beyond a signed 32-bit position
  // Each case gives the position expected, where 0 means not found. An 11-character name does not
  // match the stored 12, and HORS gives 0 because its first entry holds position 1.
  struct Case {
    const char* name;
    int result;
  } cases[] = {
      {"N0", 1000},
      {"N226", 1226},
      {"SECOND", 0x0A0A0A0A},
      {"ABCDEFGHIJKL", 5000},
      {"ABCDEFGHIJKLMNOP", 5000},  // names compare on 12 characters
      {"ABCDEFGHIJK", 0},
      {"HORS", 0},
      {"TWICE", 12},
      {"ABSENT", 0},
      {"n0", 0},  // case counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find(b, c.name), c.result);
  }
  // raz_err clears the last error before each failing call, so err_name names that call's error.
  // 0x80000000 does not fit the int result and is a format error under the source's name, while an
  // empty or null name is invalid input.
  raz_err();
  EXPECT_EQ(find(b, "HAUT"), -E_FORMAT);
  EXPECT_STREQ(err_name(), "IND");
  raz_err();
  EXPECT_EQ(find(b, ""), -E_INVALID);
  EXPECT_STREQ(err_name(), "ind_fnd");
  raz_err();
  EXPECT_EQ(find(b, nullptr), -E_INVALID);
  raz_err();
}

TEST(ArchiveIndex, LastEntryCutShortIsNotThereYet) {
  Bytes b;
  entry(b, "A", 100);
  entry(b, "B", 0x01020304);
  // Cutting 1 to kIndEntry-1 bytes leaves only part of B's entry. That part is ignored rather than
  // reported: A still resolves and B gives 0, and an empty index finds nothing.
  for (size_t cut = 1; cut < kIndEntry; ++cut) {
    SCOPED_TRACE(cut);
    Bytes c(b.begin(), b.end() - static_cast<std::ptrdiff_t>(cut));
    EXPECT_EQ(find(c, "A"), 100);
    EXPECT_EQ(find(c, "B"), 0);
  }
  EXPECT_EQ(find(Bytes{}, "A"), 0);
}

TEST(ArchiveIndex, ListsArchivedNamesSortedByUnsignedBytes) {
  Bytes b;
  entry(b, "ZETA", 100);
  entry(b, "\xe9t\xe9", 100);  // Latin-1 letters sort after every ASCII one
  entry(b, "ALPHA", 100);
  entry(b, "", 100);
  entry(b, "HORS", 1);
  entry(b, "ALPHA", 200);
  entry(b, "ABCDEFGHIJKL", 300);
  // The one trailing byte forms a partial entry that the listing must skip.
  b.push_back(0);  // a cut last entry
  // The listed names are allocated in this zone, and freeing it afterwards must return 0.
  ZoneHandle z = tmg_new(nullptr, nullptr);
  ASSERT_GT(z, 0);
  struct Case {
    const char* pattern;
    std::vector<std::string> names;
  } cases[] = {
      {"*", {"ABCDEFGHIJKL", "ALPHA", "ALPHA", "ZETA", "\xe9t\xe9"}},
      {"A*", {"ABCDEFGHIJKL", "ALPHA", "ALPHA"}},
      {"?ETA", {"ZETA"}},
      {"H*", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    AtxMemSource src(b.data(), b.size(), "IND");
    AtxName* names = nullptr;
    // The expected lists show that free entries and HORS at position 1 are left out, and that the
    // duplicate ALPHA is kept. Bytes compare unsigned, so 0xE9 sorts after Z.
    int n = ind_list(src, z, &names, c.pattern);
    ASSERT_EQ(n, static_cast<int>(c.names.size()));
    ASSERT_NE(names, nullptr);
    for (int i = 0; i < n; ++i) EXPECT_EQ(names[i], c.names[static_cast<size_t>(i)]);
    // One more entry follows the n names, an empty one that marks the end.
    EXPECT_EQ(names[n][0], '\0');
  }
  EXPECT_EQ(tmg_free(z), 0);
}

// ---- the name tree ----

// Height of the subtree at t; checks the in-order sequence (smaller <=
// node <= larger) and the balance on the way.
int check(const AtxNode* n, int t, const char* lo, const char* hi) {
  // Index 0 is the empty subtree, of height 0, so node 0 of the array is never a real node.
  if (t == 0) return 0;
  if (lo != nullptr) {
    EXPECT_GE(std::strncmp(n[t].name, lo, 12), 0);
  }
  if (hi != nullptr) {
    EXPECT_LE(std::strncmp(n[t].name, hi, 12), 0);  // rotations move equal names
  }
  // Each child is checked within bounds narrowed by this node's name: the smaller side is bounded
  // above by it and the larger side below.
  int a = check(n, n[t].smaller, lo, n[t].name);
  int b = check(n, n[t].larger, n[t].name, hi);
  // balance is the larger side's height minus the smaller side's. An empty smaller side and a
  // single larger node, for example, give 1.
  EXPECT_EQ(n[t].balance, b - a);
  EXPECT_LE(std::abs(b - a), 1);
  return 1 + std::max(a, b);
}

TEST(ArchiveTree, StaysBalancedAndFindsEveryName) {
  struct Order {
    const char* what;
    bool shuffle;
  } orders[] = {{"sorted", false}, {"shuffled", true}};
  for (const Order& o : orders) {
    SCOPED_TRACE(o.what);
    const int n = 1000;
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) {
      char s[13];
      // i / 2 * 2 gives P0000, P0000, P0002, P0002, ..., that is 500 even names each inserted
      // twice; odd names such as P0001 are absent.
      std::snprintf(s, sizeof s, "P%04d", i / 2 * 2);  // every name twice
      names.push_back(s);
    }
    // The fixed seed 7 gives the same shuffled order on every run.
    if (o.shuffle) std::shuffle(names.begin(), names.end(), std::mt19937(7));
    // Node 0 stays zeroed as the empty tree, so names go into nodes 1..n and a root of 0 means
    // empty.
    std::vector<AtxNode> nodes(n + 1);
    int root = 0;
    for (int i = 1; i <= n; ++i) {
      std::strcpy(nodes[static_cast<size_t>(i)].name, names[static_cast<size_t>(i - 1)].c_str());
      // avl_ins links node i into the tree and may change the root index through the pointer.
      ASSERT_EQ(avl_ins(nodes.data(), &root, i), 0);
    }
    int h = check(nodes.data(), root, nullptr, nullptr);
    EXPECT_LE(h, 15);  // 1.44 log2(1000) + 1
    // avl_fnd gives 1 for a name present, including each duplicate, and -1 for any name absent.
    for (const std::string& s : names) EXPECT_EQ(avl_fnd(nodes.data(), root, s.c_str()), 1);
    EXPECT_EQ(avl_fnd(nodes.data(), root, "P0001"), -1);
    EXPECT_EQ(avl_fnd(nodes.data(), root, "P0000X"), -1);
    EXPECT_EQ(avl_fnd(nodes.data(), root, ""), -1);
  }
  // With root 0 the tree is empty and a lookup gives -1.
  AtxNode none[1] = {};
  EXPECT_EQ(avl_fnd(none, 0, "A"), -1);
}

TEST(ArchiveTree, ComparesTwelveUnsignedBytes) {
  AtxNode nodes[4] = {};
  std::strcpy(nodes[1].name, "ABCDEFGHIJKL");
  std::strcpy(nodes[2].name, "\xe9");
  std::strcpy(nodes[3].name, "z");
  int root = 0;
  for (int i = 1; i <= 3; ++i) avl_ins(nodes, &root, i);
  check(nodes, root, nullptr, nullptr);
  // Only the first 12 bytes compare, so the longer query finds ABCDEFGHIJKL; 0xE8 differs from the
  // stored 0xE9 and is not found.
  EXPECT_EQ(avl_fnd(nodes, root, "ABCDEFGHIJKLMN"), 1);
  EXPECT_EQ(avl_fnd(nodes, root, "\xe9"), 1);
  EXPECT_EQ(avl_fnd(nodes, root, "\xe8"), -1);
}

}  // namespace
}  // namespace tmr
