// screens_test.cpp - screen pages loaded from compiled screens, their
// change sets and screen variables, the box table, the key dispatch and
// the display of a page at protocol levels 66, 5 and 1, against an
// in-process client that records every message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/screens/screens.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "lang/builtins/builtin_frame_testkit.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"
#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

// ---- the client: every message recorded, dialogs answered from a queue ----

std::vector<std::string> g_msgs;  // "code: body" in hex
std::deque<int> g_codes;          // answer codes of the next dialogs
int g_level = 66;

std::string hex(const uint8_t* p, int n) {
  std::string s;
  char b[4];
  for (int i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, i ? " %02x" : "%02x", p[i]);
    s += b;
  }
  return s;
}

int record(CliCursor* cur, int node) {
  g_msgs.push_back(std::to_string(cur->code) + ": " + hex(cur->body, cur->len));
  if (node == kCliNode14_60) {
    cr_drop(cur);
    return 1;
  }
  if (node == 115) {
    // 14/30, a field's request: every queued code is answered at once, as
    // a client that goes on acting while the runtime waits again.
    if (g_codes.empty()) g_codes.push_back(7);
    for (; !g_codes.empty(); g_codes.pop_front()) {
      const int code = g_codes.front() + 1024;
      const uint8_t v[] = {0x2e, 0, 0, 0, 0, 7};
      w_raw(cur->chan, v, sizeof v);
      if (g_level > 64) w_byte(cur->chan, 0);
      const uint8_t a[] = {0, 8, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code & 0xff),
                           0, 0, 0, 0, 0, 0};
      w_raw(cur->chan, a, sizeof a);
    }
  }
  cr_drop(cur);
  return 0;
}

// ---- the fixture -----------------------------------------------------------

