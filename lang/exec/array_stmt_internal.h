// array_stmt_internal.h - what the array statements share: the list's
// contents, the nesting guard, the change mark and error names.
#pragma once

#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "lang/exec/sys_stmt.h"
#include "lang/vars/vars.h"

namespace tmr {

// The descriptors of the array list (arr_list, arr_add).
const std::vector<VarDesc*>& arr_items();

// The screens room's change mark of a field element (nothing without it).
void arr_changed(VarDesc* d, int index);

// Marks an array statement as running for its lifetime; `refused` is true
// when another one runs already (the statement must then fail with error
// 26). The last guard empties the list.
struct ArrGuard {
  bool refused;
  ArrGuard();
  ~ArrGuard();
  ArrGuard(const ArrGuard&) = delete;
  ArrGuard& operator=(const ArrGuard&) = delete;
};

// Error `number` named "NAME(index)".
inline int arr_index_err(int number, const VarDesc* d, int index) {
  std::string name = std::string(sysv_name(d)) + "(" + std::to_string(index) + ")";
  return seterr(number, name.c_str());
}

}  // namespace tmr
