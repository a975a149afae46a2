// main.cpp - tmrdwhat, the daemon query (frontend/query/daemon_query.h).
//
//   tmrdwhat [VAR] SERVICE       client: asks the daemon of this machine
//                                (127.0.0.1, the service's port) for VAR
//                                (TMRDIR by default) and prints
//                                "VAR : value"
//   tmrdwhat IN OUT LISTEN DESC  server (started by the launcher for kind
//                                9): answers on OUT what IN asks for
//                                (LISTEN, never inherited, is not closed)
//
// A refusal of the launcher prints "tmrdwhat : refus <code> (<text>)" and
// ends with exit code 1, as does any network failure ("tmrdwhat : Err n").
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "core/wire/wire.h"
#include "frontend/query/query.h"

namespace {

int fd_reader(void* ctx, void* p, int n) { return tmr::sys_fd_read(*static_cast<int*>(ctx), p, n); }
int chan_reader(void* ctx, void* p, int n) { return tmr::r_raw(*static_cast<int*>(ctx), p, n); }

const char* g_service = "";

// The failure: the short line on standard output, and what failed with the
// system's reason on standard error.
[[noreturn]] void fail(int r) {
  std::printf("\n%s : Err %d\n", "tmrdwhat", r);
  std::fflush(stdout);
  char why[512];
  tmr::errline(why, sizeof why);
  std::fprintf(stderr, "tmrdwhat : le daemon de 127.0.0.1 (service %s) : %s\n", g_service, why);
  std::exit(1);
}


int wht_client(int argc, char** argv) {
  std::string var = argc == 3 ? argv[1] : "";
  tmr::Ini_malloc(5120, tmr::kZoneBackSystem);
  tmr::set_svc(argv[argc - 1]);
  g_service = argv[argc - 1];
  tmr::ChanHandle h[2];
  if (int r = tmr::tcpcnx("127.0.0.1", 0, h); r < 0) fail(r);
  const int32_t ident = tmr::cnxid(tmr::kKindTmrdwhat, tmr::kSlotClient);
  tmr::ZoneHandle zone = tmr::tmg_new(nullptr, nullptr);
  int c = zone != 0 ? tmr::chnrsv(ident) : -tmr::E_NOMEM;
  if (c >= 0) c = tmr::crechn(c, ident, zone, tmr::kChanSocket, h[1], h[0], h[1], h[0], 0, nullptr);
  if (c < 0) fail(c);
  std::string req = tmr::wht_request(var.c_str());
  if (int r = tmr::w_qraw(c, req.data(), static_cast<int>(req.size())); r < 0) fail(r);
  tmr::CnxAnswer answer;
  int r = tmr::r_cnx_answer(c, &answer);
  if (r < 0) fail(r);
  if (r == 1) {
    std::printf("%s : refus %d (%s)\n", "tmrdwhat", answer.code, answer.text);
    if (answer.code == 27)  // the kind needs security mode 0
      std::fprintf(stderr, "tmrdwhat : le daemon refuse le mode 0 : TMRMODE0 doit lister le type %d\n",
                   tmr::kKindTmrdwhat);
    return 1;
  }
  std::string value;
  int set = 0;
  if ((r = tmr::wht_read_value(chan_reader, &c, &value, &set)) < 0) fail(r);
  tmr::tcpclo(static_cast<int>(h[0]));
  std::printf("%s : %s\n", var.empty() ? "TMRDIR" : var.c_str(), value.c_str());
  return 0;
}

int wht_server(char** argv) {
  int in = std::atoi(argv[1]);
  int out = std::atoi(argv[2]);
  // argv[3] is the daemon's listening socket, which no launched program
  // inherits (it is close-on-exec): here its number names whatever
  // descriptor happens to carry it - the query's own socket, say - so it
  // is left alone.
  char name[256];
  if (int r = tmr::wht_read_name(fd_reader, &in, name); r < 0) fail(r);
  std::string answer = tmr::wht_answer(name);
  if (int r = tmr::sys_fd_write(out, answer.data(), static_cast<int>(answer.size())); r < 0) fail(r);
  tmr::sys_sock_close(in);
  if (out != in) tmr::sys_sock_close(out);
  return 0;
}

void usage(FILE* out) {
  std::fprintf(out, "\nUsage : tmrdwhat [VAR] Service\n-? -h -> Affiche l'Usage\n");
  std::fflush(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (tmr::opt_help(argc, argv)) {
    usage(stdout);
    return 0;
  }
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
    tmr::opt_reset();
    tmr::opt_refused("tmrdwhat", argc, argv, "");
    usage(stdout);
    return 1;
  }
  if (argc == 2 || argc == 3) return wht_client(argc, argv);
  if (argc == 5 || argc == 6) return wht_server(argv);
  usage(stdout);
  return 1;
}