class Screens : public BuiltinTest {
 protected:
  void SetUp() override {
    BuiltinTest::SetUp();
    set_sysv_init(sysv_ini);
    int v = 0, s = 0;
    ASSERT_EQ(ini_class(&v, &s), 0);
    ASSERT_EQ(ini_msk(), 0);
    ASSERT_EQ(ini_calc(), 0);
    set_kres(kKindM, scr_resolve, scr_hook);
    ASSERT_EQ(ini_evt(), 0);
    ASSERT_EQ(mask_nodes(&table_), 0);
    sig_set(nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(inicom(nullptr, nullptr), 0);
    cli_test_reset();
    int32_t mode = 4;
    char t[12][256] = {};
    std::strcpy(t[0], "APP");
    uint8_t date[3] = {};
    ASSERT_EQ(ini_cli(t[0], &mode, t[1], nullptr, t[2], t[3], t[4], date, t[5], t[6], t[7],
                      t[8], t[9]),
              1);
    CliCallback all[kCliNodes];
    for (auto& c : all) c = record;
    for (int n : {kCliNodeRoot, kCliNode14, kCliNode17, kCliNode18, kCliNode14_1, kCliNode19})
      all[n] = nullptr;
    cpy_cbtab(all);
    g_msgs.clear();
    g_codes.clear();
  }

  void TearDown() override {
    pg_rel(0, 1, 0);
    box_test_reset();
    if (cli_chan() >= 0) cli_close(0);
    cli_test_reset();
    g_level = 66;
    for (int c = 1; c <= kClassCount; ++c) del_class(c);
    BuiltinTest::TearDown();
  }

  void level(int l) {
    g_level = l;
    chnsver(cli_chan(), l);
    set_desig_encoder(l < 2 ? cli_desig0 : cli_desig);
  }

  // ---- a compiled screen, written as dir/NAME.msk ----

  CodeUnit s_{};
  int num(int v) { return newep(&s_, 302, stfint(&s_, v), 0, 0, 302, 0); }
  int pair(int a, int b) {
    int f = num(a);
    int n = num(b);
    gtep(&s_, f)->next = static_cast<uint16_t>(n);
    return f;
  }
  int node(int code, int vtype, int oper, int first, int second) {
    return newep(&s_, code, oper, first, second, vtype, 0);
  }
  int decl(const char* name, int type, int len, int dim) {
    return node(kScrDeclCode, dim != 0 ? stfint(&s_, dim) : 0, stfide(&s_, name),
                stfint(&s_, type), stfint(&s_, len));
  }
  int field(const char* name, int line, int dim) {
    int place = node(kScrDeclCode, 0, pair(line, 1), num(0), stfint(&s_, 7));
    int xp = node(kScrPairCode, 0, 0, num(1), num(2));
    return node(kScrField, xp, decl(name, 302, 4, dim), place, 0);
  }
  int column(const char* name) {
    int place = node(kScrDeclCode, 0, 0, num(0), 0);
    int xp = node(kScrPairCode, num(9), 0, num(1), num(2));
    return node(kScrColumn, xp, decl(name, 302, 4, 0), place, 0);
  }
  int chain(std::initializer_list<int> nodes) {
    int head = 0, last = 0;
    for (int n : nodes) {
      if (last != 0) gtep(&s_, last)->next = static_cast<uint16_t>(n);
      else head = n;
      last = n;
    }
    return head;
  }

  // Fields A (line 2), B (line 3), C (line 4, dimension `cdim`) and the
  // block BLK of `rows` rows and the columns X, Y, Z on line 9; written
  // under abbreviation `abbr`. Returns the screen's name (a path).
  std::string screen(const char* file, const char* abbr, int rows = 10, int cdim = 0) {
    std::memset(static_cast<void*>(&s_), 0, sizeof s_);
    s_.zone = tmg_new(nullptr, nullptr);
    EXPECT_NE(s_.zone, 0);
    ini_ctx(&s_);
    s_.type = kScreenType;
    Container* order[] = {&s_.ints, &s_.dcb, &s_.stu, &s_.ide, &s_.cla, &s_.cid,
                          &s_.exp,  &s_.ins, &s_.lab, &s_.ist, &s_.est};
    for (Container* c : order) EXPECT_GE(gc_ext(c, 1), 0);
    // Source order C, B, A: the chain runs backwards, the page sorts by line.
    int c = field("C", 4, cdim);
    int b = field("B", 3, 0);
    int a = field("A", 2, 0);
    int cols = chain({column("X"), column("Y"), column("Z")});
    int body = node(kScrPlaceCode, num(0), cols, pair(rows, 0), pair(10, 60));
    int place = node(kScrPlaceCode, 0, pair(9, 1), body, stfint(&s_, 3));
    int block = node(kScrBlock, 0, node(kScrDeclCode, 0, stfide(&s_, "BLK"), 0, 0), place, 0);
    int own = node(kScrBox, node(0, 0, 0, 0, 0), chain({c, b, a, block}), pair(0, 0), pair(24, 80));
    s_.entry = static_cast<uint16_t>(own);
    EXPECT_EQ(msk_flat(&s_), 0);
    std::string name = dir_ + "/" + file;
    FileRef ref;
    EXPECT_GE(fn_build(ref, "", (name + "$msk").c_str(), "", "", "", nullptr), 0);
    EXPECT_EQ(scr_write(ref, &s_, "Titre", abbr), 0);
    tmg_free(s_.zone);
    return name;
  }

  // Loads one screen; returns the page or the error.
  static int load(const std::string& name, const char* abbr = "") {
    PageStage st{};
    scr_copy_name(st, name, abbr);
    int r = pg_load(&st, 1);
    return r < 0 ? r : st.page;
  }
  static void scr_copy_name(PageStage& st, const std::string& name, const char* abbr) {
    std::snprintf(st.name, sizeof st.name, "%s", name.c_str());
    std::string a(abbr);
    a.resize(std::min<size_t>(a.size(), kAbbrLen));
    std::memcpy(st.abbr, a.c_str(), a.size() + 1);
  }

  static VarDesc* var(int page, const char* name) {
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_varer(pg_class(page), name, &d), 1) << name;
    return d;
  }
  static int put(int page, const char* name, int idx, int32_t value) {
    TypedValue v{};
    v.type = VT_INT;
    v.integer = value;
    int16_t i = static_cast<int16_t>(idx);
    return st_var(var(page, name), &i, 1, &v);
  }
  static int bit(int page, const char* name, int occ, int set) {
    return chk_set(page, name, occ, set);
  }

