// tab_testkit.h - a session with one keyed table TST served by a test
// driver that counts the requests it answers, the table statements and
// table loops installed in a fresh execution loop, and a probe statement
// that records the fields of the current record while a unit runs.
//
// TST: GRP and CODE, two integers; key K = GRP, CODE (2 parts). The driver
// keeps its rows in memory, in insertion order (tests insert them in key
// order), and answers: open, key declaration (key ids 1..n), read (first,
// next, current, equal), read within a range (from the first row at or
// above the start value), insert, and counts the formulas attached and
// detached, the deletes and the updates with assignments. `forced` >= 0 makes every read answer
// that status (with the current row's image).
#pragma once

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "core/tables/tables.h"
#include "core/wire/wire.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_loops/table_loops.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "data/where/where.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/testing/unit_assembler.h"
#include "lang/vars/vars.h"

namespace tmr {

class TabTest : public ClientTest {
 protected:
  static constexpr int kProbe = 213;  // an opcode without statement

  struct Drv {
    std::vector<std::array<int32_t, 2>> rows;  // GRP, CODE
    int pos = -1;
    int reads = 0;
    int ranges = 0;
    int opens = 0;
    int updates = 0;
    int attached = 0;   // formulas attached (command 13)
    int detached = 0;   // and detached (17)
    int deletes = 0;
    int writefs = 0;    // updates with assignments (18)
    int forced = -1;
    uint8_t rec[64] = {};
    FsrTable* t = nullptr;
  };
  static inline Drv* drv_ = nullptr;
  static inline std::vector<std::string>* seen_ = nullptr;

  static int32_t field(const uint8_t* rec, int n) {
    TypedValue v{};
    EXPECT_EQ(ld_val(&v, rec + 4 * n, VT_INT, 0, 0), 0);
    return v.integer;
  }
  static void put(uint8_t* rec, int n, int32_t x) {
    TypedValue v{};
    v.type = VT_INT;
    v.integer = x;
    EXPECT_EQ(st_val(rec + 4 * n, VT_INT, 0, &v, 0), 0);
  }
  // Sign of (row - kv) on kv's parts.
  static int cmp_row(const std::array<int32_t, 2>& row, const uint8_t* kv) {
    int pos = 1;
    for (int p = 0; p < kv[0] && p < 2; ++p) {
      TypedValue v{};
      int n = up_val(&v, kv + pos, kKeyValSize - pos, 0);
      EXPECT_GE(n, 0);
      pos += kWireHead + n;
      int32_t x = v.type == VT_INT ? v.integer : 0;
      if (row[p] != x) return row[p] < x ? -1 : 1;
    }
    return 0;
  }
  static int answer(DrvAnsList* ans, int status) {
    Drv& d = *drv_;
    if (d.pos >= 0 && d.pos < static_cast<int>(d.rows.size())) {
      put(d.rec, 0, d.rows[d.pos][0]);
      put(d.rec, 1, d.rows[d.pos][1]);
    }
    if (status <= kTabNear) ans->t[ans->n++] = d.t;
    return status;
  }
  static int op_open(int, DrvOpenBlock* blk) {
    auto* t = static_cast<FsrTable*>(tmg_malloc(blk->zone, sizeof(FsrTable)));
    std::memset(t, 0, sizeof *t);
    t->zone = blk->zone;
    t->reclen = blk->reclen;
    t->rec = drv_->rec;
    tmg_keep(blk->zone);  // the table's zone lives until its close
    drv_->t = t;
    ++drv_->opens;
    return tblreg(t);
  }
  static int op_close(int h, int) {
    FsrTable* t = tbl_ptr(h);
    if (t == nullptr) return 0;
    tblunr(t);
    tmg_free(t->zone);
    return 0;
  }
  static int op_keys(int, CodeUnit*, const uint8_t*, int n, int, uint8_t* out16) {
    for (int i = 0; i < n && i < 16; ++i) out16[i] = static_cast<uint8_t>(i + 1);
    return 0;
  }
  static int op_read(int, int, int, int mode, const uint8_t* kv, DrvAnsList* ans, int,
                     const char*) {
    Drv& d = *drv_;
    ++d.reads;
    if (d.forced >= 0) return answer(ans, d.forced);
    const int n = static_cast<int>(d.rows.size());
    switch (mode & kModeMask) {
      case RM_FIRST: d.pos = 0; break;
      case RM_NEXT: ++d.pos; break;
      case RM_CURRENT: break;
      case 5:
        d.pos = n;
        for (int i = 0; i < n; ++i)
          if (kv != nullptr && cmp_row(d.rows[i], kv) == 0) {
            d.pos = i;
            break;
          }
        break;
      default: return seterr(E_NOTAVAIL, "test_read");
    }
    if (d.pos < 0 || d.pos >= n) {
      d.pos = n;
      return kTabNotFound;
    }
    return answer(ans, 0);
  }
  static int op_range(int, int, int, const uint8_t* lo, const uint8_t*, int, int,
                      DrvAnsList* ans, int32_t, const char*) {
    Drv& d = *drv_;
    ++d.ranges;
    const int n = static_cast<int>(d.rows.size());
    d.pos = 0;
    while (lo != nullptr && d.pos < n && cmp_row(d.rows[d.pos], lo) < 0) ++d.pos;
    return d.pos < n ? answer(ans, 0) : kTabNotFound;
  }
  static int op_update(int) {
    ++drv_->updates;
    return 0;
  }
  static int op_att(int, CodeUnit*, int, int) { return ++drv_->attached; }
  static int op_det(int, int) {
    ++drv_->detached;
    return 0;
  }
  static int op_delete(int, int32_t* out) {
    ++drv_->deletes;
    *out = 1;
    return 0;
  }
  static int op_writef(int, CodeUnit* u, int root, int32_t* out) {
    EXPECT_GT(root, 0);
    EXPECT_NE(u, nullptr);
    ++drv_->writefs;
    *out = 1;
    return 0;
  }
  static int op_insert(int) {
    drv_->rows.push_back({field(drv_->rec, 0), field(drv_->rec, 1)});
    return 0;
  }
  static int probe_i(CodeUnit* u, int i) {
    uint8_t* buf = nullptr;
    int32_t len = 0;
    const InstrRec& ins = *gtins(u, i);
    int slot = ins.op2 != 0 ? ins.op2 : cur_dft(kKindF);
    EXPECT_GT(gt_recbuf(slot, &buf, &len), 0);
    std::string s = std::to_string(field(buf, 0)) + "." + std::to_string(field(buf, 1));
    if (ins.op1 == 1) s = "<" + s;
    if (ins.op1 == 2) s = std::to_string(nb_for3());
    seen_->push_back(s);
    return gtins(u, i)->next;
  }

