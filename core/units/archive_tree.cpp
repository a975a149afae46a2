// archive_tree.cpp - the name tree of an archive: an AVL tree of the unit
// names of its index, so that an existence test reads no file.
//
// Nodes live in one array and refer to each other by number (0: none).
// Names compare on 12 bytes as unsigned characters; an equal name goes to
// the larger side, so duplicates of the index are all kept.
#include <cstring>

#include "core/units/archive.h"

namespace tmr {

namespace {

int cmp(const char* a, const char* b) { return std::strncmp(a, b, kAtxNameMax); }

// The subtree *t has become two levels deeper on its smaller side: single
// or double rotation; the subtree keeps its height from before the insert.
void fix_smaller(AtxNode* n, int32_t* t) {
  int32_t a = *t;
  int32_t b = n[a].smaller;
  if (n[b].balance == -1) {
    n[a].smaller = n[b].larger;
    n[b].larger = a;
    n[a].balance = 0;
    n[b].balance = 0;
    *t = b;
    return;
  }
  int32_t c = n[b].larger;
  n[b].larger = n[c].smaller;
  n[a].smaller = n[c].larger;
  n[c].smaller = b;
  n[c].larger = a;
  n[a].balance = n[c].balance == -1 ? 1 : 0;
  n[b].balance = n[c].balance == 1 ? -1 : 0;
  n[c].balance = 0;
  *t = c;
}

// The mirror of fix_smaller.
void fix_larger(AtxNode* n, int32_t* t) {
  int32_t a = *t;
  int32_t b = n[a].larger;
  if (n[b].balance == 1) {
    n[a].larger = n[b].smaller;
    n[b].smaller = a;
    n[a].balance = 0;
    n[b].balance = 0;
    *t = b;
    return;
  }
  int32_t c = n[b].smaller;
  n[b].smaller = n[c].larger;
  n[a].larger = n[c].smaller;
  n[c].larger = b;
  n[c].smaller = a;
  n[a].balance = n[c].balance == 1 ? -1 : 0;
  n[b].balance = n[c].balance == -1 ? 1 : 0;
  n[c].balance = 0;
  *t = c;
}

// Inserts `node` below *t; true when the subtree grew taller.
bool insert(AtxNode* n, int32_t* t, int32_t node) {
  if (*t == 0) {
    n[node].smaller = 0;
    n[node].larger = 0;
    n[node].balance = 0;
    *t = node;
    return true;
  }
  int32_t a = *t;
  if (cmp(n[node].name, n[a].name) < 0) {
    if (!insert(n, &n[a].smaller, node)) return false;
    if (n[a].balance != -1) return --n[a].balance == -1;
    fix_smaller(n, t);
    return false;
  }
  if (!insert(n, &n[a].larger, node)) return false;
  if (n[a].balance != 1) return ++n[a].balance == 1;
  fix_larger(n, t);
  return false;
}

}  // namespace

int avl_ins(AtxNode* nodes, int* root, int node) {
  int32_t r = *root;
  insert(nodes, &r, node);
  *root = r;
  return 0;
}

int avl_fnd(const AtxNode* nodes, int root, const char* name) {
  for (int t = root; t != 0;) {
    int c = cmp(name, nodes[t].name);
    if (c == 0) return 1;
    t = c < 0 ? nodes[t].smaller : nodes[t].larger;
  }
  return -1;
}

}  // namespace tmr
