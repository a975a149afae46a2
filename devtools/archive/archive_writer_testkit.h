// archive_writer_testkit.h - what the archive writer's tests share: an
// installation tree with folder APP, units whose every pool is made from
// one marker (so that a unit read back shows whether it is whole), and
// loading a unit back through the reader.
#pragma once

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "devtools/archive/archive_writer.h"
#include "tests/support/test_support.h"
#include "tests/support/zone_unit.h"

namespace tmr {

// A unit made from `marker`, with `size` elements in the growing pools (so
// that its blocks have a size of their own): integers marker + k, a string
// and an identifier naming the marker, `size` nodes, instructions and
// positions.
inline CodeUnit* marker_unit(uint32_t marker, int size) {
  CodeUnit* u = testkit::zone_unit();
  EXPECT_NE(u, nullptr);
  std::string m = std::to_string(marker);
  for (int k = 0; k < size; ++k) EXPECT_GT(stfint(u, static_cast<int32_t>(marker) + k), 0);
  Decimal d;
  EXPECT_GE(dcbasc(&d, m.c_str()), 0);
  EXPECT_GT(stfdcb(u, &d), 0);
  EXPECT_GT(stfstr(u, ("V" + m).c_str()), 0);
  int ide = stfide(u, ("N" + m).c_str());
  ClassRef c{static_cast<uint16_t>(ide), 0};
  int cla = stfcla(u, &c);
  VarRef v{static_cast<uint16_t>(cla), static_cast<uint16_t>(ide), 0, nullptr};
  EXPECT_GT(stfcid(u, &v), 0);
  for (int k = 0; k < size; ++k) {
    EXPECT_GT(newep(u, 302, k + 1, 0, 0, 302, 0), 0);
    auto w = static_cast<uint16_t>(marker + k);
    InstrRec ins{w, static_cast<uint16_t>(marker >> 16), static_cast<uint16_t>(k + 1 < size ? k + 2 : 0),
                 0, 0, 0};
    EXPECT_GT(gc_add(&u->ins, &ins, 1), 0);
    SrcPos p{w, static_cast<uint16_t>(k)};
    EXPECT_GT(gc_add(&u->ist, &p, 1), 0);
    EXPECT_GT(gc_add(&u->est, &p, 1), 0);
  }
  LabelRec l{static_cast<uint16_t>(ide), 1};
  EXPECT_GT(gc_add(&u->lab, &l, 1), 0);
  u->entry = 1;
  u->type = 't';
  return u;
}

inline void free_unit(CodeUnit* u) {
  if (u != nullptr && tmg_index(u->zone) != 0) tmg_free(u->zone);
}

// Pools equal element by element (slot 0 aside: ist's holds the header
// lines after a load). Returns true when they are.
inline bool same_pools(CodeUnit* a, CodeUnit* b) {
  for (int id = 0; id < kPoolCount; ++id) {
    Container* x = unit_pool(a, id);
    Container* y = unit_pool(b, id);
    if (gc_len(x) != gc_len(y)) return false;
    for (int i = 1; i <= gc_len(x); ++i) {
      if (id == kPoolDcb) {
        if (dcbcmp(static_cast<Decimal*>(gc_item(x, i)), static_cast<Decimal*>(gc_item(y, i))) != 0)
          return false;
      } else if (std::memcmp(gc_item(x, i), gc_item(y, i), static_cast<size_t>(x->esize)) != 0) {
        return false;
      }
    }
  }
  return a->entry == b->entry;
}

// The header of a compiled source as the compiler hands it over.
inline UnitHeader source_header(const std::string& title) {
  UnitHeader h{};
  h.version[0] = -1;
  h.type = 'T';
  h.subtype = 'L';
  h.entry = 1;
  h.format = 11;
  std::memcpy(h.text, "abcd", 5);
  std::strncpy(h.title, title.c_str(), sizeof h.title - 1);
  return h;
}

// An installation tree in a private directory with folder APP.
class ArchiveWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    namespace fs = std::filesystem;
    ASSERT_TRUE(tmp_.ok());
    fs::create_directories(root_ + "/APP");
    enter(root_);
  }
  void TearDown() override {
    leave();
  }

  // Makes `root` the installation (also in a child process).
  static void enter(const std::string& root) {
    sys_setenv("TMRDIR", root.c_str());
    sys_setenv("TMRNOAR", nullptr);
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(65536, kZoneBackSystem), 0);
    atx_test_reset();
    raz_err();
  }
  static void leave() {
    atx_test_reset();
    tmg_test_end();
    sys_setenv("TMRDIR", nullptr);
  }

  // Opens APP's archive for writing, with a short wait between lock
  // attempts.
  static void open(AtxCtx* ctx, int keep = 1) {
    ASSERT_EQ(arch_open(ctx, "APP", keep), 0);
    ctx->retry_ms = 2;
  }

  // Writes unit (marker, size) under `name` with arch_put.
  static int put(AtxCtx* ctx, const char* name, uint32_t marker, int size) {
    CodeUnit* u = marker_unit(marker, size);
    std::strncpy(ctx->name, name, sizeof ctx->name - 1);
    ctx->name[sizeof ctx->name - 1] = '\0';
    UnitHeader h = source_header("Titre " + std::to_string(marker));
    int r = arch_put(ctx, u, &h);
    free_unit(u);
    return r;
  }

  // The slot of APP's archive for the reader.
  static int reader_slot() {
    FileRef ref;
    EXPECT_GE(fn_build(ref, "", kAtxDataName, kAtxDataSuffix, "@APP", "", nullptr), 0);
    int conn = 0;
    return atx_get(ref, &conn);
  }

  // Loads `name` through the reader: the unit (to free), or null with the
  // error in *r.
  static CodeUnit* load(const char* name, int* r) {
    int slot = reader_slot();
    EXPECT_GT(slot, 0);
    ZoneHandle z = tmg_new(nullptr, nullptr);
    auto* u = static_cast<CodeUnit*>(tmg_malloc(z, sizeof(CodeUnit)));
    std::memset(static_cast<void*>(u), 0, sizeof *u);
    u->zone = z;
    *r = atx_ld(slot, name, u);
    return *r < 0 ? nullptr : u;
  }

  // True when `name` loads as unit (marker, size).
  static bool loads_as(const char* name, uint32_t marker, int size) {
    int r = 0;
    CodeUnit* got = load(name, &r);
    if (got == nullptr) return false;
    CodeUnit* want = marker_unit(marker, size);
    bool same = same_pools(got, want);
    free_unit(want);
    free_unit(got);
    return same;
  }

  testkit::TempDir tmp_{"tmratw"};
  std::string root_ = tmp_.path();
};

}  // namespace tmr
