// sysvar_zc.cpp - zc, the value of the field under input, and the stack of
// current field values that the screen layer pushes and pops.
//
// The stack is a container of entries {pointer to the field's value, kept
// flag} in the zone of the class S, so that it lives as long as the
// session's system variables; its top is the current field. After every
// push and pop the descriptor of zc takes the type of the new current
// value, so that type(zc) and conversions on writes follow the field.
//
// NOTES
// - The values belong to the screen layer: the stack only points at them.
#include <cstring>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/sysvar.h"
#include "lang/vars/sysvar_internal.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"

namespace tmr {
namespace {

struct ZcEntry {
  TypedValue* value;
  int32_t kept;
  int32_t pad;
};

constexpr int kZcStep = 4;  // growth step of the stack, in entries
constexpr int kZcTextRoom = 255;

Container g_stack{};

const ZcEntry* top() {
  int n = gc_len(&g_stack);
  return n > 0 ? static_cast<const ZcEntry*>(gc_item(&g_stack, n)) : nullptr;
}

// Gives zc the type of the current value.
void retype() {
  VarDesc* d = sysv_find(SV_ZC);
  if (d == nullptr) return;
  const ZcEntry* e = top();
  const TypedValue* v = e != nullptr ? e->value : nullptr;
  if (v == nullptr) {
    d->type = VT_EMPTY;
    d->sizecode = 0;
  } else if (v->type == VT_LONGTEXT && wst_len(v->text) < 256) {
    d->type = VT_TEXT16;
    d->sizecode = 255;
  } else {
    d->type = v->type;
    d->sizecode = 0;
  }
}

// The evaluation type of zc's type, 0 when untyped.
int eval_type(const VarDesc* d) {
  if (d->type == VT_EMPTY) return 0;
  int t = typconv(d->type);
  if (t < 0) raz_err();
  return t < 0 ? 0 : t;
}

}  // namespace

int zc_reset() {
  ZoneHandle z = cls_ok(sysv_class());
  gc_ini(&g_stack, z != 0 ? z : tmg_dzone(), sizeof(ZcEntry), kZcStep, 0, 0);
  retype();
  return 0;
}

int zc_depth() { return gc_len(&g_stack); }

TypedValue* zc_cur() {
  const ZcEntry* e = top();
  return e != nullptr ? e->value : nullptr;
}

int oz_cour(TypedValue* value, int kept) {
  if (value != nullptr) {
    if (g_stack.zone == 0) zc_reset();
    ZcEntry e{value, kept, 0};
    int r = gc_add(&g_stack, &e, 1);
    if (r < 0) return r;
  } else {
    if (gc_len(&g_stack) == 0) return seterr(E_INVALID, "oz_cour(0)");
    --g_stack.count;
  }
  retype();
  return 0;
}

int acc_zc(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  const ZcEntry* e = top();
  if (e == nullptr || e->value == nullptr) return seterr(E_NOFIELD, nullptr);
  if (n > 1) return err_index(E_INDEX, sysv_name(d), idx[idx[0] != 0 ? 0 : 1]);
  if (n == 1 && idx[0] != 0) return err_index(E_INDEX, sysv_name(d), idx[0]);
  TypedValue* cur = e->value;
  if (work == nullptr && value != nullptr) return cpyval(value, cur);
  int t = eval_type(d);
  if (work == nullptr) {
    val_release(cur);
    std::memset(cur, 0, sizeof *cur);
    cur->type = static_cast<uint16_t>(t);
    if (t == VT_LONGTEXT) return val_text(cur, kZcTextRoom);
    return 0;
  }
  if (e->kept != 0) return 0;
  if (t == 0) return seterr(E_NOFIELD, nullptr);
  int r = 0;
  if (value != nullptr) {
    r = cpyval(work, value);
  } else if (t == VT_LONGTEXT) {
    r = val_text(work, kZcTextRoom);
    if (r >= 0) r = wst_clr(work->text);
    work->type = VT_LONGTEXT;
  } else {
    work->type = VT_INT;
    work->integer = 0;
  }
  if (r >= 0) r = rsconv(work, t);
  if (r >= 0) r = cpyval(cur, work);
  return r < 0 ? r : 0;
}

}  // namespace tmr
