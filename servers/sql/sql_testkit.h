// sql_testkit.h - the recording dialect of the SQL layer's tests: a
// CurHooks / SqlDialect pair that writes down every text, bind and call,
// over an in-memory row source that evaluates the statements the layer
// generates (enough SQL for their shapes: conditions with And / Or, the
// comparisons, LIKE ... ESCAPE, IN, + - * /, the built-in functions,
// Order by, count(*), Delete, Update ... Set, Group by ... Having).
//
// Texts of the dialect:
//   column        ALIAS.NAME_0 (the alias while it qualifies, the table
//                 name while an UPDATE or DELETE is built), or NAME_0
//   marker        ?
//   select head   "Select * From NAME ALIAS" (", NAME2 ALIAS2" for a link)
//   table list    "NAME ALIAS" (", NAME2 ALIAS2" for a link)
//   from          nothing
//   row identity  "\nWhere ROWID = ?" / "\nAnd ROWID = ?"
//   lock          " For Update"
//   key part      column, " = ", " >= ", " <= ", " > ", " < ", marker
//   row hint      " /*rows n*/" when rows > 1
//   savepoints    "Savepoint S" / "Rollback to S" / "Release S" (when on)
// Each row of a table has a number (its identity); the table's record
// buffer receives the row fetched.
#pragma once

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/values/values.h"
#include "servers/sql/sql.h"

