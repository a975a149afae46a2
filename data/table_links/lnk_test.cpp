// lnk_test.cpp - Link and Columns over binary tables, served by a test
// server: the binary tables' driver with the link command done by nested
// lookups (the joined table scanned for the record whose first field
// equals the entry's value), and the selection commands recorded.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/tables/tables.h"
#include "core/units/units.h"
#include "data/server_formula/server_formula.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_links/table_links.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "data/where/where.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

// ---- the test server ----

struct SrvLink {
  CodeUnit* unit = nullptr;
  int n = 0;
  int handles[kFsrLinked] = {};
  int roots[kFsrLinked] = {};
};
SrvLink g_links[kLinksPerTable + 2];
DrvFn g_saved[kDrvSlots];
int g_unlinked = 0, g_selects = 0, g_unselects = 0, g_selhead = 0;

OpRead orig_read() { return reinterpret_cast<OpRead>(g_saved[DRV_READ]); }

int t_link(int, CodeUnit* u, int n, const uint8_t* handles, const uint8_t*, const uint8_t* roots) {
  for (int l = 1; l <= kLinksPerTable; ++l) {
    if (g_links[l].unit != nullptr) continue;
    g_links[l].unit = u;
    g_links[l].n = n;
    for (int i = 0; i < n; ++i) {
      g_links[l].handles[i] = handles[i];
      g_links[l].roots[i] = roots[i];
    }
    return l;
  }
  return seterr(E_NOMEM, "t_link");
}

int t_unlink(int, int l) {
  if (l >= 1 && l <= kLinksPerTable) g_links[l] = SrvLink{};
  ++g_unlinked;
  return 0;
}

int t_read(int h, int keyword, int parts, int mode, const uint8_t* kv, DrvAnsList* ans, int link,
           const char* origin) {
  int r = orig_read()(h, keyword, parts, mode, kv, ans, link, origin);
  if (link < 0 || link > kLinksPerTable || r < 0 || r > kTabNear) return r;
  const SrvLink& l = g_links[link];
  for (int i = 0; link >= 1 && i < l.n; ++i) {
    TypedValue want{};
    int chain = gtep(l.unit, l.roots[i])->first;
    int e = fsr_eval(&want, l.unit, chain);
    if (e < 0) return e;
    for (int m = RM_FIRST;; m = RM_NEXT) {
      DrvAnsList tmp{};
      if (orig_read()(l.handles[i], 0, 0, m, nullptr, &tmp, 0, origin) != 0) break;
      TypedValue got{};
      ld_val(&got, tbl_ptr(l.handles[i])->rec, VT_INT, 0, 0);
      if (got.integer == want.integer) break;
    }
    ans->t[ans->n++] = tbl_ptr(l.handles[i]);
  }
  // A selection active for this read: the base's selected fields packed.
  FsrTable* t = tbl_ptr(h);
  const FsrLink& sl = t->links[link];
  if (sl.unit != nullptr && ((mode & kModeSel) != 0 || sl.sel != 0)) {
    int e = fldbuf(h, t, sl.unit, sl.head, sl.total);
    if (e < 0) return e;
  }
  return r;
}

int t_cresel(int h, CodeUnit* u, int head, int every, int link) {
  ++g_selects;
  g_selhead = head;
  uint8_t linked[kFsrLinked] = {};
  for (int i = 0; link >= 1 && link <= kLinksPerTable && i < g_links[link].n; ++i)
    linked[i] = static_cast<uint8_t>(g_links[link].handles[i]);
  return fsrfld(tbl_ptr(h), u, head, every, link, linked, 1);
}
int t_delsel(int h, int link) {
  ++g_unselects;
  return lnkrel(tbl_ptr(h), link);
}

// ---- fixture ----

