// sql_where_test.cpp - the Where translation through the recording
// dialect: conditions attached to a table, the texts and binds of the
// count they steer; the operators and functions without an SQL form; the
// patterns; and the superset property over random rows and conditions.
#include <random>
#include <set>

#include "servers/sql/sql_table_testkit.h"

namespace tmr::sqltest {
namespace {

// Drives the fixture's table handle through attached conditions and checks what the recording
// dialect logged for the row count they steer. Each case builds a condition tree in a Unit,
// attaches it, clears the recorder log, asks for a count, compares the last logged read with its
// expected text and binds, then detaches the slots so the next case starts empty. A log line
// starting readint means the whole condition went to SQL; one starting read 1/0 means rows are
// fetched for the row test, with part or none of the condition in the Where. The generated test
// checks that this SQL part never leaves out a row the row test keeps.
class SqlWhere : public SqlFixture {
 public:
  // Field references of ITEMS.
  int code(Unit& u) { return u.fld(h_, 0); }
  int qty(Unit& u) { return u.fld(h_, 4); }
  // Unlike code and qty, this reference also passes a value type and a second size argument; it is
  // the column the text and pattern cases use.
  int name(Unit& u) { return u.fld(h_, 8, VT_TEXT8, 8); }
  // Counts the rows; returns the count answered.
  int32_t count() {
    TabBody b;
    tab_long(&b, 2, TT_COUNTIF, 0);
    send(h_, b);
    Bytes a = answer();
    // A count answer is five bytes, a zero status then the count most significant byte first; any
    // other shape gives -1, which the generated test skips as a failed row test.
    if (a.size() != 5 || a[0] != 0) return -1;
    // Example: bytes 0,0,0,1,2 give (1 << 8) | 2 = 258.
    return static_cast<int32_t>((a[1] << 24) | (a[2] << 16) | (a[3] << 8) | a[4]);
  }