namespace tmr::sqlrec {

using Bytes = std::vector<uint8_t>;

// ---- values of the row source ----

struct V {
  // Only kinds 1 and 2 are compared by cmp; a null compares with nothing.
  int kind = 0;  // 0 null, 1 number, 2 text
  double num = 0;
  std::u16string text;
};

// Turns a typed value into a number or a UTF-16 text. Integers, doubles, dates and decimals all
// become kind 1.
inline V from_typed(TypedValue* v) {
  V r;
  switch (v->type) {
    case VT_INT: r.kind = 1; r.num = v->integer; break;
    case VT_DOUBLE: r.kind = 1; r.num = v->real; break;
    case VT_DATE: r.kind = 1; r.num = static_cast<double>(v->date); break;
    case VT_DECIMAL: {
      // The decimal is converted on a copy whose text pointer is cleared, so the conversion never
      // touches the caller's text. If the conversion fails the result stays null.
      TypedValue w = *v;
      w.text = nullptr;
      if (todbl(&w) >= 0) {
        r.kind = 1;
        r.num = w.real;
      }
      break;
    }
    case VT_LONGTEXT:
      r.kind = 2;
      // Long text keeps its length, so embedded zero characters survive.
      if (v->text != nullptr) r.text.assign(v->text->text, v->text->len);
      break;
    default: break;
  }
  return r;
}

// Decodes a stored field into a V. Any error the decoder raised is cleared and gives a null, so
// evaluating a row never leaves an error behind.
inline V load(const uint8_t* data, int type, int size) {
  TypedValue v{};
  V r;
  if (ld_val(&v, data, type, size, 0) >= 0) r = from_typed(&v);
  // The decoded text lives in its own zone, which is freed here once it has been copied into r.
  if (v.text != nullptr) tmg_free(v.text->zone);
  raz_err();
  return r;
}

// Cells store their type less 256, and load takes the full type.
inline V cell_value(const SqlCell* c) { return load(c->data, c->type + 256, c->size); }

// Compares numbers by value and texts by UTF-16 code units. Both V must be of the same non-null
// kind.
inline int cmp(const V& a, const V& b) {
  if (a.kind == 1 && b.kind == 1) return a.num < b.num ? -1 : a.num > b.num ? 1 : 0;
  if (a.kind == 2 && b.kind == 2) return a.text < b.text ? -1 : a.text > b.text ? 1 : 0;
  return 2;  // not comparable: every test fails
}

// Formats a value for the bind lists of the log. Numbers print with 15 significant digits, so 20
// prints as 20, and text is quoted with non-ASCII shown as "?".
inline std::string show(const V& v) {
  if (v.kind == 0) return "null";
  if (v.kind == 1) {
    char b[64];
    snprintf(b, sizeof b, "%.15g", v.num);
    return b;
  }
  std::string s = "'";
  for (char16_t c : v.text) s += c < 128 ? static_cast<char>(c) : '?';
  return s + "'";
}

// ---- the recorder ----

struct Row {
  // The identity is unique within its table and starts at 1; rec holds the whole record image.
  int id;
  Bytes rec;
};

// One cursor per (table handle, cursor kind). It keeps the last text, its bound values and the
// matching row ids.
struct Cursor {
  std::string text;
  std::vector<V> binds;
  // pos indexes the next id to fetch. rows holds the count from the last exec or group read.
  std::vector<int> result;  // row ids
  size_t pos = 0;
  int rows = 0;
};

// The single state shared by all hooks and dialect functions: the log, the rows of every table,
// and the cursors.
struct Recorder {
  std::vector<std::string> log;
  std::map<int, std::vector<Row>> rows;  // by table handle
  std::map<int, int> next_id;
  // The identity d_rowid saved, which h_rewrite writes back to and d_samerow compares against.
  std::map<int, int> kept;               // row identity kept (SQL_ROWID)
  // Set by fetch_into to the row it copied last, per table.
  std::map<int, int> current;            // row fetched last
  std::map<std::pair<int, int>, Cursor> cur;
  // Only key 0 is written, by h_execimm, with the row count of its last statement.
  std::map<int, int> last_rows;          // execimm rows
  bool savepoints = false;
  // Copied into the dialect's properties each time dialect() runs, so a change must come before
  // install.
  int props = kDpTextPlus | kDpLength;
  bool no_length_name = false;
  // Results forced on the next call of a hook (0: none).
  int force_execimm = 0;
  int force_exec = 0;
  // Counts the rows h_rewrite has written back.
  int rewrites = 0;
  // The cell SQL_WHERE binds: the kept identity of each table.
  struct KeptCell {
    // Four bytes holding the identity big-endian, which d_where binds as the ROWID marker.
    SqlCell cell{};
    uint8_t data[4]{};
  };
  std::map<int, KeptCell> kcell;
};

// A function-local static, so every test in a process shares it until reset() replaces it.
inline Recorder& rec() {
  static Recorder r;
  return r;
}

// Lists values in bind order, e.g. [20,'BB'] for one number and one text.
inline std::string binds_text(const std::vector<V>& b) {
  std::string s = "[";
  for (size_t i = 0; i < b.size(); ++i) s += (i ? "," : "") + show(b[i]);
  return s + "]";
}

// Stops at the first null cell even when n is larger.
inline std::vector<V> bind_values(SqlBinds* b) {
  std::vector<V> out;
  if (b == nullptr) return out;
  for (int i = 0; i < b->n && b->cell[i] != nullptr; ++i) out.push_back(cell_value(b->cell[i]));
  return out;
}

// ---- SQL evaluation over the rows ----

struct Tok {
  // Words may contain dots, so ITM_.QTY_0 is one token. A string token holds the text between its
  // quotes.
  int kind;  // 0 end, 1 word, 2 number, 3 marker, 4 symbol, 5 string
  std::string s;
};

inline std::vector<Tok> lex(const std::string& t) {
  std::vector<Tok> out;
  size_t i = 0;
  while (i < t.size()) {
    char c = t[i];
    if (c == ' ' || c == '\n' || c == '\t') { ++i; continue; }
    if (c == '/' && i + 1 < t.size() && t[i + 1] == '*') {
      size_t e = t.find("*/", i + 2);
      // An unclosed comment swallows the rest of the text.
      i = e == std::string::npos ? t.size() : e + 2;
      continue;
    }
    if (std::isalpha(static_cast<unsigned char>(c)) || c == '_') {
      size_t j = i;
      while (j < t.size() && (std::isalnum(static_cast<unsigned char>(t[j])) || t[j] == '_' || t[j] == '.')) ++j;
      out.push_back({1, t.substr(i, j - i)});
      i = j;
      continue;
    }
    if (std::isdigit(static_cast<unsigned char>(c))) {
      size_t j = i;
      while (j < t.size() && (std::isdigit(static_cast<unsigned char>(t[j])) || t[j] == '.')) ++j;
      out.push_back({2, t.substr(i, j - i)});
      i = j;
      continue;
    }
    if (c == '?') { out.push_back({3, "?"}); ++i; continue; }
    if (c == '\'') {
      size_t j = i + 1;
      std::string s;
      while (j < t.size() && t[j] != '\'') s += t[j++];
      out.push_back({5, s});
      i = j + 1;
      continue;
    }
    // Two-character operators are tried before single characters, so ">=" never lexes as ">" then
    // "=".
    std::string two = t.substr(i, 2);
    if (two == ">=" || two == "<=" || two == "<>" || two == "!=") {
      out.push_back({4, two});
      i += 2;
      continue;
    }
    // Any other character becomes a one-character symbol, parentheses and commas included.
    out.push_back({4, std::string(1, c)});
    ++i;
  }
  // The final end token lets the parser look one token past any other without bounds checks.
  out.push_back({0, ""});
  return out;
}

// Matches a word token against a keyword regardless of case, so "WHERE" and "Where" are the same.
inline bool kw(const Tok& t, const char* w) {
  if (t.kind != 1 || t.s.size() != std::strlen(w)) return false;
  for (size_t i = 0; i < t.s.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(t.s[i])) != std::tolower(static_cast<unsigned char>(w[i])))
      return false;
  return true;
}

// Matches a LIKE pattern. "%" matches any run, trying each split point recursively, and "_"
// matches one character. A backslash makes the next pattern character literal. Example: "B%"
// matches "BB" by letting "%" take the second B.
inline bool like(const std::u16string& s, const std::u16string& p, size_t i = 0, size_t j = 0) {
  while (j < p.size()) {
    char16_t c = p[j];
    if (c == u'%') {
      for (size_t k = i; k <= s.size(); ++k)
        if (like(s, p, k, j + 1)) return true;
      return false;
    }
    if (c == u'\\' && j + 1 < p.size()) {
      ++j;
      if (i >= s.size() || s[i] != p[j]) return false;
    } else if (c == u'_') {
      if (i >= s.size()) return false;
    } else if (i >= s.size() || s[i] != c) {
      return false;
    }
    ++i;
    ++j;
  }
  // Succeeds only when the text is used up too, so "B_" does not match "BBB".
  return i == s.size();
}

// Evaluates an expression / condition of the generated texts on one row.
struct Eval {
  // The token list and the read position, with p the next token to read.
  const std::vector<Tok>* t;
  size_t p = 0;
  const std::vector<V>* binds;
  // nb starts past any markers that sit before the condition, so the condition's first marker
  // reads the right bind.
  size_t nb = 0;  // next marker
  // Maps a column name to its value in the row being tested.
  std::function<V(const std::string&)> col;
  // Cleared on any parse error, unknown function, missing bind or division by zero; callers then
  // treat the statement as malformed.
  bool ok = true;

