// node_table_std.cpp - the runtime's standard node table, filled from the
// one list (node_table_list.h) before main, so that it works before any
// start-up; `ini_nodes` puts it back after a test or a tool changed
// entries.
//
// The list's order and row counts are checked here at compile time: a row
// out of order, a code out of range or a missing or extra row does not
// compile.
#include <array>
#include <cstddef>

#include "lang/builtins/node_table_list.h"

namespace tmr {

namespace {

struct StdNodeRow {
  int code;
  NodeFn fn;
};

#define TMR_STD_NODE_ROW(code, fn) StdNodeRow{code, fn},
constexpr StdNodeRow kStdBuiltinRows[] = {TMR_NODE_BUILTINS(TMR_STD_NODE_ROW)};
constexpr StdNodeRow kStdOperatorRows[] = {TMR_NODE_OPERATORS(TMR_STD_NODE_ROW)};
#undef TMR_STD_NODE_ROW

static_assert(std::size(kStdBuiltinRows) == kNodeBuiltinRows, "built-in rows");
static_assert(std::size(kStdOperatorRows) == kNodeOperatorRows, "operator rows");

// Codes ascend strictly within [low, high].
template <size_t N>
constexpr bool std_rows_ascend(const StdNodeRow (&rows)[N], int low, int high) {
  for (size_t i = 0; i < N; ++i) {
    if (rows[i].code < low || rows[i].code > high) return false;
    if (i > 0 && rows[i].code <= rows[i - 1].code) return false;
  }
  return true;
}
static_assert(std_rows_ascend(kStdBuiltinRows, 1, kKwFunctionMax), "built-in rows ascend");
static_assert(std_rows_ascend(kStdOperatorRows, kKwFunctionMax + 1, kNodeCodes - 1),
              "operator rows ascend");

// The list's contents written into `t` by code: the evaluators' addresses
// are taken where the code runs, so no table of them is kept in the image
// for the loader to relocate at every start.
void node_store_rows(NodeTable* t) {
  for (auto& f : t->fn) f = bad_node;
#define TMR_STD_NODE_STORE(code, evaluator) t->fn[code] = evaluator;
  TMR_NODE_BUILTINS(TMR_STD_NODE_STORE)
  TMR_NODE_OPERATORS(TMR_STD_NODE_STORE)
#undef TMR_STD_NODE_STORE
}

// The table starts as zeros (.bss) and is filled before main, so that it
// works before any start-up, as when it was a constant.
struct StdNodesFilled {
  StdNodesFilled() { node_store_rows(&node_std); }
};

}  // namespace

NodeTable node_std;

namespace {
StdNodesFilled g_std_nodes_filled;
}  // namespace

int ini_nodes() {
  node_store_rows(&node_std);
  node_use(&node_std);
  return 0;
}

void node_fill_std(NodeTable* t) {
  if (t != nullptr) node_store_rows(t);
}

}  // namespace tmr
