// drv_ops.cpp - the driver operation table: 7 kinds x 50 slots, the
// do-nothing operation of each slot and driver registration.
//
// NOTES
// Each slot has its own signature (DrvSig<S> in tables.h); the do-nothing
// operations are generated from those signatures, so an empty entry is
// always called through the type it was made for.
#include <array>
#include <utility>

#include "core/mem/mem.h"
#include "core/tables/tables.h"

namespace tmr {

namespace {

template <typename F> struct NulOf;
template <typename... A> struct NulOf<int (*)(A...)> {
  static int fn(A...) { return 0; }
};

template <size_t... I>
std::array<DrvFn, kDrvSlots> make_nuls(std::index_sequence<I...>) {
  return {reinterpret_cast<DrvFn>(
      &NulOf<typename DrvSig<static_cast<int>(I)>::type>::fn)...};
}

const std::array<DrvFn, kDrvSlots>& nuls() {
  static const std::array<DrvFn, kDrvSlots> t =
      make_nuls(std::make_index_sequence<kDrvSlots>{});
  return t;
}

DrvOps& ops_table() {
  static DrvOps t = [] {
    DrvOps o{};
    for (auto& row : o.op)
      for (int s = 0; s < kDrvSlots; ++s) row[s] = nuls()[s];
    return o;
  }();
  return t;
}

int no_insert(int) { return seterr(E_NOTAVAIL, "Write"); }
int no_update(int) { return seterr(E_NOTAVAIL, "Rewrite"); }
int no_delete(int, int32_t*) { return seterr(E_NOTAVAIL, "Delete"); }
int no_writef(int, CodeUnit*, int, int32_t*) { return seterr(E_NOTAVAIL, "Update"); }

}  // namespace

void drv_no_changes(DrvFn* ops, bool insert) {
  if (insert && ops[DRV_INSERT] == nullptr) drv_put<DRV_INSERT>(ops, no_insert);
  if (ops[DRV_UPDATE] == nullptr) drv_put<DRV_UPDATE>(ops, no_update);
  if (ops[DRV_DELETE] == nullptr) drv_put<DRV_DELETE>(ops, no_delete);
  if (ops[DRV_WRITEF] == nullptr) drv_put<DRV_WRITEF>(ops, no_writef);
}

DrvFn nulfct(int slot) {
  if (slot < 0 || slot >= kDrvSlots) return nullptr;
  return nuls()[static_cast<size_t>(slot)];
}

int fsrreg(int kind, const DrvFn ops[kDrvSlots]) {
  if (kind < 0 || kind >= kTabKinds) return 0;
  for (int s = 0; s < kDrvSlots; ++s)
    ops_table().op[kind][s] =
        ops != nullptr && ops[s] != nullptr ? ops[s] : nulfct(s);
  return 0;
}

const DrvFn* drv_row(int kind) {
  if (kind < 0 || kind >= kTabKinds) return nullptr;
  return ops_table().op[kind];
}

void drv_clear() {
  for (int k = 0; k < kTabKinds; ++k) fsrreg(k, nullptr);
}

}  // namespace tmr
