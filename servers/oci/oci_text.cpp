// oci_text.cpp - Oracle statement texts as PostgreSQL runs them.
//
//   :n                          -> $n (outside quotes)
//   Select S.seq_T.nextval from dual -> Select nextval('S.seq_T')
//   Create Table ... number(10), varchar2(n), date, blob, clob
//                               -> numeric(10), varchar(n), timestamp(0),
//                                  bytea, text; a first column
//                                  rowid bigint generated always as identity
//   Tablespace x, Storage ( ... ), PCTUSED n, PCTFREE n, NOLOGGING -> ""
//   Create [Unique] Index S.I On ... -> the index name without its schema
//   Alter Index ... LOGGING, Alter View ... Compile -> nothing is run
//   Alter Table T Modify (\nC not NULL,...) -> ALTER COLUMN C SET NOT NULL
//   Alter table T Add C type, ...   -> ADD C type, ADD ...
//   Rename A To B               -> ALTER TABLE A RENAME TO B
//   a Where group "(x.C(+) = y.D)" on table x -> x LEFT JOIN ON the group
//   the dictionary queries (sys.obj$, sys.col$, sys.ind$, sys.icol$,
//   sys.link$, All_Tables)      -> pg_catalog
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

bool starts(const std::string& low, const char* word) { return low.rfind(word, 0) == 0; }

