// launch_head_fuzz.cpp - the launcher's reading of a connection's start
// (first byte, credential block, its split) over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "core/connect/connect.h"
#include "core/sys/descriptor.h"
#include "core/sys/fd_io.h"
#include "frontend/launcher/launcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 4096) return 0;
  int p[2];
  if (tmr::sys_pipe(p) < 0) return 0;
  if (size > 0) tmr::sys_fd_write(p[1], data, static_cast<int>(size));
  tmr::sys_close(p[1]);
  int kind = 0, mode = 0;
  if (tmr::lnc_read_head(p[0], &kind, &mode) == 0 && mode <= 1) {
    uint8_t block[256];
    int t = tmr::lnc_read_block(p[0], block);
    if (t > 0) {
      tmr::CredTexts cred;
      tmr::credsplit(block + 1, t, &cred);
    }
  }
  tmr::sys_close(p[0]);
  return 0;
}
