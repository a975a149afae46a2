// volume_internal.h - what the volume files share among themselves.
#pragma once

#include <string>

namespace tmr {

// Makes volume entry 0 a copy of entry `index` (1..15).
void vol_select(int index);

// A volume path or root as used in paths: backslashes read as "/", a drive
// prefix ("D:") dropped (after any "server@"), trailing "/" removed except
// for the root "/" itself.
std::string vol_normalize(const std::string& path);

// Whether a path names an existing file or directory.
bool vol_exists(const std::string& path);

// fld_vol, telling in *looked_now whether the volumes were looked at by this
// call (false: the answer was remembered from an earlier call). A volume
// found by a look of this call holds folder/.users at this moment.
int fld_vol_looked(const char* folder, bool* looked_now);

}  // namespace tmr
