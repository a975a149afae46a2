// message_box.cpp - messages shown to the person running a program.
//
// NOTES
// - A windowed program has no box to show on Linux: its messages go to
//   standard error like a console program's, which its launcher collects.
#include "core/sys/host/message_box.h"

#include <cerrno>
#include <cstdio>

#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {
bool g_gui = false;
}  // namespace

void set_gui() { g_gui = true; }

int msgbox(const char* text) {
  (void)g_gui;
  if (std::fprintf(stderr, "%s\n", text != nullptr ? text : "") < 0 || std::fflush(stderr) != 0)
    return sys_fail(errno, "msgbox");
  return 0;
}

}  // namespace tmr