  testkit::TempDir tmp_{"tmrscreens"};
  std::string dir_ = tmp_.path();
};

// ---- pages -------------------------------------------------------------------

TEST_F(Screens, PageHoldsVariablesFieldsAndBlocksInVisualOrder) {
  int p = load(screen("s", "ABCD"));
  ASSERT_GT(p, 0);
  const ScreenPage* pg = pg_at(p);
  EXPECT_STREQ(pg->abbr, "ABCD");
  // A, B, C; BLK and its 3 columns of 10 rows.
  EXPECT_EQ(pg->nvars, 7);
  EXPECT_EQ(pg->nfields, 4);
  EXPECT_EQ(pg->nblocks, 1);
  EXPECT_EQ(pg->ncols, 3);
  const char* order[] = {"A", "B", "C", "BLK"};
  for (int f = 0; f < 4; ++f) EXPECT_STREQ(pg->fields[f].pv->name, order[f]);
  EXPECT_EQ(pg->blocks[0].field, 4);
  EXPECT_EQ(pg->blocks[0].capacity, 10);
  // Each column owns 10 / 8 + 1 = 2 bytes, the others 1: 3 + 6 + 1.
  EXPECT_EQ(pg->set_size, 10);
  EXPECT_EQ(fld_num(p, "BLK"), 1);
  EXPECT_EQ(zon_num(p, "C", 0), 3);
  EXPECT_EQ(pg_bykey(pg->class_key), p);
  // The kind-M resolver finds it by its abbreviation (a longer name by its
  // first four characters), not by its screen name.
  EXPECT_EQ(scr_resolve("ABCD"), p);
  EXPECT_EQ(scr_resolve("ABCDEF"), p);
  EXPECT_EQ(scr_resolve(pg->name), 0);
  EXPECT_EQ(scr_hook(p), pg->class_key);
  // The block variable counts filled rows, within the capacity.
  VarDesc* blk = var(p, "BLK");
  TypedValue v{};
  v.type = VT_INT;
  v.integer = 25;
  EXPECT_EQ(st_var(blk, nullptr, 0, &v), -E_BOUNDS);
  v.integer = 7;
  EXPECT_EQ(st_var(blk, nullptr, 0, &v), 0);
  EXPECT_EQ(pg->blocks[0].filled, 7);
}

TEST_F(Screens, LoadingTheSameScreenAgainKeepsValuesAndResetsTheDisplaySets) {
  std::string s = screen("s", "ABCD");
  int p = load(s);
  ASSERT_GT(p, 0);
  ASSERT_EQ(put(p, "A", 0, 5), 0);
  ASSERT_EQ(chav(0, var_entry(p, var_num(p, "B")), 0, false), 0);
  ASSERT_EQ(chav(3, var_entry(p, var_num(p, "B")), 0, true), 0);
  ASSERT_EQ(pg_rel(p, 0, 0), 0);  // dormant
  EXPECT_EQ(pg_get(p), 0u);
  EXPECT_EQ(load(s, "ABCD"), p);
  EXPECT_EQ(bit(p, "A", 0, 1), 0);  // still assigned
  EXPECT_EQ(bit(p, "B", 0, 0), 1);  // active again
  EXPECT_EQ(bit(p, "B", 0, 3), 0);  // to be sent again
  TypedValue v{};
  int16_t i = 0;
  ASSERT_EQ(ld_var(var(p, "A"), &i, 1, &v), 0);
  EXPECT_EQ(v.integer, 5);
}

