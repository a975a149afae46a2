// post_pass.cpp - the post-parse pass: work arrays, relocation, rewrite and
// compaction.
//
// After the scan (post_pass_scan.cpp) every instruction has its shift: a
// kept one its displacement (new index = old index + shift), a removed one
// the instruction that followed it. The rewrite runs upward over the
// instructions: it renumbers each word that designates an instruction
// (table below), then moves the instruction down by its shift; then the
// labels and the entry word follow, and the counts drop.
//
//   every instruction     next := relocate(scanned next)
//   For                   op 1 (table loops, flags > 2) relocated; op 2 :=
//                         the instruction after its Next
//   While, SQL For        op 2 := the instruction after its Wend / Next
//   Next                  op 2 := end of the enclosing loop (value stack);
//                         op 3 := first instruction of the body
//   Wend                  op 2 := end of the enclosing loop; op 3 relocated
//   Until                 op 2 := end of the enclosing loop; op 3 := first
//                         instruction of the body
//   Break                 op 3 := end of its loop (value stack at flags)
//   Goto ... Onintgo      op 3 := the instruction after the label line
//   If Else Elsif When Onkey Link Onevent
//                         op 2 relocated
//   Case                  op 3 (its first When) relocated
//   Read (flags 176, 179), Readlock (flags 255)
//                         op 1 (the read instruction) relocated
//   Update (flags 321)    op 3 (the assignments) relocated
//   Subprog Storpro Funprog
//                         op 3 (the parameters) relocated
//   Dbgbox Dlgbox Inpbox Mesbox
//                         the With join (second argument) of each list node
//                         of each page relocated
//   Listbox Leftbox Pickbox Treebox
//                         the With join of the list node at op 1 relocated
//
// NOTES
// - The executors read a Case's Whens from its next word; its op 3 is
//   renumbered all the same, so that no word of the result designates an
//   instruction by its old number.
// - Dbgbox pages have the form of the other dialog boxes' and their list
//   boxes' joins are instructions too: they are renumbered like theirs.
// - The work arrays live in a scratch zone freed at the end of the pass.
#include <cstring>

#include "core/mem/mem.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/post_pass.h"
#include "devtools/compiler/post_pass_internal.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {


// relocate(scanned next of i): the new index of what follows i.
int reloc_next(const PassState& s, int i) {
  if (i == 0) return 0;
  if (i < s.first) return pass_ins(s, i)->next;
  if (i > s.n) return pass_bad();
  return pass_reloc(s, s.snext[i]);
}

int set_word(uint16_t* w, int value) {
  if (value < 0) return value;
  *w = static_cast<uint16_t>(value);
  return 0;
}

int reloc_word(const PassState& s, uint16_t* w) { return set_word(w, pass_reloc(s, *w)); }

// Node i, checked against the node count; null when out of range.
ExprNode* node(const PassState& s, int i) {
  if (i < 1 || i > s.u->exp.count) return nullptr;
  return gtep(s.u, i);
}

// The With join (second argument) of list node `list`.
int reloc_list(const PassState& s, int list) {
  if (list == 0) return 0;
  ExprNode* l = node(s, list);
  if (l == nullptr) return pass_bad();
  return reloc_word(s, &l->second);
}

// For each page of the chain at `page`, each list node of the chain in the
// page's type word.
int reloc_pages(const PassState& s, int page) {
  int steps = 0;
  for (int p = page; p != 0;) {
    ExprNode* pg = node(s, p);
    if (pg == nullptr || ++steps > s.u->exp.count) return pass_bad();
    for (int l = pg->vtype; l != 0;) {
      ExprNode* ln = node(s, l);
      if (ln == nullptr || ++steps > s.u->exp.count) return pass_bad();
      int rc = reloc_word(s, &ln->second);
      if (rc < 0) return rc;
      l = ln->next;
    }
    p = pg->next;
  }
  return 0;
}

