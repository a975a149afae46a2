// srv_main.cpp - srvmain: the start of a data server and its request
// loop.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/auth/auth.h"
#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "core/values/values.h"
#include "core/wire/wire.h"
#include "servers/shell/shell.h"
#include "servers/shell/shell_internal.h"

namespace tmr {

namespace {

SrvExitHook g_exit_hook = nullptr;
int g_secmode = 0;
char g_client_host[256] = "";

[[noreturn]] void end_with(int code) { sys_exit(code & 0xff); }

// The error line on standard error, then the end with the error number.
[[noreturn]] void fail_line(int r) {
  char line[256];
  errtxt(line);
  fprintf(stderr, "%s\n", line);
  end_with(r < 0 ? -r : r);
}

// Message of chapter 14 for signal s.
void signal_text(int s, char* out, int size) {
  int n;
  switch (s) {
    case kSigIll: n = 4; break;
    case kSigFpe: n = 9; break;
    case kSigSegv: n = 6; break;
    case kSigTerm: n = 2; break;
    case kSigInt: n = 3; break;
    default: n = 8; break;
  }
  const char* m = get_mess(0, 14, n);
  if (n == 8)
    snprintf(out, static_cast<size_t>(size), "%s%d", m != nullptr ? m : "", s);
  else
    snprintf(out, static_cast<size_t>(size), "%s", m != nullptr ? m : "");
}

// Runs at a safe point of the loop (sig_poll), never in the handler.
void on_signal(int, int signo) {
  if (signo == kSigHup) end_with(1);  // the client's pipe closed
  char text[300];
  signal_text(signo, text, sizeof text);
  fprintf(stderr, "%s\n", text);  // the text is shown, never used as a format
  if (g_exit_hook != nullptr) g_exit_hook(signo);
  krbend();
  end_with(signo);
}

void install_signals() {
  int d[kSigCount] = {};
  d[kSigHup] = kSigCatch;  // only raised by the channel layer (sig_hnd)
  d[kSigInt] = kSigIgnore;
  d[kSigIll] = kSigCatch;
  d[kSigFpe] = kSigCatch;
  d[kSigSegv] = kSigCatch;
  d[kSigTerm] = kSigCatch;
  d[kSigAbrt] = kSigCatch;
  sig_set(d, nullptr, kSigCount, on_signal);
}

int number_arg(const char* text) {
  if (text == nullptr || text[0] < '0' || text[0] > '9') return -1;
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  return *end == '\0' && v >= 0 && v < (1 << 20) ? static_cast<int>(v) : -1;
}

void init_layers() {
  char root[256];
  inivol(root);
  FileRef ref;
  char path[256] = "";
  if (fn_build(ref, "!lan", "FRA", "", "", "", nullptr) >= 0 && tmf_path(ref, path) >= 0)
    tmf_resv(path);
  raz_err();
  tmf_init(5);
  dcbini();
  raz_err();
  stlhst();
  raz_err();
  ini_mess("FRA");
  raz_err();
}

}  // namespace

int srv_secmode() { return g_secmode; }
const char* srv_client_host() { return g_client_host; }

// The usage text of every data server.
static void srv_usage(const char* program) {
  std::printf(
      "Usage :\n"
      "%s [-k]                          entree et sortie standard\n"
      "%s [-k] tube [client]            socket : le port ecrit sur le tube\n"
      "%s [-k] lecture ecriture [...]   descripteurs herites\n"
      "-k -> authentification Kerberos\n"
      "-? -h -> Affiche l'Usage\n",
      program, program, program);
  std::fflush(stdout);
}

void srvmain(int argc, char** argv, const SrvEntry& e) {
  // Options are only -k; a word "-<letter>" is never taken for a number.
  const char* program = argc > 0 ? argv[0] : "server";
  if (opt_help(argc, argv)) {
    srv_usage(program);
    sys_exit(0);
  }
  if (argc > 1 && argv[1][0] == '-' && std::isalpha(static_cast<unsigned char>(argv[1][1])) &&
      strcmp(argv[1], "-k") != 0) {
    opt_reset();
    opt_refused(program, argc, argv, "k");
    srv_usage(program);
    sys_exit(1);
  }
  sys_std_open();
  // 2: a leading -k
  bool kerberos = argc > 1 && strcmp(argv[1], "-k") == 0;
  char** args = argv;
  int n = argc;
  if (kerberos) {
    args = argv + 1;
    n = argc - 1;
    args[0] = argv[0];
  }
  // 3: the client description
  char service[256] = "";
  if (n >= 5) {
    anacli(args[4], g_client_host, service);
    set_svc(service);
  } else if (n == 1) {
    set_svc("");
  }
  g_secmode = n == 1 ? kAuthPassword : kAuthNone;
  if (const char* m = sys_getenv(kSecModeEnv); m != nullptr && m[0] >= '0' && m[0] <= '2' && m[1] == 0)
    g_secmode = m[0] - '0';
  // 4: the start mode
  int sock = -1;
  if (n == 2 || n == 3) {
    int report = number_arg(args[1]);
    int r = srv_socket_start(report, n == 3 ? args[2] : nullptr, &sock, &g_secmode);
    if (r < 0) fail_line(r);
  } else if (n >= 4) {
    int rfd = number_arg(args[1]), wfd = number_arg(args[2]);
    if (rfd < 0 || wfd < 0) end_with(E_INVALID);
    if (sys_fd_move(rfd, 0, wfd, 1) < 0) end_with(E_SYSTEM);
  }
  if (kerberos) g_secmode = kAuthKerberos;
  // The launcher on pipes may hand over a ring channel's object (standard
  // mode only); the setting is not passed on to this server's own children.
  int ring_fd = -1;
  if (const char* v = sys_getenv(kRingEnv); v != nullptr) {
    if (n == 1) ring_fd = number_arg(v);
    if (ring_fd >= 0 && sys_fd_cloexec(ring_fd) < 0) end_with(E_SYSTEM);
    sys_setenv(kRingEnv, nullptr);
  }
  // 5: memory
  if (int r = Ini_malloc(e.mem_kb, kZoneBackSystem); r < 0) {
    fprintf(stderr, "Erreur Ini_malloc %d\n", r);
    end_with(-r);
  }
  // 6: Kerberos
  if (kerberos) {
    int r = inicred();
    if (r >= 0) r = krbget(0, nullptr);
    if (r < 0) {
      fprintf(stderr, "Erreur ini kerberos %d\n", r);
      end_with(-r);
    }
    setauth(kAuthKerberos);
  }
  // 7: volumes, message file, sequential files, communication layer
  init_layers();
  if (int r = inicom("", nullptr); r < 0) end_with(-r);
  // 8: the request channel
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) end_with(E_NOMEM);
  int r = sock >= 0 ? crechn(kSrvChannel, -1, zone, kChanSocket, sock, sock, sock, sock, 0, nullptr)
                    : crechn(kSrvChannel, -1, zone, kChanDescriptor, 1, 0, 1, 0, 0, nullptr);
  if (r < 0) end_with(-r);
  if (ring_fd >= 0) {
    // Requests and answers go on the rings; the pipes only tell when the
    // client has gone (its end of them closes), which ends this server as
    // the end of its pipes does.
    RingEnd* ring = nullptr;
    r = ring_attach(zone, ring_fd, &ring);
    if (r >= 0) r = chn_ring(kSrvChannel, ring, 0, 1, 1);
    if (r < 0) end_with(-r);
  }
  // An answer leaves in one write (flushed after each request, and before
  // any read of the request stream).
  setrplbuf(kSrvChannel, kOutBufMax);
  // 9: the server's own set-up
  if (e.reply_channel != nullptr) *e.reply_channel = kSrvChannel;
  g_exit_hook = e.exit_hook;
  if (e.node_init != nullptr) e.node_init();
  if (e.reg != nullptr) e.reg();
  // 10, 11
  install_signals();
  static uint8_t body[kSrvBodyMax + 1];
  for (;;) {
    int code = 0, len = 0;
    r = r_msg(kSrvChannel, &code, &len, body, sizeof body);
    if (r < 0) {
      w_byte(kSrvChannel, -r);
      w_flush(kSrvChannel);
      end_with(-r);
    }
    if (len < 0) len = 0;
    r = e.dispatch(code, body, len);
    w_flush(kSrvChannel);
    if (r < 0) end_with(-r);
    sig_poll();
  }
}

}  // namespace tmr
