// startup_lines_fuzz.cpp - the start-up line reader and the protocol
// level over any bytes of the client: lines are cut at 256 bytes, never
// written past, and every level is 0..66.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "ui/channel/channel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (size > 60000) size = 60000;  // what a pipe holds without a reader
  int fds[2];
  if (sys_pipe(fds) != 0) return 0;
  if (size > 0) sys_fd_write(fds[1], data, static_cast<int>(size));
  sys_close(fds[1]);
  char line[kCliLineMax + 1];
  for (int i = 0; i < 100000; ++i) {
    int n = cli_read_line(fds[0], line);
    if (n < 0) break;
    if (n > kCliLineMax) std::abort();
    int level = cli_proto_level(line);
    if (level < 0 || level > kCliLevelMax) std::abort();
  }
  sys_close(fds[0]);
  raz_err();
  return 0;
}