// Renumbers the words of instruction i that designate instructions.
int rewrite_one(const PassState& s, int i) {
  InstrRec* x = pass_ins(s, i);
  int rc = set_word(&x->next, reloc_next(s, i));
  if (rc < 0) return rc;
  switch (x->opcode) {
    case ST_FOR:
      if (x->variant > 2) {
        rc = reloc_word(s, &x->op1);
        if (rc < 0) return rc;
      }
      return set_word(&x->op2, reloc_next(s, s.partner[i]));
    case ST_WHILE:
    case ST_SQL:
      return set_word(&x->op2, reloc_next(s, s.partner[i]));
    case ST_NEXT:
      rc = set_word(&x->op2, pass_reloc(s, vstk_word(x->op2)));
      if (rc < 0) return rc;
      return set_word(&x->op3, reloc_next(s, s.partner[i]));
    case ST_WEND:
      rc = set_word(&x->op2, pass_reloc(s, vstk_word(x->op2)));
      if (rc < 0) return rc;
      return reloc_word(s, &x->op3);
    case ST_UNTIL:
      rc = set_word(&x->op2, pass_reloc(s, vstk_word(x->op2)));
      if (rc < 0) return rc;
      return set_word(&x->op3, reloc_next(s, x->op3));
    case ST_BREAK:
      return set_word(&x->op3, pass_reloc(s, vstk_word(x->variant)));
    case ST_GOTO: case ST_GOSUB: case ST_ONERRGO: case ST_RESUME: case ST_ONINTGO:
      return set_word(&x->op3, reloc_next(s, s.partner[i]));
    case ST_IF: case ST_ELSE: case ST_ELSIF: case ST_WHEN:
    case ST_ONKEY: case ST_LINK: case ST_ONEVENT:
      return reloc_word(s, &x->op2);
    case ST_CASE:
      return reloc_word(s, &x->op3);
    case ST_READ:
      return x->variant == VW_NOHINT || x->variant == VW_HINT ? reloc_word(s, &x->op1) : 0;
    case ST_READLOCK:
      return x->variant == VW_LOCKWAIT ? reloc_word(s, &x->op1) : 0;
    case ST_UPDATE:
      return x->variant == VW_SELECT ? reloc_word(s, &x->op3) : 0;
    case ST_SUBPROG: case ST_STORPRO: case ST_FUNPROG:
      return reloc_word(s, &x->op3);
    case ST_DBGBOX: case ST_DLGBOX: case ST_INPBOX: case ST_MESBOX:
      return reloc_pages(s, x->op1);
    case ST_LISTBOX: case ST_LEFTBOX: case ST_PICKBOX: case ST_TREEBOX:
      return reloc_list(s, x->op1);
    default:
      return 0;
  }
}

int rewrite(PassState& s) {
  CodeUnit* u = s.u;
  int rc = set_word(&u->entry, pass_reloc(s, u->entry));
  if (rc < 0) return rc;
  for (int i = s.first; i <= s.n; ++i) {
    if (!s.removed[i]) {
      rc = rewrite_one(s, i);
      if (rc >= 0) rc = move_ins(u, i, s.shift[i]);
    } else {
      rc = 0;
    }
    if (rc < 0) return rc;
  }
  for (int k = 1; k <= u->lab.count; ++k) {
    auto* l = static_cast<LabelRec*>(gc_item(&u->lab, k));
    if (l->ins < s.first || l->ins > s.n) continue;
    rc = reloc_word(s, &l->ins);
    if (rc < 0) return rc;
  }
  u->ins.count -= s.removed_count;
  if (u->ist.count > u->ins.count) u->ist.count = u->ins.count;
  return 0;
}

// Allocates the work arrays (n + 1 entries each) in `zone`, zeroed.
int alloc_state(PassState& s, ZoneHandle zone) {
  size_t words = static_cast<size_t>(s.n) + 1;
  size_t bytes = words * (5 * sizeof(int32_t) + 1);
  auto* block = static_cast<uint8_t*>(tmg_malloc(zone, bytes));
  if (block == nullptr) return -E_NOMEM;  // recorded by the zone layer
  std::memset(block, 0, bytes);
  int32_t* w = reinterpret_cast<int32_t*>(block);
  s.shift = w;
  s.partner = w + words;
  s.snext = w + 2 * words;
  s.cont = w + 3 * words;
  s.parent = w + 4 * words;
  s.removed = block + 5 * words * sizeof(int32_t);
  return 0;
}

}  // namespace

int pass_reloc(const PassState& s, int i) {
  if (i == 0 || i < s.first) return i;
  int steps = 0;
  while (i <= s.n && s.removed[i]) {
    if (++steps > s.n) return pass_bad();
    i = s.snext[i];
  }
  if (i > s.n) return pass_bad();
  return i + s.shift[i];
}

int move_ins(CodeUnit* u, int index, int shift) {
  if (u == nullptr || index < 1 || index > u->ins.count || index + shift < 1)
    return seterr(E_INVALID, "move_ins");
  if (shift == 0) return 0;
  int to = index + shift;
  *gtins(u, to) = *gtins(u, index);
  if (u->ist.buf != nullptr && index <= u->ist.count && to <= u->ist.count)
    *gtist(u, to) = *gtist(u, index);
  return 0;
}

int ins_pass(CodeUnit* u, int first) {
  if (u == nullptr || first < 1) return pass_bad();
  PassState s;
  s.u = u;
  s.first = first;
  s.n = u->ins.count;
  if (s.n < first) return 0;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone <= 0) return zone < 0 ? zone : -E_NOMEM;
  int rc = alloc_state(s, zone);
  if (rc < 0) return rc;  // the zone layer has freed the zone
  rc = pass_scan(s);
  if (rc >= 0) rc = rewrite(s);
  tmg_free(zone);
  return rc < 0 ? rc : 0;
}

}  // namespace tmr