  const Tok& at() { return (*t)[p]; }
  bool sym(const char* s) {
    if (at().kind == 4 && at().s == s) { ++p; return true; }
    return false;
  }
  bool word(const char* w) {
    if (kw(at(), w)) { ++p; return true; }
    return false;
  }
  V marker() {
    // Markers take binds in text order. One past the end marks the text as malformed.
    if (nb < binds->size()) return (*binds)[nb++];
    ok = false;
    return V{};
  }
  V primary() {
    const Tok& k = at();
    if (k.kind == 3) { ++p; return marker(); }
    if (k.kind == 2) { ++p; V v; v.kind = 1; v.num = atof(k.s.c_str()); return v; }
    if (k.kind == 5) { ++p; V v; v.kind = 2; for (char c : k.s) v.text += static_cast<char16_t>(static_cast<unsigned char>(c)); return v; }
    if (sym("(")) {
      V v = expr();
      if (!sym(")")) ok = false;
      return v;
    }
    // Unary minus negates only the numeric part.
    if (sym("-")) {
      V v = primary();
      v.num = -v.num;
      return v;
    }
    if (k.kind == 1) {
      std::string name = k.s;
      ++p;
      if (sym("(")) {
        V a = expr();
        std::vector<V> more;
        while (sym(",")) more.push_back(expr());
        if (!sym(")")) ok = false;
        V r;
        std::string f = name;
        for (char& c : f) c = static_cast<char>(toupper(c));
        // Functions are matched by upper-cased name and take their first argument from a. SUBSTR
        // also needs exactly two more arguments.
        if (f == "ABS") { r = a; r.num = a.num < 0 ? -a.num : a.num; }
        else if (f == "LENGTH") { r.kind = 1; r.num = static_cast<double>(a.text.size()); }
        else if (f == "UPPER" || f == "LOWER") {
          r = a;
          for (char16_t& c : r.text)
            if (f == "UPPER" ? (c >= u'a' && c <= u'z') : (c >= u'A' && c <= u'Z')) c ^= 32;
        } else if (f == "CHR") { r.kind = 2; r.text = std::u16string(1, static_cast<char16_t>(a.num)); }
        else if (f == "ASCII") { r.kind = 1; r.num = a.text.empty() ? 0 : a.text[0]; }
        else if (f == "SUBSTR" && more.size() == 2) {
          r.kind = 2;
          // SUBSTR counts from 1, and a start past the end gives an empty text.
          size_t from = static_cast<size_t>(more[0].num) - 1;
          r.text = from < a.text.size() ? a.text.substr(from, static_cast<size_t>(more[1].num)) : u"";
        } else ok = false;
        return r;
      }
      return col(name);
    }
    ok = false;
    ++p;
    return V{};
  }
  V term() {
    V a = primary();
    for (;;) {
      // Multiplication and division bind tighter than + and -, and both work on numbers only.
      if (sym("*")) { V b = primary(); a.num *= b.num; }
      else if (sym("/")) { V b = primary(); if (b.num == 0) ok = false; else a.num /= b.num; }
      else return a;
    }
  }
  V expr() {
    V a = term();
    for (;;) {
      if (sym("+")) {
        V b = term();
        // + joins two texts or adds two numbers. Mixed kinds give a null and an error.
        if (a.kind == 2 && b.kind == 2) a.text += b.text;
        else if (a.kind == 1 && b.kind == 1) a.num += b.num;
        else { ok = false; a = V{}; }
      } else if (sym("-")) {
        V b = term();
        a.num -= b.num;
      } else {
        return a;
      }
    }
  }
  // Parses one comparison, LIKE or IN, or a parenthesised condition.
  bool pred() {
    if (sym("(")) {
      // A parenthesised condition or an expression: try the condition.
      size_t save = p, savenb = nb;
      bool saveok = ok;
      bool c = cond();
      if (sym(")")) {
        // "(a) op b": an expression after all
        if (at().kind == 4 && (at().s == "=" || at().s == "<" || at().s == ">" || at().s == ">=" ||
                               at().s == "<=" || at().s == "<>" || at().s == "!=" || at().s == "+" ||
                               at().s == "-" || at().s == "*" || at().s == "/")) {
          // Rewinding to save - 1 puts the "(" back, so expr() re-reads "(a)" as a parenthesised
          // value. Restoring nb gives back the markers the trial used.
          p = save - 1;
          nb = savenb;
          ok = saveok;
        } else {
          return c;
        }
      } else {
        p = save - 1;
        nb = savenb;
        ok = saveok;
      }
    }
    V a = expr();
    // NOT is taken only between the left value and LIKE or IN, and it inverts their result.
    bool neg = word("NOT");
    if (word("LIKE")) {
      V pat = expr();
      // The token after ESCAPE, the escape string, is skipped, since like() always treats a
      // backslash as the escape.
      if (word("ESCAPE")) ++p;  // the escape character is "\"
      return ((a.kind == 2 && pat.kind == 2) && like(a.text, pat.text)) != neg;
    }
    if (word("IN")) {
      bool found = false;
      if (!sym("(")) ok = false;
      do {
        V b = expr();
        // An entry that cannot be compared with a never counts as found.
        if (cmp(a, b) == 0) found = true;
      } while (sym(","));
      if (!sym(")")) ok = false;
      return found != neg;
    }
    // Any other token is taken as the comparison operator. An unknown one marks an error after the
    // right side has been read.
    const Tok op = at();
    ++p;
    V b = expr();
    int c = cmp(a, b);
    // A null or a mix of kinds fails every comparison, <> included.
    if (c == 2) return false;
    if (op.s == "=") return c == 0;
    if (op.s == "<>" || op.s == "!=") return c != 0;
    if (op.s == "<") return c < 0;
    if (op.s == ">") return c > 0;
    if (op.s == "<=") return c <= 0;
    if (op.s == ">=") return c >= 0;
    ok = false;
    return false;
  }
  bool conj() {
    bool v = pred();
    // And binds tighter than Or. Both sides are always parsed, so markers are used in order even
    // when the result is already known.
    while (word("And")) {
      bool w = pred();
      v = v && w;
    }
    return v;
  }
  bool cond() {
    bool v = conj();
    while (word("Or")) {
      bool w = conj();
      v = v || w;
    }
    return v;
  }
};

