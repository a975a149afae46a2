// oci_text.cpp - Oracle statement texts as PostgreSQL runs them.
//
// The text is cut into tokens first (blanks, comments, quoted texts,
// quoted names, words, markers, single characters); every rewrite below
// works on words and characters outside quotes and comments, so that a
// value or a comment is never changed, whatever it holds:
//
//   :n                          -> $n
//   S.seq_T.nextval             -> nextval('S.seq_T'); "from dual" dropped
//   Create Table ... number(10), varchar2(n), date, blob, clob
//                               -> numeric(10), varchar(n), timestamp(0),
//                                  bytea, text; a first column
//                                  rowid bigint generated always as identity
//   Tablespace x, Storage ( ... ), PCTUSED n, PCTFREE n, NOLOGGING -> ""
//   Create [Unique] Index S.I On ... -> the index name without its schema
//   Alter Index ..., Alter View ... Compile -> nothing is run
//   Alter Table T Modify (\nC not NULL,...) -> ALTER COLUMN C SET NOT NULL
//   Alter table T Add C type, ...   -> ADD C type, ADD ...
//   Rename A To B               -> ALTER TABLE A RENAME TO B
//   Update T Set S.T.C = ...    -> Set C = ... (a target is never qualified)
//   S.T@L (a table of database link L) -> L.T (the link is schema L)
//   a Where group "(x.C(+) = y.D)" on table x -> x LEFT JOIN ON the group
//   the dictionary queries (sys.obj$, sys.col$, sys.ind$, sys.icol$,
//   sys.link$, "Select W from All_Tables") -> pg_catalog
//
// Any other statement is sent as written (its markers renumbered).
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "servers/oci/oci.h"

