// sql_text.cpp - the SQL text and the connection text of an SQL
// statement (sql_src, sql_cnx).
//
// NOTES
// - A text longer than one line of the SQL text block (255 characters) is
//   refused (error 50) instead of being cut: a statement cut short would
//   run something else than what was written. Longer statements are given
//   as an array, one line per element.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "data/table_client/table_client.h"
#include "data/table_open/table_open.h"
#include "data/transactions/transactions.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

int kind_of(char k) {
  switch (k) {
    case '3': case 'O': case 'o': return kSqlOracle;
    case '5': case 'S': case 's': return kSqlServer;
    case '6': case 'D': case 'd': return kSqlDb2;
    default: return 0;
  }
}

}  // namespace

int sql_cnx(const char* text, SqlReq* req) {
  const char* colon = std::strchr(text, ':');
  if (colon == nullptr && std::strlen(text) > 1) return seterr(E_FORMAT, text);
  int kind = kind_of(colon != nullptr ? colon[1] : text[0]);
  if (kind == 0) return seterr(E_FORMAT, text);
  req->kind = static_cast<uint8_t>(kind);
  size_t len = colon != nullptr ? static_cast<size_t>(colon - text) : 0;
  if (len > 0) {
    if (len >= sizeof req->folder) len = sizeof req->folder - 1;
    std::memcpy(req->folder, text, len);
    req->folder[len] = 0;
  } else {
    // TMRHSD when set, else the session's own server.
    std::snprintf(req->folder, sizeof req->folder, "%s", hsd_value());
  }
  return 0;
}

int sql_src(CodeUnit* u, int node, SqlReq* req) {
  if (node < 1 || nbepnx(u, node, 0) < 0) return seterr(E_INVALID, "sql_src");
  const ExprNode n = *gtep(u, node);
  if (n.first == 0 || n.second == 0) return seterr(E_INVALID, "sql_src");
  VarDesc* d = nullptr;
  int32_t first = 0, last = 0;
  EvalTemp value;
  int r = ev_dest(u, n.second, &d, &first, &last, &value.v);
  if (r < 0) return r;
  if (r == 1) {
    if (last - first + 1 > 32767) return seterr(E_BOUNDS, d->name);
    req->var = d;
    req->var_first = first;
    req->var_count = static_cast<int16_t>(last - first + 1);
    req->text[0] = 0;
  } else {
    if (value.v.type != VT_LONGTEXT) return seterr(E_TYPE, "sql_src");
    const char16_t* t = value.v.text != nullptr ? wst_buf(value.v.text) : u"";
    int len = 0;
    while (t[len] != 0) {
      if (len == kSqlText - 2) return seterr(E_BOUNDS, "sql_src");
      req->text[len] = t[len];
      ++len;
    }
    req->text[len] = 0;
    req->var = nullptr;
    req->var_first = 0;
    req->var_count = 0;
  }
  char cnx[256];
  r = calstr(cnx, sizeof cnx, u, n.first);
  if (r < 0) return r;
  return sql_cnx(cnx, req);
}

}  // namespace tmr