// The table the recorder serves under `name` (the first with that name).
inline SqlTable* table_named(const std::string& name) {
  // Searches handles in ascending order, so the lowest open handle with that name wins.
  for (int h = 1; h < kSqlTables; ++h) {
    SqlTable* st = sql_table(h);
    if (st != nullptr && name == st->name) return st;
  }
  return nullptr;
}

// Gets a column's value from a row image by name, ignoring any qualifier before the last dot.
// ROWID gives the row identity. Example: ITM_.QTY_0 finds the column named QTY_0 and decodes it
// from the row bytes.
inline V column(SqlTable* st, const Bytes& row, const std::string& ref, bool* ok, int id = 0) {
  std::string name = ref.substr(ref.rfind('.') == std::string::npos ? 0 : ref.rfind('.') + 1);
  if (name == "ROWID") {
    V v;
    v.kind = 1;
    v.num = id;
    return v;
  }
  for (int c = 0; c < st->ncols; ++c)
    if (name == st->colname[c]) {
      const SqlCell& cell = st->cells[c];
      // The cell points into the table's record buffer. Its offset from the buffer start locates
      // the same field in the stored image.
      return load(row.data() + (cell.data - st->fsr->rec), cell.type + 256, cell.size);
    }
  *ok = false;
  return V{};
}

// Parsed shape of a statement: the table, the condition's token range, the
// order, and what it does.
struct Stmt {
  // Indexes below point into this token list, which ends with an end token.
  std::vector<Tok> toks;
  SqlTable* st = nullptr;
  std::string verb;       // select, count, delete, update, group
  size_t where = 0;       // first token of the condition (0 none)
  // One past the last condition token: the first Order, For or Group after Where, or else the end
  // token.
  size_t where_end = 0;
  size_t set = 0;         // UPDATE: first token after Set
  std::vector<std::pair<std::string, bool>> order;
  // Markers in an UPDATE's Set list come before the condition's markers in the binds, so the
  // condition's first marker is skipped past them.
  size_t skip_binds = 0;  // markers before the condition
};

// Works out the table, verb, condition range and order from a generated text, without full SQL
// grammar. A text that is not Select, DELETE or UPDATE, such as an Insert, gets no table.
inline Stmt parse(const std::string& text) {
  Stmt s;
  s.toks = lex(text);
  auto& t = s.toks;
  size_t i = 0;
  if (kw(t[0], "Select")) {
    // count(*) makes the verb count, though callers treat count the same as select.
    s.verb = t.size() > 2 && kw(t[1], "count") ? "count" : "select";
    while (t[i].kind != 0 && !kw(t[i], "From")) ++i;
    ++i;
    // The token after From is the table name; a following alias token is ignored.
    s.st = table_named(t[i].s);
  } else if (kw(t[0], "DELETE")) {
    s.verb = "delete";
    // Assumes the shape "DELETE From NAME", with the table as the third token.
    i = 2;
    s.st = table_named(t[i].s);
  } else if (kw(t[0], "UPDATE")) {
    s.verb = "update";
    i = 1;
    s.st = table_named(t[i].s);
    while (t[i].kind != 0 && !kw(t[i], "SET")) ++i;
    s.set = i + 1;
  }
  for (size_t k = i; t[k].kind != 0; ++k) {
    // Group anywhere after the table turns the statement into a group read for h_sqlread.
    if (kw(t[k], "Group")) s.verb = "group";
    if (kw(t[k], "Where") && s.where == 0) s.where = k + 1;
    if (kw(t[k], "Order") || kw(t[k], "For") || kw(t[k], "Group")) {
      if (s.where != 0 && s.where_end == 0) s.where_end = k;
    }
    if (kw(t[k], "Order")) {
      // Takes the words after "Order by" up to For, skipping commas and Desc. A column is
      // descending when Desc follows it.
      for (size_t j = k + 2; t[j].kind != 0 && !kw(t[j], "For"); ++j) {
        if (t[j].kind == 1 && !kw(t[j], "Desc")) s.order.push_back({t[j].s, kw(t[j + 1], "Desc")});
      }
    }
  }
  if (s.where != 0 && s.where_end == 0) s.where_end = t.size() - 1;
  // Markers before the condition (UPDATE ... Set a = ?).
  size_t lim = s.where != 0 ? s.where : t.size();
  for (size_t k = 0; k < lim; ++k)
    if (t[k].kind == 3) ++s.skip_binds;
  return s;
}

