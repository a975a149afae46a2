// statement_block.cpp - statement chains, labels, blocks and loops of the
// process grammar.
//
// NOTES
// - A loop keeps one value-stack word (compile_context.h); the loop table
//   maps the loop depth (1 upward) to that word's entry, entry 0 of the
//   table being 0 so that an outermost loop's end refers to no loop.
// - Instructions are made when their construct is reduced, so a block's
//   body precedes its block instruction in the pool.
#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/statement.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

// Loops nest at most as deep as the parser's 150-entry stack allows.
constexpr int kLoopMax = 160;

int block_depth = 0;
int loop_depth = 0;
int loop_tab[kLoopMax + 1] = {};

// The last instruction of the chain that starts at i.
int chain_last(CodeUnit* u, int i) {
  int count = gc_len(&u->ins);
  for (int steps = 0; steps <= count; ++steps) {
    if (i < 1 || i > count) break;
    int next = gtins(u, i)->next;
    if (next == 0) return i;
    i = next;
  }
  cmp_errm(kMessChapterError, E_INVALID, nullptr);
  cmp_abort(u);
}

// Links the chain that starts at `first` after instruction `after` (the
// last of its own chain); returns the last instruction of the whole.
int link_after(CodeUnit* u, int after, int first) {
  ins_chain(u, after, first);
  return chain_last(u, first);
}

}  // namespace

PrcVal pv(int value, const LexValue& at) {
  PrcVal v{};
  v.t = at;
  v.t.value = static_cast<uint16_t>(value);
  return v;
}

PrcVal pv0() { return PrcVal{}; }

CodeUnit* pu() { return cmp_unit(); }

int pnode(int code, int oper, int first, int second, const LexValue& at) {
  return mk_ep(pu(), code, oper, first, second, at);
}

PrcVal pchain(const PrcVal& list, const PrcVal& item) {
  if (item.t.value == 0) return list;
  if (list.t.value == 0) return item;
  lk_ep(pu(), list.t.value, item.t.value);
  return list;
}

void prs_reset() {
  block_depth = 0;
  loop_depth = 0;
  loop_tab[0] = 0;
}

PrcVal stm_empty() {
  LexValue none = {0, 0, 0, 0};
  return pv(ins_stmt(pu(), kOpEmpty, 0, 0, 0, none), none);
}

PrcVal blk_first(const PrcVal& stmt) {
  PrcVal b = stmt;
  b.aux = static_cast<uint16_t>(chain_last(pu(), stmt.t.value));
  return b;
}

PrcVal blk_add(const PrcVal& block, const PrcVal& stmt) {
  PrcVal b = block;
  b.aux = static_cast<uint16_t>(link_after(pu(), block.aux, stmt.t.value));
  return b;
}

int stm_label(const PrcVal& name) {
  CodeUnit* u = pu();
  int ins = ins_stmt(u, kOpLabel, name.t.value, 0, 0, name.t);
  if (lab_def(u, name.t.value, ins) < 0) {
    cmp_errm(kMessChapterParser, 17, &name.t);
    return 0;
  }
  return ins;
}

void blk_open() { ++block_depth; }

void blk_close() {
  if (block_depth > 0) --block_depth;
}

int blk_depth() { return block_depth; }

void loop_open(const LexValue& at) {
  blk_open();
  if (loop_depth >= kLoopMax) {
    cmp_errm(kMessChapterParser, 32, &at);
    cmp_abort(pu());
  }
  ++loop_depth;
  loop_tab[loop_depth] = vstk_push(0, &at);
}

int loop_entry() { return loop_tab[loop_depth]; }

int loop_outer() { return loop_depth > 0 ? loop_tab[loop_depth - 1] : 0; }

void loop_close(int end_ins) {
  if (loop_depth > 0) {
    vstk_set(loop_tab[loop_depth], end_ins);
    --loop_depth;
  }
  blk_close();
}

PrcVal stm_if(const PrcVal& cond, const PrcVal& body, const PrcVal& alts) {
  CodeUnit* u = pu();
  int n = ins_stmt(u, ST_IF, cond.t.value, body.t.value, 0, cond.t);
  if (alts.t.value != 0) ins_chain(u, n, alts.t.value);
  blk_close();
  return pv(n, cond.t);
}

PrcVal alt_add(const PrcVal& alts, const PrcVal& alt) {
  if (alts.t.value == 0) {
    PrcVal a = alt;
    a.aux = alt.t.value;
    return a;
  }
  PrcVal a = alts;
  a.aux = static_cast<uint16_t>(link_after(pu(), alts.aux, alt.t.value));
  return a;
}

PrcVal stm_while(const LexValue& kw, const PrcVal& cond, const PrcVal& body,
                 const LexValue& wend) {
  CodeUnit* u = pu();
  int w = ins_stmt(u, ST_WHILE, cond.t.value, 0, 0, kw);
  ins_flag(u, w, blk_depth());
  int e = ins_stmt(u, ST_WEND, 0, loop_outer(), w, wend);
  ins_flag(u, e, blk_depth());
  ins_chain(u, w, body.t.value);
  ins_chain(u, body.aux, e);
  loop_close(e);
  return pv(w, kw);
}

PrcVal stm_repeat(const LexValue& kw, const PrcVal& body, const LexValue& until,
                  const PrcVal& cond) {
  CodeUnit* u = pu();
  int r = ins_stmt(u, ST_REPEAT, 0, 0, 0, kw);
  ins_flag(u, r, blk_depth());
  int e = ins_stmt(u, ST_UNTIL, cond.t.value, loop_outer(), r, until);
  ins_flag(u, e, blk_depth());
  ins_chain(u, r, body.t.value);
  ins_chain(u, body.aux, e);
  loop_close(e);
  return pv(r, kw);
}

PrcVal stm_for(int loop_ins, const PrcVal& body, const LexValue& next,
               const PrcVal& var) {
  CodeUnit* u = pu();
  int e = ins_stmt(u, ST_NEXT, var.t.value, loop_outer(), 0, next);
  ins_chain(u, loop_ins, body.t.value);
  ins_chain(u, body.aux, e);
  loop_close(e);
  LexValue at = {};
  SrcPos* p = gtist(u, loop_ins);
  at.line = p->line;
  at.col = p->col;
  return pv(loop_ins, at);
}

}  // namespace tmr