class LinkTest : public ClientTest {
 protected:
  void SetUp() override {
    ClientTest::SetUp();
    fil_hooks();
    ASSERT_GE(tbl_kinds(), 0);
    ini_fsr();
    const DrvFn* row = drv_row(TK_BINARY);
    DrvFn ops[kDrvSlots];
    for (int i = 0; i < kDrvSlots; ++i) g_saved[i] = ops[i] = row[i];
    drv_put<DRV_LINK>(ops, t_link);
    drv_put<DRV_UNLINK>(ops, t_unlink);
    drv_put<DRV_READ>(ops, t_read);
    drv_put<DRV_CRESEL>(ops, t_cresel);
    drv_put<DRV_DELSEL>(ops, t_delsel);
    fsrreg(TK_BINARY, ops);
    for (auto& l : g_links) l = SrvLink{};
    g_unlinked = g_selects = g_unselects = g_selhead = 0;

    table("ART", {{"NOM", 306, 10, 1}, {"N", 302, 0, 1}, {"NC", 302, 0, 1}, {"NF", 302, 0, 1}},
          22, {{"CLE", 0, {{2}}}});
    table("CLI", {{"C", 302, 0, 1}, {"NAME", 306, 10, 1}}, 14, {{"CCLE", 0, {{1}}}});
    table("FOU", {{"F", 302, 0, 1}, {"LIB", 306, 10, 1}}, 14, {{"FCLE", 0, {{1}}}});
    art_ = opn_filnam("ART", "", 1, nullptr);
    cli_ = opn_filnam("CLI", "", 1, nullptr);
    fou_ = opn_filnam("FOU", "", 1, nullptr);
    ASSERT_GE(art_, 1);
    ASSERT_GE(cli_, 1);
    ASSERT_GE(fou_, 1);
    insert(art_, {{"NOM", "A1"}, {"N", "1"}, {"NC", "20"}, {"NF", "30"}});
    insert(art_, {{"NOM", "A2"}, {"N", "2"}, {"NC", "10"}, {"NF", "40"}});
    insert(cli_, {{"C", "10"}, {"NAME", "C10"}});
    insert(cli_, {{"C", "20"}, {"NAME", "C20"}});
    insert(fou_, {{"F", "30"}, {"LIB", "F30"}});
    insert(fou_, {{"F", "40"}, {"LIB", "F40"}});
    ASSERT_EQ(top_dftl(kKindF, art_), 0);
    ASSERT_EQ(ini_cmp(&u_, 0), 0);
  }
  void TearDown() override {
    if (u_.zone != 0 && tmg_index(u_.zone) != 0) tmg_free(u_.zone);
    lib_fils(0, 1, -1, -1);
    fsrreg(TK_BINARY, g_saved);
    ClientTest::TearDown();
  }

  void table(const char* abbr, std::vector<FdeFixField> fields, int reclen,
             std::vector<FdeFixKey> keys) {
    FdeFixture f;
    f.abbr = abbr;
    f.kind = 1;
    f.fields = fields;
    f.reclen = reclen;
    f.keys = keys;
    write(std::string(abbr) + ".fde", f.bytes());
    write(std::string(abbr) + ".dat", std::string(4, '\0'));
  }
  static void put(int slot, const char* name, const char* value) {
    TypedValue v{};
    if (value[0] >= '0' && value[0] <= '9') {
      v.type = VT_INT;
      v.integer = std::atoi(value);
    } else {
      val_text(&v, 32);
      wst_seta(v.text, value, static_cast<int>(std::strlen(value)));
      v.type = VT_LONGTEXT;
    }
    ASSERT_EQ(st_varnm(gt_filcla(slot), name, 0, &v), 0) << name;
    tmp_free(&v);
  }
  static std::string get(int slot, const char* name) {
    TypedValue v{};
    EXPECT_EQ(ld_varnm(&v, gt_filcla(slot), name, 0), 0);
    if (v.type == VT_INT) return std::to_string(v.integer);
    char out[64] = "";
    restostr(out, sizeof out, &v);
    tmp_free(&v);
    return out;
  }
  static void insert(int slot, std::vector<std::pair<const char*, const char*>> values) {
    for (auto& [n, v] : values) put(slot, n, v);
    ASSERT_EQ(wr_reco(slot), 0) << err_name();
  }