// Tests one row against the statement's condition, true when there is none. A condition that fails
// to parse or leaves tokens unread sets *ok to false.
inline bool row_passes(Stmt& s, const Bytes& row, const std::vector<V>& binds, bool* ok,
                       int id = 0) {
  if (s.where == 0) return true;
  Eval e;
  // The condition is copied out with its own end token, so parsing stops at Order or For rather
  // than running into them.
  std::vector<Tok> part(s.toks.begin() + static_cast<long>(s.where),
                        s.toks.begin() + static_cast<long>(s.where_end));
  part.push_back({0, ""});
  e.t = &part;
  e.binds = &binds;
  e.nb = s.skip_binds;
  SqlTable* st = s.st;
  e.col = [&](const std::string& n) { return column(st, row, n, &e.ok, id); };
  bool v = e.cond();
  if (!e.ok || e.at().kind != 0) *ok = false;
  return v;
}

// Row ids of table st that the statement selects, in its order.
inline std::vector<int> select_ids(Stmt& s, const std::vector<V>& binds, bool* ok) {
  std::vector<int> ids;
  if (s.st == nullptr) {
    *ok = false;
    return ids;
  }
  auto& rows = rec().rows[s.st->handle];
  // The row identity condition (ROWID = ?) is a bind of its own.
  for (const Row& r : rows) {
    bool pass = row_passes(s, r.rec, binds, ok, r.id);
    if (pass) ids.push_back(r.id);
  }
  if (!s.order.empty()) {
    auto row_of = [&](int id) -> const Bytes& {
      for (const Row& r : rows)
        if (r.id == id) return r.rec;
      return rows[0].rec;
    };
    // Columns are compared in order; equal or incomparable values go on to the next one. Full ties
    // keep identity order, e.g. the two (20, BB) rows sort as 2 then 5.
    std::stable_sort(ids.begin(), ids.end(), [&](int a, int b) {
      for (auto& [c, desc] : s.order) {
        bool k = true;
        int x = cmp(column(s.st, row_of(a), c, &k), column(s.st, row_of(b), c, &k));
        if (x != 0 && x != 2) return desc ? x > 0 : x < 0;
      }
      return a < b;
    });
  }
  return ids;
}

// Null when the row was deleted since its id was taken.
inline Row* row_by_id(int h, int id) {
  for (Row& r : rec().rows[h])
    if (r.id == id) return &r;
  return nullptr;
}

inline void put_row(int h, const Bytes& image) {
  // Identities count per table from 1 and are never reused, even after a delete.
  int id = ++rec().next_id[h];
  rec().rows[h].push_back({id, image});
}

// ---- hooks ----

inline void note(const std::string& s) { rec().log.push_back(s); }
// A length of 0 or less means the text ends at its terminator.
inline std::string tx(const char* text, int len) {
  return len > 0 ? std::string(text, static_cast<size_t>(len)) : std::string(text);
}

// Copies the next surviving row of the cursor into the table's record buffer and records it as the
// current row. It returns kTabNotFound once the ids run out.
inline int fetch_into(int t, Cursor& c) {
  SqlTable* st = sql_table(t);
  while (c.pos < c.result.size()) {
    Row* r = row_by_id(t, c.result[c.pos++]);
    // Ids of rows deleted after the select are skipped.
    if (r == nullptr) continue;
    std::memcpy(st->fsr->rec, r->rec.data(), r->rec.size());
    rec().current[t] = r->id;
    return 0;
  }
  return kTabNotFound;
}

inline int h_end() { note("end"); return 0; }
inline int h_rollback() { note("rollback"); return 0; }
inline int h_open(int t, int kind, int rows, int, int) {
  note("open " + std::to_string(t) + "/" + std::to_string(kind) + (rows > 0 ? " rows " + std::to_string(rows) : ""));
  // Opening replaces any earlier cursor of the same table and kind, so old results are gone.
  rec().cur[{t, kind}] = Cursor{};
  return 0;
}
inline int h_close(int t, int kind, int free) {
  note(std::string(free ? "free " : "close ") + std::to_string(t) + "/" + std::to_string(kind));
  return 0;
}
// Stores the text and a snapshot of the bind values for a later exec. Binds are left out of the
// log for write cursors.
inline int h_prepare(int t, int kind, const char* text, int len, SqlBinds* b) {
  Cursor& c = rec().cur[{t, kind}];
  c.text = tx(text, len);
  c.binds = bind_values(b);
  note("prepare " + std::to_string(t) + "/" + std::to_string(kind) + ": " + c.text +
       (kind == CK_WRITE ? "" : " " + binds_text(c.binds)));
  return 0;
}

