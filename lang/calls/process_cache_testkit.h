// process_cache_testkit.h - the fixture of the process-cache tests:
// an installation tree in a private folder with the application folder APP
// (and LIB), sequential-file slots, an empty cache, small writers of
// compiled files (TRT/NAME.tmr) and archives (archive.atx, atx.ind) laid
// out as the readers expect them, and a small builder of processes from
// instructions and expression nodes.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/text/text.h"
#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/process_loader.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "tests/support/test_support.h"
#include "tests/support/zone_unit.h"

namespace tmr {

// Builds a process in a unit of its own: instructions are appended in
// order (their `next` is set by the caller or by `seq`), labels point at
// instructions, nodes are expression nodes.
class ProcBuilder {
 public:
  ProcBuilder() {
    u_ = testkit::zone_unit();
    EXPECT_NE(u_, nullptr);
    u_->entry = 1;
    u_->type = 't';
  }

  CodeUnit* unit() const { return u_; }

  int ide(const char* name) { return stfide(u_, name); }

  // An integer constant.
  int cint(int32_t v) { return newep(u_, ND_INT, stfint(u_, v), 0, 0, VT_INT, 0); }

  // A text constant.
  int ctext(const char* s) {
    TypedValue v{};
    v.type = VT_LONGTEXT;
    v.text = wst_new(0, 16);
    wst_seta(v.text, s, 0);
    int n = stfcst(u_, &v);
    tmp_free(&v);
    return n;
  }

  // A variable node NAME, with index nodes linked by their next words.
  int var(const char* name, std::initializer_list<int> idx = {}) {
    VarRef r{0, static_cast<uint16_t>(ide(name)), 0, nullptr};
    int ref = stfcid(u_, &r);
    int first = list(idx);
    return newep(u_, ND_VAR, ref, first, 0, 0, 0);
  }

  // An identifier node (a name as text: a parameter, a process name).
  int ident(const char* name) { return newep(u_, ND_IDENT, ide(name), 0, 0, 0, 0); }

  // Links nodes through their next words; returns the first (0: none).
  template <class Nodes = std::initializer_list<int>>
  int list(const Nodes& nodes) {
    int first = 0;
    int last = 0;
    for (int n : nodes) {
      if (first == 0) first = n;
      if (last != 0) gtep(u_, last)->next = static_cast<uint16_t>(n);
      last = n;
    }
    return first;
  }

  // Appends an instruction; returns its index.
  int ins(int opcode, int variant, int next, int op1, int op2, int op3) {
    InstrRec r{static_cast<uint16_t>(opcode), static_cast<uint16_t>(variant),
               static_cast<uint16_t>(next), static_cast<uint16_t>(op1),
               static_cast<uint16_t>(op2), static_cast<uint16_t>(op3)};
    int i = gc_add(&u_->ins, &r, 1);
    SrcPos p{static_cast<uint16_t>(i + 1), 0};
    gc_add(&u_->ist, &p, 1);
    return i;
  }

  // Appends an instruction continuing at the one after it.
  int seq(int opcode, int variant, int op1, int op2, int op3) {
    int n = gc_len(&u_->ins) + 2;
    return ins(opcode, variant, n, op1, op2, op3);
  }

  // target = value (implicit assignment).
  int assign(int target, int value) { return seq(kOpAssign, 0, target, value, 0); }
  // End (stops the run).
  int end() { return ins(ST_END, 0, 0, 0, 0, 0); }

  // A label on instruction i.
  void label(const char* name, int i) {
    LabelRec l{static_cast<uint16_t>(ide(name)), static_cast<uint16_t>(i)};
    gc_add(&u_->lab, &l, 1);
  }

  void set_next(int i, int next) { gtins(u_, i)->next = static_cast<uint16_t>(next); }
  int count() const { return gc_len(&u_->ins); }

 private:
  CodeUnit* u_;
};

class ProcessCacheTest : public ::testing::Test {
 protected:
  using Bytes = std::string;

  void SetUp() override {
    namespace fs = std::filesystem;
    ASSERT_TRUE(tmp_.ok());
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    fld_set(0, "APP", "");
    fs::create_directories(root_ + "/APP/TRT");
    fs::create_directories(root_ + "/LIB/TRT");
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(65536, kZoneBackSystem), 0);
    tmf_resv("/dev/null");
    ASSERT_EQ(tmf_init(4), 0);
    atx_test_reset();
    prc_test_reset();
    set_prg_loader(kLoaderFiles);
    raz_err();
  }

  void TearDown() override {
    prc_test_reset();
    atx_test_reset();
    EXPECT_EQ(tmf_init(0), 0);
    tmg_test_end();
    set_prg_loader(kLoaderArchive);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
  }

  // Checks the error state after a failure, then clears it.
  static void expect_error(int number, const char* name) {
    EXPECT_EQ(err_last(), number);
    EXPECT_STREQ(err_name(), name);
    raz_err();
  }

  // ---- units ----

