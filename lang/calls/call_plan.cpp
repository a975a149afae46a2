// call_plan.cpp - the cache of call plans: per loaded unit and label, the
// instruction a call starts at and its parameters' declarations.
//
// NOTES
// - Entries are found by a hash of the unit's address and the label and
//   replaced on collision: a miss only costs the lookups a call made
//   before the cache existed.
// - An entry is checked against the unit as loaded (call_plan.h
//   UnitStamp: its ident and the pools' moves) before it is used.
#include "lang/calls/call_plan.h"

#include <cstring>

#include "lang/exec/exec.h"
#include "lang/calls/subprog.h"

namespace tmr {

namespace {

constexpr int kLabelMax = 255;  // characters of a label name
constexpr size_t kPlanSlots = 64;

struct PlanSlot {
  UnitStamp stamp;
  uint32_t hash;
  char label[kLabelMax + 1];
  CallPlan plan;
};

PlanSlot g_slots[kPlanSlots];
uint64_t g_serial = 0;
// The hint of the caller of the next call_plan (null: none).
PlanHint* g_hint = nullptr;
bool g_hint_kept = false;

// Whether the kept label (at most kLabelMax characters) is `label`.
bool same_label(const char* kept, const char* label) {
  for (size_t k = 0; k <= kLabelMax; ++k) {
    if (kept[k] != label[k]) return false;
    if (kept[k] == '\0') return true;
  }
  return false;
}

// FNV-1a over the label, mixed with the unit's address; *len its length.
uint32_t hash_of(const CodeUnit* u, const char* label, size_t* len) {
  *len = std::strlen(label);
  return fnv1a(label, *len,
               kFnvBasis ^ static_cast<uint32_t>(reinterpret_cast<uintptr_t>(u) >> 4));
}

}  // namespace

int find_start(CodeUnit* u, const char* label) {
  if (label[0] == '\0') return u->entry;
  int ide = fndide(u, label);
  return ide > 0 ? fnd_lab(u, ide, 1) : 0;
}

void call_plan_hint(PlanHint* hint, bool label_kept) {
  g_hint = hint;
  g_hint_kept = label_kept;
}

namespace {

// The plan of (u, label) by the hash: the entry kept, or one made now;
// null when the label is missing. The plan taken is left in `hint` when
// given (with `kept`, the label's address when the caller keeps it).
const CallPlan* find_plan(CodeUnit* u, const char* label, PlanHint* hint, const char* kept) {
  size_t len = 0;
  uint32_t h = hash_of(u, label, &len);
  if (len > kLabelMax) return nullptr;
  PlanSlot& s = g_slots[h % kPlanSlots];
  if (!(s.hash == h && stamp_is(s.stamp, u) && std::memcmp(s.label, label, len + 1) == 0)) {
    int start = find_start(u, label);
    if (start <= 0) return nullptr;
    lcl_drop(&s.plan.held);  // (a busy one is ended by its call)
    s.stamp = unit_stamp(u);
    s.hash = h;
    std::memcpy(s.label, label, len + 1);
    s.plan.serial = ++g_serial;
    s.plan.unit = u;
    s.plan.gen_changed = 0;  // (no binding recorded: no replay)
    s.plan.walk = LeanWalk{};
    s.plan.start = start;
    const InstrRec* si = start <= gc_len(&u->ins) ? gtins(u, start) : nullptr;
    s.plan.subprog = si != nullptr && si->opcode == kStSubprog;
    s.plan.sub_params = s.plan.subprog && si->op2 != 0;
    std::memset(s.plan.lname, 0, sizeof s.plan.lname);
    std::strncpy(s.plan.lname, label, kVarNameLen);
    plan_params(u, &s.plan);
  }
  if (hint != nullptr) *hint = PlanHint{&s, &s.plan, s.plan.serial, kept};
  return &s.plan;
}

// call_plan for a caller that gave its hint.
const CallPlan* hinted_plan(CodeUnit* u, const char* label, PlanHint* hint, const char* kept) {
  if (hint->slot != nullptr) {
    // The caller's own last plan: its label read at the same address of
    // the caller's pool is the same label while the entry holds the plan.
    const auto* h = static_cast<const PlanSlot*>(hint->slot);
    if (h->plan.serial == hint->serial && stamp_is(h->stamp, u) &&
        ((kept != nullptr && hint->at == kept) || same_label(h->label, label))) {
      hint->at = kept;
      return &h->plan;
    }
  }
  return find_plan(u, label, hint, kept);
}

}  // namespace

const CallPlan* call_plan(CodeUnit* u, const char* label) {
  if (PlanHint* hint = g_hint; hint != nullptr) [[unlikely]] {
    g_hint = nullptr;
    return hinted_plan(u, label, hint, g_hint_kept ? label : nullptr);
  }
  return find_plan(u, label, nullptr, nullptr);
}

}  // namespace tmr
