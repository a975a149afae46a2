// free_port.cpp - ports of 127.0.0.1 reserved across test processes, and
// servers started on them.
#include "tests/support/free_port.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tests/support/program_run.h"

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

// "port 20001" or "ports 20001, 20002".
std::string ports_text(std::span<const int> ports) {
  std::string t = ports.size() == 1 ? "port " : "ports ";
  for (size_t i = 0; i < ports.size(); ++i) t += (i > 0 ? ", " : "") + std::to_string(ports[i]);
  return t;
}

// Waits until the started server accepts on every port or ends. Returns 1
// when it accepts, 0 when it ended (its exit status in *status), -1 when
// neither came in wait_ms (or it cannot be waited for).
int await_server(int pid, std::span<const int> ports, int wait_ms, int* status) {
  for (int64_t end = sys_mono_ms() + wait_ms;;) {
    bool accepts = true;
    for (int port : ports) {
      int s = sys_tcp_connect("127.0.0.1", port);
      if (s < 0) {
        raz_err();
        accepts = false;
        break;
      }
      sys_sock_close(s);
    }
    // Checked after the connections: one made while the server was still
    // to fail its bind reached the program that holds the port.
    int w = sys_wait(pid, 0, status);
    if (w == 1) return 0;
    if (w < 0) return -1;
    if (accepts) return 1;
    if (sys_mono_ms() >= end) return -1;
    sys_sleep_ms(10);
  }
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

Listening start_on_free_ports(int count, const PortStart& start, const PortTaken& taken, SysChild* child,
                              int wait_ms) {
  Listening l;
  std::string last;  // the last start whose ports were taken
  for (int tries = 1; tries <= kPortTries; ++tries) {
    l.ports.clear();
    while (static_cast<int>(l.ports.size()) < count) {
      int port = free_port();
      if (port < 0) {
        l.why = std::string("no free port (") + err_name() + ")";
        raz_err();
        l.ports.clear();
        return l;
      }
      l.ports.push_back(port);
    }
    *child = SysChild{};
    int started = start(l.ports, child);
    if (started < 0) {
      l.why = "cannot start the server on " + ports_text(l.ports) + " (error " + std::to_string(-started) + ", " +
              err_name() + ")";
      raz_err();
      sys_child_close(child);
      child->pid = -1;
      l.ports.clear();
      return l;
    }
    int status = 0;
    int state = await_server(child->pid, l.ports, wait_ms, &status);
    if (state == 1) return l;
    if (state < 0) {
      sys_kill(child->pid, 9);
      sys_wait(child->pid, 5000, &status);
      sys_child_close(child);
      child->pid = -1;
      raz_err();
      l.why = "the server neither accepts on " + ports_text(l.ports) + " nor ends after " +
              std::to_string(wait_ms) + " ms";
      l.ports.clear();
      return l;
    }
    std::string err = read_all(child->err_fd, 2000);
    sys_child_close(child);
    child->pid = -1;
    raz_err();
    std::string said = err;  // for the messages, without its last line's end
    while (!said.empty() && (said.back() == '\n' || said.back() == '\r')) said.pop_back();
    if (!taken(l.ports, status, err)) {
      l.why = "the server ended with status " + std::to_string(status) + " before it accepted on " +
              ports_text(l.ports) + (said.empty() ? "" : ": " + said);
      l.ports.clear();
      return l;
    }
    last = ports_text(l.ports) + ", status " + std::to_string(status) + (said.empty() ? "" : ": " + said);
  }
  l.why = "the server's ports were taken at each of its " + std::to_string(kPortTries) + " starts (the last on " +
          last + ")";
  l.ports.clear();
  return l;
}

}  // namespace tmr::testkit
