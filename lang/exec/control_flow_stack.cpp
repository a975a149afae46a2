// control_flow_stack.cpp - the loop stack and the Gosub stack (control_flow.h
// says how they are kept).
#include <cstring>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "lang/exec/control_flow.h"
#include "lang/exec/exec_loop.h"

namespace tmr {

namespace {

// Zone that holds the buffers of both stacks; ini_stk frees the previous zone while it is still
// live, so re-initialising drops both buffers together.
ZoneHandle g_zone = 0;

// Frames sit at items 1..count: count is raised before the write, so the first push fills item 1
// and item 0 stays unused. A failed gc_ext returns its negative result with count unchanged.
// Frames are copied byte for byte.
template <class Frame>
int push(Container* c, const Frame& frame) {
  if (c->count + 1 >= c->cap) {  // a frame more than the buffer has room for
    int r = gc_ext(c, 1);
    if (r < 0) return r;
  }
  ++c->count;
  std::memcpy(gc_item(c, c->count), &frame, sizeof frame);
  return 0;
}

}  // namespace

Container g_loop_stack{};
Container g_gosub_stack{};

int ini_stk() {
  if (tmg_index(g_zone) != 0) tmg_free(g_zone);
  g_zone = tmg_new(nullptr, nullptr);
  if (g_zone == 0) return seterr(E_NOMEM, "ini_stk");
  gc_ini(&g_loop_stack, g_zone, sizeof(LoopFrame), kStackStep, 0, 1);
  gc_ini(&g_gosub_stack, g_zone, sizeof(GosubFrame), kStackStep, 0, 1);
  return 0;
}

// Rebuilds the stacks only when both are empty and their buffers together exceed kStackKeep bytes.
// The 64-bit products keep cap times esize from overflowing int.
int trm_stk() {
  const Container& l = g_loop_stack;
  const Container& g = g_gosub_stack;
  if (l.count != 0 || g.count != 0 || int64_t{l.cap} * l.esize + int64_t{g.cap} * g.esize <= kStackKeep)
    return 0;
  return ini_stk();
}

// ---- loop stack ----

int psh_for(const LoopFrame* f) {
  LoopFrame copy = *f;
  copy.limit.text = nullptr;  // numbers only: the frame owns no text
  copy.step.text = nullptr;
  return push(&g_loop_stack, copy);
}

int pop_for() {
  if (g_loop_stack.count < 1) return seterr(E_STACK, "For");
  --g_loop_stack.count;
  return 0;
}

// n counts down from the top: 0 is item count and count - 1 is item 1.
LoopFrame* for_at(int n) {
  if (n < 0 || n >= g_loop_stack.count) return nullptr;
  return static_cast<LoopFrame*>(gc_item(&g_loop_stack, g_loop_stack.count - n));
}

int unw_for(int depth) {
  if (g_loop_stack.count < depth) return seterr(E_STACK, "For");
  g_loop_stack.count = depth;
  return 0;
}

// ---- Gosub stack ----

int psh_gos_grow(CodeUnit* u, int32_t ret) {
  GosubFrame f = {ret, u};
  return push(&g_gosub_stack, f);
}

GosubFrame* gos_at(int n) {
  if (n < 0 || n >= g_gosub_stack.count) return nullptr;
  return static_cast<GosubFrame*>(gc_item(&g_gosub_stack, g_gosub_stack.count - n));
}

// Each popped frame releases one use of the unit being left and makes the frame's unit current.
// run_hook(nullptr) runs only when that unit differs.
int unw_gos(CodeUnit** cur, int depth) {
  if (g_gosub_stack.count < depth) return seterr(E_STACK, "Gosub");
  while (g_gosub_stack.count > depth) {
    GosubFrame f{};
    pop_gos(&f);
    if (f.unit != *cur) run_hook(nullptr);
    exec_rls_prg(*cur);
    *cur = f.unit;
  }
  return 0;
}

}  // namespace tmr
