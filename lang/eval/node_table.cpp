// node_table.cpp - the active-table pointer, the entries of a table and
// the default entries.
//
// The runtime's standard table is built with its list, above the
// evaluators (lang/builtins/node_table_std.cpp); the active table is the
// standard one until node_use puts another in force.
#include <cstdint>
#include <cstdio>

#include "core/mem/mem.h"
#include "lang/parse/parse.h"
#include "lang/eval/eval.h"

namespace tmr {

constinit NodeTable* g_node_active = &node_std;

void node_fill_bad(NodeTable* t) {
  if (t == nullptr) return;
  for (auto& f : t->fn) f = bad_node;
}

int node_set(NodeTable* t, int code, NodeFn fn) {
  if (t == nullptr || fn == nullptr || code < 0 || code >= kNodeCodes) {
    return seterr(E_INVALID, "node_set");
  }
  t->fn[code] = fn;
  ++g_node_writes;
  world_moved();  // (what was translated under the table looks again: core/mem zone.h)
  return 0;
}

NodeTable* node_active() { return g_node_active; }

NodeTable* node_use(NodeTable* t) {
  NodeTable* old = g_node_active;
  g_node_active = t != nullptr ? t : &node_std;
  world_moved();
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