  void SetUp() override {
    ClientTest::SetUp();
    fil_hooks();
    ASSERT_GE(tbl_kinds(), 0);
    ini_nodes();
    ASSERT_EQ(ini_exec(nullptr), 0);
    ASSERT_EQ(tbl_exec_reg(), 0);
    ASSERT_EQ(exec_reg(kProbe, probe_i), 0);
    ExecTables t{};
    t.for3 = for3;
    t.next3 = next3;
    t.brk3 = brk3;
    t.unw_for3 = unw_for3;
    t.for3_depth = for3_depth();
    exec_set_tables(&t);
    drv = Drv{};
    drv_ = &drv;
    seen_ = &seen;
    const DrvFn* row = drv_row(TK_BINARY);
    std::memcpy(saved_, row, sizeof saved_);
    DrvFn ops[kDrvSlots] = {};
    drv_put<DRV_OPEN>(ops, op_open);
    drv_put<DRV_CLOSE>(ops, op_close);
    drv_put<DRV_KEYDCL>(ops, op_keys);
    drv_put<DRV_READ>(ops, op_read);
    drv_put<DRV_SELECT>(ops, op_range);
    drv_put<DRV_INSERT>(ops, op_insert);
    drv_put<DRV_UPDATE>(ops, op_update);
    drv_put<DRV_FRMATT>(ops, op_att);
    drv_put<DRV_FRMDET>(ops, op_det);
    drv_put<DRV_DELETE>(ops, op_delete);
    drv_put<DRV_WRITEF>(ops, op_writef);
    static const TabWhere where = {snd_wher, del_wher, fil_wher,  fnd_dkey,
                                   tr_upd,   snd_curr, del_grakey};
    tab_set_where(&where);
    fsrreg(TK_BINARY, ops);
    describe("TST");
  }
  // FIL/<name>.fde of the table layout, abbreviation `name`.
  void describe(const char* name) {
    FdeFixture f;
    f.abbr = name;
    f.kind = 1;
    f.fields = {{"GRP", VT_INT, 0, 1}, {"CODE", VT_INT, 0, 1}};
    f.reclen = 8;
    f.keys = {{"K", 0, {{1}, {2}}}, {"KC", 0, {{2}}}};
    write(std::string(name) + ".fde", f.bytes());
  }
  void TearDown() override {
    unw_for3(0);
    for3_reset();
    lib_fils(0, 1, -1, -1);
    fsrreg(TK_BINARY, saved_);
    tab_set_where(nullptr);
    exec_set_tables(nullptr);
    ini_exec_table();
    drv_ = nullptr;
    seen_ = nullptr;
    ClientTest::TearDown();
  }

  // The class reference [TST] and the key variable [TST]K(n) (no index
  // when n < 0).
  int tst(UnitAssembler& a) { return a.clref(0, "TST"); }
  int key(UnitAssembler& a, int n, const char* name = "K") {
    if (n < 0) return a.var(name, {}, tst(a));
    return a.var(name, {a.node(ND_INT, stfint(a.unit(), n), 0, 0, VT_INT)}, tst(a));
  }
  int num(UnitAssembler& a, int n) { return a.node(ND_INT, stfint(a.unit(), n), 0, 0, VT_INT); }
  // File "TST" [TST].
  int file(UnitAssembler& a, int variant = 0) {
    int item = a.node(315, a.text("TST"), tst(a));
    return a.ins(ST_FILE, variant, item);
  }
  // For over key K with `count` parts: the inner read and the For
  // (variant 3, or 4 with the lock), the range chain `chain`.
  int for_key(UnitAssembler& a, int count, int chain = 0, int variant = 3) {
    int rd = a.apart(ST_READ, 309, key(a, count));
    return a.for_table(rd, variant, chain);
  }

  Drv drv;
  std::vector<std::string> seen;
  DrvFn saved_[kDrvSlots] = {};
};

}  // namespace tmr