  // Identifiers, class and variable references added to the unit.
  int clref(const char* name) {
    ClassRef c{static_cast<uint16_t>(stfide(&u_, name)), 0};
    return stfcla(&u_, &c);
  }
  int var(const char* cls, const char* name) {
    VarRef r{static_cast<uint16_t>(clref(cls)), static_cast<uint16_t>(stfide(&u_, name)), 0,
             nullptr};
    return newep(&u_, ND_VAR, stfcid(&u_, &r), 0, 0, 0, 0);
  }
  int ins(int opcode, int variant, int next, int op1, int op2, int op3) {
    InstrRec r{static_cast<uint16_t>(opcode), static_cast<uint16_t>(variant),
               static_cast<uint16_t>(next), static_cast<uint16_t>(op1),
               static_cast<uint16_t>(op2), static_cast<uint16_t>(op3)};
    return gc_add(&u_.ins, &r, 1);
  }
  // The nodes of an order-list text, each cut from the next.
  std::vector<int> nodes(const std::string& text) {
    raz_cmp(&u_);
    int n = cmp_str(&u_, text.c_str());
    EXPECT_GT(n, 0) << text;
    std::vector<int> out;
    while (n > 0) {
      out.push_back(n);
      int next = gtep(&u_, n)->next;
      gtep(&u_, n)->next = 0;
      n = next;
    }
    return out;
  }
  // "Link ART With [CLI]CCLE = NC, [FOU]FCLE = NF As <as> {Where ...}".
  int link(const char* as, int where) {
    std::vector<int> v = nodes("*NC; NF");
    int j2 = ins(ST_READ, 0, 0, var("FOU", "FCLE"), 6, v[1]);
    int j1 = ins(ST_READ, 0, j2, var("CLI", "CCLE"), 6, v[0]);
    int at = ins(ST_LINK, where, 0, clref("ART"), j1, clref(as));
    return link_i(&u_, at);
  }
  std::string row(int slot) {
    return get(art_, "NOM") + "/" + get(cli_, "NAME") + "/" + get(fou_, "LIB") +
           (slot > 0 ? "" : "?");
  }

  int art_ = 0, cli_ = 0, fou_ = 0;
  CodeUnit u_{};
};

TEST_F(LinkTest, ReadsBringTheJoinedRecordsIntoTheirBuffers) {
  ASSERT_EQ(link("AC", 0), 0) << err_name();
  int ac = fnd_abr("AC");
  ASSERT_GT(ac, 0);
  EXPECT_EQ(gt_filprop(ac, 6), 1);
  ASSERT_EQ(rd_reco1(ac, 0, 0, 0, RM_FIRST, nullptr, 0, 0), 0) << err_name();
  EXPECT_EQ(row(ac), "A1/C20/F30");
  ASSERT_EQ(rd_reco1(ac, 0, 0, 0, RM_NEXT, nullptr, 0, 0), 0) << err_name();
  EXPECT_EQ(row(ac), "A2/C10/F40");
  EXPECT_EQ(rd_reco1(ac, 0, 0, 0, RM_NEXT, nullptr, 0, 0), kTabNotFound);
}

// A loop over the Link reads into buffers of its own, swapped in for the
// base and the joined tables: every image goes to the buffer in use.
TEST_F(LinkTest, ReadsFillTheBuffersInUse) {
  ASSERT_EQ(link("AC", 0), 0) << err_name();
  int ac = fnd_abr("AC");
  std::vector<std::vector<uint8_t>> loop;
  std::vector<std::pair<int, uint8_t*>> own;
  for (int s : {art_, cli_, fou_}) {
    FilDesc* d = gt_fil(s);
    loop.emplace_back(static_cast<size_t>(d->reclen), 0);
    own.emplace_back(s, d->recbuf);
    d->recbuf = loop.back().data();
    cls_get(d->fcla)->data = loop.back().data();
  }
  ASSERT_EQ(rd_reco1(ac, 0, 0, 0, RM_FIRST, nullptr, 0, 0), 0) << err_name();
  EXPECT_EQ(row(ac), "A1/C20/F30");
  for (auto& [s, b] : own) {
    gt_fil(s)->recbuf = b;
    cls_get(gt_fil(s)->fcla)->data = b;
  }
}

