// free_port.cpp - ports of 127.0.0.1 reserved across test processes.
#include "tests/support/free_port.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr::testkit {

namespace {

// The shared lock file, open for this process's life (its locks go with
// the process).
int lock_file() {
  static int fd = [] {
    std::error_code ec;
    std::filesystem::path base = std::filesystem::temp_directory_path(ec);
    if (ec) base = "/tmp";
    return sys_create_private((base / "tmr_test_ports.lock").string().c_str());
  }();
  return fd;
}

}  // namespace

int free_port() {
  int fd = lock_file();
  if (fd < 0) return fd;
  // Processes start their search at different places, so that they seldom
  // meet on one byte.
  static int next = sys_pid() % kTestPortCount;
  for (int tried = 0; tried < kTestPortCount; ++tried) {
    int port = kTestPortFirst + next;
    next = (next + 1) % kTestPortCount;
    int held = sys_byte_lock(fd, port);
    if (held < 0) return held;
    if (held == 0) continue;
    int bound = 0;
    int s = sys_listen_on("127.0.0.1", port, 0, &bound);
    if (s >= 0) {
      sys_sock_close(s);
      return port;
    }
    raz_err();  // in use outside the tests: keep it locked, take the next
  }
  return seterr(E_NOMEM, "free_port");
}

}  // namespace tmr::testkit
