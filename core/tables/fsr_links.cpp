// fsr_links.cpp - the field lists of a server table's links (the columns a
// Link or Columns selection transfers) and the packed image of the current
// record built from them.
//
// Link entry l (0..8; 0 serves the table without a link) keeps a field-list
// unit in the table's zone: one field-reference node (336) per selected
// field, without duplicates, chained from `head`, and the total of their
// stored sizes.
//
// NOTES
// The packed image holds the fields in the order of the list, from its
// start: the reader on the client unpacks them in that order.
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"

namespace tmr {

namespace {

const ExprNode* link_node(const CodeUnit* u, int node) {
  if (u == nullptr || node < 1 || node > u->exp.count || u->exp.buf == nullptr)
    return nullptr;
  return reinterpret_cast<const ExprNode*>(u->exp.buf) + node;
}

}  // namespace

int lnkrel(FsrTable* t, int link) {
  if (link < 0 || link >= kFsrLinks) return 0;
  FsrLink& l = t->links[link];
  fre_unit(l.unit);
  if (l.buf != nullptr) tmg_memfree(t->zone, l.buf);
  std::memset(static_cast<void*>(&l), 0, sizeof l);
  if (t->img != nullptr) tmg_memfree(t->zone, t->img);
  t->img = nullptr;
  t->imglen = 0;
  return 0;
}

int fsrfld(FsrTable* t, CodeUnit* u, int head, int flags, int link,
           const uint8_t* linked, int fill) {
  if (link < 0 || link >= kFsrLinks) return seterr(E_INVALID, "fsrfld");
  lnkrel(t, link);
  CodeUnit* list = static_cast<CodeUnit*>(tmg_malloc(t->zone, sizeof(CodeUnit)));
  if (list == nullptr) return -err_last();
  std::memset(static_cast<void*>(list), 0, sizeof *list);
  list->zone = t->zone;
  ini_ctx(list);
  FsrLink& l = t->links[link];
  l.unit = list;
  uint16_t lhead = 0;
  int32_t total = 0;
  int node = head;
  int steps = 0;
  while (node != 0) {
    const ExprNode* n = link_node(u, node);
    if (n == nullptr || ++steps > u->exp.count) {
      lnkrel(t, link);
      return seterr(E_INVALID, "fsrfld");
    }
    ExprNode copy = *n;
    if (copy.code == ND_FIELD) {
      int r = addepnx(list, &lhead, ND_FIELD, copy.oper, copy.first,
                      copy.second, copy.vtype);
      if (r < 0) {
        lnkrel(t, link);
        return r;
      }
      if (r > 0) total += valsiz(copy.vtype, copy.second);
    } else if (copy.code == ND_CLASSREF) {
      bool named = false;
      for (int i = 0; i < kFsrLinked && linked != nullptr; ++i)
        if (copy.oper != 0 && linked[i] == copy.oper) {
          l.from[i] = 1;
          named = true;
        }
      if (!named) l.whole = 1;
    }
    node = copy.next;
  }
  l.head = lhead;
  l.sel = (flags & 0x80) != 0 ? 1 : 0;
  if (fill != 0) l.total = total;
  return 0;
}

int fldbuf(int id, FsrTable* t, CodeUnit* u, int head, int32_t length) {
  if (t->imglen > 0 && t->img != nullptr) tmg_memfree(t->zone, t->img);
  t->img = nullptr;
  t->imglen = length;
  if (length <= 0) return 0;
  t->img = static_cast<uint8_t*>(tmg_malloc(t->zone, static_cast<size_t>(length)));
  if (t->img == nullptr) {
    t->imglen = 0;
    return -err_last();
  }
  std::memset(t->img, 0, static_cast<size_t>(length));
  int32_t pos = 0;
  int node = head;
  int steps = 0;
  while (node != 0) {
    const ExprNode* n = link_node(u, node);
    if (n == nullptr || ++steps > u->exp.count) return seterr(E_INVALID, "fldbuf");
    int next = n->next;
    if (n->code == ND_FIELD && (n->oper & 0xff) == id) {
      const uint8_t* at = nullptr;
      int size = fsr_fieldat(u, node, &at);
      if (size < 0) return size;
      if (size > length - pos) return seterr(E_BOUNDS, "fldbuf");
      std::memcpy(t->img + pos, at, static_cast<size_t>(size));
      pos += size;
    }
    node = next;
  }
  return 0;
}

}  // namespace tmr