TEST_F(LinkTest, WhereConditionOfALink) {
  std::vector<int> w = nodes("*N > 1");
  // The condition lives in the same unit as the joins built after it.
  int cond = w[0];
  // The joins made after it, without resetting the unit.
  int nc = var("ART", "NC"), nf = var("ART", "NF");
  int j2 = ins(ST_READ, 0, 0, var("FOU", "FCLE"), 6, nf);
  int j1 = ins(ST_READ, 0, j2, var("CLI", "CCLE"), 6, nc);
  int at = ins(ST_LINK, cond, 0, clref("ART"), j1, clref("AW"));
  ASSERT_EQ(link_i(&u_, at), 0) << err_name();
  int aw = fnd_abr("AW");
  ASSERT_GT(gt_fil(aw)->fil_where, 0);
  ASSERT_EQ(rd_reco1(aw, 0, 0, 0, RM_FIRST, nullptr, 0, 0), 0) << err_name();
  EXPECT_EQ(row(aw), "A2/C10/F40");
}

TEST_F(LinkTest, EightLinksPerBaseAndTheBaseClosesThem) {
  const char* names[] = {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"};
  for (const char* n : names) ASSERT_EQ(link(n, 0), 0) << n << " " << err_name();
  raz_err();
  EXPECT_EQ(link("L9", 0), -91);
  EXPECT_STREQ(err_name(), "ART");
  EXPECT_EQ(fnd_abr("L9"), 0);
  int l8 = fnd_abr("L8");
  ASSERT_EQ(rd_reco1(l8, 0, 0, 0, RM_FIRST, nullptr, 0, 0), 0) << err_name();
  EXPECT_EQ(row(l8), "A1/C20/F30");
  // Closing the base: every Link released on the server and its slot freed.
  ASSERT_EQ(tmg_free(fil_zon(art_)), 0);
  EXPECT_EQ(g_unlinked, 8);
  for (const char* n : names) EXPECT_EQ(fnd_abr(n), 0) << n;
  EXPECT_NE(gt_fil(cli_), nullptr);
}

TEST_F(LinkTest, ReopeningTheBaseByNameClosesItsLinksByAbbreviationKeepsThem) {
  ASSERT_EQ(link("AC", 0), 0) << err_name();
  int ac = fnd_abr("AC");
  ASSERT_EQ(tmg_unkeep(fil_zon(ac)), 0);
  // By its abbreviation alone: the Link is in use again with its base.
  FilOpen q{};
  std::strcpy(q.abbr, "ART");
  ASSERT_EQ(opifnot(&q, 1, 1), 0) << err_name();
  EXPECT_EQ(q.slot, art_);
  EXPECT_EQ(tmg_iskept(fil_zon(ac)), 1);
  ASSERT_EQ(rd_reco1(ac, 0, 0, 0, RM_FIRST, nullptr, 0, 0), 0) << err_name();
  EXPECT_EQ(row(ac), "A1/C20/F30");
  EXPECT_EQ(g_unlinked, 0);
  // By name, once no longer named: the table starts afresh and its Link
  // is closed.
  ASSERT_EQ(lib_fils(art_, 0, -1, -1), 0);
  ASSERT_EQ(opn_filnam("ART", "", 1, nullptr), art_);
  EXPECT_EQ(fnd_abr("AC"), 0);
  EXPECT_EQ(g_unlinked, 1);
  for (uint8_t l : gt_fil(art_)->links) EXPECT_EQ(l, 0);
}

// A write of currind or currlen on a table is passed on to its Links;
// one out of range changes neither.
TEST_F(LinkTest, TheCurrentKeyOfATableIsPassedToItsLinks) {
  ASSERT_EQ(link("AC", 0), 0) << err_name();
  int ac = fnd_abr("AC");
  ASSERT_GT(ac, 0);
  struct Case {
    int number;  // 9 currind, 82 currlen
    int value;
    int result;
    int table, link;
  } const cases[] = {{9, 1, 0, 1, 1}, {82, 1, 0, 1, 1}, {82, 0, 0, 0, 0},
                     {9, 2, -E_BOUNDS, 1, 1}, {9, 0, 0, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.number) + "=" + std::to_string(c.value));
    TypedValue v{};
    v.type = VT_INT;
    v.integer = c.value;
    EXPECT_EQ(st_varnm(gt_filgcl(art_), kw_tok(2, c.number), 0, &v), c.result);
    raz_err();
    const FilDesc* t = gt_fil(art_);
    const FilDesc* l = gt_fil(ac);
    EXPECT_EQ(c.number == 9 ? t->currind : t->currlen, c.table);
    EXPECT_EQ(c.number == 9 ? l->currind : l->currlen, c.link);
  }
}