bool is_word(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' || c == '#'; }

// Markers :n -> $n outside quoted texts and names.
std::string markers(const std::string& in) {
  std::string out;
  char quote = 0;
  for (size_t i = 0; i < in.size(); ++i) {
    char c = in[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
      out += c;
      continue;
    }
    if (c == '\'' || c == '"') {
      quote = c;
      out += c;
      continue;
    }
    if (c == ':' && i + 1 < in.size() && std::isdigit(static_cast<unsigned char>(in[i + 1])) &&
        (i == 0 || in[i - 1] != ':')) {
      out += '$';
      continue;
    }
    out += c;
  }
  return out;
}

// Replaces every whole-word occurrence of `word` (lower case) in s.
void replace_word(std::string& s, const std::string& low_word, const std::string& by) {
  std::string low = lower(s);
  size_t pos = 0;
  while ((pos = low.find(low_word, pos)) != std::string::npos) {
    bool left = pos == 0 || !is_word(low[pos - 1]);
    size_t end = pos + low_word.size();
    bool right = end >= low.size() || !is_word(low[end]) || low_word.back() == '(';
    if (left && right) {
      s.replace(pos, low_word.size(), by);
      low.replace(pos, low_word.size(), lower(by));
      pos += by.size();
    } else {
      pos = end;
    }
  }
}

void types(std::string& s) {
  replace_word(s, "number(", "numeric(");
  replace_word(s, "number", "numeric");
  replace_word(s, "varchar2(", "varchar(");
  replace_word(s, "date", "timestamp(0)");
  replace_word(s, "blob", "bytea");
  replace_word(s, "clob", "text");
}

// Removes the storage clauses: Tablespace word, Storage ( ... ), PCTUSED n,
// PCTFREE n, NOLOGGING.
void strip_storage(std::string& s) {
  auto cut = [&](const char* key, int words, bool paren) {
    for (;;) {
      std::string low = lower(s);
      size_t p = std::string::npos;
      for (size_t f = low.find(key); f != std::string::npos; f = low.find(key, f + 1)) {
        size_t e = f + std::strlen(key);
        if ((f == 0 || !is_word(low[f - 1])) && (e >= low.size() || !is_word(low[e]))) {
          p = f;
          break;
        }
      }
      if (p == std::string::npos) return;
      size_t e = p + std::strlen(key);
      if (paren) {
        size_t open = s.find('(', e), close = s.find(')', e);
        e = close == std::string::npos ? s.size() : close + 1;
        (void)open;
      } else {
        for (int w = 0; w < words; ++w) {
          while (e < s.size() && std::isspace(static_cast<unsigned char>(s[e]))) ++e;
          while (e < s.size() && !std::isspace(static_cast<unsigned char>(s[e])) && s[e] != ')') ++e;
        }
      }
      s.erase(p, e - p);
    }
  };
  cut("tablespace", 1, false);
  cut("storage", 0, true);
  cut("pctused", 1, false);
  cut("pctfree", 1, false);
  cut("nologging", 0, false);
}

// The names of a "\n(\nA not NULL,\nB not NULL\n)" list.
std::vector<std::string> column_names(const std::string& s, size_t from) {
  std::vector<std::string> out;
  size_t p = s.find('(', from);
  if (p == std::string::npos) return out;
  ++p;
  while (p < s.size()) {
    while (p < s.size() && (std::isspace(static_cast<unsigned char>(s[p])) || s[p] == ',')) ++p;
    if (p >= s.size() || s[p] == ')') break;
    size_t e = p;
    while (e < s.size() && is_word(s[e])) ++e;
    if (e == p) break;
    out.push_back(s.substr(p, e - p));
    p = s.find_first_of(",)", e);
    if (p == std::string::npos) break;
    if (s[p] == ')') break;
  }
  return out;
}

// Outer joins: "From A a, B b Where (( b.X(+) = a.Y) AND ...)" -> the
// groups that name "(+)" become the ON clause of "LEFT JOIN B b".
std::string outer_joins(const std::string& in) {
  if (in.find("(+)") == std::string::npos) return in;
  std::string low = lower(in);
  size_t from = low.find("\nfrom ");
  if (from == std::string::npos) return in;
  // The join opens the Where clause right after the table list, on the
  // same line or on the next.
  size_t where = std::min(low.find(" where ", from), low.find("\nwhere ", from));
  if (where == std::string::npos) return in;
  std::string list = in.substr(from + 6, where - from - 6);
  // The tables of the list.
  std::vector<std::string> tabs;
  for (size_t p = 0; p <= list.size();) {
    size_t c = list.find(", ", p);
    if (c == std::string::npos) c = list.size();
    tabs.push_back(list.substr(p, c - p));
    p = c + 2;
  }
  // The groups of the Where clause up to its end or its next clause.
  size_t body = where + 7;
  size_t end = in.size();
  for (const char* k : {"\norder by", "\nfor update", "\nwhere", "\nand "}) {
    size_t e = low.find(k, body);
    if (e != std::string::npos && e < end) end = e;
  }
  std::string cond = in.substr(body, end - body);
  std::vector<std::string> groups, rest;
  int depth = 0;
  size_t start = 0;
  for (size_t i = 0; i < cond.size(); ++i) {
    if (cond[i] == '(') ++depth;
    if (cond[i] == ')') --depth;
    if (depth == 0 && lower(cond.substr(i, 5)) == " and ") {
      groups.push_back(cond.substr(start, i - start));
      start = i + 5;
      i += 4;
    }
  }
  groups.push_back(cond.substr(start));
  std::string joins = tabs[0];
  std::vector<bool> joined(tabs.size(), false);
  for (size_t t = 1; t < tabs.size(); ++t) {
    std::string alias = tabs[t].substr(tabs[t].rfind(' ') == std::string::npos ? 0 : tabs[t].rfind(' ') + 1);
    std::string on;
    for (auto& g : groups) {
      if (g.empty() || g.find("(+)") == std::string::npos) continue;
      if (g.find(alias + ".") == std::string::npos) continue;
      std::string x = g;
      for (size_t q; (q = x.find("(+)")) != std::string::npos;) x.erase(q, 3);
      on += on.empty() ? x : " AND " + x;
      g.clear();
    }
    if (!on.empty()) {
      joins += " LEFT JOIN " + tabs[t] + " ON " + on;
      joined[t] = true;
    }
  }
  for (size_t t = 1; t < tabs.size(); ++t)
    if (!joined[t]) joins += " CROSS JOIN " + tabs[t];
  std::string kept;
  for (auto& g : groups)
    if (!g.empty()) kept += kept.empty() ? g : " AND " + g;
  std::string out = in.substr(0, from + 6) + joins;
  if (!kept.empty()) out += " Where " + kept + in.substr(end);
  else {
    // A following "\nAnd" opens the Where clause itself.
    std::string tail = in.substr(end);
    if (lower(tail).rfind("\nand ", 0) == 0) tail = "\nWhere " + tail.substr(5);
    out += tail;
  }
  return out;
}

// The dictionary queries, answered from pg_catalog. Object numbers are
// the relations' oids; column numbers count the columns but the row
// identity, from 1.
const char* dictionary(const std::string& low) {
  if (starts(low, "select sys.obj$.obj#"))
    return "select c.oid::int from pg_class c join pg_namespace n on n.oid = c.relnamespace"
           " where upper(n.nspname) = $1 and upper(c.relname) = $2"
           " and c.relkind in ('r', 'v', 'p', 'm')";
  if (starts(low, "select sys.col$.name"))
    return "select upper(attname) from pg_attribute where attrelid = $1::int::oid and attnum > 0"
           " and not attisdropped and attname <> 'rowid' order by attnum";
  if (starts(low, "select sys.obj$.name, to_number(bitand"))
    return "select upper(ci.relname), i.indisunique::int, i.indexrelid::int"
           " from pg_index i join pg_class ci on ci.oid = i.indexrelid"
           " where i.indrelid = $1::int::oid and not i.indisprimary order by ci.relname";
  if (starts(low, "select sys.icol$.obj#"))
    return "select i.indexrelid::int, (select count(*) from pg_attribute a where a.attrelid = i.indrelid"
           " and a.attnum > 0 and a.attnum <= k.attnum and not a.attisdropped"
           " and a.attname <> 'rowid')::int"
           " from pg_index i, unnest(i.indkey) with ordinality as k(attnum, pos)"
           " where i.indrelid = $1::int::oid and not i.indisprimary order by 1, k.pos";
  if (starts(low, "select count(*) from user_tablespaces"))
    return "select count(*)::int from pg_tablespace where upper(spcname) = $1";
  if (starts(low, "select userid from sys.link$")) return "select null::text where $1::text is null";
  if (low.find("from all_tables") != std::string::npos) return "select null::int where false";
  return nullptr;
}

}  // namespace