TEST_F(Screens, AbbreviationsAndPageLimits) {
  std::string s1 = screen("s1", "ABCD"), s2 = screen("s2", "ABCD");
  int p = load(s1);
  ASSERT_GT(p, 0);
  // Another screen under the abbreviation of a kept page.
  EXPECT_EQ(load(s2, "ABCD"), -E_PAGEKEPT);
  EXPECT_STREQ(err_name(), "ABCD");
  // Under the abbreviation of a dormant page: that page is freed first.
  ASSERT_EQ(pg_rel(p, 0, 0), 0);
  int q = load(s2, "ABCD");
  ASSERT_GT(q, 0);
  EXPECT_STREQ(pg_at(q)->name, s2.c_str());
  EXPECT_EQ(pg_find(s1.c_str(), 2), 0);
  // An abbreviation without a screen name and without a page: error 7.
  EXPECT_EQ(load("", "ZZZ"), -E_NOCLASS);
  // A missing compiled screen; a dimension beyond 16-bit occurrences.
  EXPECT_LT(load(dir_ + "/none", "NONE"), 0);
  std::string big = screen("big", "BIG", 10, 40000);
  raz_err();
  EXPECT_EQ(load(big), -E_INDEX);
  EXPECT_STREQ(err_name(), "C");
  // 80 kept pages, then error 42 naming the screen.
  ASSERT_EQ(pg_rel(0, 1, 0), 0);
  std::string s = screen("many", "M");
  char abbr[8];
  for (int i = 0; i < kPages; ++i) {
    std::snprintf(abbr, sizeof abbr, "M%d", i);
    ASSERT_GT(load(s, abbr), 0) << i;
  }
  EXPECT_EQ(load(s, "LAST"), -E_NOPAGE);
  EXPECT_EQ(err_name(), s);
  EXPECT_EQ(pg_lck(81, 1), -E_INVALID);
  ASSERT_EQ(pg_lck(1, 3), 0);
  ASSERT_EQ(pg_lck(1, 4), 0);
  EXPECT_EQ(pg_info(1, 5), 3);  // the first key stays
}

TEST_F(Screens, MaskFunctions) {
  int p = load(screen("s", "ABCD"));
  ASSERT_GT(p, 0);
  pg_lck(p, 2);
  const std::string n = std::to_string(p);
  struct Case {
    std::string expr, want;
  } const cases[] = {
      {"masknbf(" + n + ")", "i:4"},
      {"masklev(" + n + ")", "i:2"},
      {"maskabr(" + n + ")", "t:ABCD"},
      {"maskcla(" + n + ")", "i:" + std::to_string(pg_class(p))},
      {"maskrk(" + n + ", 1)", "i:2"},
      {"maskrk(" + n + ", -1)", "i:9"},
      {"maskrk(" + n + ", 0)", "i:0"},
      {"masknam(80)", "t:"},
      {"masknbf(80)", "i:0"},
      {"masknbf(-1)", "E50 masknbf"},
      {"maskcou", "t:"},
  };
  for (const Case& c : cases) EXPECT_EQ(value(c.expr), c.want) << c.expr;
}

// ---- change sets and accessors --------------------------------------------------

TEST_F(Screens, AccessorsKeepTheChangeSets) {
  int p = load(screen("s", "ABCD", 10, 20));
  ASSERT_GT(p, 0);
  PageVar* c = var_entry(p, var_num(p, "C"));
  ASSERT_NE(c, nullptr);
  ASSERT_EQ(chav(3, c, -1, true), 0);
  ASSERT_EQ(put(p, "C", 4, 9), 0);
  EXPECT_EQ(bit(p, "C", 4, 1), 0);  // assigned
  EXPECT_EQ(bit(p, "C", 4, 3), 0);  // to be sent
  EXPECT_EQ(bit(p, "C", 5, 3), 1);
  int16_t i = 4;
  ASSERT_EQ(raz_var(var(p, "C"), &i, 1), 0);
  EXPECT_EQ(bit(p, "C", 4, 1), 1);
  // A whole reset of a variable of dimension 20: three whole bytes.
  const ScreenPage* pg = pg_at(p);
  uint8_t* set1 = pg->sets + pg->set_size + c->bit_off;
  uint8_t* set3 = pg->sets + 3 * pg->set_size + c->bit_off;
  std::memset(set1, 0, 3);
  std::memset(set3, 0xff, 3);
  ASSERT_EQ(raz_var(var(p, "C"), nullptr, 0), 0);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(set1[k], 0xff);
    EXPECT_EQ(set3[k], 0);
  }
  EXPECT_EQ(bit(p, "C", 20, 1), -E_INDEX);
  EXPECT_EQ(bit(p, "NOPE", 0, 1), -E_NOVAR);
  // zon_chg: a screen field is marked assigned and to be sent; any other
  // variable is left alone.
  ASSERT_EQ(raz_var(var(p, "A"), nullptr, 0), 0);
  EXPECT_EQ(zon_chg(var(p, "A"), 0), 0);
  EXPECT_EQ(bit(p, "A", 0, 1), 0);
  EXPECT_EQ(zon_chg(sysv_find(kSvIndice), 0), 0);
}