 protected:
  // Detaches slots 1 to 4 and reads each answer so requests and answers stay in step; the cases
  // depend on this to get slot 1 again on their next attach.
  void detach_all() {
    for (int n = 1; n <= 4; ++n) {
      TabBody b;
      tab_byte(&b, 2, TT_FRMDET, n);
      send(h_, b);
      answer();
    }
  }
  // Keeps the last line starting with read, which covers both readint and read 1/0 entries; empty
  // when nothing was read.
  std::string statement() {
    std::string s;
    for (auto& l : sqlrec::rec().log)
      if (l.rfind("read", 0) == 0) s = l;
    return s;
  }
};

// Expected prefixes: the first when the database counts the rows itself, the second when rows are
// fetched for the row test.
const char* kHead = "readint: Select count(*) From ITEMS ITM_";
const char* kScan = "read 1/0: Select * From ITEMS ITM_";

TEST_F(SqlWhere, ConditionsAndTheirTexts) {
  // The names hold a percent sign and a quote, characters that the pattern and binding cases must
  // not splice into the text.
  rows({image(1, 10, "AA"), image(2, 20, "A%B"), image(3, 30, "O'B")});
  struct Case {
    const char* name;
    std::function<int(SqlWhere*, Unit&)> build;
    std::string text;
  } cases[] = {
      {"comparison with a constant: a bound",
       [](SqlWhere* w, Unit& u) { return u.op(267, w->qty(u), u.num(5)); },
       std::string(kHead) + "\nWhere ITM_.QTY_0 >? [5]"},
      {"constant on the left: mirrored",
       [](SqlWhere* w, Unit& u) { return u.op(267, u.num(5), w->qty(u)); },
       std::string(kHead) + "\nWhere ITM_.QTY_0 <? [5]"},
      {">= 1 and <= 1: one equality",
       [](SqlWhere* w, Unit& u) {
         return u.op(266, u.op(268, w->qty(u), u.num(1)), u.op(270, w->qty(u), u.num(1)));
       },
       std::string(kHead) + "\nWhere ITM_.QTY_0 =? [1]"},
      {"not equal on an inclusive bound makes it strict",
       [](SqlWhere* w, Unit& u) {
         return u.op(266, u.op(268, w->qty(u), u.num(1)), u.op(272, w->qty(u), u.num(1)));
       },
       std::string(kHead) + "\nWhere ITM_.QTY_0 >? [1]"},
      {"not equal inside the range: excluded",
       [](SqlWhere* w, Unit& u) {
         // Both conditions stay, with their binds in order: the bound's 1, then the excluded 7.
         return u.op(266, u.op(268, w->qty(u), u.num(1)), u.op(272, w->qty(u), u.num(7)));
       },
       std::string(kHead) + "\nWhere ITM_.QTY_0 >=?\nAnd ITM_.QTY_0 <>? [1,7]"},
      {"a strict and an inclusive upper bound at one value: strict",
       [](SqlWhere* w, Unit& u) {
         return u.op(266, u.op(269, w->qty(u), u.num(5)), u.op(270, w->qty(u), u.num(5)));
       },
       std::string(kHead) + "\nWhere ITM_.QTY_0 <? [5]"},
      {"a text column compared with a number gives no bound: row by row",
       [](SqlWhere* w, Unit& u) {
         return u.op(266, u.op(267, w->qty(u), u.num(5)), u.op(271, w->name(u), u.num(3)));
       },
       std::string(kScan) + "\nWhere ITM_.QTY_0 >? [5]"},
      {"a ninth not equal on one column stays out: row by row",
       [](SqlWhere* w, Unit& u) {
         // Chains nine not-equal conditions with the and operator, the first standing alone; only
         // eight reach the text, the ninth is left to the row test.
         int c = 0;
         for (int k = 1; k <= 9; ++k) {
           int ne = u.op(272, w->qty(u), u.num(k));
           c = c == 0 ? ne : u.op(266, c, ne);
         }
         return c;
       },
       std::string(kScan) + "\nWhere ITM_.QTY_0 <>?" + [] {
         std::string more;
         for (int k = 2; k <= 8; ++k) more += "\nAnd ITM_.QTY_0 <>?";
         return more;
       }() + " [1,2,3,4,5,6,7,8]"},
      {"a text constant is bound, never spliced",
       [](SqlWhere* w, Unit& u) { return u.op(271, w->name(u), u.txt("O'B")); },
       std::string(kHead) + "\nWhere ITM_.NAME_0 =? ['O'B']"},
      {"power has no SQL form: only the comparison, row by row",
       [](SqlWhere* w, Unit& u) {
         return u.op(266, u.op(267, w->qty(u), u.num(5)),
                     u.op(267, u.op(262, w->qty(u), u.num(2)), u.num(10)));
       },
       std::string(kScan) + "\nWhere ITM_.QTY_0 >? [5]"},
      {"exclusive or has none",
       [](SqlWhere* w, Unit& u) {
         // Expected " []": no Where at all and no binds, every row goes to the row test.
         return u.op(265, u.op(267, w->qty(u), u.num(5)), u.op(271, w->code(u), u.num(1)));
       },
       std::string(kScan) + " []"},
      {"integer division has none",
       [](SqlWhere* w, Unit& u) { return u.op(267, u.op(261, w->qty(u), u.num(2)), u.num(3)); },
       std::string(kScan) + " []"},
      {"arithmetic on numbers",
       [](SqlWhere* w, Unit& u) { return u.op(267, u.op(258, w->qty(u), u.num(1)), u.num(11)); },
       std::string(kScan) + "\nWhere (ITM_.QTY_0 + ?) > ? [1,11]"},
      {"or: both sides",
       [](SqlWhere* w, Unit& u) {
         // Adding 0 turns each side into an expression rather than a plain column comparison, so
         // both sides appear with binds 0,25,0,1.
         return u.op(264, u.op(267, u.op(258, w->qty(u), u.num(0)), u.num(25)),
                     u.op(271, u.op(258, w->code(u), u.num(0)), u.num(1)));
       },
       std::string(kScan) + "\nWhere ((ITM_.QTY_0 + ?) > ? Or (ITM_.CODE_0 + ?) = ?) [0,25,0,1]"},
      {"or with a side without form: nothing",
       [](SqlWhere* w, Unit& u) {
         // The right side has no SQL form, so the whole Or is left out; writing only its left side
         // would drop rows the right side accepts.
         return u.op(264, u.op(267, u.op(258, w->qty(u), u.num(0)), u.num(25)),
                     u.op(267, u.op(262, w->qty(u), u.num(2)), u.num(10)));
       },
       std::string(kScan) + " []"},
      {"pattern: * and ? become % and _, with the escape clause",
       [](SqlWhere* w, Unit& u) { return u.op(267, u.fn(65, {w->name(u), u.txt("A*B?")}), u.num(0)); },
       std::string(kScan) + "\nWhere (ITM_.NAME_0 LIKE ? ESCAPE '\\') ['A%B_']"},
      {"pattern: %, _ and \\ escaped",
       [](SqlWhere* w, Unit& u) { return u.op(271, u.fn(65, {w->name(u), u.txt("%_\\*")}), u.num(1)); },
       std::string(kScan) + "\nWhere (ITM_.NAME_0 LIKE ? ESCAPE '\\') ['\\%\\_\\\\%']"},
      {"pattern = 0: NOT LIKE",
       [](SqlWhere* w, Unit& u) { return u.op(271, u.fn(65, {w->name(u), u.txt("A*")}), u.num(0)); },
       std::string(kScan) + "\nWhere (ITM_.NAME_0 NOT LIKE ? ESCAPE '\\') ['A%']"},
      {"pattern with a letter class: row by row",
       [](SqlWhere* w, Unit& u) { return u.op(267, u.fn(65, {w->name(u), u.txt("!*")}), u.num(0)); },
       std::string(kScan) + " []"},
      {"list search > 0: IN",
       [](SqlWhere* w, Unit& u) { return u.op(267, u.fn(98, {w->qty(u), u.num(10), u.num(30)}), u.num(0)); },
       std::string(kScan) + "\nWhere (ITM_.QTY_0 IN  (?, ?) ) [10,30]"},
      {"list search = 0: NOT IN",
       [](SqlWhere* w, Unit& u) { return u.op(271, u.fn(98, {w->qty(u), u.num(10), u.num(30)}), u.num(0)); },
       std::string(kScan) + "\nWhere (ITM_.QTY_0 NOT IN  (?, ?) ) [10,30]"},
      {"list search = 2 asks for a position: row by row",
       [](SqlWhere* w, Unit& u) { return u.op(271, u.fn(98, {w->qty(u), u.num(10), u.num(30)}), u.num(2)); },
       std::string(kScan) + " []"},
      {"a function by its dialect name",
       [](SqlWhere* w, Unit& u) { return u.op(271, u.fn(95, {w->name(u)}), u.txt("AA")); },
       std::string(kScan) + "\nWhere UPPER( ITM_.NAME_0 ) = ? ['AA']"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Unit u;
    int root = c.build(this, u);
    // Slot 1 is free only because detach_all ran after the previous case.
    ASSERT_EQ(attach(u, root), 1);
    // Cleared so statement() sees only the read this count causes.
    sqlrec::rec().log.clear();
    count();
    EXPECT_EQ(statement(), c.text) << sqlrec::joined();
    detach_all();
  }
}

TEST_F(SqlWhere, AConditionWithoutNodeTakesNoSlot) {
  Unit u;
  u.num(1);
  // A root of 0 is no condition: attach answers 0 and takes no slot, which the next attach getting
  // slot 1 confirms.
  EXPECT_EQ(attach(u, 0), 0);
  Unit v;
  EXPECT_EQ(attach(v, v.op(267, qty(v), v.num(5))), 1);  // the first slot is still free
}

class SqlWhereOracle : public SqlWhere {
 protected:
  // With the dialect properties at 0, both conditions below stay wholly out of SQL.
  void setup_dialect() override { sqlrec::rec().props = 0; }
};

TEST_F(SqlWhereOracle, TextPlusAndLengthStayForTheRowTest) {
  rows({image(1, 10, "AA")});
  Unit u;
  // "AA" plus "X" is "AAX" on the single row, so the row test keeps it and the count is 1 even
  // though the statement has no Where.
  ASSERT_EQ(attach(u, u.op(271, u.op(258, name(u), u.txt("X")), u.txt("AAX"))), 1);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(statement(), std::string(kScan) + " []");
  detach_all();
  Unit v;
  ASSERT_EQ(attach(v, v.op(271, v.fn(37, {name(v)}), v.num(2))), 1);
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(statement(), std::string(kScan) + " []");
}

// ---- the superset property ----

struct Gen {
  // The same seed gives the same tree, so a seed shown by SCOPED_TRACE can be rerun alone.
  std::mt19937 rng;
  SqlWhere* w;
  explicit Gen(SqlWhere* s, unsigned seed) : rng(seed), w(s) {}
  // Returns 0..n-1; for example pick(25) - 3 gives -3..21.
  int pick(int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); }
  const char* word() {
    // The same words name the stored rows, so text comparisons and patterns sometimes match.
    static const char* words[] = {"A", "AB", "B", "BA", "A%", "", "AAB", "ZZ"};
    return words[pick(8)];
  }
  int num_expr(Unit& u, int depth) {
    // From depth 3 only the three leaf forms are drawn, which bounds the recursion.
    switch (depth > 2 ? pick(3) : pick(7)) {
      case 0: return w->qty(u);
      case 1: return w->code(u);
      // Constants span -3..21, the same range as the stored quantities.
      case 2: return u.num(pick(25) - 3);
      // Draws one of the four operator codes 258 to 261.
      case 3: return u.op(258 + pick(4), num_expr(u, depth + 1), num_expr(u, depth + 1));
      case 4: return u.op(256, num_expr(u, depth + 1), 0);
      case 5: return u.fn(30, {num_expr(u, depth + 1)});
      default: return u.op(262, num_expr(u, depth + 1), u.num(2));
    }
  }
  int text_expr(Unit& u) {
    switch (pick(4)) {
      case 0: case 1: return w->name(u);
      case 2: return u.txt(word());
      default: return u.fn(95, {w->name(u)});
    }
  }
  int cond(Unit& u, int depth) {
    // As in num_expr, from depth 3 only cases 0 to 3, none of which nest conditions, are drawn.
    int k = depth > 2 ? pick(4) : pick(8);
    switch (k) {
      // Draws one of the six operator codes 267 to 272.
      case 0: return u.op(267 + pick(6), num_expr(u, depth + 1), num_expr(u, depth + 1));
      case 1: return u.op(267 + pick(6), text_expr(u), text_expr(u));
      case 2: {
        static const char* pats[] = {"A*", "*B", "?", "A?B*", "*%*", "!*", "#"};
        // The pattern result is compared with -1, 0 or 1, so both the LIKE forms and the
        // row-by-row cases come up.
        return u.op(267 + pick(6), u.fn(65, {w->name(u), u.txt(pats[pick(7)])}, pick(2)),
                    u.num(pick(3) - 1));
      }
      case 3:
        // The list result is compared with -1..2, including values that ask for a position.
        return u.op(267 + pick(6), u.fn(98, {w->qty(u), u.num(pick(30)), u.num(pick(30))}),
                    u.num(pick(4) - 1));
      // Two of the eight draws give the and operator, making it twice as likely as the other two
      // combinations.
      case 4: case 5: return u.op(266, cond(u, depth + 1), cond(u, depth + 1));
      case 6: return u.op(264, cond(u, depth + 1), cond(u, depth + 1));
      default: return u.op(265, cond(u, depth + 1), cond(u, depth + 1));
    }
  }
};

TEST_F(SqlWhere, TheGeneratedSqlSelectsEveryRowTheRowTestKeeps) {
  std::mt19937 rows_rng(7);
  const char* names[] = {"A", "AB", "B", "BA", "A%", "", "AAB", "ZZ"};
  // Forty rows from a fixed seed, quantities -3..21 and names from the generator's words, so every
  // run sees the same table.
  for (int i = 1; i <= 40; ++i)
    sqlrec::put_row(h_, image(i, static_cast<int32_t>(rows_rng() % 25) - 3, names[rows_rng() % 8]));
  SqlTable* st = sql_table(h_);
  int exact_checked = 0, scanned = 0;
  for (unsigned seed = 1; seed <= 300; ++seed) {
    SCOPED_TRACE(seed);
    Gen g(this, seed);
    Unit u;
    int root = g.cond(u, 0);
    ASSERT_EQ(attach(u, root), 1);
    sqlrec::rec().log.clear();
    int32_t counted = count();
    if (counted < 0) {
      // The row test itself failed on a row (an overflow...): the error is
      // answered, never a count.
      detach_all();
      continue;
    }
    // The rows the row test keeps, evaluated here one by one.
    std::set<int> kept;
    for (const sqlrec::Row& r : sqlrec::rec().rows[h_]) {
      // Copies each stored row into the table's record buffer and runs the row test on it
      // directly, giving the expected set of kept row ids.
      std::memcpy(st->fsr->rec, r.rec.data(), r.rec.size());
      if (fsrtst(st->fsr, 0) == 1) kept.insert(r.id);
      raz_err();
    }
    std::string s = statement();
    ASSERT_FALSE(s.empty());
    // The rows the generated statement selects.
    size_t colon = s.find(": ");
    size_t binds = s.rfind(" [");
    std::string text = s.substr(colon + 2, binds - colon - 2);
    sqlrec::Stmt stmt = sqlrec::parse(text);
    bool ok = true;
    // The binds recorded for the current statement of handle h_, slot 0, in the order of the ?
    // marks.
    std::vector<sqlrec::V> bv = sqlrec::rec().cur[{h_, 0}].binds;
    if (s.rfind("readint", 0) == 0) {
      // Fully expressed: the database's count is the answer.
      EXPECT_EQ(counted, static_cast<int32_t>(kept.size())) << s;
      // Exact equality with the kept rows is checked only on this path.
      ++exact_checked;
      detach_all();
      continue;
    }
    ++scanned;
    // Runs the parsed statement over the stored rows; each kept row must be selected, while extra
    // selected rows are allowed because the row test filters them afterwards.
    std::vector<int> sel = sqlrec::select_ids(stmt, bv, &ok);
    ASSERT_TRUE(ok) << s;
    std::set<int> selected(sel.begin(), sel.end());
    for (int id : kept) EXPECT_TRUE(selected.count(id)) << s << " misses row " << id;
    // The answered count still equals the row test's own count, whatever the SQL selected first.
    EXPECT_EQ(counted, static_cast<int32_t>(kept.size()));
    detach_all();
  }
  // Both ways ran: some conditions fully in SQL, the others row by row.
  EXPECT_GT(exact_checked, 10);
  // Both thresholds make sure the 300 seeds exercised the fully-SQL path and the row-by-row path.
  EXPECT_GT(scanned, 100);
}

}  // namespace
}  // namespace tmr::sqltest
