// tool_startup_eval.cpp - the default lists and the evaluator of the
// development tools: their own node table, with the operators, constants,
// variables and sub-expressions only.

#include "core/values/values.h"
#include "devtools/compiler/tool_startup.h"
#include "lang/builtins/builtins.h"
#include "lang/builtins/node_table_list.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

NodeTable g_tool_nodes;
int g_test = 0;

#define TMR_TOOL_NODE(code, fn) node_set(&g_tool_nodes, code, fn);

}  // namespace

int tool_test() { return g_test; }

int ini_dft(int test, int cls_a, int cls_b) {
  g_test = test;
  const uint16_t a[] = {static_cast<uint16_t>(cls_a), 0};
  const uint16_t b[] = {static_cast<uint16_t>(cls_b), 0};
  st_dftl(kKindV, a);
  st_dftl(kKindL, a);
  st_dftl(kKindS, b);
  return ini_eval(test);
}

int ini_eval(int test) {
  if (test != 0) date_set_test(1);
  ini_rnd();
  int r = dcbini();
  if (r < 0) return r;
  node_fill_bad(&g_tool_nodes);
  TMR_NODE_OPERATORS(TMR_TOOL_NODE)
  node_use(&g_tool_nodes);
  return 0;
}

}  // namespace tmr