namespace tmr {

namespace {

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

bool is_word(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#' ||
         (static_cast<unsigned char>(c) & 0x80) != 0;
}

enum TokKind { kSpace, kComment, kString, kQuoted, kWord, kMarker, kChar };

struct Tok {
  TokKind kind;
  std::string text;
  bool word(const char* w) const { return kind == kWord && lower(text) == w; }
  bool ch(char c) const { return kind == kChar && text[0] == c; }
  bool blank() const { return kind == kSpace || kind == kComment; }
};
using Toks = std::vector<Tok>;

// End of a quoted text starting at i (the quote): past the closing quote
// ('' inside stands for one quote; with `escapes` a backslash takes the
// next character), or the end of the text when it is not closed.
size_t quoted_end(const std::string& s, size_t i, bool escapes) {
  size_t j = i + 1;
  while (j < s.size()) {
    if (escapes && s[j] == '\\') {
      j += 2;
      continue;
    }
    if (s[j] == '\'') {
      if (j + 1 < s.size() && s[j + 1] == '\'') {
        j += 2;
        continue;
      }
      return j + 1;
    }
    ++j;
  }
  return s.size();
}

Toks tokenize(const std::string& s) {
  Toks t;
  size_t i = 0, n = s.size();
  while (i < n) {
    char c = s[i];
    size_t j = i + 1;
    TokKind k = kChar;
    if (std::isspace(static_cast<unsigned char>(c))) {
      while (j < n && std::isspace(static_cast<unsigned char>(s[j]))) ++j;
      k = kSpace;
    } else if (c == '-' && j < n && s[j] == '-') {
      while (j < n && s[j] != '\n') ++j;
      k = kComment;
    } else if (c == '/' && j < n && s[j] == '*') {
      size_t e = s.find("*/", i + 2);
      j = e == std::string::npos ? n : e + 2;
      k = kComment;
    } else if (c == '\'') {
      j = quoted_end(s, i, false);
      k = kString;
    } else if ((c == 'e' || c == 'E') && j < n && s[j] == '\'') {
      j = quoted_end(s, j, true);
      k = kString;
    } else if (c == '"') {
      size_t e = s.find('"', i + 1);
      j = e == std::string::npos ? n : e + 1;
      k = kQuoted;
    } else if (c == '$' && j < n && !std::isdigit(static_cast<unsigned char>(s[j]))) {
      // A dollar-quoted text $tag$...$tag$; else a word.
      size_t e = j;
      while (e < n && (std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_')) ++e;
      if (e < n && s[e] == '$') {
        std::string tag = s.substr(i, e + 1 - i);
        size_t close = s.find(tag, e + 1);
        j = close == std::string::npos ? n : close + tag.size();
        k = kString;
      } else {
        while (j < n && is_word(s[j])) ++j;
        k = kWord;
      }
    } else if (is_word(c)) {
      while (j < n && is_word(s[j])) ++j;
      k = kWord;
    } else if (c == ':' && j < n && std::isdigit(static_cast<unsigned char>(s[j])) &&
               !(i > 0 && s[i - 1] == ':')) {
      while (j < n && std::isdigit(static_cast<unsigned char>(s[j]))) ++j;
      k = kMarker;
    }
    t.push_back(Tok{k, s.substr(i, j - i)});
    i = j;
  }
  return t;
}

std::string join(const Toks& t, size_t from, size_t to) {
  std::string out;
  for (size_t i = from; i < to && i < t.size(); ++i) out += t[i].text;
  return out;
}

// Index of the first significant token at or after i (t.size() when none).
size_t next_sig(const Toks& t, size_t i) {
  while (i < t.size() && t[i].blank()) ++i;
  return i;
}

// The significant tokens, lower-cased, with their indexes.
struct Sig {
  std::vector<size_t> at;
  std::vector<std::string> low;
  explicit Sig(const Toks& t) {
    for (size_t i = 0; i < t.size(); ++i) {
      if (t[i].blank()) continue;
      at.push_back(i);
      low.push_back(t[i].kind == kWord ? lower(t[i].text) : t[i].text);
    }
  }
  const std::string& w(size_t k) const {
    static const std::string none;
    return k < low.size() ? low[k] : none;
  }
  bool starts(std::initializer_list<const char*> words) const {
    size_t k = 0;
    for (const char* w : words)
      if (this->w(k++) != w) return false;
    return true;
  }
};

// Parenthesis depth before each token.
std::vector<int> depths(const Toks& t) {
  std::vector<int> d(t.size() + 1, 0);
  int x = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    d[i] = x;
    if (t[i].ch('(')) ++x;
    if (t[i].ch(')') && x > 0) --x;
  }
  d[t.size()] = x;
  return d;
}

// A token taken out of the text (it counts as a blank from then on).
void erase(Tok& k) {
  k.text.clear();
  k.kind = kComment;
}

// Marks token i and its blanks before the next significant token for
// removal; returns that next significant token.
size_t drop_word(Toks& t, size_t i) {
  erase(t[i]);
  size_t j = i + 1;
  while (j < t.size() && t[j].kind == kSpace) erase(t[j++]);
  return j;
}

void markers(Toks& t) {
  for (Tok& k : t)
    if (k.kind == kMarker) k.text[0] = '$';
}

// A table of a database link, S.T@L (or T@L) -> L.T: the link is the
// schema L of the logged-on database, which holds the tables the link
// reaches (foreign tables of another database, for instance). A column
// the statement qualifies with the table's name, S.T.C, becomes L.T.C.
void links(Toks& t) {
  std::vector<std::pair<std::string, std::string>> seen;  // "s.t", "l"
  for (size_t i = 1; i + 1 < t.size(); ++i) {
    if (!t[i].ch('@') || t[i - 1].kind != kWord || t[i + 1].kind != kWord) continue;
    size_t s = i - 1;
    while (s >= 2 && t[s - 1].ch('.') && t[s - 2].kind == kWord) s -= 2;
    std::string link = lower(t[i + 1].text);
    std::string table = t[i - 1].text;
    if (s + 2 == i - 1) seen.emplace_back(lower(t[s].text) + "." + lower(table), link);
    for (size_t k = s; k <= i + 1; ++k) erase(t[k]);
    t[s].kind = kWord;
    t[s].text = link + "." + table;
  }
  if (seen.empty()) return;
  for (size_t i = 0; i + 3 < t.size(); ++i) {
    if (t[i].kind != kWord || !t[i + 1].ch('.') || t[i + 2].kind != kWord || !t[i + 3].ch('.')) continue;
    if (i > 0 && t[i - 1].ch('.')) continue;
    std::string name = lower(t[i].text) + "." + lower(t[i + 2].text);
    for (const auto& [from, link] : seen)
      if (from == name) t[i].text = link;
  }
}

// S.seq_T.nextval -> nextval('S.seq_T'); a top-level "from dual" at the
// end of a select goes.
void sequences(Toks& t) {
  for (size_t i = 2; i < t.size(); ++i) {
    if (!t[i].word("nextval") || !t[i - 1].ch('.')) continue;
    // The names and points before: name . name . nextval
    size_t s = i - 1;
    for (size_t k = i - 1; k >= 1 && (t[k - 1].kind == kWord || t[k - 1].kind == kQuoted);) {
      s = k - 1;
      if (s >= 1 && t[s - 1].ch('.')) k = s - 1;
      else break;
    }
    if (s == i - 1) continue;
    std::string lit;
    for (char c : join(t, s, i - 1)) {
      if (c == '\'') lit += '\'';
      lit += c;
    }
    t[s].text = "nextval('" + lit + "')";
    t[s].kind = kChar;
    for (size_t k = s + 1; k <= i; ++k) erase(t[k]);
  }
  Sig g(t);
  if (g.w(0) != "select") return;
  std::vector<int> d = depths(t);
  for (size_t k = 1; k + 1 < g.at.size(); ++k) {
    if (g.w(k) != "from" || g.w(k + 1) != "dual" || d[g.at[k]] != 0) continue;
    if (k + 2 < g.at.size() && g.w(k + 2) != "where") continue;
    size_t from = g.at[k];
    while (from > 0 && t[from - 1].kind == kSpace) --from;
    for (size_t x = from; x <= g.at[k + 1]; ++x) erase(t[x]);
    break;
  }
}

// Type words of column definitions from token i on.
void types(Toks& t, size_t i) {
  while (i < t.size() && !t[i].ch('(') && !t[i].word("add")) ++i;
  static const struct {
    const char* from;
    const char* to;
  } map[] = {{"number", "numeric"}, {"varchar2", "varchar"}, {"date", "timestamp(0)"},
             {"blob", "bytea"},     {"clob", "text"}};
  for (; i < t.size(); ++i) {
    if (t[i].kind != kWord) continue;
    std::string w = lower(t[i].text);
    for (const auto& m : map)
      if (w == m.from) t[i].text = m.to;
  }
}

// Removes the storage clauses: Tablespace word, Storage ( ... ), PCTUSED
// n, PCTFREE n, NOLOGGING.
void strip_storage(Toks& t) {
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i].kind != kWord) continue;
    std::string w = lower(t[i].text);
    if (w == "tablespace" || w == "pctused" || w == "pctfree") {
      size_t j = drop_word(t, i);
      if (j < t.size() && !t[j].blank()) erase(t[j]);
    } else if (w == "nologging") {
      erase(t[i]);
    } else if (w == "storage") {
      size_t j = next_sig(t, i + 1);
      if (j >= t.size() || !t[j].ch('(')) continue;
      drop_word(t, i);
      int depth = 0;
      for (; j < t.size(); ++j) {
        if (t[j].ch('(')) ++depth;
        if (t[j].ch(')')) --depth;
        erase(t[j]);
        if (depth == 0) break;
      }
    }
  }
}

