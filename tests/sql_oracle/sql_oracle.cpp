// sql_oracle.cpp - the generator of random table programs and its model
// of the rows (see sql_oracle.h).

#include "tests/sql_oracle/sql_oracle.h"

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tmr::testkit::sqloracle {
namespace {

// ---------------------------------------------------------------------------
// Values

constexpr int64_t kMntUnit = 1000;  // MNT is held in thousandths (scale 3)
constexpr int64_t kMntMax = 9999999999;  // 9999999.999
constexpr int kIntMax = 2147483647;

// A date as its year, month and day; 0 0 0 is the empty date.
struct Date {
  int y = 0, m = 0, d = 0;
  bool empty() const { return y == 0; }
  int days() const {  // a day number that orders dates (civil from days)
    if (empty()) return 0;
    int yy = y - (m <= 2);
    int era = (yy >= 0 ? yy : yy - 399) / 400;
    int yoe = yy - era * 400;
    int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe + 1;
  }
  static Date from_days(int n) {
    n -= 1;
    int era = (n >= 0 ? n : n - 146096) / 146097;
    int doe = n - era * 146097;
    int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int y = yoe + era * 400;
    int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int mp = (5 * doy + 2) / 153;
    int d = doy - (153 * mp + 2) / 5 + 1;
    int m = mp < 10 ? mp + 3 : mp - 9;
    return {y + (m <= 2), m, d};
  }
  bool operator==(const Date& o) const { return y == o.y && m == o.m && d == o.d; }
};

std::string two(int v) { return (v < 10 ? "0" : "") + std::to_string(v); }

// Wrseq's form of a date (dd/mm/yyyy), zeros for the empty date.
std::string date_out(const Date& d) {
  return d.empty() ? "00/00/0000" : two(d.d) + "/" + two(d.m) + "/" + std::to_string(d.y);
}
// The program's form of a date constant.
std::string date_src(const Date& d) {
  return "[" + std::to_string(d.y) + "/" + std::to_string(d.m) + "/" + std::to_string(d.d) + "]";
}
// The database's form (the test's query): yyyy-mm-dd; the empty date is
// the first day the database holds by the driver's choice, 31 December
// 1599 on kind 2, 1 January 1753 on kind 4.
std::string date_db(const Date& d, int kind) {
  if (d.empty()) return kind == 2 ? "1599-12-31" : "1753-01-01";
  std::string y = std::to_string(d.y);
  while (y.size() < 4) y = "0" + y;
  return y + "-" + two(d.m) + "-" + two(d.d);
}

// A decimal in thousandths as the language writes it: trailing zeros of
// the fraction cut, and the point when nothing is left after it.
std::string mnt_out(int64_t v) {
  std::string s = v < 0 ? "-" : "";
  uint64_t a = v < 0 ? static_cast<uint64_t>(-v) : static_cast<uint64_t>(v);
  s += std::to_string(a / kMntUnit);
  uint64_t f = a % kMntUnit;
  if (f != 0) {
    std::string fs = std::to_string(f);
    while (fs.size() < 3) fs = "0" + fs;
    while (fs.back() == '0') fs.pop_back();
    s += "." + fs;
  }
  return s;
}
// The same as a constant of the program (a decimal point always, so that
// the constant is a decimal even when it is whole).
std::string mnt_src(int64_t v) {
  std::string s = mnt_out(v);
  if (s.find('.') == std::string::npos) s += ".0";
  return s;
}

// A text constant of the program: between double quotes unless it holds
// one.
std::string text_src(const std::string& t) {
  return t.find('"') == std::string::npos ? "\"" + t + "\"" : "'" + t + "'";
}

struct OrtRow {
  int64_t code = 0, qte = 0;
  int64_t mnt = 0;
  std::string lib;
  Date dat;
};

enum Field { kCode, kQte, kMnt, kLib, kDat, kFields };
const char* const kFieldName[] = {"CODE", "QTE", "MNT", "LIB", "DAT"};

// A value of any field's type.
struct Value {
  enum Type { kInt, kDec, kText, kDate } type = kInt;
  int64_t i = 0;  // integer, or decimal in thousandths
  std::string t;
  Date d;
};

Value field_value(const OrtRow& r, int f) {
  switch (f) {
    case kCode: return {Value::kInt, r.code, "", {}};
    case kQte: return {Value::kInt, r.qte, "", {}};
    case kMnt: return {Value::kDec, r.mnt, "", {}};
    case kLib: return {Value::kText, 0, r.lib, {}};
    default: return {Value::kDate, 0, "", r.dat};
  }
}

// The language's comparison of two values: numbers across types, texts by
// characters (a prefix first), dates by day.
int compare(const Value& a, const Value& b) {
  auto sign = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
  if (a.type == Value::kText) return sign(a.t, b.t);
  if (a.type == Value::kDate) return sign(a.d.days(), b.d.days());
  int64_t x = a.type == Value::kDec ? a.i : a.i * kMntUnit;
  int64_t y = b.type == Value::kDec ? b.i : b.i * kMntUnit;
  return sign(x, y);
}

std::string value_src(const Value& v) {
  switch (v.type) {
    case Value::kInt: return std::to_string(v.i);
    case Value::kDec: return mnt_src(v.i);
    case Value::kText: return text_src(v.t);
    default: return date_src(v.d);
  }
}

// ---------------------------------------------------------------------------
// Conditions

// The language's wildcard match: "*" any run, "?" one character, "!" a
// letter, "#" a digit (not drawn), anything else itself.
bool pat_match(const std::string& text, const std::string& p) {
  size_t t = 0, q = 0, star = std::string::npos, mark = 0;
  while (t < text.size()) {
    if (q < p.size() && p[q] == '*') {
      star = ++q;
      mark = t;
    } else if (q < p.size() && (p[q] == '?' || p[q] == text[t])) {
      ++t;
      ++q;
    } else if (star != std::string::npos) {
      q = star;
      t = ++mark;
    } else {
      return false;
    }
  }
  while (q < p.size() && p[q] == '*') ++q;
  return q == p.size();
}

// A Where condition over ORT's fields: its source text, whether a row
// passes it, and what it is made of (the shapes that open faults hit).
struct Cond {
  std::string src;
  std::function<bool(const OrtRow&)> test;
  bool many_ne = false;        // nine or more <> on one column
  bool other_type = false;     // a constant of another type than its field
  bool decimal_const = false;  // a decimal constant
  bool dec_vs_int = false;     // a decimal constant against an integer field
  std::set<std::string> bounds;  // "field value" of its comparisons with constants
};

// ---------------------------------------------------------------------------
// The generator

class Rng {
 public:
  explicit Rng(uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {}
  uint64_t next() {
    s_ ^= s_ << 13;
    s_ ^= s_ >> 7;
    s_ ^= s_ << 17;
    return s_;
  }
  int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
  int range(int lo, int hi) { return lo + below(hi - lo + 1); }
  bool chance(int percent) { return below(100) < percent; }
  template <class T, size_t N>
  const T& pick(const T (&a)[N]) {
    return a[below(static_cast<int>(N))];
  }

 private:
  uint64_t s_;
};


// A text as the database holds it: an empty text is one blank (Oracle
// has no empty texts; the SQL Server driver does the same).
std::string text_db(const std::string& t) { return t.empty() ? " " : t; }

// The rows as the test's query prints them.
std::string ort_text(const std::map<int64_t, OrtRow>& rows, int kind) {
  std::string s;
  for (const auto& [code, r] : rows)
    s += std::to_string(r.code) + "|" + std::to_string(r.qte) + "|" + mnt_out(r.mnt) + "|[" + text_db(r.lib) +
         "]|" + date_db(r.dat, kind) + "\n";
  return s;
}

class Generator {
 public:
  Generator(uint64_t seed, int kind, const Options& o) : rng_(seed), kind_(kind), o_(o) {}

  Program run() {
    // An error ends the program at TRAP, which writes its number.
    src_ = "#<TmrTL> @(#) 1.0.0.0 Oracle\ntmrifs = \";\"\nOpeno \"OUT\", 0\nOnerrgo TRAP\n"
           "File \"ORT\" [ORT], \"ORL\" [ORL]\n";
    // The linked table: a few references, some of them the QTE of rows.
    for (int ref : {-3, 0, 1, 2, 5, 7}) {
      if (!rng_.chance(70) || (ref < 0 && open(kOraNegativeInteger))) continue;
      std::string nom = rng_.pick(kTexts);
      line("[ORL]REF = " + std::to_string(ref));
      line("[ORL]NOM = " + text_src(nom));
      line("Write [ORL]");
      orl_[ref] = nom;
    }
    int first = rng_.range(3, 9);
    for (int k = 0; k < first; ++k) write_row(true);
    for (int k = 0; k < o_.statements; ++k) statement();
    if (rng_.chance(60)) transaction();
    if (!open(kOdbcSqlColumns) && rng_.chance(30)) sql_table(true);
    src_ += "Openo \"\"\nEnd\nTRAP\nWrseq \"err\", errn\nOpeno \"\"\nEnd\n";
    Program p;
    p.source = src_;
    p.out = out_;
    p.ort = ort_text(rows_, kind_);
    for (const auto& [ref, nom] : orl_) p.orl += std::to_string(ref) + "|[" + text_db(nom) + "]\n";
    p.shapes = shapes_;
    return p;
  }

 private:
  static constexpr const char* kTexts[] = {
      "a", "b", "ab", "abc", "B", "it's", "say \"x\"", "50%", "a_b", "a%b", "a ", "ab  ", " a", "zz", "Z",
      "", "0", "x*y", "__", "%"};

  bool open(Fault f) const {
    if (!(o_.open & f)) return false;
    for (const FaultName& n : kFaults)
      if (n.fault == f) return n.kind == 0 || n.kind == kind_;
    return true;
  }

  void line(const std::string& s) { src_ += s + "\n"; }
  // A statement's tag: its letters and its number.
  std::string tag(const char* what) {
    shapes_.push_back(std::to_string(++stmt_) + ":" + what);
    return std::string(what) + std::to_string(stmt_);
  }
  void expect(const std::string& s) { out_ += s + "\n"; }
  std::string wr(const std::string& t, const std::string& items) {
    return "Wrseq \"" + t + "\"" + (items.empty() ? "" : ", " + items);
  }

  // --- values within what every column holds
  int draw_int(bool nonneg) {
    static const int kInts[] = {0, 1, 2, 3, 5, 7, 10, 42, 99, 1000, 123456, 2000000000, -1, -2, -7, -100,
                                -2000000000};
    int v = rng_.chance(60) ? rng_.range(-10, 20) : rng_.pick(kInts);
    if (v < 0 && (nonneg || open(kOraNegativeInteger))) v = -v;
    return v;
  }
  int64_t draw_mnt() {
    static const int64_t kMnts[] = {0, 1, -1, 1000, -1000, 1500, -1500, 999, 12345, kMntMax, -kMntMax,
                                    99999, -99999, 250, 5};
    int64_t v = rng_.chance(50) ? static_cast<int64_t>(rng_.range(-20, 20)) * 250 : rng_.pick(kMnts);
    return fit_mnt(v);
  }
  // A decimal the columns hold: within 7.3, and within 9.999 while the
  // kind 4 column keeps one digit before the point.
  int64_t fit_mnt(int64_t v) const {
    if (open(kOdbcDecimalColumn)) v %= 10 * kMntUnit;
    return v;
  }
  bool mnt_fits(int64_t v) const {
    if (v > kMntMax || v < -kMntMax) return false;
    if (open(kOdbcDecimalColumn) && (v >= 10 * kMntUnit || v <= -10 * kMntUnit)) return false;
    return true;
  }
  // An integer constant of a condition or an assignment: kind 2 binds
  // negative ones as 2^32 + v while that fault is open.
  int64_t konst(int64_t v) const { return v < 0 && open(kOraNegativeInteger) ? -v : v; }
  bool int_fits(int64_t v) const {
    if (v > kIntMax || v < -kIntMax) return false;
    if (v < 0 && open(kOraNegativeInteger)) return false;
    return true;
  }
  Date draw_date() {
    static const Date kDates[] = {{2024, 2, 29}, {2024, 3, 1}, {1999, 12, 31}, {2000, 1, 1}, {2030, 6, 15},
                                  {1970, 1, 1}, {2024, 2, 28}};
    if (rng_.chance(4)) return Date{};
    if (rng_.chance(50)) return rng_.pick(kDates);
    return Date::from_days(Date{2024, 1, 1}.days() + rng_.range(-40, 40));
  }
  OrtRow draw_row(int64_t code) {
    OrtRow r;
    r.code = code;
    r.qte = draw_int(false);
    r.mnt = draw_mnt();
    r.lib = rng_.pick(kTexts);
    r.dat = draw_date();
    return r;
  }
  int64_t draw_code() {
    if (!rows_.empty() && rng_.chance(30)) return existing_code();
    return draw_int(true) % 60 - (open(kOraNegativeInteger) ? 0 : 20);
  }
  int64_t existing_code() {
    auto it = rows_.begin();
    std::advance(it, rng_.below(static_cast<int>(rows_.size())));
    return it->first;
  }

  // --- the record buffer: fields set by the program, read back, cleared
  void set_buffer(const OrtRow& r) {
    line("[ORT]CODE = " + std::to_string(r.code));
    line("[ORT]QTE = " + std::to_string(r.qte));
    line("[ORT]MNT = " + mnt_src(r.mnt));
    line("[ORT]LIB = " + text_src(r.lib));
    line("[ORT]DAT = " + date_src(r.dat));
    buf_ = r;
  }
  static std::string fields_src() {
    return "[ORT]CODE, [ORT]QTE, [ORT]MNT, \"[\" + [ORT]LIB + \"]\", [ORT]DAT";
  }
  static std::string fields_out(const OrtRow& r) {
    return std::to_string(r.code) + ";" + std::to_string(r.qte) + ";" + mnt_out(r.mnt) + ";[" + r.lib + "];" +
           date_out(r.dat);
  }

  // The rows that the table's Filter lets through, in the order of the
  // current key.
  std::vector<const OrtRow*> visible() const {
    std::vector<const OrtRow*> v;
    for (const auto& [code, r] : rows_)
      if (!filter_ || filter_->test(r)) v.push_back(&r);
    if (order_ == 2) std::reverse(v.begin(), v.end());
    return v;
  }

  void write_row(bool fresh) {
    int64_t code = draw_code();
    if (fresh)
      while (rows_.count(code)) code = draw_code() + static_cast<int64_t>(rows_.size());
    OrtRow r = draw_row(code);
    std::string t = tag("w");
    set_buffer(r);
    line("Write [ORT]");
    line(wr(t, "fstat"));
    bool dup = rows_.count(code) > 0;
    expect(t + ";" + (dup ? "3" : "0"));
    if (!dup) rows_[code] = r;
    cur_.reset();
    // Next and Prev go on from the record written.
    if (dup) pos_.reset();
    else pos_ = code;
  }

  // A transaction at the end (it opens the table again at a level of its
  // own): writes, a duplicate key among them now and then, committed or
  // rolled back.
  void transaction() {
    std::string t = tag("tr");
    line("Trbegin \"ORT\" [ORT]");
    std::map<int64_t, OrtRow> before = rows_;
    int n = rng_.range(1, 4);
    bool dup = !rows_.empty() && !open(kOraTransaction) && rng_.chance(50);
    int dup_at = dup ? rng_.below(n) : -1;
    for (int k = 0; k < n; ++k) {
      int64_t code = k == dup_at ? existing_code() : draw_code();
      if (k != dup_at)
        while (rows_.count(code)) code = draw_code() + static_cast<int64_t>(rows_.size());
      OrtRow r = draw_row(code);
      set_buffer(r);
      line("Write [ORT]");
      std::string tk = t + "_" + std::to_string(k);
      line(wr(tk, "fstat"));
      bool d = rows_.count(code) > 0;
      expect(tk + ";" + (d ? "3" : "0"));
      if (!d) rows_[code] = r;
    }
    bool commit = rng_.chance(60);
    line(commit ? "Commit" : "Rollback");
    line(wr(t, "tmrtrans"));
    expect(t + ";0");
    if (!commit) rows_ = before;
  }

  // A loop over a table on an SQL statement of the table's server: CODE,
  // LIB and MNT of every row by CODE. `fewer`: the statement gives one
  // column less than the loop declares, which is an error (error 69, as
  // kind 2 answers); drawn last, the error ends the program.
  void sql_table(bool fewer) {
    std::string t = tag(fewer ? "sqf" : "sq");
    line(std::string("For (Integer A, Char B, Decimal M) From \"") + (kind_ == 2 ? "O" : "S") +
         "\" Sql \"select code_0, lib_0" + (fewer ? "" : ", mnt_0") + " from app.ort order by code_0\" As [SQ]");
    line("  " + wr(t, "[SQ]A, \"[\" + [SQ]B + \"]\", [SQ]M"));
    line("Next");
    if (fewer) {
      expect("err;69");
      return;
    }
    for (const auto& [code, r] : rows_)
      expect(t + ";" + std::to_string(code) + ";[" + r.lib + "];" + mnt_out(r.mnt));
  }

  // Read [ORT] alone after a read: the current record again, as the table
  // holds it now (a Filter it does not pass: status 4).
  void read_curr() {
    if (!cur_ || !rows_.count(*cur_)) return read_key();
    std::string t = tag("rc");
    line("Read [ORT]");
    const OrtRow& r = rows_.at(*cur_);
    after_read(t, filter_ && !filter_->test(r) ? nullptr : &r, 4);
  }

  // --- statements
  void statement() {
    int w = rng_.below(100);
    if (w < 18 || rows_.size() < 3) return write_row(false);
    if (w < 32) return read_key();
    if (w < 40) return read_order();
    if (w < 47) return rewrite();
    if (w < 57) return for_loop();
    if (w < 62) return delete_where();
    if (w < 69) return update_where();
    if (w < 71) return delete_curr();
    if (w < 73) return update_curr();
    if (w < 77) return count();
    if (w < 84) return filter();
    if (w < 88) return columns();
    if (w < 95) return link();
    if (w < 97) return read_curr();
    if (w < 98) return sql_table(false);
    return delete_key();
  }

  // A current record for the statements that work on it: a row read by
  // its code when there is none. False when none could be read.
  bool current() {
    if (!cur_ && order_ == 0 && !rows_.empty()) read_key(true);
    return cur_ && rows_.count(*cur_) && (!filter_ || filter_->test(rows_.at(*cur_)));
  }

  // Read by the key ORTK: =, >, >=, <, <=; `existing`: = on a code of the
  // rows.
  void read_key(bool existing = false) {
    if (order_ != 0) return read_order();
    static const char* const kOps[] = {"=", "=", ">", ">=", "<", "<="};
    std::string op = existing ? "=" : rng_.pick(kOps);
    int64_t v = !existing && (rows_.empty() || rng_.chance(30)) ? draw_code() : existing_code();
    std::string t = tag("r");
    line("Read [ORT]ORTK " + op + " " + std::to_string(v));
    std::vector<const OrtRow*> vis = visible();
    const OrtRow* found = nullptr;
    for (const OrtRow* r : vis) {
      bool ok = op == "=" ? r->code == v : op == ">" ? r->code > v : op == ">=" ? r->code >= v : false;
      if (ok && !found) found = r;
      if ((op == "<" && r->code < v) || (op == "<=" && r->code <= v)) found = r;
    }
    // No record with the value is 5; none above or below it, 4.
    after_read(t, found, op == "=" ? 5 : 4);
  }

  // Read First, Last, Next, Prev on the current key.
  void read_order() {
    static const char* const kModes[] = {"First", "Last", "Next", "Prev"};
    std::string mode = rng_.pick(kModes);
    if ((mode == "Next" || mode == "Prev") && !pos_) mode = "First";
    std::string t = tag("o");
    line("Read [ORT] " + mode);
    std::vector<const OrtRow*> vis = visible();
    const OrtRow* found = nullptr;
    if (mode == "First" && !vis.empty()) found = vis.front();
    if (mode == "Last" && !vis.empty()) found = vis.back();
    if (mode == "Next" || mode == "Prev") {
      int64_t at = *pos_;
      auto before = [&](int64_t a, int64_t b) { return order_ == 2 ? a > b : a < b; };
      if (mode == "Next") {
        for (const OrtRow* r : vis)
          if (before(at, r->code)) {
            found = r;
            break;
          }
      } else {
        for (const OrtRow* r : vis)
          if (before(r->code, at)) found = r;
      }
    }
    after_read(t, found, 4);
  }

  void after_read(const std::string& t, const OrtRow* found, int none) {
    if (!found) {
      line(wr(t, "fstat"));
      expect(t + ";" + std::to_string(none));
      // A read that finds nothing keeps the buffer; Next and Prev are
      // not drawn from there.
      cur_.reset();
      pos_.reset();
      return;
    }
    OrtRow r = *found;
    if (cols_ && cols_extended_) {
      OrtRow c;
      for (int f : *cols_) copy_field(&c, r, f);
      r = c;
    }
    line(wr(t, "fstat, " + fields_src()));
    expect(t + ";0;" + fields_out(r));
    buf_ = r;
    cur_ = pos_ = found->code;
    cur_full_ = !(cols_ && cols_extended_);
  }

  static void copy_field(OrtRow* to, const OrtRow& from, int f) {
    switch (f) {
      case kCode: to->code = from.code; break;
      case kQte: to->qte = from.qte; break;
      case kMnt: to->mnt = from.mnt; break;
      case kLib: to->lib = from.lib; break;
      default: to->dat = from.dat;
    }
  }

  // Rewrite of the current record, read whole, some of its fields changed.
  void rewrite() {
    if (!cur_ || !cur_full_ || !rows_.count(*cur_) || !buf_) return read_key();
    if (cols_ && open(kOdbcRewriteColumns)) return read_key();
    OrtRow r = *buf_;
    std::string t = tag("rw");
    int changes = 0;
    if (rng_.chance(50)) {
      r.qte = draw_int(false);
      line("[ORT]QTE = " + std::to_string(r.qte));
      ++changes;
    }
    if (rng_.chance(50)) {
      r.mnt = draw_mnt();
      line("[ORT]MNT = " + mnt_src(r.mnt));
      ++changes;
    }
    if (rng_.chance(40) || changes == 0) {
      r.lib = rng_.pick(kTexts);
      line("[ORT]LIB = " + text_src(r.lib));
    }
    if (rng_.chance(30)) {
      r.dat = draw_date();
      line("[ORT]DAT = " + date_src(r.dat));
    }
    int status = 0;
    if (rng_.chance(15)) {
      // A new code: a duplicate one is refused.
      int64_t code = draw_code();
      r.code = code;
      line("[ORT]CODE = " + std::to_string(code));
    }
    // Under Columns only the selected fields are written; the others keep
    // what the row holds.
    OrtRow w = rows_.at(*cur_);
    for (int f = 0; f < kFields; ++f)
      if (!cols_ || cols_->count(f)) copy_field(&w, r, f);
    if (w.code != *cur_ && rows_.count(w.code)) status = 3;
    line("Rewrite [ORT]");
    line(wr(t, "fstat"));
    expect(t + ";" + std::to_string(status));
    buf_ = r;
    pos_.reset();
    if (status == 0) {
      rows_.erase(*cur_);
      rows_[w.code] = w;
      cur_ = w.code;
      if (w.code != r.code) cur_.reset();
      else pos_ = w.code;
    } else {
      cur_.reset();
    }
  }

  // A loop over the rows that a Where condition selects.
  void for_loop() {
    std::string t = tag("f");
    std::optional<Cond> c;
    if (rng_.chance(75)) c = condition(false);
    line("For [ORT]" + (c ? " Where " + c->src : ""));
    line("  " + wr(t, fields_src()));
    line("Next");
    for (const OrtRow* r : visible()) {
      if (c && !c->test(*r)) continue;
      OrtRow shown = *r;
      if (cols_) {
        OrtRow s;
        for (int f : *cols_) copy_field(&s, *r, f);
        shown = s;
      }
      expect(t + ";" + fields_out(shown));
    }
    buf_.reset();
    cur_.reset();
    pos_.reset();
  }

  void delete_where() {
    Cond c = condition(true);
    std::string t = tag("d");
    line("Delete [ORT] Where " + c.src);
    int n = 0;
    for (auto it = rows_.begin(); it != rows_.end();) {
      if ((!filter_ || filter_->test(it->second)) && c.test(it->second)) {
        it = rows_.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    counted(t, "tmrdlrec", n);
  }

  // The status of a Delete or an Update, the count of its rows (while it is
  // set) and the rows left, so that a difference shows at the statement.
  void counted(const std::string& t, const char* var, int n) {
    std::string left = std::to_string(rows_.size());
    if (open(kCountsNotSet)) {
      line(wr(t, "fstat, nbrecord([ORT])"));
      expect(t + ";0;" + left);
    } else {
      line(wr(t, std::string("fstat, ") + var + ", nbrecord([ORT])"));
      expect(t + ";0;" + std::to_string(n) + ";" + left);
    }
    // Done row by row, the statement leaves the server on another row.
    cur_.reset();
    pos_.reset();
  }

  // Delete [ORT] alone after a keyed read: the current record only.
  void delete_curr() {
    if (open(kDeleteCurrDeletesAll) || !current()) return read_key();
    std::string t = tag("dc");
    line("Delete [ORT]");
    rows_.erase(*cur_);
    counted(t, "tmrdlrec", 1);
  }

  // Delete by a key comparison on ORTK.
  void delete_key() {
    if (order_ != 0) return delete_where();
    static const char* const kOps[] = {"=", ">", ">=", "<", "<="};
    std::string op = rng_.pick(kOps);
    int64_t v = rows_.empty() || rng_.chance(30) ? draw_code() : existing_code();
    if (filter_ && open(kBoundsWidened) && filter_->bounds.count("CODE " + std::to_string(v))) return count();
    std::string t = tag("dk");
    line("Delete [ORT] Key ORTK " + op + " " + std::to_string(v));
    int n = 0;
    for (auto it = rows_.begin(); it != rows_.end();) {
      int64_t k = it->first;
      bool sel = op == "=" ? k == v : op == ">" ? k > v : op == ">=" ? k >= v : op == "<" ? k < v : k <= v;
      if (sel && (!filter_ || filter_->test(it->second))) {
        it = rows_.erase(it);
        ++n;
      } else {
        ++it;
      }
    }
    counted(t, "tmrdlrec", n);
  }

  // Update with plain and compound assignments on the rows of a condition.
  struct Assign {
    std::string src;
    std::function<void(OrtRow*)> apply;
  };

  // Plain and compound assignments, drawn so that every row of `sel`
  // keeps values its columns hold; "" when none could be drawn.
  std::string assignments(const std::vector<OrtRow*>& sel, std::vector<Assign>* out) {
    std::vector<Assign>& as = *out;
    auto fits = [&](const std::function<void(OrtRow*)>& f) {
      for (OrtRow* r : sel) {
        OrtRow x = *r;
        f(&x);
        if (!int_fits(x.qte) || !mnt_fits(x.mnt)) return false;
      }
      return true;
    };
    int n = rng_.range(1, 3);
    std::set<int> used;
    for (int k = 0; k < n; ++k) {
      int which = rng_.below(6);
      Assign a;
      if (which == 0 && !used.count(kQte)) {
        int v = draw_int(false);
        a = {"[ORT]QTE = " + std::to_string(v), [v](OrtRow* r) { r->qte = v; }};
        used.insert(kQte);
      } else if (which == 1 && !used.count(kQte)) {
        int64_t v = konst(rng_.range(-5, 9));
        char op = "+-*"[rng_.below(3)];
        a = {std::string("[ORT]QTE ") + op + "= " + std::to_string(v),
             [v, op](OrtRow* r) { r->qte = op == '+' ? r->qte + v : op == '-' ? r->qte - v : r->qte * v; }};
        used.insert(kQte);
      } else if (which == 2 && !used.count(kMnt)) {
        int64_t v = draw_mnt();
        char op = "=+-"[rng_.below(3)];
        a = {std::string("[ORT]MNT ") + (op == '=' ? "" : std::string(1, op)) + "= " + mnt_src(v),
             [v, op](OrtRow* r) { r->mnt = op == '=' ? v : op == '+' ? r->mnt + v : r->mnt - v; }};
        used.insert(kMnt);
      } else if (which == 3 && !used.count(kMnt)) {
        a = {"[ORT]MNT *= 2", [](OrtRow* r) { r->mnt *= 2; }};
        used.insert(kMnt);
      } else if (which == 4 && !used.count(kLib)) {
        std::string v = rng_.pick(kTexts);
        a = {"[ORT]LIB = " + text_src(v), [v](OrtRow* r) { r->lib = v; }};
        used.insert(kLib);
      } else if (!used.count(kQte)) {
        // A field from another: QTE takes CODE plus a constant.
        int64_t v = konst(rng_.range(-3, 3));
        a = {"[ORT]QTE = [ORT]CODE + " + std::to_string(v), [v](OrtRow* r) { r->qte = r->code + v; }};
        used.insert(kQte);
      } else {
        continue;
      }
      if (!fits(a.apply)) continue;
      as.push_back(a);
    }
    std::string src;
    for (size_t k = 0; k < as.size(); ++k) src += (k ? ", " : "") + as[k].src;
    return src;
  }

  // Update of the rows of a condition (and of the Filter).
  void update_where() {
    if (open(kOraSetUpdate)) return delete_where();
    // Row by row under Columns, the servers rewrite the selected fields
    // only (kind 4 before: every field, the others empty).
    if (cols_ && (open(kUpdateColumns) || open(kOdbcRewriteColumns))) return delete_where();
    Cond c = condition(true);
    std::vector<OrtRow*> sel;
    for (auto& [code, r] : rows_)
      if ((!filter_ || filter_->test(r)) && c.test(r)) sel.push_back(&r);
    std::vector<Assign> as;
    std::string with = assignments(sel, &as);
    if (with.empty()) return count();
    std::string t = tag("u");
    line("Update [ORT] Where " + c.src + " With " + with);
    for (OrtRow* r : sel)
      for (const Assign& a : as) a.apply(r);
    counted(t, "tmruprec", static_cast<int>(sel.size()));
  }

  // Update without Where after a keyed read: the current record alone.
  void update_curr() {
    if (cols_ && (open(kUpdateColumns) || open(kOdbcRewriteColumns))) return read_key();
    if (!current()) return update_where();
    std::vector<OrtRow*> sel = {&rows_.at(*cur_)};
    std::vector<Assign> as;
    std::string with = assignments(sel, &as);
    if (with.empty()) return count();
    std::string t = tag("uc");
    line("Update [ORT] With " + with);
    for (const Assign& a : as) a.apply(sel[0]);
    counted(t, "tmruprec", 1);
  }

  // nbrecord counts every row, rowcount the rows the Filter lets through.
  void count() {
    std::string t = tag("n");
    line(wr(t, "nbrecord([ORT]), rowcount([ORT])"));
    expect(t + ";" + std::to_string(rows_.size()) + ";" + std::to_string(visible().size()));
    // Counted row by row, rowcount leaves the server on another row.
    pos_.reset();
  }

  // Filter with a condition, and an order of CODE descending now and then;
  // Filter alone ends it. An order given by Order By replaces the key
  // ORTK (reads by its name are not drawn while it is in force).
  void filter() {
    std::string t = tag("fi");
    // While Filter keeps the previous order, a Filter after an order gives
    // one of its own.
    bool explicit_order = ordered_ && open(kFilterKeepsOrder);
    std::string order;
    int next = 0;
    if (rng_.chance(30)) {
      order = " Order By [ORT]CODE Desc";
      next = 2;
    } else if (explicit_order) {
      order = " Order By [ORT]CODE";
      next = 1;
    }
    if (filter_ && rng_.chance(25)) {
      line("Filter [ORT]" + order);
      filter_.reset();
    } else {
      // rowcount counts with it: drawn as for the set-based statements.
      Cond c = condition(true);
      line("Filter [ORT] Where " + c.src + order);
      filter_ = c;
    }
    order_ = next;
    ordered_ |= next != 0;
    line(wr(t, "rowcount([ORT])"));
    expect(t + ";" + std::to_string(visible().size()));
    cur_.reset();
    buf_.reset();
    pos_.reset();
  }

  void columns() {
    std::string t = tag("c");
    if (cols_ && rng_.chance(30)) {
      line("Columns [ORT]");
      cols_.reset();
      cols_extended_ = false;
      return;
    }
    std::set<int> s;
    std::string list;
    for (int f = 0; f < kFields; ++f)
      if (rng_.chance(45)) {
        s.insert(f);
        list += std::string(list.empty() ? "" : ", ") + "[ORT]" + kFieldName[f];
      }
    if (s.empty()) {
      s.insert(kCode);
      list = "[ORT]CODE";
    }
    bool ext = rng_.chance(30);
    line("Columns [ORT](" + list + ")" + (ext ? " Extended" : ""));
    cols_ = s;
    cols_extended_ = ext;
    (void)t;
  }

  // An inner or outer Link on QTE = REF, looped over with a condition.
  void link() {
    if (filter_) {
      // The links read ORT without its Filter.
      bool keeps = ordered_ && open(kFilterKeepsOrder);
      line(keeps ? "Filter [ORT] Order By [ORT]CODE" : "Filter [ORT]");
      filter_.reset();
      order_ = keeps ? 1 : 0;
      cur_.reset();
      pos_.reset();
    }
    if (cols_) {
      line("Columns [ORT]");
      cols_.reset();
      cols_extended_ = false;
    }
    // One of two abbreviations, a Link closing the one before it of the
    // same name; while that fails, eight of their own (a ninth link on ORT
    // is refused).
    if (open(kLinkAgain) && links_ == 8) return count();
    std::string as = std::string("[OL") + (open(kLinkAgain) ? "ABCDEFGH"[links_] : "AB"[rng_.below(2)]) + "]";
    ++links_;
    std::string t = tag("l");
    bool outer = rng_.chance(50);
    line("Link [ORT] With [ORL]ORLK " + std::string(outer ? "~=" : "=") + " [ORT]QTE As " + as);
    std::optional<Cond> c;
    if (rng_.chance(60)) c = condition(false);
    line("For " + as + (c ? " Where " + c->src : ""));
    line("  " + wr(t, "[ORT]CODE, [ORT]QTE, \"[\" + [ORL]NOM + \"]\", [ORL]REF"));
    line("Next");
    // Without Filter and Columns on ORT, the link reads its rows as they
    // are, in the order of ORTK.
    for (const auto& [code, r] : rows_) {
      if (c && !c->test(r)) continue;
      auto l = orl_.find(r.qte);
      if (l == orl_.end() && !outer) continue;
      expect(t + ";" + std::to_string(r.code) + ";" + std::to_string(r.qte) + ";[" +
             (l == orl_.end() ? "" : l->second) + "];" + (l == orl_.end() ? "0" : std::to_string(l->first)));
    }
    buf_.reset();
    cur_.reset();
    pos_.reset();
  }

  // --- conditions
  // `set_based`: the condition of a Delete or an Update, which the servers
  // may run as one statement.
  Cond condition(bool set_based, int depth = 0) {
    int w = rng_.below(100);
    if (depth < 2 && w < 25) {
      Cond a = condition(set_based, depth + 1), b = condition(set_based, depth + 1);
      bool andop = rng_.chance(55);
      Cond c;
      c.src = "(" + a.src + (andop ? " And " : " Or ") + b.src + ")";
      auto ta = a.test, tb = b.test;
      if (andop) c.test = [ta, tb](const OrtRow& r) { return ta(r) && tb(r); };
      else c.test = [ta, tb](const OrtRow& r) { return ta(r) || tb(r); };
      merge(&c, a);
      merge(&c, b);
      return c;
    }
    if (depth < 2 && w < 32) {
      Cond a = condition(set_based, depth + 1);
      Cond c = a;
      c.src = "Not(" + a.src + ")";
      auto ta = a.test;
      c.test = [ta](const OrtRow& r) { return !ta(r); };
      return c;
    }
    if (w < (set_based ? 42 : 36) && !(set_based && open(kWherePartlyDropped))) {
      Cond c = many_ne();
      if (!(set_based && widened(c))) return c;
    }
    for (;;) {
      Cond c = comparison();
      if (set_based && open(kWherePartlyDropped) && (c.other_type || c.many_ne)) continue;
      if (set_based && widened(c)) continue;
      if (c.decimal_const && open(kOraDecimalConstant)) continue;
      if (c.dec_vs_int && open(kOdbcDecimalVsInteger)) continue;
      return c;
    }
  }
  static void merge(Cond* c, const Cond& a) {
    c->bounds.insert(a.bounds.begin(), a.bounds.end());
    c->many_ne |= a.many_ne;
    c->other_type |= a.other_type;
    c->decimal_const |= a.decimal_const;
    c->dec_vs_int |= a.dec_vs_int;
  }

  // A condition of a set-based statement that meets a bound of the Filter
  // at the same value, while the servers take the wider of the two.
  bool widened(const Cond& c) const {
    if (!filter_ || !open(kBoundsWidened)) return false;
    for (const std::string& b : c.bounds)
      if (filter_->bounds.count(b)) return true;
    return false;
  }

  Cond many_ne() {
    int n = rng_.range(9, 12);
    Cond c;
    c.many_ne = true;
    std::vector<int64_t> vs;
    for (int k = 0; k < n; ++k) {
      int64_t v = konst(rows_.empty() || rng_.chance(40) ? rng_.range(-5, 15) : existing_code());
      vs.push_back(v);
      c.src += (k ? " And " : "") + std::string("[ORT]CODE <> ") + std::to_string(v);
      c.bounds.insert("CODE " + std::to_string(v));
    }
    c.src = "(" + c.src + ")";
    c.test = [vs](const OrtRow& r) {
      for (int64_t v : vs)
        if (r.code == v) return false;
      return true;
    };
    return c;
  }

  // pat(LIB, pattern) compared with 0 or 1: the servers turn the forms
  // they can into LIKE, "*" and "?" into "%" and "_", and escape "%" and
  // "_" of the pattern.
  Cond pattern() {
    static const char* const kPatterns[] = {"a*", "*b", "?b", "a?b", "*%*", "*_*", "50%", "a_b", "*'*",
                                            "*", "", "a*b*", "__", "?", "*  ", "Z*"};
    static const struct {
      const char* text;
      int op, c;  // op: 0 =, 1 <>, 2 >, 3 >=, 4 <, 5 <=
    } kForms[] = {{"= 1", 0, 1}, {"= 0", 0, 0}, {"<> 0", 1, 0}, {"> 0", 2, 0},
                  {">= 1", 3, 1}, {"<= 0", 5, 0}, {"< 1", 4, 1}};
    std::string pat = rng_.pick(kPatterns);
    // The patterns that tell the empty text from one blank.
    while (open(kPatEmptyText) && (pat == "?" || pat.empty())) pat = rng_.pick(kPatterns);
    const auto& f = rng_.pick(kForms);
    Cond c;
    c.src = "pat([ORT]LIB, " + text_src(pat) + ") " + f.text;
    int op = f.op, k = f.c;
    c.test = [pat, op, k](const OrtRow& r) {
      int v = pat_match(r.lib, pat) ? 1 : 0;
      switch (op) {
        case 0: return v == k;
        case 1: return v != k;
        case 2: return v > k;
        case 3: return v >= k;
        case 4: return v < k;
        default: return v <= k;
      }
    };
    return c;
  }

  Cond comparison() {
    if (rng_.chance(8)) return pattern();
    static const char* const kOps[] = {"=", "<>", "<", "<=", ">", ">="};
    int op = rng_.below(6);
    int f = rng_.below(kFields);
    Cond c;
    Value k;
    // A value of the rows now and then, so that equality finds some.
    const OrtRow* some = nullptr;
    if (!rows_.empty() && rng_.chance(50)) some = &rows_.at(existing_code());
    switch (f) {
      case kCode:
      case kQte:
        if (rng_.chance(20)) {
          // A decimal constant against an integer column.
          int64_t m = static_cast<int64_t>(rng_.range(-20, 20)) * 500 + (rng_.chance(50) ? 0 : 1);
          if (open(kOraNegativeInteger) && m < 0) m = -m;
          k = {Value::kDec, m, "", {}};
          c.other_type = c.decimal_const = c.dec_vs_int = true;
        } else {
          int64_t v = konst(some ? (f == kCode ? some->code : some->qte) : draw_int(false));
          k = {Value::kInt, v, "", {}};
        }
        break;
      case kMnt:
        if (rng_.chance(25)) {
          int64_t v = konst(some ? some->mnt / kMntUnit : rng_.range(-10, 10));
          k = {Value::kInt, v, "", {}};
          c.other_type = true;
        } else {
          k = {Value::kDec, some ? some->mnt : draw_mnt(), "", {}};
          c.decimal_const = true;
        }
        break;
      case kLib: k = {Value::kText, 0, some ? some->lib : rng_.pick(kTexts), {}}; break;
      default: k = {Value::kDate, 0, "", some ? some->dat : draw_date()};
    }
    bool mirrored = rng_.chance(25);
    c.bounds.insert(std::string(kFieldName[f]) + " " + value_src(k));
    std::string field = std::string("[ORT]") + kFieldName[f];
    c.src = mirrored ? value_src(k) + " " + kOps[op] + " " + field : field + " " + kOps[op] + " " + value_src(k);
    c.test = [f, k, op, mirrored](const OrtRow& r) {
      int s = compare(field_value(r, f), k);
      if (mirrored) s = -s;
      switch (op) {
        case 0: return s == 0;
        case 1: return s != 0;
        case 2: return s < 0;
        case 3: return s <= 0;
        case 4: return s > 0;
        default: return s >= 0;
      }
    };
    return c;
  }

  Rng rng_;
  int kind_;
  Options o_;
  std::string src_, out_;
  std::vector<std::string> shapes_;
  int stmt_ = 0;
  std::map<int64_t, OrtRow> rows_;
  std::map<int, std::string> orl_;
  std::optional<OrtRow> buf_;
  std::optional<int64_t> cur_;  // the code of the current record
  std::optional<int64_t> pos_;  // the code from which Next and Prev go on
  bool cur_full_ = false;   // the buffer holds the whole current record
  std::optional<Cond> filter_;
  int links_ = 0;         // Link statements so far
  int order_ = 0;         // the current key: 0 ORTK, 1 CODE by Filter's order, 2 CODE descending
  bool ordered_ = false;  // a Filter has given an order
  std::optional<std::set<int>> cols_;
  bool cols_extended_ = false;
};

}  // namespace

Program generate(uint64_t seed, int kind, const Options& o) { return Generator(seed, kind, o).run(); }

}  // namespace tmr::testkit::sqloracle