TEST_F(LinkTest, ALinkOnALinkIsRefused) {
  ASSERT_EQ(link("AC", 0), 0) << err_name();
  std::vector<int> v = nodes("*NC");
  int j = ins(ST_READ, 0, 0, var("CLI", "CCLE"), 6, v[0]);
  int at = ins(ST_LINK, 0, 0, clref("AC"), j, clref("AD"));
  raz_err();
  EXPECT_EQ(link_i(&u_, at), -E_NOTFOUND);
  EXPECT_STREQ(err_name(), "AC");
}

TEST_F(LinkTest, AServerThatDoesNotJoinRefusesTheLink) {
  DrvFn ops[kDrvSlots];
  for (int i = 0; i < kDrvSlots; ++i) ops[i] = g_saved[i];
  fsrreg(TK_BINARY, ops);  // the binary tables' own driver: no link command
  raz_err();
  EXPECT_EQ(link("AC", 0), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), "Link");
  EXPECT_EQ(fnd_abr("AC"), 0);
  for (uint8_t l : gt_fil(art_)->links) EXPECT_EQ(l, 0);
}

// Columns <class> (args) <Extended>.
class ColumnsTest : public LinkTest {
 protected:
  int columns(const char* cls, int args, int extended = 0) {
    int at = ins(ST_COLUMNS, 0, 0, clref(cls), args, extended);
    return columns_i(&u_, at);
  }
};

TEST_F(ColumnsTest, SelectionsSentOnceWithoutDuplicates) {
  FilDesc* d = gt_fil(art_);
  // A field named twice: one node.
  raz_cmp(&u_);
  int list = cmp_str(&u_, "*NOM; N; NOM");
  ASSERT_EQ(columns("ART", list), 0) << err_name();
  EXPECT_EQ(g_selects, 1);
  EXPECT_EQ(nbepnx(d->selunit, d->selroot, 0), 2);
  EXPECT_EQ(g_selhead, d->selroot);
  EXPECT_EQ(d->sellen[art_], 14);
  EXPECT_EQ(d->sellen[0], 14);
  // The described table as a whole: nothing sent, the previous ended.
  int whole = newep(&u_, ND_CLASSREF, clref("ART"), 0, 0, 0, 0);
  ASSERT_EQ(columns("ART", whole), 0) << err_name();
  EXPECT_EQ(g_selects, 1);
  EXPECT_EQ(g_unselects, 1);
  EXPECT_EQ(d->selroot, 0);
  // No arguments: nothing active, nothing sent.
  ASSERT_EQ(columns("ART", 0), 0);
  EXPECT_EQ(g_unselects, 1);
  // A name that is no field of the table.
  raz_err();
  EXPECT_EQ(columns("CLI", nodes("*NOM")[0]), -E_NOVAR);
  EXPECT_STREQ(err_name(), "NOM");
}

