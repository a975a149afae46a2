// front_end.cpp - the compile driver: one process or screen source (a
// file or a text) into the compile context.
//
// NOTES
// - The context's previous unit, when its zone still lives, is freed
//   first: each compilation starts from a fresh zone.
// - The current statement position is cleared before the parse and, after
//   a failure, holds the fault's position as the parse runner recorded it.
#include "devtools/compiler/front_end.h"

#include <string>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/tool_startup.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

// Steps 1 to 3: a fresh context, the value stack and slot 0 of each pool.
int prepare(CodeUnit* u) {
  if (u->zone != 0 && tmg_index(u->zone) != 0) raz_ctx(u);
  int r = ini_cmp(u, 0);
  if (r < 0) return r;
  r = ini_lab(u->zone);
  if (r >= 0) r = pool_rsv(u);
  return r;
}

// What the failed parse told beyond its error: the parser's message (not
// its bare "syntax error", which the error number says), what it met and
// what it wanted there.
std::string parse_detail() {
  int chapter = 0;
  cmp_errmsg(&chapter, nullptr);
  std::string text = cmp_errtxt();
  if (chapter == 0 && text == "syntax error") text.clear();
  const std::string what = cmp_errwhat();
  if (what.empty()) return text;
  return text.empty() ? what : text + " (" + what + ")";
}

// The parse, and the context emptied after a failure.
int run(CodeUnit* u, int type) {
  stmt_clrpos();
  tool_detail(nullptr);
  int r = cmp_run(u, type == kSrcScreen ? msk_parse : trt_parse);
  if (r < 0) {
    int line = 0;
    int col = 0;
    if (cmp_errpos(&line, &col) != 0) stmt_setpos(line, col);
    tool_detail(parse_detail().c_str());
  }
  return r;
}

int g_src_lines = 0;

constexpr int kCmpGrowBy = 14;

void move_lines(Container* c, int by) {
  if (c->buf == nullptr) return;
  for (int i = 1; i <= c->count; ++i) {
    SrcPos* p = static_cast<SrcPos*>(gc_item(c, i));
    if (p->line != 0) p->line = static_cast<uint16_t>(p->line + by);
  }
}

}  // namespace

int cmp_src_lines() { return g_src_lines; }

void stmt_srcpos(int* line, int* col) {
  int l = 0;
  stmt_getpos(&l, col);
  if (l > g_src_lines) l -= g_src_lines;
  if (line != nullptr) *line = l;
}

void cmp_unit_lines(CodeUnit* u, int src_lines) {
  int by = 1 - src_lines;
  if (u == nullptr || by == 0) return;
  move_lines(&u->ist, by);
  move_lines(&u->est, by);
}

int pool_rsv(CodeUnit* u) {
  Container* order[] = {&u->ints, &u->dcb, &u->stu, &u->ide, &u->cla, &u->cid,
                        &u->exp,  &u->ins, &u->lab, &u->ist, &u->est};
  for (Container* c : order) {
    int r = gc_ext(c, 1);
    if (r < 0) return r;
  }
  // The pools every statement and node fill grow by kCmpGrowBy steps at a
  // time (a large process's pools are copied less often). Their capacities
  // stay one step plus multiples of the larger step, whose last one below
  // kPoolMaxSlots is the one of the single step: they hold as many
  // elements as before.
  for (Container* c : {&u->exp, &u->ins, &u->ist, &u->est}) {
    int by = kCmpGrowBy * c->step;
    if (c->cap == c->step && (kPoolMaxSlots - 2 * c->step) % by == 0) c->step = by;
  }
  return 0;
}

int cmp_file(const FileRef& path, int type) {
  CodeUnit* u = cmp_ctx();
  int r = prepare(u);
  g_src_lines = 0;
  if (r >= 0) r = opn_src(u->zone, path, type);
  if (r >= 0) {
    int first = 1;
    lex_pos(&first, nullptr);
    g_src_lines = first - 1;
    r = run(u, type);
    cls_src();
  }
  if (r < 0) raz_ctx(u);
  return r < 0 ? r : 0;
}

int cmp_text(const char* text, int type) {
  if (text == nullptr) return seterr(E_INVALID, "cmp_text");
  CodeUnit* u = cmp_ctx();
  int r = prepare(u);
  g_src_lines = 0;
  if (r >= 0) {
    lex_text(text, 0);
    r = run(u, type);
    lex_text("", 0);  // the caller's text may go
  }
  if (r < 0) raz_ctx(u);
  return r < 0 ? r : 0;
}

}  // namespace tmr