// Runs a Delete or Update over the rows its condition selects and reports how many matched. A
// malformed condition fails with E_SYNTAX before anything changes.
inline int run_change(Stmt& s, const std::vector<V>& binds, int32_t* rows) {
  bool ok = true;
  std::vector<int> ids = select_ids(s, binds, &ok);
  if (!ok) return seterr(E_SYNTAX, "sqlrec");
  int h = s.st->handle;
  if (s.verb == "delete") {
    auto& v = rec().rows[h];
    v.erase(std::remove_if(v.begin(), v.end(), [&](const Row& r) {
              return std::find(ids.begin(), ids.end(), r.id) != ids.end();
            }), v.end());
  } else if (s.verb == "update") {
    for (int id : ids) {
      Row* r = row_by_id(h, id);
      // Set expressions read the row as it was before this update, so a later assignment does not
      // see an earlier one's result.
      Bytes before = r->rec;
      // col = expr [, ...] up to the Where
      size_t k = s.set;
      size_t nb = 0;
      while (k < s.toks.size() && s.toks[k].kind != 0 && !kw(s.toks[k], "Where")) {
        std::string target = s.toks[k].s;
        // Skips the target name and its "=". The expression then parses from the value, using the
        // Set markers from the first bind on.
        k += 2;  // name =
        Eval e;
        e.t = &s.toks;
        e.p = k;
        e.binds = &binds;
        e.nb = nb;
        e.col = [&](const std::string& n) { return column(s.st, before, n, &e.ok); };
        V v = e.expr();
        k = e.p;
        nb = e.nb;
        std::string name = target.substr(target.rfind('.') == std::string::npos ? 0 : target.rfind('.') + 1);
        for (int c = 0; c < s.st->ncols; ++c)
          if (name == s.st->colname[c]) {
            const SqlCell& cell = s.st->cells[c];
            TypedValue tv{};
            // Numbers are stored through a double and texts through UTF-16. st_val then converts
            // to the column's type.
            if (v.kind == 1) val_setdbl(&tv, v.num);
            else val_settext(&tv, v.text.data(), static_cast<int>(v.text.size()));
            st_val(r->rec.data() + (cell.data - s.st->fsr->rec), cell.type + 256, cell.size, &tv, 0);
            if (tv.text != nullptr) tmg_free(tv.text->zone);
          }
        if (s.toks[k].s == ",") ++k;
      }
    }
  }
  *rows = static_cast<int32_t>(ids.size());
  return 0;
}

// Runs a one-off statement. Savepoint texts are always recorded and executed, so a forced result
// lands on the next real statement.
inline int h_execimm(const char* text, int len, SqlBinds* b, int32_t* rows) {
  std::string t = tx(text, len);
  std::vector<V> binds = bind_values(b);
  note("execimm: " + t + " " + binds_text(binds));
  if (rows != nullptr) *rows = 0;
  bool sp = t.rfind("Savepoint", 0) == 0 || t.rfind("Rollback", 0) == 0 || t.rfind("Release", 0) == 0;
  if (rec().force_execimm != 0 && !sp) {
    int r = rec().force_execimm;
    rec().force_execimm = 0;
    return r;
  }
  Stmt s = parse(t);
  // A text with no known table, such as Insert or a savepoint, succeeds with 0 rows.
  if (s.st == nullptr) return 0;
  int32_t n = 0;
  int r = run_change(s, binds, &n);
  if (rows != nullptr) *rows = n;
  rec().last_rows[0] = n;
  return r;
}

// Runs a prepared cursor. A write cursor inserts the table's record buffer as a new row; other
// kinds re-run the prepared text as a change.
inline int h_exec(int t, int kind, SqlBinds* b) {
  note("exec " + std::to_string(t) + "/" + std::to_string(kind));
  if (rec().force_exec != 0) {
    int r = rec().force_exec;
    rec().force_exec = 0;
    return r;
  }
  SqlTable* st = sql_table(t);
  Cursor& c = rec().cur[{t, kind}];
  if (kind == CK_WRITE) {
    Bytes image(st->fsr->rec, st->fsr->rec + st->fsr->reclen);
    // Unique keys: a second row with the same key value is refused.
    for (int k = 1; k <= st->nkeys; ++k) {
      if (!st->keys[k].unique) continue;
      for (const Row& r : rec().rows[t]) {
        bool same = true;
        for (int p = 0; p < st->keys[k].nparts && same; ++p)
          same = std::memcmp(r.rec.data() + st->keys[k].off[p], image.data() + st->keys[k].off[p],
                             static_cast<size_t>(st->keys[k].len[p])) == 0;
        if (same) return kTabDup;
      }
    }
    put_row(t, image);
    c.rows = 1;
    return 0;
  }
  Stmt s = parse(c.text);
  int32_t n = 0;
  // Binds passed at exec time replace the ones saved at prepare time.
  int r = run_change(s, b != nullptr ? bind_values(b) : c.binds, &n);
  c.rows = n;
  return r;
}

// Runs a Select, keeps its result on the cursor and fetches the first row into the record buffer.
// The link number only shows in the log.
inline int h_readfirst(int t, const char* text, int len, SqlBinds* b, int link, int kind, int,
                       int, int) {
  Cursor& c = rec().cur[{t, kind}];
  c.text = tx(text, len);
  c.binds = bind_values(b);
  note("read " + std::to_string(t) + "/" + std::to_string(kind) + (link ? " link " + std::to_string(link) : "") +
       ": " + c.text + " " + binds_text(c.binds));
  Stmt s = parse(c.text);
  bool ok = true;
  c.result = select_ids(s, c.binds, &ok);
  c.pos = 0;
  if (!ok) return seterr(E_SYNTAX, "sqlrec");
  return fetch_into(t, c);
}

// Fetches the next row of a cursor that h_readfirst filled.
inline int h_fetch(int t, int, int kind, int) { return fetch_into(t, rec().cur[{t, kind}]); }

inline int h_rows(int t, int kind, int32_t* rows) {
  *rows = rec().cur[{t, kind}].rows;
  return 0;
}