// The dictionary queries, answered from pg_catalog. Object numbers are
// the relations' oids; column numbers count the columns but the row
// identity, from 1.
const char* dictionary(const Sig& g) {
  if (g.starts({"select", "sys", ".", "obj$", ".", "obj#"}))
    return "select c.oid::int from pg_class c join pg_namespace n on n.oid = c.relnamespace"
           " where upper(n.nspname) = $1 and upper(c.relname) = $2"
           " and c.relkind in ('r', 'v', 'p', 'm')";
  if (g.starts({"select", "sys", ".", "col$", ".", "name"}))
    return "select upper(attname) from pg_attribute where attrelid = $1::int::oid and attnum > 0"
           " and not attisdropped and attname <> 'rowid' order by attnum";
  if (g.starts({"select", "sys", ".", "obj$", ".", "name", ",", "to_number", "(", "bitand"}))
    return "select upper(ci.relname), i.indisunique::int, i.indexrelid::int"
           " from pg_index i join pg_class ci on ci.oid = i.indexrelid"
           " where i.indrelid = $1::int::oid and not i.indisprimary order by ci.relname";
  if (g.starts({"select", "sys", ".", "icol$", ".", "obj#"}))
    return "select i.indexrelid::int, (select count(*) from pg_attribute a where a.attrelid = i.indrelid"
           " and a.attnum > 0 and a.attnum <= k.attnum and not a.attisdropped"
           " and a.attname <> 'rowid')::int"
           " from pg_index i, unnest(i.indkey) with ordinality as k(attnum, pos)"
           " where i.indrelid = $1::int::oid and not i.indisprimary order by 1, k.pos";
  if (g.starts({"select", "count", "(", "*", ")", "from", "user_tablespaces"}))
    return "select count(*)::int from pg_tablespace where upper(spcname) = $1";
  // A link is a schema: its user is the schema's owner.
  if (g.starts({"select", "userid", "from", "sys", ".", "link$"}))
    return "select upper(r.rolname)::text from pg_namespace n join pg_roles r on r.oid = n.nspowner"
           " where upper(n.nspname) = upper($1)";
  // Storage figures of a table (Select PCT_FREE / Initial_Extent from
  // All_Tables ...): none here.
  if (g.w(0) == "select" && g.w(2) == "from" && g.w(3) == "all_tables") return "select null::int where false";
  return nullptr;
}

