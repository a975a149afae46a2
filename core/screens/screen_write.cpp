// screen_write.cpp - the parsed screen made into its records (msk_flat)
// and written as a compiled screen file (scr_write).
//
// The parser leaves a tree: the screen's own box (the entry word) holds
// its items chained through their next words in its operand; an inner box
// holds its own items likewise. msk_flat walks it once:
//
//   for each item of a chain (its next word read first):
//     337, 338  link the position pair (first argument) to the box; push
//               on the sized-text or plain-text list
//     340       link the FieldPlace's position pair; push on the fields
//     341       link the BlockPlace's position pair; push on the blocks
//     339       link its position pair; push on the boxes; walk its items
//               with it as the box; operand := 0
//     other     skipped (empty items)
//   boxes reversed (walk order), then ScreenLists and ScreenRoot made.
//
// Linking sets the next word of the pair's second expression to the box
// only when that word is 0; pushing makes the node the list's new head.
//
// NOTES
// - Every node number followed is checked against the pool and every item
//   is walked once, so a damaged tree fails with error 26 instead of
//   looping.
#include <cstring>

#include "core/screens/screens.h"

namespace tmr {

namespace {

struct Flat {
  CodeUnit* u;
  uint16_t fields;
  uint16_t sized;
  uint16_t plain;
  uint16_t blocks;
  uint16_t boxes;
  uint8_t* seen;  // one mark per node: an item walked twice is refused
  bool bad;
};

bool ok(const Flat& f, int n) { return n >= 1 && n <= f.u->exp.count; }

ExprNode* at(const Flat& f, int n) { return gtep(f.u, n); }

void push(Flat& f, int n, uint16_t* head) {
  at(f, n)->next = *head;
  *head = static_cast<uint16_t>(n);
}

// Links the position pair opened by expression `first` to box `box`.
void link(Flat& f, int first, int box) {
  if (!ok(f, first) || !ok(f, at(f, first)->next)) {
    f.bad = true;
    return;
  }
  ExprNode* second = at(f, at(f, first)->next);
  if (second->next == 0) second->next = static_cast<uint16_t>(box);
}

// The place record (FieldPlace, BlockPlace) in word `place` of a node.
void link_place(Flat& f, int place, int box) {
  if (!ok(f, place)) {
    f.bad = true;
    return;
  }
  link(f, at(f, place)->oper, box);
}

void sort(Flat& f, int head, int parent) {
  for (int n = head; n != 0 && !f.bad;) {
    if (!ok(f, n) || f.seen[n] != 0) {
      f.bad = true;
      return;
    }
    f.seen[n] = 1;
    ExprNode* e = at(f, n);
    int next = e->next;
    switch (e->code) {
      case kScrSizedText:
        link(f, e->first, parent);
        push(f, n, &f.sized);
        break;
      case kScrPlainText:
        link(f, e->first, parent);
        push(f, n, &f.plain);
        break;
      case kScrField:
        link_place(f, e->first, parent);
        push(f, n, &f.fields);
        break;
      case kScrBlock:
        link_place(f, e->first, parent);
        push(f, n, &f.blocks);
        break;
      case kScrBox: {
        link(f, e->first, parent);
        push(f, n, &f.boxes);
        int items = e->oper;
        e->oper = 0;
        sort(f, items, n);
        break;
      }
      default:
        break;
    }
    n = next;
  }
}

}  // namespace

int msk_flat(CodeUnit* u) {
  if (u == nullptr) return seterr(E_INVALID, "msk_flat");
  Flat f{u, 0, 0, 0, 0, 0, nullptr, false};
  int top = u->entry;
  if (!ok(f, top) || at(f, top)->code != kScrBox || at(f, top)->next != 0)
    return seterr(E_INVALID, "msk_flat");
  f.seen = static_cast<uint8_t*>(tmg_malloc(u->zone, static_cast<size_t>(u->exp.count) + 1));
  if (f.seen == nullptr) return -err_last();
  std::memset(f.seen, 0, static_cast<size_t>(u->exp.count) + 1);
  sort(f, top, 0);
  tmg_memfree(u->zone, f.seen);
  if (f.bad) return seterr(E_INVALID, "msk_flat");
  // The boxes in walk order.
  uint16_t boxes = 0;
  for (int n = f.boxes; n != 0;) {
    int next = at(f, n)->next;
    push(f, n, &boxes);
    n = next;
  }
  int folder = at(f, top)->vtype;
  int lists = newep(u, kScrRootCode, boxes, f.blocks, 0, 0, 0);
  if (lists < 0) return lists;
  int root = newep(u, kScrRootCode, f.fields, f.sized, f.plain, folder, lists);
  if (root < 0) return root;
  u->entry = static_cast<uint16_t>(root);
  return 0;
}

int scr_write(const FileRef& path, const CodeUnit* u, const char* title,
              const char* text) {
  return wr_unit(path, u, kScreenType, kScreenSubtype, title, text);
}

}  // namespace tmr
