// assign_work.cpp - the working forms of raw Decimal fields (assign_work.h):
// taken, put, written back.
//
// NOTES
// - A field's bytes are stale only while its slot is dirty, and a slot is
//   in use only between instructions whose live executors are the
//   assignment's and Next's; every other way to the bytes writes the slots
//   back first (assign.h, sum_work_flush).
// - Only a dirty slot is written back: a slot taken to be read leaves the
//   field's bytes as they were.
#include "lang/exec/assign_work.h"

#include <cstring>

#include "lang/exec/assign_text.h"
#include "lang/exec/exec_loop.h"

namespace tmr {

WorkSlot g_work[kWorkSlots];
int g_sum_work = 0;
uint16_t g_work_depth = 0;
int g_work_top = -1;

namespace {

[[gnu::noinline]] void work_write(WorkSlot& s) {
  // The zone is live while a slot is in use (everything that could free it
  // writes the slots back first); checked all the same.
  if (s.dirty && tmg_index(s.zone) != 0) workraw(&work_wide(&s), s.p);
}

// The slots in use, a bit each (g_sum_work's bit 0 says whether any is).
uint64_t g_work_used = 0;
static_assert(kWorkSlots == 64, "one bit of g_work_used a slot");

// The slot of p (the one holding it, else a free one, else the other way's when clean),
// emptied of another field's value, marked in use.
[[gnu::always_inline]] inline WorkSlot& work_claim(uint8_t* p) {
  WorkSlot* h = &work_slot_of(p), *o = h + 32;
  WorkSlot& s = h->p != p && (o->p == p || (h->p != nullptr && (o->p == nullptr || !o->dirty))) ? *o : *h;
  if (s.p != nullptr && s.p != p) [[unlikely]] work_write(s);
  g_work_used |= uint64_t{1} << (&s - g_work);
  g_sum_work |= 1;
  if (g_work_depth > g_work_top) g_work_top = g_work_depth;
  exec_state.watch |= kWatchSums;
  return s;
}

// Every slot emptied (those of fields within from..to unwritten, the
// others written back when dirty) but those claimed below depth `held` (a
// caller's, held through the call whose callee's run ended), left as they are,
// and with `hand` those outside from..to, the caller's from then on.
[[gnu::always_inline]] inline void work_drop(const uint8_t* from, const uint8_t* to, int held, bool hand) {
  const auto lo = reinterpret_cast<uintptr_t>(from), span = reinterpret_cast<uintptr_t>(to) - lo;
  if ((g_sum_work & kSumTextBit) != 0) text_flush();  // the texts' working forms too
  uint64_t kept = 0;
  for (uint64_t used = g_work_used; used != 0; used &= used - 1) {
    WorkSlot* s = &g_work[__builtin_ctzll(used)];
    const auto at = reinterpret_cast<uintptr_t>(s->p) - lo;  // below span: within from..to
    if (at >= span && (s->level < held || hand)) {
      if (s->level >= held) s->level = static_cast<uint16_t>(held - 1);
      kept |= used & (0 - used);
      continue;
    }
    if (s->dirty && at >= span) work_write(*s);
    s->p = nullptr;
  }
  g_work_used = kept;
  g_sum_work = kept != 0 ? 1 : 0;
  g_work_top = held - 1;
  if (kept == 0) exec_state.watch &= static_cast<uint8_t>(~kWatchSums);
}

}  // namespace

WorkSlot* work_take(uint8_t* p, ZoneHandle z) {
  if (WorkSlot* h = work_find(p)) return h;  // (held by its home's other way)
  DecWork w;
  if (rawwork(p, &w, kCheckExpMin, kCheckExpMax) <= 0) return nullptr;
  WorkSlot& s = work_claim(p);
  s = WorkSlot{p, z, false, kFormWide, g_work_depth, 0, w};
  return &s;
}

void work_put_new(uint8_t* p, ZoneHandle z, const DecWork& w) {
  work_claim(p) = WorkSlot{p, z, true, kFormWide, g_work_depth, 0, w};
}

void work_copy(uint8_t* to, ZoneHandle z, const uint8_t* from) {
  const WorkSlot* s = g_sum_work != 0 ? work_find(from) : nullptr;
  if (s == nullptr) return (void)std::memcpy(to, from, kDecRawSize);
  const WorkSlot held = *s;  // (to's slot may be from's: written back when dirty, then taken)
  work_claim(to) = WorkSlot{to, z, true, held.forms, g_work_depth, held.v, held.w};
}

void work_put_small_new(uint8_t* p, ZoneHandle z, int64_t v, int32_t scale) {
  work_claim(p) = WorkSlot{p, z, true, kFormSmall, g_work_depth, v, DecWork{0, scale, 1}};
}

void sum_work_drop(const uint8_t* lo, const uint8_t* hi, int held, bool hand) { work_drop(lo, hi, held, hand); }

void sum_work_flush() { work_drop(nullptr, nullptr, 0, false); }

bool g_exec_short = true;

void exec_short_ways(bool on) {
  sum_work_flush();
  ++g_kept_epoch;  // every unit's kept plans made anew (assign.h)
  g_exec_short = on;
}

}  // namespace tmr
