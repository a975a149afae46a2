// class_lists.h - the classes and default lists of a test session: the
// classes V and S made by ini_class, each kind's list, the search order of
// unqualified names and the declaration class, as the start-up leaves
// them - for tests and fuzz targets.
//
// NOTES
// Header-only and included only by tests and fuzz targets: it is never
// compiled into the library. No GoogleTest here (fuzz targets use it).
#pragma once

#include <cstdint>

#include "lang/vars/vars.h"

namespace tmr {

// The search orders a test asks for: S then V (no local or entry
// classes), S, locals, V (the local list then holds V), or a session's
// whole order S, locals, V, modules, forms.
enum class ClassOrder { kSV, kSLV, kSession };

// Makes the classes V and S (ini_class), empties every default list, gives
// kind V the list {V} and kind S {S} (and kind L {V} when the order names
// the locals), sets the search order and makes V the declaration class.
// Returns 0 with *v and *s set, or ini_class's negative error (the lists
// are left as they were then).
inline int set_test_classes(ClassOrder order, int* v, int* s) {
  int r = ini_class(v, s);
  if (r < 0) return r;
  const auto cv = static_cast<uint16_t>(*v);
  const auto cs = static_cast<uint16_t>(*s);
  const uint16_t none[] = {0};
  for (int k = 0; k < kKindCount; ++k) st_dftl(k, none);
  const uint16_t lv[] = {cv, 0};
  const uint16_t ls[] = {cs, 0};
  st_dftl(kKindV, lv);
  st_dftl(kKindS, ls);
  if (order != ClassOrder::kSV) st_dftl(kKindL, lv);
  const uint16_t sv[] = {cs, cv, 0};
  const uint16_t slv[] = {cs, kKindEntryL, cv, 0};
  const uint16_t session[] = {cs, kKindEntryL, cv, kKindEntryM, kKindEntryF, 0};
  st_dftl(0, order == ClassOrder::kSV ? sv : order == ClassOrder::kSLV ? slv : session);
  set_dcl_class(*v);
  return 0;
}

}  // namespace tmr
