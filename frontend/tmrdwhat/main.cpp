// main.cpp - tmrdwhat, the daemon query (frontend/query/daemon_query.h).
//
//   tmrdwhat [VAR] SERVICE       client: asks the daemon of this machine
//                                (127.0.0.1, the service's port) for VAR
//                                (TMRDIR by default) and prints
//                                "VAR : value"
//   tmrdwhat IN OUT LISTEN DESC  server (started by the launcher for kind
//                                9): answers on OUT what IN asks for
//
// A refusal of the launcher prints "tmrdwhat : refus <code> (<text>)" and
// ends with exit code 1, as does any network failure ("tmrdwhat : Err n").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/mem/error.h"
#include "core/sys/descriptor.h"
#include "core/sys/fd_io.h"
#include "core/sys/socket.h"
#include "core/sys/tcp_connect.h"
#include "frontend/daemon/daemon.h"
#include "frontend/query/daemon_query.h"

namespace {

int fd_reader(void* ctx, void* p, int n) { return tmr::sys_fd_read(*static_cast<int*>(ctx), p, n); }

[[noreturn]] void fail(int r) {
  std::printf("\n%s : Err %d\n", "tmrdwhat", r);
  std::exit(1);
}

int wht_client(int argc, char** argv) {
  std::string var = argc == 3 ? argv[1] : "";
  int port = tmr::dmn_service_port(argv[argc - 1]);
  if (port <= 0) fail(-tmr::E_NOTFOUND);
  int s = tmr::sys_tcp_connect("127.0.0.1", port);
  if (s < 0) fail(s);
  std::string req = tmr::wht_request(var.c_str());
  if (int r = tmr::sys_sock_send(s, req.data(), static_cast<int>(req.size())); r < 0) fail(r);
  std::string value;
  int set = 0;
  int32_t code = 0;
  int r = tmr::wht_read_answer(fd_reader, &s, &value, &set, &code);
  tmr::sys_sock_close(s);
  if (r < 0) fail(r);
  if (r == 1) {
    std::printf("%s : refus %d (%s)\n", "tmrdwhat", code, value.c_str());
    return 1;
  }
  std::printf("%s : %s\n", var.empty() ? "TMRDIR" : var.c_str(), value.c_str());
  return 0;
}

int wht_server(char** argv) {
  int in = std::atoi(argv[1]);
  int out = std::atoi(argv[2]);
  tmr::sys_close(std::atoi(argv[3]));
  char name[256];
  if (int r = tmr::wht_read_name(fd_reader, &in, name); r < 0) fail(r);
  std::string answer = tmr::wht_answer(name);
  if (int r = tmr::sys_fd_write(out, answer.data(), static_cast<int>(answer.size())); r < 0) fail(r);
  tmr::sys_sock_close(in);
  if (out != in) tmr::sys_sock_close(out);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 || argc == 3) return wht_client(argc, argv);
  if (argc == 5 || argc == 6) return wht_server(argv);
  std::printf("\nUsage : tmrdwhat [VAR] Service\n");
  return 1;
}