TEST_F(ColumnsTest, ALinkSelectsAJoinedTableWhole) {
  ASSERT_EQ(link("AC", 0), 0) << err_name();
  int ac = fnd_abr("AC");
  FilDesc* d = gt_fil(ac);
  int cli = newep(&u_, ND_CLASSREF, clref("CLI"), 0, 0, 0, 0);
  int nom = var("ART", "NOM");
  gtep(&u_, cli)->next = static_cast<uint16_t>(nom);
  ASSERT_EQ(columns("AC", cli), 0) << err_name();
  EXPECT_EQ(g_selects, 1);
  EXPECT_EQ(d->sellen[cli_], static_cast<int16_t>(kSelWhole));
  EXPECT_EQ(d->sellen[ac], 10);  // the base's fields, counted under the Link
  EXPECT_EQ(d->sellen[0], 14);
  // A table that is not joined.
  int fou = newep(&u_, ND_CLASSREF, clref("XX"), 0, 0, 0, 0);
  raz_err();
  EXPECT_EQ(columns("AC", fou), -E_NOCLASS);
  // The Link's release ends its selection.
  g_unselects = 0;
  ASSERT_EQ(columns("AC", cli), 0) << err_name();
  ASSERT_EQ(tmg_free(fil_zon(ac)), 0);
  EXPECT_EQ(g_unselects, 1);
  EXPECT_EQ(g_unlinked, 1);
}

// The selection of a list: the fields its column expressions name (a
// field used twice once, in an expression too) and the parts of its key
// (CLE: N), ending the selection made before; without key, the columns
// alone; a list that names no field selects nothing and sends nothing.
TEST_F(ColumnsTest, ListSelectionTakesItsColumnsAndItsKey) {
  FilDesc* d = gt_fil(art_);
  raz_cmp(&u_);
  const int before = cmp_str(&u_, "*NOM; N");
  ASSERT_GT(before, 0);
  ASSERT_EQ(columns("ART", before), 0) << err_name();
  struct Case {
    const char* columns;
    int key;
    int nodes;
    int bytes;
  } const cases[] = {
      {"*NOM; NC + 1; NOM", 1, 3, 18},
      {"*NOM; NC + 1", 0, 2, 14},
      {"*NF * 2", 1, 2, 8},
      {"*1 + 2", 0, 0, 0},
  };
  int selects = g_selects;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.columns);
    CodeUnit cols{};
    ASSERT_EQ(ini_cmp(&cols, 0), 0);
    ASSERT_GT(cmp_str(&cols, c.columns), 0);
    const int ended = g_unselects;
    const bool active = d->selroot > 0;
    ASSERT_EQ(def_sel(art_, &cols, c.key), 0) << err_name();
    EXPECT_EQ(g_unselects, ended + (active ? 1 : 0));
    EXPECT_EQ(nbepnx(d->selunit, d->selroot, 0), c.nodes);
    EXPECT_EQ(d->sellen[art_], c.bytes);
    EXPECT_EQ(d->selext, 0);
    if (c.nodes > 0) ++selects;
    EXPECT_EQ(g_selects, selects);
    tmg_free(cols.zone);
  }
}

TEST_F(ColumnsTest, ClassesSelectTheFieldsNamedLikeTheirVariables) {
  // A class with NOM, T (no such field) and N: the fields NOM and N.
  int cls = new_class("MSK", 0, 256, 8, 0);
  int32_t one = 1;
  int16_t low = 0;
  ASSERT_EQ(dcl_var(cls, "NOM", VT_TEXT16, 10, &one, &low, 1, nullptr), 0);
  ASSERT_EQ(dcl_var(cls, "T", VT_INT, 0, &one, &low, 1, nullptr), 0);
  ASSERT_EQ(dcl_var(cls, "N", VT_INT, 0, &one, &low, 1, nullptr), 0);
  uint16_t order[] = {static_cast<uint16_t>(cls), kKindEntryF, 0};
  ASSERT_EQ(st_dftl(0, order), 0);
  int item = newep(&u_, clref("MSK"), 0, 0, 0, 0, 0);
  int at = ins(ST_COLUMNS, ST_MASK, 0, clref("ART"), item, 133);
  ASSERT_EQ(columns_i(&u_, at), 0) << err_name();
  FilDesc* d = gt_fil(art_);
  EXPECT_EQ(nbepnx(d->selunit, d->selroot, 0), 2);
  EXPECT_EQ(d->sellen[art_], 14);
  EXPECT_EQ(d->selext, 1);
  EXPECT_EQ(g_selects, 1);
}

