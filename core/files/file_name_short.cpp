// file_name_short.cpp - short process names for messages and breakpoints:
// "FOLDER.NAME" for a process of another folder than the session's, the
// name alone otherwise.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/file_name_parts.h"
#include "core/files/volume.h"

namespace tmr {

int fn_short(char out[kFileNameMax + 1], const char* name) {
  NameParts p = fn_split(name);
  std::string text = p.name;
  if (p.folder && *p.folder != fld_name(0)) text = *p.folder + "." + p.name;
  out[0] = '\0';
  if (text.size() > kFileNameMax) return seterr(E_BOUNDS, name);
  std::memcpy(out, text.c_str(), text.size() + 1);
  return 0;
}

}  // namespace tmr
