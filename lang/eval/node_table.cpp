// node_table.cpp - the runtime's node table, the active-table pointer and
// the default entries.
//
// The table is built from the list of node_table_list.h when the program is
// compiled, so it works before any start-up; `ini_nodes` puts it back after
// a test or a tool changed entries. The list's order and row counts are
// checked here at compile time: a row out of order, a code out of range or
// a missing or extra row does not compile.
#include <array>
#include <cstdint>
#include <cstdio>

#include "core/mem/mem.h"
#include "lang/parse/parse.h"
#include "lang/eval/node_table_list.h"

namespace tmr {

namespace {

struct NodeRow {
  int code;
  NodeFn fn;
};

#define TMR_NODE_ROW(code, fn) NodeRow{code, fn},
constexpr NodeRow kBuiltinRows[] = {TMR_NODE_BUILTINS(TMR_NODE_ROW)};
constexpr NodeRow kOperatorRows[] = {TMR_NODE_OPERATORS(TMR_NODE_ROW)};
#undef TMR_NODE_ROW

static_assert(std::size(kBuiltinRows) == kNodeBuiltinRows, "built-in rows");
static_assert(std::size(kOperatorRows) == kNodeOperatorRows, "operator rows");

// Codes ascend strictly within [low, high].
template <size_t N>
constexpr bool ascending(const NodeRow (&rows)[N], int low, int high) {
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].code < low || rows[i].code > high) return false;
    if (i > 0 && rows[i].code <= rows[i - 1].code) return false;
  }
  return true;
}
static_assert(ascending(kBuiltinRows, 1, kKwFunctionMax), "built-in rows ascend");
static_assert(ascending(kOperatorRows, kKwFunctionMax + 1, kNodeCodes - 1),
              "operator rows ascend");

constexpr NodeTable build_std() {
  NodeTable t{};
  for (auto& f : t.fn) f = bad_node;
  for (const NodeRow& r : kBuiltinRows) t.fn[r.code] = r.fn;
  for (const NodeRow& r : kOperatorRows) t.fn[r.code] = r.fn;
  return t;
}

constexpr NodeTable kStd = build_std();

}  // namespace

constinit NodeTable node_std = kStd;
constinit NodeTable* g_node_active = &node_std;

int ini_nodes() {
  node_std = kStd;
  g_node_active = &node_std;
  return 0;
}

void node_fill_std(NodeTable* t) {
  if (t != nullptr) *t = kStd;
}

void node_fill_bad(NodeTable* t) {
  if (t == nullptr) return;
  for (auto& f : t->fn) f = bad_node;
}

int node_set(NodeTable* t, int code, NodeFn fn) {
  if (t == nullptr || fn == nullptr || code < 0 || code >= kNodeCodes) {
    return seterr(E_INVALID, "node_set");
  }
  t->fn[code] = fn;
  return 0;
}

NodeTable* node_active() { return g_node_active; }

NodeTable* node_use(NodeTable* t) {
  NodeTable* old = g_node_active;
  g_node_active = t != nullptr ? t : &node_std;
  return old;
}

int node_no(const CodeUnit* u, const ExprNode* n) {
  if (u == nullptr || n == nullptr || u->exp.buf == nullptr) return 0;
  const auto base = reinterpret_cast<uintptr_t>(u->exp.buf);
  const auto at = reinterpret_cast<uintptr_t>(n);
  if (at < base || (at - base) % sizeof(ExprNode) != 0) return 0;
  uintptr_t i = (at - base) / sizeof(ExprNode);
  if (i < 1 || i > static_cast<uintptr_t>(u->exp.count)) return 0;
  return static_cast<int>(i);
}

int bad_node(TypedValue*, CodeUnit*, const ExprNode* n) {
  char name[8];
  std::snprintf(name, sizeof name, "%u", static_cast<unsigned>(n->code));
  return seterr(E_NOTAVAIL, name);
}

int no_builtin(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const char* word = kw_name(KW_FUNCTION, n->code);
  if (word[0] == '\0') return bad_node(v, u, n);
  return seterr(E_NOTAVAIL, word);
}

}  // namespace tmr
