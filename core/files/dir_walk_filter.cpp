// dir_walk_filter.cpp - the pattern filter of the directory walk.
//
// NOTES
// The base name test uses ASCII letters and digits only: a name with an
// accented letter, a blank or any other sign before its first "." is not a
// plain word and is refused.
#include <cstring>

#include "core/text/text.h"
#include "core/files/dir_walk.h"

namespace tmr {

namespace {

bool plain_char(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

int dir_filt(WalkCtx* ctx, const char* name, int /*is_dir*/, int64_t /*mtime*/) {
  for (const char* p = name; *p != '\0' && *p != '.'; ++p) {
    if (!plain_char(static_cast<unsigned char>(*p))) return 0;
  }
  if (ctx == nullptr || ctx->patterns == nullptr) return 1;
  for (const char* const* pat = ctx->patterns; *pat != nullptr; ++pat) {
    if (patcmp(name, *pat) == 0) return 0;
  }
  return 1;
}

}  // namespace tmr
