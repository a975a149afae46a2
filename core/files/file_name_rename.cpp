// file_name_rename.cpp - renaming a file by its operating-system paths.
#include <cerrno>
#include <cstdio>

#include "core/mem/error.h"
#include "core/files/file_name.h"

namespace tmr {

int fn_rename(const char* old_path, const char* new_path) {
  if (std::rename(old_path, new_path) == 0) return 0;
  int number = -errsys(errno);
  return seterr(number, old_path);
}

}  // namespace tmr
