// screens_internal.h - what the files of ui/screens share among
// themselves (not for other folders: they include screens.h).
#pragma once

#include "core/text/textbuf.h"
#include "ui/screens/screens.h"

namespace tmr {

// ---- key handlers (key_handlers.cpp) ----

constexpr int kKeySlots = 256;
// A key handler or event runner: (event block, action code, 0).
using KeyRunner = int (*)(EventBlock* b, int code, int unused);
// Empties the table and sets slots 16 (debugger) and 17 (calculator).
void key_reset();
KeyRunner key_handler(int code);
void key_set(int code, KeyRunner run);

// ---- buffers (screen_sysvars.cpp) ----

TextBuf* scr_binbuf();
TextBuf* scr_longbuf();
// A text into a plain-storage field of `size` bytes (zero-filled).
void scr_sv_set(char* field, int size, const char* text);

}  // namespace tmr