TEST_F(Screens, RowShiftsMoveEveryChangeSetWithTheRows) {
  int p = load(screen("s", "ABCD"));
  ASSERT_GT(p, 0);
  PageColumn* x = &pg_at(p)->cols[0];
  // Rows 0..2 assigned and shown; row 1 greyed.
  for (int r = 0; r < 3; ++r) {
    ASSERT_EQ(put(p, "X", r, r + 1), 0);
    ASSERT_EQ(chav(3, x->pv, r, true), 0);
  }
  ASSERT_EQ(chav(0, x->pv, 1, false), 0);
  x->mode = 1;  // new rows greyed
  bit_shift(x, 1, 1, true);
  // Row 1 is new: greyed by the column's mode, empty, not shown.
  EXPECT_EQ(bit(p, "X", 1, 0), 0);
  EXPECT_EQ(bit(p, "X", 1, 1), 1);
  EXPECT_EQ(bit(p, "X", 1, 3), 0);
  // The old rows 1 and 2 moved to 2 and 3 with their marks.
  EXPECT_EQ(bit(p, "X", 2, 0), 0);
  EXPECT_EQ(bit(p, "X", 2, 1), 0);
  EXPECT_EQ(bit(p, "X", 2, 3), 1);
  EXPECT_EQ(bit(p, "X", 3, 1), 0);
  EXPECT_EQ(bit(p, "X", 3, 3), 1);
  bit_shift(x, 1, 1, false);
  EXPECT_EQ(bit(p, "X", 1, 0), 0);  // the greyed row is back at 1
  EXPECT_EQ(bit(p, "X", 2, 1), 0);
  EXPECT_EQ(bit(p, "X", 2, 3), 1);
  // The row freed at the end: active, empty, not shown.
  EXPECT_EQ(bit(p, "X", 9, 0), 1);
  EXPECT_EQ(bit(p, "X", 9, 1), 1);
  EXPECT_EQ(bit(p, "X", 9, 3), 0);
}

// ---- boxes -----------------------------------------------------------------------

TEST_F(Screens, OpeningABoxUnderAnOpenNameClosesItWhole) {
  int p = load(screen("s", "ABCD"));
  ASSERT_GT(p, 0);
  const uint8_t pages[] = {static_cast<uint8_t>(p)};
  const int32_t geom[4] = {1, 1, 20, 70};
  int code = box_create("DLG", geom, 0, 2, 516, 1, 0, pages, nullptr, nullptr, 0);
  ASSERT_EQ(code, 1);
  EXPECT_EQ(pg_at(p)->box, 1);
  g_msgs.clear();
  // A second box of the same name: the first is closed on the client and
  // its page no longer names a box.
  int s = box_open("DLG", 0, 0, 0, 2);
  EXPECT_EQ(s, 1);
  ASSERT_EQ(g_msgs.size(), 1u);
  EXPECT_EQ(g_msgs[0], "0: 0e 14 01 00 00 00 00 00");
  EXPECT_EQ(pg_at(p)->box, 0);
  EXPECT_EQ(box_find("DLG"), 1);
  EXPECT_EQ(box_find("NONE"), -E_NOBOX);
  for (int i = 2; i <= kBoxes; ++i) ASSERT_GT(box_open(("B" + std::to_string(i)).c_str(), 0, 0, 0, 3), 0);
  EXPECT_EQ(box_open("FULL", 0, 0, 0, 3), -E_BOXFULL);
  // Closing by level key; the list kept around a sub-program.
  uint8_t list[64];
  EXPECT_EQ(box_list(list), 2 * kBoxes + 1);
  ASSERT_EQ(box_close(0, 0, 3), 0);
  EXPECT_EQ(box_find("B2"), -E_NOBOX);
  EXPECT_EQ(box_find("DLG"), 1);
}