// Serves only the duplicate check's "Group by ... Having" read. It counts groups of more than one
// row and does not evaluate the Having clause. Example: QTY values 10, 20, 20, 30, 20, 40 give one
// such group, so rows becomes 1.
inline int h_sqlread(int t, int kind, int) {
  Cursor& c = rec().cur[{t, kind}];
  note("sqlread " + std::to_string(t) + "/" + std::to_string(kind));
  Stmt s = parse(c.text);
  c.rows = 0;
  if (s.verb != "group" || s.st == nullptr) return kTabNotFound;
  // Select a, b From T Group by a, b Having Count(*) > 1
  std::vector<std::string> cols;
  // The grouped columns are the word tokens between Select and From.
  for (size_t k = 1; k < s.toks.size() && !kw(s.toks[k], "From"); ++k)
    if (s.toks[k].kind == 1) cols.push_back(s.toks[k].s);
  std::map<std::string, int> groups;
  for (const Row& r : rec().rows[t]) {
    std::string key;
    bool ok = true;
    // The group key joins each shown value with "|", e.g. "20|".
    for (auto& cname : cols) key += show(column(s.st, r.rec, cname, &ok)) + "|";
    ++groups[key];
  }
  for (auto& [k, n] : groups)
    if (n > 1) ++c.rows;
  return c.rows > 0 ? 0 : kTabNotFound;
}

// Answers count(*) with the number of selected rows, 6 for the six filled rows with no condition.
inline int h_readint(const char* text, int len, SqlBinds* b, int32_t* value) {
  std::string t = tx(text, len);
  std::vector<V> binds = bind_values(b);
  note("readint: " + t + " " + binds_text(binds));
  Stmt s = parse(t);
  bool ok = true;
  *value = static_cast<int32_t>(select_ids(s, binds, &ok).size());
  return ok ? 0 : seterr(E_SYNTAX, "sqlrec");
}

// Writes the record buffer back over the kept row, the one d_rowid saved, and fails when that row
// is gone.
inline int h_rewrite(int t) {
  SqlTable* st = sql_table(t);
  Row* r = row_by_id(t, rec().kept[t]);
  note("rewrite " + std::to_string(t) + " row " + std::to_string(rec().kept[t]));
  if (r == nullptr) return kTabNotFound;
  std::memcpy(r->rec.data(), st->fsr->rec, r->rec.size());
  ++rec().rewrites;
  return 0;
}

// ---- dialect ----

inline int d_subcol(char* out, int t, int32_t off, int32_t len) {
  // Writes the column covering bytes off to off + len. It is qualified by the table name when
  // aliases are off, or by the alias when the table has one. A partial range becomes SUBSTR with a
  // 1-based start; e.g. off 5, len 2 in QTY (4, 4) gives SUBSTR(ITM_.QTY_0, 2, 2).
  SqlTable* st = sql_table(t);
  if (st == nullptr) return seterr(E_INVALID, "subcol");
  for (int c = 0; c < st->ncols; ++c) {
    int32_t at = static_cast<int32_t>(st->cells[c].data - st->fsr->rec);
    if (off >= at && off + len <= at + st->cells[c].len) {
      std::string q = st->noalias ? std::string(st->name) + "."
                      : (st->flags & kStAlias) != 0 ? std::string(st->alias) + "." : "";
      std::string col = q + st->colname[c];
      if (off != at || len != st->cells[c].len)
        col = "SUBSTR(" + col + ", " + std::to_string(off - at + 1) + ", " + std::to_string(len) + ")";
      snprintf(out, 256, "%s", col.c_str());
      return 0;
    }
  }
  // A range that no single column covers is refused.
  return seterr(E_INVALID, "subcol");
}
inline int d_marker(TextBuf* text, int) { return varcat(text, "?"); }
// Writes one marker per column and binds each column's cell in column order.
inline int d_collist(TextBuf* text, SqlBinds* b, int t, int) {
  SqlTable* st = sql_table(t);
  for (int c = 0; c < st->ncols; ++c) {
    if (c > 0) varcat(text, ", ");
    varcat(text, "?");
    sql_bind(b, &st->cells[c]);
  }
  return 0;
}
inline int d_where(TextBuf* text, SqlBinds* b, SqlTable* st, int markers) {
  // The identity test is added to any existing Where with And, and otherwise opens the Where.
  varcat(text, std::strstr(text->text, "\nWhere ") != nullptr ? "\nAnd ROWID = ?" : "\nWhere ROWID = ?");
  Recorder::KeptCell& k = rec().kcell[st->handle];
  k.cell.data = k.data;
  k.cell.len = 4;
  k.cell.type = 302 - 256;
  k.cell.field = -1;
  int r = sql_bind(b, &k.cell);
  // Returns the marker count including the one just added.
  return r < 0 ? r : markers + 1;
}
inline int d_forupdate(TextBuf* text, int) { return varcat(text, " For Update"); }
// Keeps the identity of the row fetched last and writes it big-endian into the cell d_where binds.
// Example: identity 5 gives 0, 0, 0, 5.
inline int d_rowid(SqlTable* st) {
  int id = rec().current[st->handle];
  rec().kept[st->handle] = id;
  uint8_t* d = rec().kcell[st->handle].data;
  d[0] = static_cast<uint8_t>(id >> 24);
  d[1] = static_cast<uint8_t>(id >> 16);
  d[2] = static_cast<uint8_t>(id >> 8);
  d[3] = static_cast<uint8_t>(id);
  return 0;
}
// The table and the link's tables, as a From clause names them.
inline int d_tables(TextBuf* text, SqlTable* st, int link) {
  varcat(text, st->name);
  if ((st->flags & kStAlias) != 0 && !st->noalias) {
    varcat(text, " ");
    varcat(text, st->alias);
  }
  // Link numbers outside 1 to kSqlLinks or without a link add nothing. Linked handles that are no
  // longer open are skipped.
  if (link >= 1 && link <= kSqlLinks && st->links[link] != nullptr) {
    const SqlLink* l = st->links[link];
    for (int i = 0; i < l->n; ++i) {
      SqlTable* o = sql_table(l->handle[i]);
      if (o == nullptr) continue;
      varcat(text, ", ");
      varcat(text, o->name);
      if ((o->flags & kStAlias) != 0) {
        varcat(text, " ");
        varcat(text, o->alias);
      }
    }
  }
  return 0;
}
inline int d_selhead(TextBuf* text, SqlTable* st, int, int, int, int link, const char*, int) {
  varcat(text, "Select * From ");
  return d_tables(text, st, link);
}
inline int d_colalias(TextBuf* text, SqlTable* st, int mode, int link) {
  // The plain mode gives the full table list; any other mode gives the bare table name.
  return mode == kCaPlain ? d_tables(text, st, link) : varcat(text, st->name);
}
// Returns 0 when the current row is the kept one, and 1 otherwise.
inline int d_samerow(SqlTable* st) { return rec().current[st->handle] == rec().kept[st->handle] ? 0 : 1; }
inline int d_storage(const char*) { return 1; }
inline int d_cnxfile(const char* folder, char*, char*, char* user) {
  snprintf(user, 256, "U_%s", folder);
  return 0;
}
// The select head and the table list name the tables: no joins to add.
inline int d_from(TextBuf*, SqlBinds*, SqlTable*, int, int*) { return 0; }
inline int d_keycmp(TextBuf* text, const char* col, int code, int) {
  // code runs from -2 to 2 and indexes from 0 to 4, so code 0 writes " = ".
  static const char* ops[] = {" < ", " <= ", " = ", " >= ", " > "};
  varcat(text, col);
  varcat(text, ops[code + 2]);
  return varcat(text, "?");
}
inline int d_rowhint(TextBuf* text, int rows) {
  // A single-row read gets no hint, which is why the equal-range read has none.
  if (rows <= 1) return 0;
  return varcat(text, (" /*rows " + std::to_string(rows) + "*/").c_str());
}
inline int d_savepoint(TextBuf* text, int op) {
  // op 0 to 2 picks the statement; varset replaces the text rather than appending to it.
  static const char* t[] = {"Savepoint S", "Rollback to S", "Release S"};
  return varset(text, t[op]);
}
inline int d_typeword(TextBuf* text, const FldDesc* f, int idx, int, int) {
  char b[64];
  snprintf(b, sizeof b, "%.12s_%d T%d", f->name, idx, f->type);
  return varcat(text, b);
}

