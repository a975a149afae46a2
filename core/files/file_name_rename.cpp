// file_name_rename.cpp - renaming a file by its operating-system paths.
#include <cerrno>
#include <cstdio>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/sys/sys.h"

namespace tmr {

int fn_rename(const char* old_path, const char* new_path) {
  return sys_rename(old_path, new_path);
}

}  // namespace tmr
