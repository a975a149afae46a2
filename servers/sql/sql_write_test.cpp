// sql_write_test.cpp - inserts, deletes and rewrites through the recording
// dialect: the statements, their binds, the answers and counts, and the
// rows left in the row source; fsrexe's all-or-nothing assignments.
#include "servers/sql/sql_table_testkit.h"

namespace tmr::sqltest {
namespace {

// Fixture for the three writes: it builds the requests, sends them on table h_, and reads back the
// rows and the log that the recording dialect keeps. qty, code and name make field nodes at record
// offsets 4, 0 and 8, with name a text of 8 bytes.
class SqlWrite : public SqlFixture {
 public:
  int qty(Unit& u) { return u.fld(h_, 4); }
  int code(Unit& u) { return u.fld(h_, 0); }
  int name(Unit& u) { return u.fld(h_, 8, VT_TEXT8, 8); }

 protected:
  // Four rows whose quantities are 10, 20, 30 and 40, so a QTY > 15 filter selects the last three.
  void fill() {
    rows({image(1, 10, "AA"), image(2, 20, "BB"), image(3, 30, "CC"), image(4, 40, "DD")});
  }
  // The record image goes as the request's raw stream block, and the answer's bytes are returned.
  Bytes insert(const Bytes& img) {
    TabBody b;
    tab_cmd(&b, 2, TT_INSERT);
    send(h_, b, [&](int c) { ASSERT_EQ(w_qraw(c, img.data(), static_cast<int>(img.size())), 0); });
    return answer();
  }
  Bytes del() {
    TabBody b;
    tab_cmd(&b, 2, TT_DELETE);
    send(h_, b);
    return answer();
  }
  // sized() must run before tab_writef, because the section sizes travel in the request body; the
  // section itself follows through snd_sec.
  Bytes writef(Unit& u, int first) {
    u.sized();
    TabBody b;
    tab_writef(&b, 2, first, u.sizes);
    send(h_, b, [&](int c) {
      uint8_t work[8192];
      ASSERT_EQ(snd_sec(c, u.sizes, &u.u, work, sizeof work), 0);
    });
    return answer();
  }
  // Reads bytes 4 to 7 of each stored row as a big-endian integer, for example 00 00 00 1E gives
  // 30.
  std::vector<int32_t> qtys() {
    std::vector<int32_t> out;
    for (auto& r : sqlrec::rec().rows[h_])
      out.push_back(static_cast<int32_t>((r.rec[4] << 24) | (r.rec[5] << 16) | (r.rec[6] << 8) | r.rec[7]));
    return out;
  }
  // rfind(prefix, 0) == 0 is a prefix test, so only the statements sent to the dialect are kept
  // and other log lines are dropped.
  std::vector<std::string> statements() {
    std::vector<std::string> out;
    for (auto& l : sqlrec::rec().log)
      if (l.rfind("prepare", 0) == 0 || l.rfind("execimm", 0) == 0 || l.rfind("read ", 0) == 0)
        out.push_back(l);
    return out;
  }
  // The answer of a counted write: the status byte, then the count big-endian, so counted(0, 3) is
  // {0, 0, 0, 0, 3}.
  static Bytes counted(int status, int32_t n) {
    return {static_cast<uint8_t>(status), static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16),
            static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
  }
};

// Any nonzero exec answer closes the write cursor and clears kStWrite, so the insert after the
// duplicate prepares again, which gives the two prepares. The refused row is not stored.
TEST_F(SqlWrite, InsertsPrepareOnceAndAgainAfterADuplicate) {
  EXPECT_EQ(insert(image(1, 10, "AA")), Bytes{0});
  EXPECT_EQ(insert(image(2, 20, "BB")), Bytes{0});
  EXPECT_EQ(insert(image(1, 30, "CC")), Bytes{3});  // K1 is unique
  EXPECT_EQ(insert(image(3, 30, "CC")), Bytes{0});
  EXPECT_EQ(lines("prepare"),
            (std::vector<std::string>{
                "prepare 1/3: INSERT INTO ITEMS (CODE_0, QTY_0, NAME_0)  VALUES (?, ?, ?)",
                "prepare 1/3: INSERT INTO ITEMS (CODE_0, QTY_0, NAME_0)  VALUES (?, ?, ?)"}));
  EXPECT_EQ(qtys(), (std::vector<int32_t>{10, 20, 30}));
}

TEST_F(SqlWrite, DeletesSetBasedOrRowByRow) {
  struct Case {
    const char* name;
    std::function<int(SqlWrite*, Unit&)> build;  // 0: no formula
    std::vector<std::string> statements;
    Bytes answer;
    std::vector<int32_t> left;
  } cases[] = {
      {"comparisons only: one statement",
       [](SqlWrite* w, Unit& u) { return u.op(267, w->qty(u), u.num(15)); },
       {"prepare 1/4: DELETE FROM ITEMS\nWhere ITEMS.QTY_0 >? [15]"}, counted(0, 3), {10}},
      {"no row: 0 with count 0",
       [](SqlWrite* w, Unit& u) { return u.op(267, w->qty(u), u.num(99)); },
       {"prepare 1/4: DELETE FROM ITEMS\nWhere ITEMS.QTY_0 >? [99]"}, counted(0, 0), {10, 20, 30, 40}},
      {"a condition without SQL form: row by row",
       [](SqlWrite* w, Unit& u) {
         // The Where clause carries only QTY > 15 and the row test decides the rest. Of the rows
         // 20, 30 and 40, one passes and is deleted by its ROWID, so the count is 1.
         return u.op(266, u.op(267, w->qty(u), u.num(15)),
                     u.op(271, u.op(262, w->code(u), u.num(2)), u.num(9)));
       },
       {"read 1/0: Select * From ITEMS ITM_\nWhere ITM_.QTY_0 >? For Update [15]",
        "prepare 1/4: Delete From ITEMS\nWhere ROWID = ? [0]"},
       counted(0, 1), {10, 20, 40}},
  };
  // Each case starts again from the four rows. Detaching formula 1 afterwards lets the next case's
  // attach answer 1 again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sqlrec::rec().rows[h_].clear();
    fill();
    Unit u;
    ASSERT_EQ(attach(u, c.build(this, u)), 1);
    // The log is cleared after the attach so that statements() holds only what the delete sent.
    sqlrec::rec().log.clear();
    EXPECT_EQ(del(), c.answer) << sqlrec::joined();
    EXPECT_EQ(statements(), c.statements);
    EXPECT_EQ(qtys(), c.left);
    TabBody b;
    tab_byte(&b, 2, TT_FRMDET, 1);
    send(h_, b);
    answer();
  }
}

// Reading RM_LAST leaves the row of quantity 40 current. A key comparison in RM_CURRENT then gives
// one DELETE bound to that row's identity, 4.
TEST_F(SqlWrite, ADeleteOfTheCurrentRecordDeletesTheRowRead) {
  fill();
  TabBody r;
  tab_read(&r, 2, 1, 0, RM_LAST, nullptr, 0, "");
  send(h_, r);
  answer();
  Unit u;
  int kp = u.op(ND_KEYPART, 0, 0);
  gtep(&u.u, kp)->oper = 1;
  ASSERT_EQ(attach(u, newep(&u.u, ND_KEYCMP, RM_CURRENT, 0, kp, h_, 0)), 1);
  sqlrec::rec().log.clear();
  EXPECT_EQ(del(), counted(0, 1));
  EXPECT_EQ(statements(), (std::vector<std::string>{"prepare 1/4: DELETE FROM ITEMS\nWhere ROWID = ? [4]"}));
  EXPECT_EQ(qtys(), (std::vector<int32_t>{10, 20, 30}));
}

// Modes RM_FIRST to RM_PREV are refused before any statement is built. 256 - E_NOTAVAIL is the
// error as an unsigned answer byte.
TEST_F(SqlWrite, ADeleteDrivenByAReadModeIsRefused) {
  fill();
  Unit u;
  // A key comparison in mode 0 (first): no rows to delete by it.
  int kp = u.op(ND_KEYPART, 0, 0);
  gtep(&u.u, kp)->oper = 1;
  int root = newep(&u.u, ND_KEYCMP, RM_FIRST, 0, kp, h_, 0);
  ASSERT_EQ(attach(u, root), 1);
  EXPECT_EQ(del(), Bytes{256 - E_NOTAVAIL});
}

// Every case filters on QTY > 15, so the row of 10 never changes. Example: QTY / 4 on an integer
// column is done row by row and gives 5, 7 and 10.
TEST_F(SqlWrite, RewritesSetBasedOrRowByRowGiveTheSameRows) {
  struct Case {
    const char* name;
    bool savepoints;
    int force;  // forced answer of the set-based statement
    std::function<int(SqlWrite*, Unit&)> assign;
    std::vector<std::string> statements;
    Bytes answer;
    std::vector<int32_t> after;
  } cases[] = {
      {"plain assignment, one statement", false, 0,
       [](SqlWrite* w, Unit& u) { return u.op(255, w->qty(u), u.op(258, w->qty(u), u.num(1))); },
       {"execimm: UPDATE ITEMS SET ITEMS.QTY_0 = (ITEMS.QTY_0 + ?)\nWhere ITEMS.QTY_0 >? [1,15]"},
       counted(0, 3), {10, 21, 31, 41}},
      {"compound +, one statement", false, 0,
       [](SqlWrite* w, Unit& u) { return u.op(255, w->qty(u), u.num(5), '+'); },
       {"execimm: UPDATE ITEMS SET ITEMS.QTY_0 = ITEMS.QTY_0+(?)\nWhere ITEMS.QTY_0 >? [5,15]"},
       counted(0, 3), {10, 25, 35, 45}},
      {"no SQL form: row by row, the same count", false, 0,
       [](SqlWrite* w, Unit& u) {
         return u.op(255, w->qty(u), u.op(262, w->code(u), u.num(2)));
       },
       {"read 1/0: Select * From ITEMS ITM_\nWhere ITM_.QTY_0 >? For Update [15]"},
       counted(0, 3), {10, 4, 9, 16}},
      {"integer division: row by row", false, 0,
       [](SqlWrite* w, Unit& u) { return u.op(255, w->qty(u), u.num(4), '/'); },
       {"read 1/0: Select * From ITEMS ITM_\nWhere ITM_.QTY_0 >? For Update [15]"},
       counted(0, 3), {10, 5, 7, 10}},
      {"no row: 0 with count 0", false, kTabNotFound,
       [](SqlWrite* w, Unit& u) { return u.op(255, w->qty(u), u.num(5), '+'); },
       {"execimm: UPDATE ITEMS SET ITEMS.QTY_0 = ITEMS.QTY_0+(?)\nWhere ITEMS.QTY_0 >? [5,15]"},
       counted(0, 0), {10, 20, 30, 40}},
      {"locked: undone at the savepoint, then row by row", true, kTabLocked,
       [](SqlWrite* w, Unit& u) { return u.op(255, w->qty(u), u.num(5), '+'); },
       {"execimm: Savepoint S []",
        "execimm: UPDATE ITEMS SET ITEMS.QTY_0 = ITEMS.QTY_0+(?)\nWhere ITEMS.QTY_0 >? [5,15]",
        "execimm: Rollback to S []",
        "read 1/0: Select * From ITEMS ITM_\nWhere ITM_.QTY_0 >? For Update [15]"},
       counted(0, 3), {10, 25, 35, 45}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sqlrec::rec().rows[h_].clear();
    fill();
    // Without a dialect savepoint hook, savepoint() sends nothing, so only the locked case logs
    // Savepoint and Rollback lines.
    sqlrec::rec().savepoints = c.savepoints;
    sql_dialect()->savepoint = c.savepoints ? sqlrec::d_savepoint : nullptr;
    Unit f;
    // The filter is attached to the table in its own unit; the assignments live in u and go with
    // the write request.
    ASSERT_EQ(attach(f, f.op(267, qty(f), f.num(15))), 1);
    Unit u;
    int first = c.assign(this, u);
    sqlrec::rec().log.clear();
    // This forces the set-based UPDATE's answer. kTabNotFound gives 0 with count 0 and leaves the
    // rows as they were.
    sqlrec::rec().force_execimm = c.force;
    EXPECT_EQ(writef(u, first), c.answer) << sqlrec::joined();
    EXPECT_EQ(statements(), c.statements);
    EXPECT_EQ(qtys(), c.after);
    TabBody b;
    tab_byte(&b, 2, TT_FRMDET, 1);
    send(h_, b);
    answer();
  }
}

// The three assignments are chained by next. The last one fails, and the record must come back
// byte for byte as it was before.
TEST_F(SqlWrite, AFailingAssignmentLeavesTheRecordUnchanged) {
  SqlTable* st = sql_table(h_);
  Bytes before = image(7, 70, "GG");
  std::memcpy(st->fsr->rec, before.data(), before.size());
  Unit u;
  // CODE = 99, then QTY += 5, then QTY = a text that is no number.
  int a3 = u.op(255, qty(u), u.txt("X"));
  int a2 = u.op(255, qty(u), u.num(5), '+');
  int a1 = u.op(255, code(u), u.num(99));
  gtep(&u.u, a1)->next = static_cast<uint16_t>(a2);
  gtep(&u.u, a2)->next = static_cast<uint16_t>(a3);
  EXPECT_LT(fsrexe(st, &u.u, a1), 0);
  // The error left by the failing run is cleared so it cannot carry over into the run that
  // follows.
  raz_err();
  EXPECT_EQ(Bytes(st->fsr->rec, st->fsr->rec + kRecLen), before);
  // Without the failing one, "+" adds to the field's value.
  gtep(&u.u, a2)->next = 0;
  // CODE 7 becomes 99 and QTY 70 + 5 becomes 75.
  ASSERT_EQ(fsrexe(st, &u.u, a1), 0);
  EXPECT_EQ(Bytes(st->fsr->rec, st->fsr->rec + kRecLen), image(99, 75, "GG"));
}

}  // namespace
}  // namespace tmr::sqltest
