// fsr_unit_chk.cpp - the check of a compiled unit uploaded to a table
// server, once, before any of its nodes is evaluated: every child, argument
// and next node number lies inside the unit and no next chain loops, so
// that the evaluators reused on the server never walk outside the unit nor
// forever along a list.
//
// NOTES
// Nodes nest at most kFsrDepthMax deep (lists along next words do not
// count: they are walked, not nested).
// Which words of a node name other nodes depends on its code: operators
// and built-in functions (first, second), sub-expressions (oper), key
// comparisons and process calls (first, second), descending items
// (first); every node's next word. Operand words of constants and field
// references are pool indexes or offsets, checked by their evaluators.
#include <vector>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"

namespace tmr {

namespace {


bool in_unit(int node, int count) { return node >= 0 && node <= count; }

// The node numbers a node names, by its code; returns how many.
int children(const ExprNode& n, int kids[4]) {
  int k = 0;
  kids[k++] = n.next;
  if (n.code < 256 || (n.code >= 256 && n.code <= 272) || n.code == ND_KEYCMP ||
      n.code == ND_PROCCALL) {
    kids[k++] = n.first;
    kids[k++] = n.second;
  }
  if (n.code == ND_DESC) kids[k++] = n.first;
  if (n.code == ND_SUBEXP) kids[k++] = n.oper;
  return k;
}

}  // namespace

int fsr_unit_chk(const CodeUnit* u) {
  if (u == nullptr) return seterr(E_INVALID, "fsr_unit_chk");
  int count = u->exp.count;
  if (count == 0) return 0;
  if (u->exp.buf == nullptr || count < 0) return seterr(E_INVALID, "fsr_unit_chk");
  const ExprNode* nodes = reinterpret_cast<const ExprNode*>(u->exp.buf);
  for (int i = 1; i <= count; ++i) {
    int kids[4];
    int n = children(nodes[i], kids);
    for (int k = 0; k < n; ++k)
      if (!in_unit(kids[k], count)) return seterr(E_INVALID, "fsr_unit_chk");
  }
  // Depth-first over every edge (children and next), without recursion:
  // a node met again while on the walk is a loop; the longest walk is
  // bounded so that the evaluators never nest deeper than kFsrDepthMax.
  std::vector<uint8_t> state(static_cast<size_t>(count) + 1, 0);
  std::vector<int> depth(static_cast<size_t>(count) + 1, 0);
  struct Frame {
    int node;
    int next_kid;
  };
  std::vector<Frame> stack;
  for (int root = 1; root <= count; ++root) {
    if (state[root] != 0) continue;
    stack.push_back({root, 0});
    state[root] = 1;
    while (!stack.empty()) {
      Frame& f = stack.back();
      int kids[4];
      int n = children(nodes[f.node], kids);
      if (f.next_kid < n) {
        int k = kids[f.next_kid++];
        if (k == 0) continue;
        if (state[k] == 1) return seterr(E_INVALID, "fsr_unit_chk");
        if (state[k] == 0) {
          state[k] = 1;
          stack.push_back({k, 0});
        }
        continue;
      }
      // kids[0] is the next word: a list is walked, not nested.
      int d = 1;
      for (int i = 1; i < n; ++i)
        if (kids[i] != 0 && depth[kids[i]] + 1 > d) d = depth[kids[i]] + 1;
      if (kids[0] != 0 && depth[kids[0]] > d) d = depth[kids[0]];
      depth[f.node] = d;
      if (depth[f.node] > kFsrDepthMax) return seterr(E_INVALID, "fsr_unit_chk");
      state[f.node] = 2;
      stack.pop_back();
    }
  }
  return 0;
}

}  // namespace tmr