int oci_translate(const std::string& text, std::string* out) {
  std::string low = lower(text);
  size_t lead = 0;
  while (lead < low.size() && std::isspace(static_cast<unsigned char>(low[lead]))) ++lead;
  low.erase(0, lead);
  std::string s = text.substr(lead);
  if (const char* d = dictionary(low)) {
    *out = d;
    return 0;
  }
  if (starts(low, "select ") && low.find(".nextval from dual") != std::string::npos) {
    size_t b = 7, e = low.find(".nextval from dual");
    *out = "Select nextval('" + s.substr(b, e - b) + "')";
    return 0;
  }
  if (starts(low, "alter index") || (starts(low, "alter view") && low.find(" compile") != std::string::npos)) {
    *out = "";
    return 1;
  }
  s = markers(s);
  if (starts(low, "create table")) {
    types(s);
    strip_storage(s);
    size_t p = s.find('(');
    if (p != std::string::npos)
      s.insert(p + 1, "\nrowid bigint generated always as identity primary key,");
    *out = s;
    return 2;
  }
  if (starts(low, "create index") || starts(low, "create unique index")) {
    strip_storage(s);
    size_t at = lower(s).find("index ") + 6;
    size_t sp = s.find(' ', at);
    size_t dot = s.find('.', at);
    if (dot != std::string::npos && (sp == std::string::npos || dot < sp)) s.erase(at, dot + 1 - at);
    *out = s;
    return 2;
  }
  if (starts(low, "alter table") && low.find(" modify ") != std::string::npos) {
    size_t m = lower(s).find(" modify ");
    std::string head = "ALTER TABLE " + s.substr(12, m - 12);
    std::string cols;
    for (const std::string& c : column_names(s, m))
      cols += (cols.empty() ? " ALTER COLUMN " : ", ALTER COLUMN ") + c + " SET NOT NULL";
    if (cols.empty()) {
      *out = "";
      return 1;
    }
    *out = head + cols;
    return 2;
  }
  if (starts(low, "alter table") && low.find(" add ") != std::string::npos) {
    size_t a = lower(s).find(" add ");
    std::string head = s.substr(0, a) + " ADD ";
    std::string rest = s.substr(a + 5);
    types(rest);
    std::string cols;
    int depth = 0;
    for (char c : rest) {
      if (c == '(') ++depth;
      if (c == ')') --depth;
      if (c == ',' && depth == 0) {
        cols += ", ADD";
        continue;
      }
      cols += c;
    }
    *out = head + cols;
    return 2;
  }
  if (starts(low, "rename ")) {
    *out = "ALTER TABLE " + s.substr(7);
    size_t to = lower(*out).find(" to ");
    if (to != std::string::npos) out->replace(to, 4, " RENAME TO ");
    return 2;
  }
  if (starts(low, "create") || starts(low, "drop") || starts(low, "alter") ||
      starts(low, "grant") || starts(low, "revoke") || starts(low, "truncate")) {
    strip_storage(s);
    *out = s;
    return 2;
  }
  *out = outer_joins(s);
  return 0;
}

}  // namespace tmr
