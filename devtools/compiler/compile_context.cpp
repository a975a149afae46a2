// compile_context.cpp - the compile context, the current statement
// position and the parser value stack.
//
// NOTES
// - The value stack grows by 32 entries in the context's zone; its
//   capacity stops at 65504 entries, so at most 65503 words are pushed.
#include "devtools/compiler/compile_context.h"

#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kValueStackStep = 32;
constexpr int kStackLast = 65502;  // a capacity above this is not grown

CodeUnit ctx;

int cur_line = 0;
int cur_col = 0;

struct ValueStack {
  ZoneHandle zone = 0;
  uint16_t* words = nullptr;  // entry 0 unused
  int cap = 0;                // entries allocated, entry 0 included
  int count = 0;
};

ValueStack vs;

// The stack is usable while its zone lives (a failed compilation frees the
// context's zone, and the stack with it).
bool live() { return vs.words != nullptr && tmg_index(vs.zone) != 0; }

}  // namespace

CodeUnit* cmp_ctx() { return &ctx; }

void stmt_setpos(int line, int col) {
  cur_line = line;
  cur_col = col;
}

void stmt_getpos(int* line, int* col) {
  if (line != nullptr) *line = cur_line;
  if (col != nullptr) *col = cur_col;
}

void stmt_clrpos() { stmt_setpos(0, 0); }

int ini_lab(ZoneHandle zone) {
  vs = ValueStack{};
  auto* w = static_cast<uint16_t*>(tmg_malloc(zone, kValueStackStep * sizeof(uint16_t)));
  if (w == nullptr) return -E_NOMEM;  // recorded by the zone layer
  std::memset(w, 0, kValueStackStep * sizeof(uint16_t));
  vs.zone = zone;
  vs.words = w;
  vs.cap = kValueStackStep;
  return 0;
}

int vstk_push(int word, const LexValue* at) {
  CodeUnit* u = cmp_unit();
  if (!live()) {
    cmp_errm(kMessChapterError, E_INVALID, at);
    cmp_abort(u);
  }
  if (vs.count + 1 >= vs.cap) {
    if (vs.cap > kStackLast) {
      cmp_errm(kMessChapterParser, 32, at);
      cmp_abort(u);
    }
    size_t bytes = static_cast<size_t>(vs.cap + kValueStackStep) * sizeof(uint16_t);
    auto* w = static_cast<uint16_t*>(tmg_realloc(vs.zone, vs.words, bytes));
    if (w == nullptr) {
      cmp_errm(kMessChapterError, E_NOMEM, nullptr);
      cmp_abort(u);
    }
    std::memset(w + vs.cap, 0, kValueStackStep * sizeof(uint16_t));
    vs.words = w;
    vs.cap += kValueStackStep;
  }
  ++vs.count;
  vs.words[vs.count] = static_cast<uint16_t>(word);
  return vs.count;
}

int vstk_word(int i) {
  if (!live() || i < 1 || i > vs.count) return 0;
  return vs.words[i];
}

void vstk_set(int i, int word) {
  if (!live() || i < 1 || i > vs.count) return;
  vs.words[i] = static_cast<uint16_t>(word);
}

int vstk_count() { return live() ? vs.count : 0; }

}  // namespace tmr
