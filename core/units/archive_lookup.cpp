// archive_lookup.cpp - looking units up in an open archive: by the index
// file (atx_pos, atx_hda) or by the name tree (atx_fnd, ini_avlatx).
#include <cstring>

#include "core/units/archive_internal.h"
#include "core/mem/mem.h"

namespace tmr {

namespace {

// Records the name asked for and clears any earlier found position; atx_ld reuses a found position
// only when it was found for a name equal to last.
void lookup_set_last(AtxSlot* s, const char* name) {
  std::strncpy(s->last, name != nullptr ? name : "", sizeof s->last - 1);
  s->last[sizeof s->last - 1] = 0;
  s->found = 0;
}

// Frees a temporary zone unless a failed allocation already did.
void free_temp(ZoneHandle z) {
  // A zone index of 0 means a failed allocation already freed the zone, so it is not freed twice.
  if (tmg_index(z) != 0) tmg_free(z);
}

}  // namespace

int atx_pos(int slot, const char* name) {
  AtxSlot* s = atx_slot(slot);
  if (s == nullptr) return seterr(E_INVALID, "atx_pos");
  lookup_set_last(s, name);
  int pos = ind_fnd(s->ind, name);
  // Only a positive position is remembered; 0 (absent) and errors leave found at 0.
  if (pos > 0) s->found = pos;
  return pos;
}

int atx_fnd(int slot, const char* name) {
  AtxSlot* s = atx_slot(slot);
  if (s == nullptr) return seterr(E_INVALID, "atx_fnd");
  // A null name or a lost tree zone answers -1, as not found, without reading nodes that may be
  // gone.
  if (name == nullptr || !atx_trees_live()) return -1;
  return avl_fnd(s->nodes, s->root, name);
}

int atx_hda(int slot, const char* name, AtxHead* h) {
  AtxSlot* s = atx_slot(slot);
  if (s == nullptr) return seterr(E_INVALID, "atx_hda");
  lookup_set_last(s, name);
  int pos = ind_fnd(s->ind, name);
  if (pos < 0) return pos;
  if (pos == 0 || s->dat == 0) return seterr(E_NOTINARCHIVE, name);
  int r = get_hda(s->dat, h, pos);
  // Any failure to read the header is reported as not in the archive, under the unit's name.
  return r < 0 ? seterr(E_NOTINARCHIVE, name) : r;
}

int ini_avlatx(int slot) {
  AtxSlot* s = atx_slot(slot);
  if (s == nullptr) return seterr(E_INVALID, "ini_avlatx");
  LocStamp stamp;
  int r = loc_fstamp(s->ind, &stamp);
  if (r < 0) return r;
  bool live = atx_trees_live();
  // The tree is kept when its recorded stamp equals the index file's current one.
  if (live && s->tree_stamp.size >= 0 && stamp == s->tree_stamp) return 0;  // already its names
  ZoneHandle tree = atx_tree_zone();
  if (tree == 0) return -err_last();
  // The old nodes are freed only while the zone is live; otherwise they were freed with it.
  if (live && s->nodes != nullptr) tmg_memfree(tree, s->nodes);
  s->nodes = nullptr;
  s->node_count = 0;
  s->root = 0;
  // The tree is emptied before the rebuild, so a failure below leaves an empty tree rather than a
  // stale one.
  s->tree_stamp = LocStamp{};
  ZoneHandle temp = tmg_new(nullptr, nullptr);
  if (temp == 0) return -err_last();
  AtxName* names = nullptr;
  int n = ind_lst(s->ind, temp, &names, "*");
  if (n < 0) {
    free_temp(temp);
    return n;
  }
  // One node more than the names, since index 0 serves as the empty subtree: node 0 is zeroed and
  // nodes 1..n take the names in listed order.
  auto* nodes = static_cast<AtxNode*>(
      tmg_malloc(tree, (static_cast<size_t>(n) + 1) * sizeof(AtxNode)));
  if (nodes == nullptr) {
    int e = -err_last();
    free_temp(temp);
    // Empties every slot's tree when the failed allocation freed the tree zone.
    atx_tree_zone();  // drops every tree when the zone was lost
    return e;
  }
  std::memset(nodes, 0, sizeof(AtxNode));
  int root = 0;
  for (int i = 1; i <= n; ++i) {
    std::memcpy(nodes[i].name, names[i - 1], sizeof(AtxName));
    avl_ins(nodes, &root, i);
  }
  free_temp(temp);
  s->nodes = nodes;
  s->node_count = n;
  s->root = root;
  s->tree_stamp = stamp;
  return 0;
}

}  // namespace tmr
