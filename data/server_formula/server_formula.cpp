// server_formula.cpp - the table server's node table and its server-only
// evaluators: field reference (336), key comparison (335) and server
// process call (350); evafsr, the evaluation entry.
//
// NOTES
// - The allowed operators, constants and built-ins keep the runtime's own
//   evaluators (copied from the runtime's list); everything else refuses.
// - Key comparison: the mode must require a key value (ModeBits 8), so
//   modes 0..4 and 10..15 are refused with error 10.
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "core/wire/wire.h"
#include "data/server_formula/server_formula.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

NodeTable g_srv;
bool g_ready = false;

// Built-in functions allowed on the server, by keyword number.
constexpr int kBuiltins[] = {2,  6,  28, 30, 31, 37, 38, 39, 40, 41, 42, 43,
                             44, 45, 46, 47, 48, 49, 50, 53, 54, 55, 56, 57,
                             58, 59, 65, 73, 74, 75, 76, 77, 78, 79, 90, 94,
                             95, 96, 98, 99, 100, 101, 102, 115};
constexpr int kConstants[] = {ND_INT, ND_DCB, ND_DATE, ND_STR16};

// Puts `t` in force for a scope and restores the previous table on every
// path.
class ActiveTable {
 public:
  explicit ActiveTable(NodeTable* t) : prev_(node_use(t)) {}
  ~ActiveTable() { node_use(prev_); }
  ActiveTable(const ActiveTable&) = delete;
  ActiveTable& operator=(const ActiveTable&) = delete;

 private:
  NodeTable* prev_;
};

const ExprNode* node_at(const CodeUnit* u, int node) {
  if (u == nullptr || node < 1 || node > u->exp.count || u->exp.buf == nullptr)
    return nullptr;
  return reinterpret_cast<const ExprNode*>(u->exp.buf) + node;
}

// 1 or 0 by a comparison result and the mode's bits.
int by_bits(int c, int bits) {
  return ((c < 0 && (bits & kMbBelow) != 0) || (c > 0 && (bits & kMbAbove) != 0) ||
          (c == 0 && (bits & kMbEqual) != 0))
             ? 1
             : 0;
}

int nd_field(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return fsr_field(v, u, node_no(u, n));
}

int nd_keycmp(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  int bits = mode_bits(n->oper);
  if ((bits & kMbNeedKey) == 0) return seterr(E_TYPE, "335");
  ExprNode self = *n;
  FsrTable* t = tbl_ptr(self.vtype & 0xff);
  const ExprNode* key = node_at(u, self.second);
  if (t == nullptr || key == nullptr || key->code != ND_KEYPART)
    return seterr(E_INVALID, "evafsr");
  int k = key->oper;
  int parts = key->first;
  uint8_t kv[kKeyValSize] = {};
  int pos = 1;
  int node = self.first;
  for (int i = 0; node != 0 && i < kKeyParts; ++i) {
    const ExprNode* p = node_at(u, node);
    if (p == nullptr) return seterr(E_INVALID, "evafsr");
    int next = p->next;
    EvalTemp val;
    int r = calcul(&val.v, u, node);
    if (r < 0) return r;
    int used = pk_val(kv + pos, kKeyValSize - pos, &val.v, 0);
    if (used < 0) return used;
    if (used == 0) break;  // no longer fits: the parts so far
    pos += used;
    kv[0] = static_cast<uint8_t>(i + 1);
    node = next;
  }
  int c = keycmp(t, k, kv, parts);
  if (c < -1) return c;
  val_setint(v, by_bits(c, bits));
  return 0;
}

int nd_proccall(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  ExprNode self = *n;
  int bits = mode_bits(self.oper);
  if (bits == 0) return seterr(E_TYPE, "350");
  EvalTemp want;
  int r = calcul(&want.v, u, self.first);
  if (r < 0) return r;
  const ExprNode* lab = node_at(u, self.second);
  const ExprNode* name = lab != nullptr ? node_at(u, lab->next) : nullptr;
  if (lab == nullptr || name == nullptr) return seterr(E_INVALID, "evafsr");
  char label[kText1Max + 2], proc[kText1Max + 2];
  int name_node = lab->next;
  int first_arg = name->next;
  r = calstr(label, sizeof label, u, self.second);
  if (r >= 0) r = calstr(proc, sizeof proc, u, name_node);
  if (r < 0) return r;
  // Arguments: each evaluated into its value; at most 255.
  int count = 0;
  for (int a = first_arg; a != 0 && count <= 255; ++count) {
    const ExprNode* p = node_at(u, a);
    if (p == nullptr) return seterr(E_INVALID, "evafsr");
    a = p->next;
  }
  if (count > 255) return seterr(E_INDEX, "350");
  TypedValue* args = static_cast<TypedValue*>(
      tmg_dmalloc(sizeof(TypedValue) * static_cast<size_t>(count + 1)));
  if (args == nullptr) return -err_last();
  std::memset(static_cast<void*>(args), 0,
              sizeof(TypedValue) * static_cast<size_t>(count + 1));
  EvalTemp result;
  int a = first_arg;
  for (int i = 0; i < count && r >= 0; ++i) {
    int next = node_at(u, a)->next;
    r = calcul(&args[i], u, a);
    a = next;
  }
  if (r >= 0) r = fsrxprc(self.oper, label, proc, args, count, &result.v);
  int c = 0;
  if (r >= 0) r = cmpval(&result.v, &want.v, &c);
  for (int i = 0; i < count; ++i) tmp_free(&args[i]);
  tmg_dmemfree(args);
  if (r < 0) return r;
  val_setint(v, by_bits(c, bits));
  return 0;
}

int eval_hook(TypedValue* v, CodeUnit* u, int node) { return evafsr(v, u, node); }

}  // namespace

int ini_fsr() {
  if (g_ready) return 0;
  NodeTable std_table;
  node_fill_std(&std_table);
  node_fill_bad(&g_srv);
  for (int code = 256; code <= 272; ++code)
    node_set(&g_srv, code, std_table.fn[code]);
  for (int code : kConstants) node_set(&g_srv, code, std_table.fn[code]);
  for (int code : kBuiltins) node_set(&g_srv, code, std_table.fn[code]);
  node_set(&g_srv, ND_FIELD, nd_field);
  node_set(&g_srv, ND_KEYCMP, nd_keycmp);
  node_set(&g_srv, ND_PROCCALL, nd_proccall);
  fsr_set_eval(eval_hook);
  g_ready = true;
  return 0;
}

NodeTable* fsr_nodes() { return &g_srv; }

int evafsr(TypedValue* v, CodeUnit* u, int node) {
  if (u == nullptr || node < 1 || node > u->exp.count)
    return seterr(E_INVALID, "evafsr");
  if (!g_ready) ini_fsr();
  ActiveTable in_force(&g_srv);
  return calcul(v, u, node);
}

}  // namespace tmr