// Update T Set S.T.C = ..., ... : each target column without its
// qualifiers.
void update_targets(Toks& t, const Sig& g) {
  std::vector<int> d = depths(t);
  size_t k = 1;
  while (k < g.at.size() && !(g.w(k) == "set" && d[g.at[k]] == 0)) ++k;
  ++k;
  while (k < g.at.size()) {
    // A target: name (. name)* followed by '='.
    size_t e = k;
    while (e + 2 < g.at.size() && g.w(e + 1) == "." && g.at[e + 1] == g.at[e] + 1 &&
           g.at[e + 2] == g.at[e + 1] + 1)
      e += 2;
    if (e > k && g.w(e + 1) == "=" && t[g.at[e]].kind != kChar)
      for (size_t x = g.at[k]; x < g.at[e]; ++x) erase(t[x]);
    // On to the next top-level ',' (another assignment) or the end of
    // the list.
    while (k < g.at.size() && !(d[g.at[k]] == 0 && (g.w(k) == "," || g.w(k) == "where" ||
                                                     g.w(k) == "returning")))
      ++k;
    if (k >= g.at.size() || g.w(k) != ",") break;
    ++k;
  }
}

// Outer joins: "From A a, B b Where (( b.X(+) = a.Y) AND ...)": the
// top-level conditions of the Where clause that name "(+)" become the ON
// clause of "LEFT JOIN B b" (b: the qualifier of the column before the
// "(+)"); the tables without one follow as CROSS JOIN.
std::string outer_joins(const Toks& t) {
  auto plus_at = [&](size_t i) {
    return i + 2 < t.size() && t[i].ch('(') && t[i + 1].ch('+') && t[i + 2].ch(')');
  };
  bool any = false;
  for (size_t i = 0; i < t.size() && !any; ++i) any = plus_at(i);
  std::string whole = join(t, 0, t.size());
  if (!any) return whole;
  std::vector<int> d = depths(t);
  auto top = [&](size_t i, const char* w) { return d[i] == 0 && t[i].word(w); };
  size_t from = 0;
  while (from < t.size() && !top(from, "from")) ++from;
  size_t where = from;
  while (where < t.size() && !top(where, "where")) ++where;
  if (where >= t.size()) return whole;
  size_t end = where + 1;
  static const char* const kClauses[] = {"order", "for", "group", "having", "union", "connect", "start"};
  for (; end < t.size(); ++end) {
    bool stop = false;
    for (const char* c : kClauses) stop = stop || top(end, c);
    if (top(end, "or")) return whole;  // conditions that cannot be split
    if (stop) break;
  }
  while (end > where + 1 && t[end - 1].kind == kSpace) --end;
  auto trimmed = [&](size_t a, size_t b) {
    while (a < b && t[a].blank()) ++a;
    while (b > a && t[b - 1].blank()) --b;
    return std::make_pair(a, b);
  };
  // The tables of the list, each with its qualifier (alias, else name).
  struct Table {
    std::string text, qual, on;
  };
  std::vector<Table> tabs;
  for (size_t a = from + 1, i = from + 1; i <= where; ++i) {
    if (i < where && !(d[i] == 0 && t[i].ch(','))) continue;
    auto [x, y] = trimmed(a, i);
    if (x >= y) return whole;
    Table tb{join(t, x, y), "", ""};
    size_t last = y - 1;
    tb.qual = last > x && t[last - 1].kind == kSpace ? lower(t[last].text) : lower(tb.text);
    tabs.push_back(tb);
    a = i + 1;
  }
  // The conditions, split at the top-level And.
  if (tabs.size() < 2) return whole;
  std::vector<std::string> kept;
  for (size_t a = where + 1, i = where + 1; i <= end; ++i) {
    if (i < end && !top(i, "and")) continue;
    auto [x, y] = trimmed(a, i);
    a = i + 1;
    if (x >= y) continue;
    std::string qual, text;
    for (size_t k = x; k < y; ++k) {
      if (plus_at(k)) {
        // The qualifier of the column right before.
        size_t c = k;
        if (c >= 3 && t[c - 2].ch('.') && t[c - 1].kind == kWord) {
          size_t s = c - 3;
          while (s >= 2 && t[s - 1].ch('.') && t[s - 2].kind == kWord) s -= 2;
          qual = lower(join(t, s, c - 2));
        }
        k += 2;
        continue;
      }
      text += t[k].text;
    }
    if (text == join(t, x, y)) {
      kept.push_back(text);
      continue;
    }
    auto tb = std::find_if(tabs.begin() + 1, tabs.end(), [&](const Table& b) { return b.qual == qual; });
    if (qual.empty() || tb == tabs.end()) return whole;
    tb->on += tb->on.empty() ? text : " AND " + text;
  }
  std::string out = join(t, 0, from + 1) + " " + tabs[0].text;
  for (size_t i = 1; i < tabs.size(); ++i)
    if (!tabs[i].on.empty()) out += " LEFT JOIN " + tabs[i].text + " ON " + tabs[i].on;
  for (size_t i = 1; i < tabs.size(); ++i)
    if (tabs[i].on.empty()) out += " CROSS JOIN " + tabs[i].text;
  for (size_t i = 0; i < kept.size(); ++i) out += (i == 0 ? " Where " : " AND ") + kept[i];
  return out + join(t, end, t.size());
}

