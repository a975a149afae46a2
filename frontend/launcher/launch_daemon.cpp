// launch_daemon.cpp - daemon mode: one accepted connection of the listener
// daemon, from its first byte to the started program.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "frontend/launcher/launcher.h"

namespace tmr {

namespace {

int word_number(const char* w) {
  char* end = nullptr;
  long v = std::strtol(w, &end, 10);
  if (end == w || *end != 0 || v < 0 || v > 65535) return -1;
  return static_cast<int>(v);
}

// The trace descriptor of word 1: "a<n>" traces on n (standard error for
// "a0"), anything else does not trace. A number that is no open
// descriptor does not trace either.
int trace_descriptor(const char* word) {
  if (word[0] != 'a') return 0;
  int fd = word_number(word + 1);
  if (fd < 0) return 0;
  if (fd == 0) fd = 2;
  return sys_fd_valid(fd) ? fd : 0;
}

}  // namespace

void dmnmode(int n, char** args) {
  LaunchState& st = lnc_state();
  st.trace_fd = trace_descriptor(args[1]);
  int sock_in = word_number(args[2]);
  int sock_out = word_number(args[3]);
  if (sock_in < 0 || sock_out < 0 || word_number(args[4]) < 0) errexit("r_serv");
  // The launcher's memory: 5 MiB, enough for the token exchange.
  Ini_malloc(5120, kZoneBackSystem);
  int c = lnc_channel(sock_in, sock_out);
  if (c < 0) errexit("r_serv");
  lnc_trace("(tmrsrv)Lecture du type de service !!!:...\n");
  int kind = 0, mode = 0;
  int head = lnc_read_head(c, &kind, &mode);
  if (head < 0) errexit("r_serv");
  if (head == 1) {
    sys_close(sock_in);
    sys_exit(0);
  }
  lnc_trace("(tmrsrv) %d:%s\n", kind, srvknd_name(kind));
  const char* smd_text = sys_getenv("TMRSMD");
  int smd = smd_text != nullptr ? std::atoi(smd_text) : 0;
  st.args.clear();
  switch (mode) {
    case 0: {
      lnc_trace("(tmrsrv)Demande cliente non securise\n");
      CredTexts ignored;
      if (r_credblk(c, &ignored) < 0) errexit("r_busers");
      std::memset(&ignored, 0, sizeof ignored);
      if (!lnc_mode0_allowed(kind)) {
        // No logon at all: refused unless the installation allows it for
        // this kind.
        sndError(sock_out, 27, "security mode unavailable");
        errexit("unavailable security mode");
      }
      break;
    }
    case 1:
      lnc_trace("(tmrsrv)Mode de securite classique\n");
      if (clsauth(c, args, n, kind, smd) < 0) sys_exit(1);
      break;
    case 2:
      lnc_trace("(tmrsrv)Mode de securite kerberos\n");
      if (krbauth(c, args, n, kind, smd) < 0) sys_exit(1);
      break;
    default:
      lnc_trace("(tmrsrv)Mode de securite non valide:%d\n", mode);
      sys_exit(0);
  }
  for (int i = 2; i <= 5; ++i) st.args.push_back(args[i]);
  lnc_trace("(tmrsrv)Lancement du service %s...\n", srvknd_name(kind));
  int pid = 0;
  int r = srvlaunch(kind, sock_out, mode, &pid);
  if (r < 0) {
    lnc_trace("(tmrsrv)Erreur de lancement de %s: %d\n", srvknd_name(kind), r);
    sys_close(sock_in);
  } else {
    lnc_trace("(tmrsrv)%s : %s(%d)\n", args[5], srvknd_name(kind), pid);
  }
  sys_exit(0);
}

}  // namespace tmr
