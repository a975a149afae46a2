// daemon.cpp - the listener daemon's start-up, accept loop and stop.
//
// NOTES
// - The daemon never reads from or writes to a client: each accepted
//   connection goes to a launcher started in a new session (setsid) with
//   the accepted socket and the trace descriptor as its only inherited
//   descriptors besides the standard ones.
// - Ended launchers are reaped while the daemon waits for connections.
// - A listen or accept failure ends the daemon with exit code 1 after the
//   "%s[%d] : %s" line; the log file is appended to, never overwritten;
//   the trace file is created anew, never through a symbolic link.
// - The trace and log folders (-t, -l, TMRDTRA, TMRDLOG) must lie in the
//   installation (vol_inside): a trace elsewhere is not made, a log
//   elsewhere is not opened (the warning line on the trace).
#include "frontend/daemon/daemon.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/connect/connect.h"
#include "frontend/evtlog/evtlog.h"
#include "frontend/perf/perf.h"

namespace tmr {

namespace {

constexpr const char* kStation = "WinSta0";
constexpr int kPeerLookupMs = 2000;

struct DaemonState {
  int listen_fd = -1;
  int trace_fd = 0;  // 0 off, -1 failed, 2 standard error, else the trace file
  std::FILE* trace_file = nullptr;
  char trace_path[256] = "";
  int resolve = 1;
  int port = 0;
  int service_build = 0;
  char service[256] = "-";
  char port_text[16] = "";
  char desktop[129] = "";
};

DaemonState g;

void dmn_trace(const char* text) {
  if (g.trace_fd == 0 || g.trace_fd == -1) return;
  sys_fd_write(g.trace_fd, text, static_cast<int>(std::strlen(text)));
}

template <typename... A>
void tracef(const char* fmt, A... a) {
  char line[1024];
  std::snprintf(line, sizeof line, fmt, a...);
  dmn_trace(line);
}

void dmn_opentrace(const char* dir) {
  if (g.trace_file != nullptr) {
    std::fclose(g.trace_file);
    g.trace_file = nullptr;
    g.trace_path[0] = 0;
  }
  if (dir[0] == 0) {
    g.trace_fd = 2;
    return;
  }
  char path[256];
  std::snprintf(path, sizeof path, "%s/tmrd%d.tra", dir, sys_pid());
  // The folder comes from the command line or the environment: a trace
  // outside the installation is not made (as a file that cannot be).
  if (vol_inside(path, dir) < 0) {
    raz_err();
    g.trace_fd = -1;
    return;
  }
  g.trace_file = trace_fopen(path);
  if (g.trace_file == nullptr) {
    g.trace_fd = -1;
    return;
  }
  g.trace_fd = fileno(g.trace_file);
  std::snprintf(g.trace_path, sizeof g.trace_path, "%s", path);
}

void dmn_openlog(const char* dir) {
  char path[256] = "";
  bool opened = false;
  if (dir[0] != 0) {
    std::snprintf(path, sizeof path, "%s/tmrd%d.log", dir, sys_pid());
    if (vol_inside(path, dir) == 0 && sys_stderr_append(path) == 0) {
      opened = true;
    } else {
      tracef("Warning : Le fichier %s n'a pas put etre ouvert (erreur %d)\n", path, err_syscode());
      raz_err();
    }
  }
  if (!opened) {
    if (sys_stderr_usable()) return;
    if (sys_stderr_append("/dev/null") != 0) return;
    std::snprintf(path, sizeof path, "NUL:");
  }
  tracef("Warning : stderr redirige vers %s\n", path);
}

[[noreturn]] void dmn_fatal(const char* label) {
  char text[512];
  errline(text, sizeof text);
  std::fprintf(stderr, "%s[%d] : port %d : %s\n", label, err_syscode(), g.port, text);
  std::fflush(stderr);
  sys_exit(1);
}

// A start that cannot serve: "tmrd : " and why on the standard-error
// stream, exit code 1.
[[noreturn]] void dmn_refuse(const char* why) {
  std::fprintf(stderr, "tmrd : %s\n", why);
  std::fflush(stderr);
  sys_exit(1);
}

void dmn_stop(int word, int signo) {
  (void)word;
  if (g.listen_fd >= 0) sys_sock_shutdown(g.listen_fd);
  if (g.trace_file != nullptr) std::fclose(g.trace_file);
  g.trace_file = nullptr;
  if (g.service_build) {
    if (evt_is_open()) {
      const char* args[] = {g.service};
      evt_report(1, 1, kEvtStopped, 1, args);
      evt_close();
    }
    if (perfcnt()) {
      shdetach();
      shclose_ses();
    }
    sys_exit(0);
  }
  sys_exit(signo);
}

// " <client> at <time>" with the milliseconds.
void trace_connection(const char* client) {
  std::tm tm;
  int64_t now_ms = sys_now_ms();
  sys_local_tm(now_ms / 1000, &tm);
  char text[64];
  std::strftime(text, sizeof text, "%a %b %d %H:%M:%S %Y\n", &tm);
  int64_t ms = now_ms % 1000;
  tracef(" %s at %.19s.%hu %s", client, text, static_cast<unsigned short>(ms), text + 20);
}

void dmn_launch(int accepted, const char* desc) {
  sys_sock_tune(accepted, 10);
  std::string trace_word = g.trace_fd > 0 && g.trace_fd != 2 ? "a" + std::to_string(g.trace_fd)
                           : g.trace_fd == 2                  ? "a0"
                                                              : "b";
  std::vector<std::string> words = {"tmrsrv",
                                    trace_word,
                                    std::to_string(accepted),
                                    std::to_string(accepted),
                                    std::to_string(g.listen_fd),
                                    desc,
                                    g.service,
                                    g.desktop};
  dmn_trace("Lancement du processus tmrsrv...");
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  char path[4096];
  int keep[2] = {accepted, g.trace_fd};
  int nkeep = g.trace_fd > 2 ? 2 : 1;
  SysGated gate;
  int r = sys_program_path("tmrsrv", path, sizeof path);
  if (r == 0) r = sys_start_gated(path, argv.data(), nullptr, nullptr, keep, nkeep, &gate);
  int pid = gate.pid;
  if (r == 0) r = sys_gate_open(&gate);
  if (r == 0) {
    tracef("ok (%d)\n", pid);
  } else {
    tracef("erreur %d\n", err_syscode());
  }
  sys_close(accepted);
}

// Accepts one connection; while it waits, ended launchers are reaped
// every second.
int dmn_accept(int ls) {
  for (;;) {
    sys_reap_children();
    int s = sys_accept_peer(ls, 1000, nullptr);
    if (s >= 0) return s;
    if (s != -E_CHANNEL) return s;
    raz_err();
    sig_poll();
  }
}

void dmn_fsq(const char* arg) {
  dmn_trace("Lancement du processus stmfsq...");
  char path[4096];
  std::string a = arg;
  char* argv[] = {const_cast<char*>("stmfsq"), a.data(), nullptr};
  int r = sys_program_path("stmfsq", path, sizeof path);
  if (r == 0) r = sys_start_detached(path, argv);
  if (r > 0) {
    tracef("ok (%d)\n", r);
  } else {
    tracef("erreur %d\n", err_syscode());
  }
  sys_exit(0);
}

}  // namespace

void dmn_client_desc(char* out, int size, const char* client, int client_port, int port) {
  std::snprintf(out, static_cast<size_t>(size), "(client=%s,port=%d,srv=%d)", client, client_port, port);
}

void dmn_usage(const char* program) {
  std::printf(
      "Usage :\n%s [-v] [-t {repertoire de trace}] [-l {repertoire du journal}]\n"
      "   [-s {nom service | numero service }] [-e {langue}] [-r {chemin de registre}]\n"
      "   [-o {descripteur:argument de stmfsq}] [-? | -h]\n"
      "-v -> trace (repertoire TMRDTRA)\n"
      "-t -> trace dans ce repertoire\n"
      "-l -> journal des erreurs dans ce repertoire (TMRDLOG)\n"
      "-s -> port d'ecoute (defaut tamrol)\n"
      "-e -> langue des messages du journal d'evenements (defaut FRA)\n"
      "-r -> registre copie dans l'environnement (defaut Tamrol/Tamrol)\n"
      "-o -> lance stmfsq avec l'argument et se termine\n"
      "-? -h -> Affiche l'Usage\n",
      program);
  std::fflush(stdout);
}

int dmn_main(int argc, char** argv, const char* service, int service_build) {
  g = DaemonState{};
  g.service_build = service_build;
  std::snprintf(g.service, sizeof g.service, "%s", service);
  std::string lang, logdir, regpath, tracedir, fsq, svc = "tamrol";
  bool trace_on = false, tracedir_given = false, logdir_given = false, fsq_given = false;
  opt_reset();
  int c;
  while ((c = getopt(argc, argv, kDaemonOptions)) != -1) {
    switch (c) {
      case 'e': lang = opt_arg; break;
      case 'l': logdir = opt_arg; logdir_given = true; break;
      case 'o': fsq = opt_arg; fsq_given = true; break;
      case 'r': regpath = opt_arg; break;
      case 's': svc = opt_arg; break;
      case 't': tracedir = opt_arg; tracedir_given = true; trace_on = true; break;
      case 'v': trace_on = true; break;
      default: return 1;
    }
  }
  if (opt_ind < argc) return 1;  // a positional argument, or an unknown option
  int signals[kSigTerm + 1] = {};
  signals[kSigInt] = kSigIgnore;
  sig_set(signals, nullptr, kSigTerm + 1, nullptr);
  regenv(regpath.empty() ? nullptr : regpath.c_str());
  inivol(nullptr);  // the installation the trace and log folders must lie in
  std::string fsq_arg;
  if (fsq_given) {
    // "number:argument": the number is a descriptor to close. A value that
    // ends with the colon names no argument: refused.
    size_t colon = fsq.find(':');
    if (colon != std::string::npos) {
      if (colon + 1 == fsq.size()) return 1;
      sys_close(std::atoi(fsq.substr(0, colon).c_str()));
      fsq_arg = fsq.substr(colon + 1);
    } else {
      fsq_arg = fsq;
    }
    g.service[0] = 0;
  }
  set_svc(svc.c_str());
  const int found = get_port();
  g.port = found < 0 ? 0 : found;
  if (!fsq_given) {
    // Serving needs an installation for the launched programs and a port
    // to listen on: without either the daemon says which and ends.
    if (vol_rootnote()[0] != 0) dmn_refuse("TMRDIR non defini : aucune installation a servir");
    if (found < 0) {
      std::string why = "service " + svc + " inconnu : ni un numero de port, ni dans /etc/services, ni dans " +
                        kServicePortEnv;
      dmn_refuse(why.c_str());
    }
  }
  if (!fsq_given) {
    if (lang.empty()) lang = "FRA";
    if (perfcnt_get()) {
      evt_open(g.service, lang.c_str());
      std::snprintf(g.port_text, sizeof g.port_text, "%d", g.port);
    }
  }
  g.resolve = sys_getenv("TMRRSN") == nullptr || sys_getenv("TMRRSN")[0] == 0 ? 1 : 0;
  if (!tracedir_given) {
    const char* t = sys_getenv("TMRDTRA");
    if (t != nullptr) tracedir = t;
  }
  if (trace_on) dmn_opentrace(tracedir.c_str());
  if (!logdir_given) {
    const char* l = sys_getenv("TMRDLOG");
    if (l != nullptr) logdir = l;
  }
  dmn_openlog(logdir.c_str());
  if (fsq_given) dmn_fsq(fsq_arg.c_str());

  tracef("tmrd run on desktop %s\\%s\n", kStation, "Default");
  dmn_trace("Setting desktop...\n");
  std::snprintf(g.desktop, sizeof g.desktop, "%s\\desk%d", kStation, g.port);
  tracef("tmrd run on desktop %s\n", g.desktop);

  if (perfcnt()) {
    if (shattach(g.port, g.service) < 0) {
      tracef("Err %d (%s) : Attach shared memory failed !\n ", err_syscode(), err_name());
      evt_report(2, 1, kEvtPerfMem, 0, nullptr);
    } else if (crshtmr(g.port) < 0) {
      tracef("Err %d (%s) : Create shared memory segment failed !\n ", err_syscode(), err_name());
      evt_report(2, 1, kEvtPerfMem, 0, nullptr);
    }
  }
  const char* rua = sys_getenv("TMRRUA");
  int bound = 0;
  g.listen_fd = g.port > 0 ? sys_listen_on("*", g.port, rua != nullptr && rua[0] != 0, &bound)
                           : seterr(E_NOTFOUND, svc.c_str());
  if (g.listen_fd < 0) {
    tracef("Err %d (%s) : Listen Socket on port %d failed !\n ", g.listen_fd, err_name(), g.port);
    const char* args[] = {g.service, g.port_text};
    evt_report(2, 1, kEvtListen, 2, args);
    evt_close();
    dmn_fatal("ecoutsok");
  }
  tracef("SetHandleInformation : %i\n", 1);
  signals[kSigTerm] = kSigCatch;
  sig_set(signals, nullptr, kSigTerm + 1, dmn_stop);
  {
    const char* args[] = {g.service};
    evt_report(1, 1, kEvtStarted, 1, args);
  }
  for (;;) {
    dmn_trace("Connexion sur...\n");
    int s = dmn_accept(g.listen_fd);
    if (s < 0) {
      const char* args[] = {g.service};
      evt_report(2, 1, kEvtAccept, 1, args);
      evt_close();
      dmn_fatal("accept");
    }
    char client[256];
    int client_port = 0;
    sys_peer_name(s, g.resolve, kPeerLookupMs, client, sizeof client, &client_port);
    trace_connection(client);
    char desc[320];
    dmn_client_desc(desc, sizeof desc, client, client_port, g.port);
    dmn_launch(s, desc);
  }
}

}  // namespace tmr