// Alter Table T Modify (\nA not NULL,\nB not NULL\n): the names of the
// list.
std::vector<std::string> column_names(const Toks& t, size_t from) {
  std::vector<std::string> out;
  size_t p = next_sig(t, from);
  if (p >= t.size() || !t[p].ch('(')) return out;
  int depth = 0;
  bool expect = true;
  for (size_t i = p; i < t.size(); ++i) {
    if (t[i].blank()) continue;
    if (t[i].ch('(')) {
      ++depth;
      if (depth == 1) expect = true;
      continue;
    }
    if (t[i].ch(')')) {
      if (--depth == 0) break;
      continue;
    }
    if (depth == 1 && t[i].ch(',')) {
      expect = true;
      continue;
    }
    if (depth == 1 && expect && t[i].kind == kWord) out.push_back(t[i].text);
    expect = false;
  }
  return out;
}

}  // namespace

int oci_translate(const std::string& text, std::string* out) {
  Toks t = tokenize(text);
  while (!t.empty() && t.front().kind == kSpace) t.erase(t.begin());
  Sig g(t);
  if (const char* q = dictionary(g)) {
    *out = q;
    return 0;
  }
  const std::string& w0 = g.w(0);
  // The session's schema: names without one are found there, then in
  // public. Run on its own, so that no rollback takes it back.
  if (g.starts({"alter", "session", "set", "current_schema", "="}) && g.low.size() == 6 &&
      t[g.at[5]].kind == kWord) {
    *out = "SET search_path TO " + t[g.at[5]].text + ", public";
    return 2;
  }
  if (g.starts({"alter", "index"})) {
    *out = "";
    return 1;
  }
  if (g.starts({"alter", "view"}) && std::find(g.low.begin(), g.low.end(), "compile") != g.low.end()) {
    *out = "";
    return 1;
  }
  markers(t);
  sequences(t);
  links(t);
  if (g.starts({"create", "table"})) {
    types(t, 0);
    strip_storage(t);
    for (Tok& k : t)
      if (k.ch('(')) {
        k.text += "\nrowid bigint generated always as identity primary key,";
        break;
      }
    *out = join(t, 0, t.size());
    return 2;
  }
  if (g.starts({"create", "index"}) || g.starts({"create", "unique", "index"})) {
    strip_storage(t);
    size_t k = g.w(1) == "index" ? 2 : 3;
    if (k + 2 < g.at.size() && g.w(k + 1) == "." && g.at[k + 1] == g.at[k] + 1 &&
        g.at[k + 2] == g.at[k + 1] + 1) {
      erase(t[g.at[k]]);
      erase(t[g.at[k + 1]]);
    }
    *out = join(t, 0, t.size());
    return 2;
  }
  if (g.starts({"alter", "table"})) {
    std::vector<int> d = depths(t);
    for (size_t k = 3; k < g.at.size(); ++k) {
      if (d[g.at[k]] != 0) continue;
      if (g.w(k) == "modify") {
        std::string cols;
        for (const std::string& c : column_names(t, g.at[k] + 1))
          cols += (cols.empty() ? " ALTER COLUMN " : ", ALTER COLUMN ") + c + " SET NOT NULL";
        if (cols.empty()) {
          *out = "";
          return 1;
        }
        *out = "ALTER TABLE " + join(t, g.at[2], g.at[k - 1] + 1) + cols;
        return 2;
      }
      if (g.w(k) == "add") {
        t[g.at[k]].text = "ADD";
        types(t, g.at[k]);
        for (size_t i = g.at[k]; i < t.size(); ++i)
          if (d[i] == 0 && t[i].ch(',')) t[i].text = ", ADD";
        break;
      }
    }
  }
  if (w0 == "rename") {
    size_t to = std::find(g.low.begin() + 1, g.low.end(), "to") - g.low.begin();
    if (to > 1 && to + 1 < g.low.size()) {
      t[g.at[0]].text = "ALTER TABLE";
      t[g.at[to]].text = "RENAME TO";
      *out = join(t, 0, t.size());
      return 2;
    }
  }
  if (w0 == "create" || w0 == "drop" || w0 == "alter" || w0 == "grant" || w0 == "revoke" ||
      w0 == "truncate") {
    strip_storage(t);
    *out = join(t, 0, t.size());
    return 2;
  }
  if (w0 == "update") update_targets(t, Sig(t));
  *out = outer_joins(t);
  return 0;
}

}  // namespace tmr
