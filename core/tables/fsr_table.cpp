// fsr_table.cpp - the registry of server-side tables (ids 1..255), their
// option words and range blocks, the field reference of server expressions
// and the seam to the server evaluator.
//
// NOTES
// - The registry only points at tables; each FsrTable lives in its table's
//   zone and is unregistered by its driver before the zone is freed. The
//   allocator may free that zone on its own (a request that asks for more
//   memory than can be had frees the requesting zone), so the registry also
//   keeps the zone's handle and forgets a table whose zone is gone before
//   anyone reads it.
// - The evaluator of server expressions belongs to the language (the data
//   room installs it with fsr_set_eval): core evaluates field references
//   itself and hands every other node to it.
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tab_decoders.h"
#include "core/tables/tables.h"
#include "core/units/units.h"

namespace tmr {

namespace {

FsrTable* g_reg[kFsrTables + 1];
ZoneHandle g_regzone[kFsrTables + 1];  // the zone of each entry at registration
FsrEvalFn g_eval = nullptr;

const ExprNode* table_node(const CodeUnit* u, int node) {
  if (u == nullptr || node < 1 || node > u->exp.count || u->exp.buf == nullptr)
    return nullptr;
  return reinterpret_cast<const ExprNode*>(u->exp.buf) + node;
}

}  // namespace

int tblreg(FsrTable* t) {
  for (int id = 1; id <= kFsrTables; ++id) {
    if (tbl_ptr(id) != nullptr) continue;
    ZoneHandle zone = t->zone;
    int32_t reclen = t->reclen;
    uint8_t* rec = t->rec;
    std::memset(static_cast<void*>(t), 0, sizeof *t);
    t->zone = zone;
    t->reclen = reclen;
    t->rec = rec;
    t->id = id;
    t->opt[kOptRange] = -1;
    for (int k = 0; k <= kFsrKeys; ++k) t->kparent[k] = -1;
    g_reg[id] = t;
    g_regzone[id] = zone;
    return id;
  }
  return seterr(E_NFILES, "tblreg");
}

int tblunr(FsrTable* t) {
  if (t == nullptr || t->id < 1 || t->id > kFsrTables || g_reg[t->id] != t)
    return seterr(E_NOTFOUND, "tblunr");
  g_reg[t->id] = nullptr;
  return 0;
}

FsrTable* tbl_ptr(int id) {
  if (id < 1 || id > kFsrTables) return nullptr;
  // A table without a zone (a static one) is never stale.
  if (g_reg[id] != nullptr && g_regzone[id] != 0 && tmg_index(g_regzone[id]) == 0)
    g_reg[id] = nullptr;
  return g_reg[id];
}

FsrTable* tbl_checked(int id) {
  FsrTable* t = tbl_ptr(id);
  if (t == nullptr || tmg_index(g_regzone[id]) == 0 || !tmg_iskept(g_regzone[id])) {
    seterr(E_NOTFOUND, "tbl_ok");
    return nullptr;
  }
  return t;
}

int tbl_ok(int id) { return tbl_checked(id) != nullptr ? 0 : -E_NOTFOUND; }

int32_t tblget(const FsrTable* t, int n) {
  return n >= 0 && n < kFsrOptWords ? t->opt[n] : 0;
}

int tblset(FsrTable* t, int32_t value, int n) {
  if (n < 0 || n >= kFsrOptWords) return seterr(E_INVALID, "tblset");
  t->opt[n] = value;
  return 0;
}

int fsrocf(FsrTable* t, int32_t value, int, const uint8_t* kv1,
           const uint8_t* kv2, int, int) {
  if (t->opt[kOptRange] >= 0) return seterr(E_INVALID, "fsrocf");
  const uint8_t* src[2] = {kv1, kv2};
  for (int i = 0; i < 2; ++i) {
    std::memset(t->range[i], 0, sizeof t->range[i]);
    if (src[i] != nullptr) std::memcpy(t->range[i], src[i], kKeyValSize);
  }
  t->opt[kOptRange] = value;
  return 0;
}

void fsr_set_eval(FsrEvalFn fn) { g_eval = fn; }

int fsr_eval(TypedValue* v, CodeUnit* u, int node) {
  const ExprNode* n = table_node(u, node);
  if (n != nullptr && n->code == ND_FIELD) return fsr_field(v, u, node);
  if (g_eval == nullptr) return seterr(E_NOTAVAIL, "fsr_eval");
  return g_eval(v, u, node);
}

int fsr_fieldat(CodeUnit* u, int node, const uint8_t** at) {
  const ExprNode* n = table_node(u, node);
  if (n == nullptr || n->code != ND_FIELD) return seterr(E_INVALID, "evafsr");
  FsrTable* t = tbl_ptr(n->oper & 0xff);
  if (t == nullptr || t->rec == nullptr) return seterr(E_INVALID, "evafsr");
  int size = valsiz(n->vtype, n->second);
  if (size <= 0 || static_cast<int64_t>(n->first) + size > t->reclen)
    return seterr(E_INVALID, "evafsr");
  *at = t->rec + n->first;
  return size;
}

int fsr_field(TypedValue* v, CodeUnit* u, int node) {
  const uint8_t* at = nullptr;
  int size = fsr_fieldat(u, node, &at);
  if (size < 0) return size;
  const ExprNode* n = table_node(u, node);
  return ld_val(v, at, n->vtype, n->second, 0, static_cast<size_t>(size));
}

}  // namespace tmr
