// file_kind.cpp - the kind of a file from its status mode bits.
#include "core/sys/fs/file_kind.h"

#include <sys/stat.h>

namespace tmr {

bool sys_mode_regular(int64_t mode) { return S_ISREG(static_cast<mode_t>(mode)); }

}  // namespace tmr
