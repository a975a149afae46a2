// sql_oracle.h - random table programs for the SQL data servers and the
// model that says what each must do. A seed gives one program over two
// tables, ORT (the table under test) and ORL (the table it is linked
// with); the generator keeps a model of the rows, the record buffer, the
// current record, the Filter, the Columns and the statement it writes
// next, so that every program comes with what it must write to OUT and
// the rows the tables must hold at its end. Nothing here runs the
// runtime: the model is plain C++ over plain values.
//
//   ORT: CODE integer (key ORTK, unique), QTE integer (key ORTQ), MNT
//        decimal 7.3, LIB text of 10, DAT date
//   ORL: REF integer (key ORLK, unique), NOM text of 10
//
//   sqloracle::Options o;               // the shapes that may be drawn
//   sqloracle::Program p = sqloracle::generate(seed, kind, o);
//   p.source                            // the process MENU, for prcomp
//   p.out                               // what it writes to OUT
//   p.ort, p.orl                        // rows at its end (rows_text form)
//
// NOTES
// - Every line written to OUT starts with a tag and the number of the
//   statement in the program, so a difference names the statement.
// - Statements whose outcome the language leaves open are never drawn:
//   the fields of the record after a loop ran to its end, reads by a key
//   name while a Filter's order is in force, values out of a column's
//   range, integer divisions.
// - Options has one switch per fault still open on the servers: a shape
//   that hits it is drawn only when the switch allows it (see
//   Options::open_faults). The long run draws every shape.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tmr::testkit::sqloracle {

// The faults of the servers that the generator can draw shapes for, each
// with the shapes that hit it. A fault listed in Options::open is kept out
// of the programs of the kinds it names.
enum Fault : unsigned {
  kDeleteCurrDeletesAll = 1u << 0,   // Delete [T] after a keyed read deletes every row
  kWherePartlyDropped = 1u << 1,     // 9+ <> on a column, constants of another type: set-based
                                     // Delete/Update/count drop that part of the condition
  kCountsNotSet = 1u << 2,           // tmrdlrec / tmruprec never set
  kFilterKeepsOrder = 1u << 3,       // Filter without Order By keeps the previous one
  kOraDecimalConstant = 1u << 4,     // kind 2: decimal constants of conditions bound wrongly
  kOraNegativeInteger = 1u << 5,     // kind 2: negative integers stored as 2^32 + v
  kOraDecimalScale = 1u << 6,        // kind 2: decimal columns created without their scale
  kOraSetUpdate = 1u << 7,           // kind 2: set-based Update refused (and the refusal
                                     // aborts the transaction)
  kOdbcDecimalColumn = 1u << 8,      // kind 4: decimal columns created numeric(36,34)
  kOdbcRewriteColumns = 1u << 9,     // kind 4: Rewrite after Columns (and Update done row by
                                     // row) blanks the other columns
  kOdbcDecimalVsInteger = 1u << 10,  // kind 4: decimal constant against an integer column refused
  kOraTransaction = 1u << 12,        // kind 2: a statement refused in a transaction (a
                                     // duplicate key) aborts the whole transaction
  kUpdateColumns = 1u << 13,         // kind 2: an Update done row by row under Columns leaves
                                     // the fields outside the selection as they were
  kOdbcSqlColumns = 1u << 14,        // kind 4: a table on an SQL statement that gives fewer
                                     // columns than declared is read all the same
  kBoundsWidened = 1u << 15,         // a set-based statement takes the wider of two bounds of
                                     // one value (A < 5 of the statement, A <= 5 of the Filter)
  kPatEmptyText = 1u << 16,          // pat() in SQL sees an empty text as the blank the
                                     // table holds for it (pat(LIB, "?") = 0 leaves it out)
  kLinkAgain = 1u << 11,             // Link As the abbreviation of a link of the same level:
                                     // error 28 instead of the old link closed
};

struct FaultName {
  Fault fault;
  int kind;  // 0 both kinds, else the kind it is on
  const char* name;
};
inline const FaultName kFaults[] = {
    {kDeleteCurrDeletesAll, 0, "delete-curr-deletes-all"},
    {kWherePartlyDropped, 0, "where-partly-dropped"},
    {kCountsNotSet, 0, "counts-not-set"},
    {kFilterKeepsOrder, 0, "filter-keeps-order"},
    {kOraDecimalConstant, 2, "ora-decimal-constant"},
    {kOraNegativeInteger, 2, "ora-negative-integer"},
    {kOraDecimalScale, 2, "ora-decimal-scale"},
    {kOraSetUpdate, 2, "ora-set-update"},
    {kOdbcDecimalColumn, 4, "odbc-decimal-column"},
    {kOdbcRewriteColumns, 4, "odbc-rewrite-columns"},
    {kOdbcDecimalVsInteger, 4, "odbc-decimal-vs-integer"},
    {kOraTransaction, 2, "ora-transaction"},
    {kUpdateColumns, 2, "update-columns"},
    {kOdbcSqlColumns, 4, "odbc-sql-columns"},
    {kBoundsWidened, 0, "bounds-widened"},
    {kPatEmptyText, 0, "pat-empty-text"},
    {kLinkAgain, 0, "link-again"},
};

// Faults still open on main: the shapes that hit them stay out of the
// fixed set. One line per fault; a line goes when its fix lands.
constexpr unsigned kOpenFaults = 0;

struct Options {
  unsigned open = kOpenFaults;  // faults whose shapes are not drawn
  int statements = 40;          // statements after the first rows
};

struct Program {
  std::string source;
  std::string out;
  std::string ort;  // rows of ORT: code|qte|mnt|[lib]|dat, by code
  std::string orl;  // rows of ORL: ref|[nom], by ref
  std::vector<std::string> shapes;  // the shapes drawn, for the report of a difference
};

// The program of a seed for a kind of table (2 stmora, 4 stmodbc).
Program generate(uint64_t seed, int kind, const Options& o);

}  // namespace tmr::testkit::sqloracle