TEST_F(Screens, TabPagesTakeTheirPrefixAndClosingTellsTheClient) {
  struct Case {
    int level;
    std::string tab_prefix;  // the second page's first field, as sent
    std::vector<std::string> close;
  } const cases[] = {
      {66, "01 02 00 01 00 00", {"0: 0e 14 01 00 00 00 00 00"}},
      {1, "00 04 00 02 01 41", {"0: 0e 14 00 03 00 01 01", "0: 0e 16 00 00 00 01 01"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    level(c.level);
    int p = load(screen("s", "ABCD"));
    int q = load(screen("t", "EFGH"));
    ASSERT_GT(q, 0);
    const uint8_t pages[] = {static_cast<uint8_t>(p), static_cast<uint8_t>(q)};
    const int32_t geom[4] = {1, 1, 20, 70};
    ASSERT_EQ(box_create("TABS", geom, 0, 2, 516, 2, 0, pages, nullptr, nullptr, 0), 1);
    EXPECT_EQ(box_page(1, 1), q);
    EXPECT_EQ(box_pageidx(1, q), 1);
    ASSERT_EQ(pg_send(q), 0);
    FieldDesig d = fld_desig(pg_at(q), nullptr, &pg_at(q)->fields[0]);
    uint8_t wire[32];
    int n = desig_encoder()(wire, sizeof wire, &d);
    EXPECT_EQ(hex(wire, n), c.tab_prefix);
    g_msgs.clear();
    ASSERT_EQ(box_close(0, 1, 0), 0);
    EXPECT_EQ(g_msgs, c.close);
    EXPECT_EQ(pg_at(p)->box, 0);
    EXPECT_EQ(pg_at(q)->box, 0);
    pg_rel(0, 1, 0);
  }
}

// ---- key dispatch ------------------------------------------------------------------

int g_calls = 0;
int set_mkstat(EventBlock*, int, int) {
  ++g_calls;
  scr_sv().mkstat = 1024 + 7;
  return 0;
}
int wait_again(EventBlock*, int, int) {
  ++g_calls;
  scr_sv().mkstat = 1024 + 255;
  return 0;
}

TEST_F(Screens, KeyLoopRunsTheHandlerOfTheCodeAnswered) {
  FieldDesig d{};
  uint8_t req[32], desig[18], answer[64];
  int n = zon_msg(req, sizeof req, reinterpret_cast<const uint8_t*>(&d));
  key_set(40, set_mkstat);
  g_codes = {40};
  g_calls = 0;
  EXPECT_EQ(key_loop(nullptr, req, n, nullptr, desig, answer, sizeof answer), 7);
  EXPECT_EQ(g_calls, 1);
  // A handler that asks for code 255 keeps the loop waiting.
  key_set(41, wait_again);
  g_codes = {41, 3};
  g_calls = 0;
  scr_sv().mkstat = 0;
  EXPECT_EQ(key_loop(nullptr, req, n, nullptr, desig, answer, sizeof answer), 3);
  EXPECT_EQ(g_calls, 1);
  key_set(40, nullptr);
  key_set(41, nullptr);
}

// The key loop's binary copy and the long values' buffer are made at their
// first use, kept, and made again once their zone has gone.
TEST_F(Screens, ValueBuffersAreMadeAtTheirFirstUse) {
  for (TextBuf* (*get)() : {scr_binbuf, scr_longbuf}) {
    TextBuf* b = get();
    ASSERT_NE(b->text, nullptr);
    EXPECT_EQ(b->cap, 4096);
    char* first = b->text;
    EXPECT_EQ(get()->text, first);
    ASSERT_EQ(tmg_free(b->zone), 0);
    ASSERT_NE(get()->text, nullptr);
    EXPECT_NE(tmg_index(get()->zone), 0);
  }
}

// ---- display transcripts -----------------------------------------------------------

TEST_F(Screens, DisplayOfAPageAtEachLevel) {
  // From level 2: designations (box 1, tab 1, the field's or column's
  // ordinal) and the row; the empty C and Z(2) are shown already (a new
  // page is all empty). Level 5 sends what 66 sends. Below level 2 the
  // page is declared when it is sent: a field has the kind its
  // declaration gave it (30) and is designated by the box's code and its
  // name; a block cell (kind 22) by the box's code and the block's name,
  // the row and the column.
  const std::vector<std::string> current = {"1: 11 46 01 01 00 01 00 00 2e 00 00 00 00 0b",
        "1: 11 46 01 01 00 02 00 00 2e 00 00 00 00 16",
        "0: 0e 0b 01 01 00 04 00 00 00 01 00 02",
        "1: 11 46 01 01 00 01 00 01 2e 00 00 00 00 64",
        "1: 11 46 01 01 00 02 00 01 2e 00 00 00 00 65",
        "1: 11 46 01 01 00 03 00 01 2e 00 00 00 00 66",
        "1: 11 46 01 01 00 01 00 02 2e 00 00 00 00 c8",
        "1: 11 46 01 01 00 02 00 02 2e 00 00 00 00 c9"};
  struct Case {
    int level;
    std::vector<std::string> want;
  } const cases[] = {
      {66, current},
      {5, current},
      {1,
       {"1: 11 46 1e 00 04 00 02 01 41 2e 00 00 00 00 0b",
        "1: 11 46 1e 00 04 00 02 01 42 2e 00 00 00 00 16",
        "0: 0e 0b 00 06 00 04 01 42 4c 4b 00 01 00 02",
        "1: 11 46 16 00 06 00 04 01 42 4c 4b 00 01 00 01 2e 00 00 00 00 64",
        "1: 11 46 16 00 06 00 04 01 42 4c 4b 00 01 00 02 2e 00 00 00 00 65",
        "1: 11 46 16 00 06 00 04 01 42 4c 4b 00 01 00 03 2e 00 00 00 00 66",
        "1: 11 46 16 00 06 00 04 01 42 4c 4b 00 02 00 01 2e 00 00 00 00 c8",
        "1: 11 46 16 00 06 00 04 01 42 4c 4b 00 02 00 02 2e 00 00 00 00 c9"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.level);
    level(c.level);
    int p = load(screen("s", "ABCD"));
    ASSERT_GT(p, 0);
    const uint8_t pages[] = {static_cast<uint8_t>(p)};
    const int32_t geom[4] = {1, 1, 20, 70};
    ASSERT_EQ(box_create("DLG", geom, 0, 2, 516, 1, 0, pages, nullptr, nullptr, 0), 1);
    ASSERT_EQ(pg_send(p), 0);
    ASSERT_EQ(put(p, "A", 0, 11), 0);
    ASSERT_EQ(put(p, "B", 0, 22), 0);
    TypedValue rows{};
    rows.type = VT_INT;
    rows.integer = 2;
    ASSERT_EQ(st_var(var(p, "BLK"), nullptr, 0, &rows), 0);
    const char* cols[] = {"X", "Y", "Z"};
    for (int r = 0; r < 2; ++r)
      for (int k = 0; k < 3; ++k)
        if (r == 0 || k < 2) {
          ASSERT_EQ(put(p, cols[k], r, 100 * (r + 1) + k), 0);
        }
    g_msgs.clear();
    ASSERT_EQ(pg_display(p), 0);
    EXPECT_EQ(g_msgs, c.want);
    // Shown once: a second display sends nothing for what did not change.
    g_msgs.clear();
    ASSERT_EQ(pg_display(p), 0);
    EXPECT_TRUE(g_msgs.empty());
    box_close(0, 0, 0);
    pg_rel(0, 1, 0);
  }
}


// ---- the old-client driver ---------------------------------------------------------

// Field declarations from display formats, as an old client receives them
// (number 0x00011e01): "-" declares nothing; an image without
// "width/height" data declares nothing; a number (flag 0) and a text (flag
// 4) with their widths; an image with its size; an "L" followed by a plain
// number (no local menu an old client could be sent) as a text field.
// From level 2 nothing is sent and the result is 0. The driver's other
// slots likewise.
TEST_F(Screens, OldClientDriver) {
  struct Case {
    const char* format;
    const char* data;
    int type;
    int result;
    int width;  // sent back
    std::string sent;
  } const cases[] = {
      {"-N:9", "", VT_INT, 0, 0, ""},
      {"i:", "120", VT_TEXTZ, 0, 0, ""},
      {"i:", "120/80", VT_TEXTZ, 32, 0, "0: 0e 01 20 00 01 1e 01 00 78 00 50 01"},
      {"N:5", "", VT_INT, 30, 20, "0: 0e 01 1e 00 01 1e 01 00 08 00 14 00 01 00 02 00 00"},
      {"K:12", "ab", VT_TEXTZ, 30, 48, "0: 0e 01 1e 00 01 1e 01 00 08 00 30 04 01 00 04 00 02 61 62"},
      {"L5:12", "", VT_TEXTZ, 30, 48, "0: 0e 01 1e 00 01 1e 01 00 08 00 30 04 01 00 02 00 00"},
  };
  for (int l : {1, 66}) {
    level(l);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.format) + " at " + std::to_string(l));
      g_msgs.clear();
      int w = 0;
      EXPECT_EQ(drv_decl(0x00011e01, &w, c.format, c.data, u"", c.type), l == 1 ? c.result : 0);
      if (l == 1) {
        EXPECT_EQ(w, c.width);
        EXPECT_EQ(g_msgs, c.sent.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.sent});
      } else {
        EXPECT_TRUE(g_msgs.empty());
      }
    }
  }
  // The key of a local menu: its number and letter.
  EXPECT_EQ(lst_menu(0, "S12"), 12 + 256 * 'S');
  EXPECT_EQ(lst_menu(0, "7"), 7 + 256 * 'L');

  // The other slots: help texts (14/73 and 14/72; 14/75 and 14/74 for a
  // designation with numbers), field states (14/3, state + 1024), field
  // with cursor (14/1/37) and label text (14/1/28), each of the last two
  // followed by the cursor request (14/2 g, a, 0, 0). From level 2 nothing.
  FieldDesig plain{}, cell{};
  std::strcpy(plain.text, "\x02NOM");
  std::strcpy(cell.text, "\x02LIG");
  cell.number = 3;
  cell.second = 2;
  const int states[] = {0, 5};
  const FieldDesig both[] = {plain, cell};
  const std::string nom = "00 06 00 04 02 4e 4f 4d", lig = "00 06 00 04 02 4c 49 47 00 03 00 02";
  struct Slot {
    const char* what;
    std::function<int()> run;
    std::vector<std::string> sent;
  } const slots[] = {
      {"helps", [&] { return drv_helps(u"ab", u"c", &plain); },
       {"0: 0e 49 " + nom + " 00 04 00 02 61 62", "0: 0e 48 " + nom + " 00 03 00 01 63"}},
      {"helps of a cell, the second only", [&] { return drv_helps(u"", u"c", &cell); },
       {"0: 0e 4a " + lig + " 00 03 00 01 63"}},
      {"states", [&] { return drv_states(both, states, 2); },
       {"0: 0e 03 " + nom + " 01 04 00", "0: 0e 03 " + lig + " 01 04 05"}},
      {"field with cursor", [&] { return drv_cursorfield(0x00011a00, 0x00011e01, 7, 3, 4); },
       {"0: 0e 01 25 00 01 1e 01 00 03 00 04 07", "0: 0e 02 00 01 1a 00 00 01 1e 01 00 00 00 00"}},
      {"label text", [&] { return drv_labeltext(0x00011a00, 0x00011e01, u"Nom"); },
       {"0: 0e 01 1c 00 01 1e 01 00 05 00 03 4e 6f 6d 00 02 00 00", "0: 0e 02 00 01 1a 00 00 01 1e 01 00 00 00 00"}},
  };
  for (int l : {1, 66}) {
    level(l);
    for (const Slot& c : slots) {
      SCOPED_TRACE(std::string(c.what) + " at " + std::to_string(l));
      g_msgs.clear();
      EXPECT_EQ(c.run(), 0);
      EXPECT_EQ(g_msgs, l == 1 ? c.sent : std::vector<std::string>{});
    }
  }
}

}  // namespace
}  // namespace tmr