  // A small process: identifier `mark` (so that two units can be told
  // apart), `count` instructions each continuing at the next, a label
  // "DEBUT" on the last one.
  static CodeUnit* make_unit(const std::string& mark, int count = 2) {
    ProcBuilder b;
    EXPECT_EQ(b.ide(mark.c_str()), 1);
    for (int i = 1; i <= count; ++i) EXPECT_EQ(b.ins(ST_END, 0, i < count ? i + 1 : 0, 0, 0, 0), i);
    b.label("DEBUT", count);
    return b.unit();
  }

  static void free_unit(CodeUnit* u) {
    if (u != nullptr && tmg_index(u->zone) != 0) tmg_free(u->zone);
  }

  // ---- compiled files ----

  static Bytes be16(int v) { return testkit::be16(v); }
  static Bytes be32(uint32_t v) { return testkit::be32(v); }

  // A section of pool `id`: body length, count (slot 0 included), body.
  static Bytes section(CodeUnit* u, int id) {
    int n = pool_stored_len(u, id);
    std::vector<uint8_t> body(static_cast<size_t>(n) + 1);
    int w = pool_writer(id)(body.data(), n, u);
    EXPECT_EQ(w, n);
    return be16(w) + be16(gc_len(unit_pool(u, id)) + 1) +
           Bytes(reinterpret_cast<char*>(body.data()), static_cast<size_t>(w));
  }

  // A compiled file of u: header line, trailer, sections exp..cid, ins,
  // lab, ist.
  static Bytes unit_file(CodeUnit* u, char type = 't', int format = 11) {
    Bytes s = "#<Tmr";
    s.append(1, type).append("L>@(#)1.0.0.0 Sample\n");
    s += Bytes(4, '\0') + be16(format) + be16(u->entry);
    for (int id = kPoolExp; id <= kPoolCid; ++id) s += section(u, id);
    for (int id = kPoolIns; id <= kPoolIst; ++id) s += section(u, id);
    return s;
  }

  void write(const std::string& rel, const Bytes& b) const {
    std::ofstream(root_ + "/" + rel, std::ios::binary) << b;
  }

  // Writes u as process `name` of `folder` (TRT/name.tmr) and frees it.
  void put_unit(const std::string& name, CodeUnit* u, const std::string& folder = "APP") const {
    write(folder + "/TRT/" + name + ".tmr", unit_file(u));
    free_unit(u);
  }

  // Public: the scenario runner of the memo tests uses them.
 public:
  // Writes process `name` of `folder`, marked `mark` (empty: its name).
  void put_tmr(const std::string& name, const std::string& folder = "APP", const std::string& mark = "") const {
    put_unit(name, make_unit(mark.empty() ? name : mark), folder);
  }

  // The identifier at offset 1 of a loaded unit (its mark).
  static std::string mark_of(const CodeUnit* u) {
    return std::string(static_cast<const char*>(gc_item(&u->ide, 1)));
  }

 protected:

  // ---- archives ----

  // Writes the archive of `folder` holding one entry per name (each unit
  // marked by its name), and its index.
  void put_archive(const std::vector<std::string>& names, const std::string& folder = "APP") const {
    Bytes dat = be32(0) + be32(0) + be32(kAtxEndMarker);
    Bytes ind;
    uint32_t first = 0;
    for (const std::string& name : names) {
      CodeUnit* u = make_unit(name);
      uint32_t pos[kAtxPositions] = {};
      pos[0] = static_cast<uint32_t>(dat.size());
      Bytes sections;
      size_t head = entry_header(name, u->entry, pos).size();
      for (int id = 0; id < kPoolCount; ++id) {
        pos[id + 1] = static_cast<uint32_t>(pos[0] + head + sections.size());
        sections += section(u, id);
      }
      dat += entry_header(name, u->entry, pos) + sections;
      if (first == 0) first = pos[0];
      ind += be16(0) + (name + Bytes(kIndNameLen, '\0')).substr(0, kIndNameLen) + be32(pos[0]);
      free_unit(u);
    }
    dat.replace(kAtxFirstHda, 4, be32(first));
    write(folder + "/archive.atx", dat);
    write(folder + "/atx.ind", ind);
  }

  // An entry header: the header line, the title line, the trailer, the
  // chain words (none), the positions and the three values.
  static Bytes entry_header(const std::string& name, int entry, const uint32_t pos[kAtxPositions]) {
    Bytes b = "#<TmrtL>@(#)%I% " + name + "\nTitre\n";
    b += Bytes("abcd") + be16(11) + be16(entry);
    b += be32(0) + be32(0);
    for (int i = 0; i < kAtxPositions; ++i) b += be32(pos[i]);
    for (uint32_t v : {0u, 0u, 0u}) b += be32(v) + "\n";
    return b;
  }

  std::string read_file(const std::string& rel) const {
    std::ifstream in(root_ + "/" + rel, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  testkit::TempDir tmp_{"tmrprc"};
  std::string root_ = tmp_.path();
  testkit::EnvGuard dir_env_{"TMRDIR", root_};
  testkit::EnvGuard noar_env_{"TMRNOAR", nullptr};
};

}  // namespace tmr