// Points every cursor hook at the recorder, so every call the layer makes goes through the log or
// the in-memory rows.
inline void hooks(CurHooks* h) {
  h->end = h_end;
  h->rollback = h_rollback;
  h->open = h_open;
  h->close = h_close;
  h->prepare = h_prepare;
  h->execimm = h_execimm;
  h->exec = h_exec;
  h->readfirst = h_readfirst;
  h->fetch = h_fetch;
  h->rows = h_rows;
  h->sqlread = h_sqlread;
  h->readint = h_readint;
}

inline void dialect(SqlDialect* d) {
  d->subcol = d_subcol;
  d->subcol2 = d_subcol;
  d->marker = d_marker;
  d->collist = d_collist;
  d->where = d_where;
  d->forupdate = d_forupdate;
  d->rowid = d_rowid;
  d->selhead = d_selhead;
  d->rewrite = h_rewrite;
  d->colalias = d_colalias;
  d->samerow = d_samerow;
  d->storage = d_storage;
  d->cnxfile = d_cnxfile;
  d->from = d_from;
  d->keycmp = d_keycmp;
  d->rowhint = d_rowhint;
  d->typeword = d_typeword;
  // The savepoint writer is set only when savepoints are on at the time dialect() runs.
  if (rec().savepoints) d->savepoint = d_savepoint;
  // The layer's built-in functions get these names in this order, which are the names Eval's
  // primary() handles.
  static const char* names[kSqlFuncs] = {"ABS", "LENGTH", "CHR", "UPPER", "LOWER", "ASCII", "SUBSTR"};
  for (int i = 0; i < kSqlFuncs; ++i) d->fname[i] = names[i];
  d->props = rec().props;
}

// Registers the recording dialect as driver kind `kind` and opens the
// session. Returns sqlreg's result.
inline int install(int kind = TK_ORACLE) {
  // The driver is copied into a static with the requested kind, so the registered driver outlives
  // this call.
  static const SqlDriver drv{kind, nullptr, hooks, dialect};
  static SqlDriver d2;
  d2 = drv;
  d2.kind = kind;
  int r = sqlreg(&d2);
  if (r < 0) return r;
  // Opens the session with 64 folders and server number 0 after registration succeeds.
  return sql_session_open(64, 0);
}

// Clears all rows, cursors, logs and forced results, and turns savepoints off.
inline void reset() { rec() = Recorder{}; }

// The log joined by newlines (texts keep their own newlines as "\n").
inline std::string joined() {
  std::string s;
  // Every entry, the last included, ends with a newline.
  for (auto& l : rec().log) s += l + "\n";
  return s;
}

}  // namespace tmr::sqlrec
