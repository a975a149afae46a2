// event_stmt.cpp - the Onkey and Onevent statements: binding a key slot or
// an event of a block (event.h) to a label of the current unit. The use of
// the binding it replaces is given back.
#include <cstring>

#include "core/mem/mem.h"
#include "lang/exec/exec_loop.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/exec/control_flow.h"
#include "lang/exec/event.h"

namespace tmr {

namespace {

EventBlock* target_block(int variant) {
  if (variant == kEvtGlobal) return evt_global();
  EventBlock* s = evt_screen();
  return s != nullptr ? s : evt_current();
}

// Binds entry e (a key's or an event's) of `block` to instruction `label` of u, or clears it
// (label 0); the use of the binding it replaces is given back.
template <class Entry>
int bind(EventBlock* block, Entry* e, CodeUnit* u, int label) {
  const Entry old = *e;
  if (label != 0) {
    const int r = exec_use_prg(u);
    if (r < 0) return r;
    block->bound = true;
    g_level_busy |= kLevEvents;
    e->zone = u->zone;
    e->unit = u;
    e->label = static_cast<uint16_t>(label);
  } else {
    std::memset(static_cast<void*>(e), 0, sizeof *e);
  }
  if (evt_entry_set(old)) exec_rls_prg(old.unit);
  return 0;
}

// The label name of Onkey's op3 (a text), cut to kEvtLabelMax characters.
int label_name(CodeUnit* u, int node, char16_t* out) {
  out[0] = 0;
  if (node == 0) return 0;
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, "Onkey");
  if (const char16_t* s = wst_buf(t.v.text); s != nullptr) stuncpy(out, s, kEvtLabelMax + 1);
  return 0;
}

}  // namespace

int onkey_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int32_t code = 0;
  int r = calint(u, ins.op1, &code);
  if (r < 0) return r;
  int s = key_slot(code);
  if (s == 0) return seterr(E_BOUNDS, "Onkey");
  char16_t name[kEvtLabelMax + 1];
  r = label_name(u, ins.op3, name);
  if (r < 0) return r;
  EventBlock* block = target_block(ins.variant);
  EvtKey& k = block->keys[s];
  r = bind(block, &k, u, ins.op2 != 0 && name[0] != 0 ? ins.op2 : 0);
  if (r >= 0 && k.unit != nullptr) std::memcpy(k.name, name, sizeof k.name);
  return r < 0 ? r : ins.next;
}

int onevent_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  if (ins.op1 == 0) {
    sw_evt(nullptr);
    return ins.next;
  }
  const char* name = ins_ide(u, ins.op1);
  if (name[0] == '\0') return seterr(E_INVALID, "Onevent");
  int ev = evt_num(name);
  if (ev == 0) return seterr(E_BOUNDS, name);
  const bool target_ok = ins.op2 != 0 && ins.op2 <= gc_len(&u->ins) && gtins(u, ins.op2)->opcode != 0;
  EventBlock* block = target_block(ins.variant);
  const int r = bind(block, &block->events[ev], u, target_ok ? ins.op2 : 0);
  return r < 0 ? r : ins.next;
}

}  // namespace tmr
