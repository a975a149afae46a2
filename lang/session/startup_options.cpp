// startup_options.cpp - the command line of the runtime engine: options,
// the positional argument, the passwords, and the usage text.
//
// NOTES
// - Passwords never stay readable by other users: a password given on the
//   command line is wiped from argv once copied (Linux shows a process's
//   argv to every local user in /proc/<pid>/cmdline); "-w -" and "-y -"
//   read the password as one line from standard input instead, and without
//   -w / -y the variables TMRPWD and TMRSRVPWD are read. Both variables are
//   then removed from the environment, so the programs the session starts
//   never inherit them.
// - The pause of -# is made after the whole command line is read, so that
//   the passwords are already wiped while the process waits (the option
//   may come before -w).
// - The password line is read byte by byte from descriptor 0, so that no
//   byte after it is taken away from the client's start-up lines.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "lang/session/startup.h"
#include "lang/session/startup_launcher.h"
#include "core/text/text.h"

namespace tmr {

StartSettings start_cfg;
const char kStartOptions[] = "abce:gkl:mo:pr:s:uvw:#:x:y:z?";

namespace {

template <size_t N>
void put(char (&dst)[N], const char* src) {
  cpyn(dst, src != nullptr ? src : "", static_cast<int>(N));
}

// Reads one line (at most size - 1 bytes kept, the line feed and a
// carriage return before it dropped) from standard input.
void read_line(char* out, size_t size) {
  size_t n = 0;
  for (;;) {
    char c;
    if (sys_fd_read(0, &c, 1) < 0 || c == '\n') break;
    if (n + 1 < size) out[n++] = c;
  }
  if (n > 0 && out[n - 1] == '\r') --n;
  out[n] = 0;
  raz_err();
}

// Copies a password argument ("-": a line of standard input) and wipes it
// from argv.
template <size_t N>
void take_password(char (&dst)[N], const char* arg) {
  if (std::strcmp(arg, "-") == 0) {
    read_line(dst, N);
  } else {
    put(dst, arg);
  }
  char* p = const_cast<char*>(arg);
  std::memset(p, 0, std::strlen(p));
}

// A password from the environment when the command line gave none; the
// variable is removed in every case.
template <size_t N>
void env_password(char (&dst)[N], bool given, const char* name) {
  sys_take_env(name, given ? nullptr : dst, static_cast<int>(N));
}

// The positional argument: [server "@"] folder.
void take_app(StartSettings* s, const char* arg, bool server_given) {
  const char* at = std::strchr(arg, '@');
  if (at == nullptr) {
    put(s->folder, arg);
    return;
  }
  if (!server_given) {
    size_t n = static_cast<size_t>(at - arg);
    if (n >= sizeof s->server) n = sizeof s->server - 1;
    std::memcpy(s->server, arg, n);
    s->server[n] = 0;
  }
  put(s->folder, at + 1);
}

}  // namespace

int st_opts(int argc, char** argv, StartSettings* s) {
  *s = StartSettings{};
  put(s->program, argc > 0 ? argv[0] : "tamrol");
  bool launcher = false, server_given = false, pw_given = false, srvpw_given = false;
  bool bad = false;
  int pause_s = 0;
  opt_reset();
  int c;
  while (!bad && (c = getopt(argc, argv, kStartOptions)) != -1) {
    switch (c) {
      case 'a': s->mode |= kModeBackground; break;
      case 'b': s->test = 1; break;
      case 'c': s->mode = kModeClient; launcher = true; break;
      case 'e': put(s->regpath, opt_arg); break;
      case 'g': s->fixed_mem = 1; break;
      case 'k': s->kerberos = 1; break;
      case 'l': put(s->lang, opt_arg); break;
      case 'm': s->mono = 1; break;
      case 'o': put(s->user, opt_arg); break;
      case 'p': s->mode = kModePipe; break;
      case 'r': put(s->server, opt_arg); server_given = true; break;
      case 's': put(s->service, opt_arg); break;
      case 'u': s->mono_app = 1; break;
      case 'v': s->version = 1; s->mode |= kModeBackground; break;
      case 'w': take_password(s->password, opt_arg); pw_given = true; break;
      case 'x': put(s->srv_user, opt_arg); break;
      case 'y': take_password(s->srv_password, opt_arg); srvpw_given = true; break;
      case 'z': break;
      case '#': pause_s = std::atoi(opt_arg); break;
      default: bad = true; break;  // '?'
    }
  }
  env_password(s->password, pw_given, kEnvPassword);
  env_password(s->srv_password, srvpw_given, kEnvSrvPassword);
  if (bad) return 1;
  // The pause of -# once no secret is left in argv or the environment.
  if (pause_s > 0) sys_sleep_ms(pause_s * 1000);
  // An option letter that is not known, or one whose argument is missing,
  // stopped the parsing on its word.
  if (opt_ind < argc && argv[opt_ind] != nullptr && argv[opt_ind][0] == '-') return 1;
  int rest = argc - opt_ind;
  if (launcher) {
    char service[256] = "";
    if (inicli(argv + opt_ind, rest, s->client_host, service) < 0) return 1;
    if (service[0] != 0) {
      if (start_services().set_svc != nullptr) start_services().set_svc(service);
    }
    return 0;
  }
  if (rest > 1) return 1;
  if (rest == 1) take_app(s, argv[opt_ind], server_given);
  return 0;
}

void st_usage(const char* program) {
  static const char* const kLines[] = {
      " [-abcgkmpuvz?h]",
      " [-e Chemin de Registre Environnement]",
      " [-l Langue]",
      " [-o Utilisateur Applicatif]",
      " [-r Serveur]",
      " [-s Service]",
      " [-w Mot de passe Applicatif]",
      " [-x Utilisateur Serveur]",
      " [-y Mot de passe Serveur]",
      " [-# Temps]",
      " [APPLI]\r\n",
      "a -> Tache d'arriere plan \r\n",
      "b -> Mode Test \r\n",
      "c -> Appel par l'Interface \r\n",
      "g -> Memoire Fixe \r\n",
      "k -> Authentification Kerberos \r\n",
      "m -> Mono-utilisateur tamrol\r\n",
      "p -> Appel par Pipe \r\n",
      "u -> Mono-utilisateur application\r\n",
      "v -> Version d'TAMROL\r\n",
      "z -> Sans effet \r\n",
      "? -> Affiche l'Usage\r\n",
      "h -> Affiche l'Usage\r\n",
  };
  std::fputs("Usage :\r\n", stdout);
  std::fputs(program != nullptr ? program : "", stdout);
  for (const char* line : kLines) std::fputs(line, stdout);
  std::fflush(stdout);
}

}  // namespace tmr
