// for3_internal.h - what the files of the table loops share.
#pragma once

namespace tmr {

// Drops the top frame of the For3 stack without any other effect.
void for3_pop();

}  // namespace tmr