TEST_F(ColumnsTest, ReadsUnpackTheSelectedFieldsInListOrder) {
  auto rec = [&] {
    return get(art_, "NOM") + "/" + get(art_, "N") + "/" + get(art_, "NC") + "/" +
           get(art_, "NF");
  };
  // Two fields of different sizes, the later field of the record first.
  raz_cmp(&u_);
  ASSERT_EQ(columns("ART", cmp_str(&u_, "*NF; NOM")), 0) << err_name();
  ASSERT_EQ(rd_reco1(art_, 0, 0, 0, RM_FIRST, nullptr, kModeSel, 0), 0) << err_name();
  EXPECT_EQ(rec(), "A1/0/0/30");
  // A read that does not ask for the selection brings the whole record,
  // and the answers stay in step.
  ASSERT_EQ(rd_reco1(art_, 0, 0, 0, RM_NEXT, nullptr, 0, 0), 0) << err_name();
  EXPECT_EQ(rec(), "A2/2/10/40");
  ASSERT_EQ(rd_reco1(art_, 0, 0, 0, RM_FIRST, nullptr, kModeSel, 0), 0) << err_name();
  EXPECT_EQ(rec(), "A1/0/0/30");
  // Extended: every read packed.
  raz_cmp(&u_);
  ASSERT_EQ(columns("ART", cmp_str(&u_, "*N"), 133), 0) << err_name();
  ASSERT_EQ(rd_reco1(art_, 0, 0, 0, RM_FIRST, nullptr, 0, 0), 0) << err_name();
  EXPECT_EQ(rec(), "/1/0/0");
}

TEST_F(ColumnsTest, ALinkReadUnpacksTheBaseAndKeepsWholeImagesOfTheOthers) {
  ASSERT_EQ(link("AC", 0), 0) << err_name();
  int ac = fnd_abr("AC");
  int cli = newep(&u_, ND_CLASSREF, clref("CLI"), 0, 0, 0, 0);
  gtep(&u_, cli)->next = static_cast<uint16_t>(var("ART", "NOM"));
  ASSERT_EQ(columns("AC", cli), 0) << err_name();
  ASSERT_EQ(rd_reco1(ac, 0, 0, 0, RM_FIRST, nullptr, kModeSel, 0), 0) << err_name();
  EXPECT_EQ(row(ac), "A1/C20/F30");
  EXPECT_EQ(get(art_, "NF"), "0");  // not selected: cleared
  ASSERT_EQ(rd_reco1(ac, 0, 0, 0, RM_NEXT, nullptr, kModeSel, 0), 0) << err_name();
  EXPECT_EQ(row(ac), "A2/C10/F40");
}

TEST_F(ColumnsTest, UnpackingRefusesImagesThatDoNotFit) {
  raz_cmp(&u_);
  ASSERT_EQ(columns("ART", cmp_str(&u_, "*NF; NOM")), 0) << err_name();
  FilDesc* d = gt_fil(art_);
  ASSERT_EQ(sel_imglen(art_, d->selunit, d->selroot), 14);
  uint8_t img[14] = {0, 0, 0, 7, 'Z'};
  struct Case {
    int head;
    int32_t len;
    int err;
  } cases[] = {
      {d->selroot, 13, -E_BADANSWER},                  // one byte short
      {d->selunit->exp.count + 1, 14, -E_INVALID},     // a node outside the unit
  };
  for (const Case& c : cases) {
    raz_err();
    EXPECT_EQ(sb2cb(art_, d->selunit, c.head, img, c.len), c.err) << c.len;
    EXPECT_STREQ(err_name(), "sb2cb");
  }
  ASSERT_EQ(sb2cb(art_, d->selunit, d->selroot, img, 14), 0) << err_name();
  EXPECT_EQ(get(art_, "NF"), "7");
  EXPECT_EQ(get(art_, "NOM"), "Z");
}

}  // namespace
}  // namespace tmr
