// sql_stmt.cpp - the executors of Execsql and Anasql.
#include <memory>

#include "core/mem/mem.h"
#include "data/table_client/table_client.h"
#include "data/transactions/transactions.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Packs the request's SQL text and its variable range into the source that exe_sql and dsc_sql
// take.
SqlSrc src_of(const SqlReq& req) {
  return SqlSrc{req.text, static_cast<VarDesc*>(req.var), req.var_first, req.var_count};
}

// Stores the integer x into the element of d at storage position pos
// (row-major from 0).
int st_pos(VarDesc* d, int32_t pos, int32_t x) {
  int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
  int nd = give_vrange(d, sizes, lowers, kVarMaxDims);
  if (nd < 0) return nd;
  int16_t idx[kVarMaxDims];
  int64_t rest = pos;
  // Splits pos into indexes from the last dimension, which varies fastest: with sizes {2,3},
  // lowers {1,1} and pos 4, idx[1] is 1+4%3 = 2, rest 1, then idx[0] is 1+1%2 = 2.
  for (int k = nd - 1; k >= 0; --k) {
    idx[k] = static_cast<int16_t>(lowers[k] + rest % sizes[k]);
    rest /= sizes[k];
  }
  TypedValue v{};
  v.type = VT_INT;
  v.integer = x;
  return st_var(d, idx, nd, &v);
}

}  // namespace

int execsql_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  auto req = std::make_unique<SqlReq>();
  int r = sql_src(u, ins.op1, req.get());
  if (r < 0) return r;
  int c = fsrcon(req->kind, req->folder);
  if (c < 0) return c;
  r = exe_sql(c, req->kind, src_of(*req));
  // On success, execution goes on at the next instruction.
  return r < 0 ? r : ins.next;
}

int anasql_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  auto req = std::make_unique<SqlReq>();
  int r = sql_src(u, ins.op1, req.get());
  if (r < 0) return r;
  VarDesc* d = nullptr;
  int32_t first = 0, last = 0;
  EvalTemp other;
  r = ins.op2 != 0 ? ev_dest(u, ins.op2, &d, &first, &last, &other.v) : 0;
  if (r < 0) return r;
  // Only ev_dest's result 1 is accepted; no second operand leaves r at 0 and fails here too.
  if (r != 1) return seterr(E_INVALID, "Anasql");
  int c = fsrcon(req->kind, req->folder);
  if (c < 0) return c;
  auto words = std::make_unique<uint16_t[]>(kDscMax);
  int n = dsc_sql(c, req->kind, src_of(*req), words.get(), kDscMax);
  if (n < 0) return n;
  // Needs n+1 elements, the count and then one per word, computed in 64 bits: T(1..3) with three
  // columns needs 4, so nothing is stored.
  if (static_cast<int64_t>(last) - first + 1 < n + 1) return seterr(E_NINDEX, d->name);
  // The count goes to position first, word k to first+1+k.
  r = st_pos(d, first, n);
  for (int k = 0; k < n && r >= 0; ++k) r = st_pos(d, first + 1 + k, words[k]);
  return r < 0 ? r : ins.next;
}

}  // namespace tmr
