// main.cpp - svcman: installs a program as a service (a systemd unit),
// registers its event source, starts it when asked, or removes both.
//
//   svcman [-a] [-i] [-n] [-u Domain\User] [-p] <abbreviation> <name> <command>
//   svcman -d <abbreviation>
//   svcman -? | -h
//
// -a enables the unit (automatic start), -i starts it after the install,
// -u names the account it runs as (the part after the last backslash; a
// name without one is a local account, ".\" in front), -p reads the
// account's password from standard input (one line): never from the
// command line, and never written anywhere (a unit needs none). -n (dry
// run) prints the unit file and the commands the install would run, and
// writes, registers and starts nothing.
//
// NOTES
// - The unit file is <dir>/<abbreviation>.service, dir the setting
//   TMRUNITDIR (default /etc/systemd/system); the service learns its name
//   from TMRSERVICE, which the unit sets.
// - ExecStart and Description take the texts verbatim except that "%" and
//   "$" are doubled: systemd would otherwise expand them. Texts with
//   control characters are refused (they would add lines to the unit).
// - Where systemd does not run (containers, CI), -i says so and starts the
//   command detached, as the account when one is given.
// - The command's program must be an absolute path (the unit's ExecStart
//   and the start without systemd need one): a relative one is refused
//   before anything is written.
// - Exit code: 0 when every step succeeded, 1 when one failed or for an
//   unknown option (named on standard error), 255 (-1) with the usage text
//   of a command line that breaks its rules; -? and -h print it, exit 0.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"

namespace tmr {
namespace {

constexpr const char* kMessageLibrary = "tmrmess150.dll";
constexpr const char* kDefaultUnitDir = "/etc/systemd/system";

constexpr const char* kOptions = "aiu:pd:n";

[[noreturn]] void usage(int code = -1) {
  std::printf(
      "usage: svcman [-a] [-i] [-n] [-u Domain\\User] [-p] <Abreviation Service> <Service> <Commande>\n");
  std::printf("Pour Installer le Service\n");
  std::printf("svcman -d <Abreviation Service>\n");
  std::printf("Pour Supprimer le Service\n");
  std::printf("-a -> demarrage automatique\n-i -> demarre le service apres l'installation\n"
              "-n -> affiche l'unite et les commandes sans rien faire\n"
              "-u -> compte du service\n-p -> mot de passe du compte lu sur l'entree standard\n"
              "-d -> supprime le service\n-? -h -> Affiche l'Usage\n");
  std::fflush(stdout);
  sys_exit(code);
}

struct Options {
  int automatic = 0;
  int start = 0;
  int remove = 0;
  int password = 0;
  int dry = 0;
  std::string account;
  std::string removed;
};

bool unit_name_ok(const char* s) {
  if (s[0] == 0 || std::strlen(s) > 200) return false;
  for (const char* p = s; *p != 0; ++p) {
    char c = *p;
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
              c == '-' || c == '.' || c == '@';
    if (!ok) return false;
  }
  return std::strcmp(s, ".") != 0 && std::strcmp(s, "..") != 0;
}

bool plain_text(const char* s) {
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(s); *p != 0; ++p)
    if (*p < 0x20 || *p == 0x7F) return false;
  return true;
}

// "%" and "$" doubled.
std::string unit_text(const char* s) {
  std::string out;
  for (const char* p = s; *p != 0; ++p) {
    if (*p == '%' || *p == '$') out += *p;
    out += *p;
  }
  return out;
}

std::string unit_dir() {
  const char* d = sys_getenv("TMRUNITDIR");
  return d != nullptr && d[0] != 0 ? d : kDefaultUnitDir;
}

std::string unit_path(const char* name) { return unit_dir() + "/" + name + ".service"; }

// The local user of an account "Domain\User" (or "User").
std::string account_user(const std::string& account) {
  size_t bs = account.rfind('\\');
  return bs == std::string::npos ? account : account.substr(bs + 1);
}

int systemctl(const char* verb, const char* name) {
  char* argv[] = {const_cast<char*>("systemctl"), const_cast<char*>(verb), const_cast<char*>(name), nullptr};
  if (name == nullptr) argv[2] = nullptr;
  return sys_run_wait("systemctl", argv);
}

void read_password() {
  char line[256];
  int n = 0;
  char c;
  while (n < 255 && sys_stdin_read(&c, 1, "svcman") == 1 && c != '\n') line[n++] = c;
  line[n] = 0;
  std::memset(line, 0, sizeof line);  // a unit runs as its user without one
}

// The program word of a command (its first word).
std::string command_program(const char* command) {
  std::string line = command;
  std::vector<char*> words(line.size() / 2 + 2, nullptr);
  int n = split_args(line.data(), words.data(), static_cast<int>(words.size()) - 1);
  return n > 0 ? words[0] : "";
}

bool svm_install(const Options& o, const char* name, const char* display, const char* command) {
  std::string account = o.account;
  if (!account.empty() && account.find('\\') == std::string::npos) account = ".\\" + account;
  if (!unit_name_ok(name) || !plain_text(display) || !plain_text(command) || command[0] == 0 ||
      !plain_text(account.c_str())) {
    std::printf("CreateService : Erreur %d\n", 22);
    return false;
  }
  std::string program = command_program(command);
  if (program.empty() || program[0] != '/') {
    std::printf("CreateService : Erreur %d\n", 2);
    std::fprintf(stderr, "svcman : %s : le programme doit etre donne par un chemin absolu\n", program.c_str());
    return false;
  }
  std::string unit = "[Unit]\nDescription=" + unit_text(display) +
                     "\n\n[Service]\nType=simple\nEnvironment=TMRSERVICE=" + name +
                     "\nExecStart=" + unit_text(command) + "\n";
  if (!account.empty()) unit += "User=" + account_user(account) + "\n";
  unit += "\n[Install]\nWantedBy=multi-user.target\n";
  std::string path = unit_path(name);
  if (o.dry) {
    std::printf("# %s\n%s", path.c_str(), unit.c_str());
    std::printf("# event source %s (%s)\n", name, kMessageLibrary);
    std::printf("systemctl daemon-reload\n");
    if (o.automatic) std::printf("systemctl enable %s\n", name);
    if (o.start) std::printf("systemctl start %s\n", name);
    return true;
  }
  if (sys_create_file(path.c_str(), unit.data(), static_cast<int>(unit.size()), 0644) < 0) {
    std::printf("CreateService : Erreur %d\n", err_syscode());
    return false;
  }
  std::printf("CreateService : OK\n");
  bool ok = true;
  if (sys_evtsrc_add(name, kMessageLibrary) < 0) {
    std::printf("Create Registry for event log Error %d\n", err_syscode());
    ok = false;
  } else {
    std::printf("Create Registry for event log: OK\n");
  }
  if (sys_systemd_booted()) {
    systemctl("daemon-reload", nullptr);
    if (o.automatic && systemctl("enable", name) != 0) {
      std::printf("EnableService : Erreur %d\n", err_syscode());
      ok = false;
    }
  }
  return ok;
}

bool svm_start(const Options& o, const char* name, const char* command) {
  std::fflush(stdout);
  if (sys_systemd_booted()) {
    std::printf("Service start pending...\n");
    std::fflush(stdout);
    int r = systemctl("start", name);
    if (r != 0) {
      std::printf("StartService : Erreur %d\n", r < 0 ? err_syscode() : r);
      return false;
    }
    std::printf("StartService : OK\n");
    return true;
  }
  std::printf("systemd absent : lancement direct de la commande\n");
  std::fflush(stdout);
  std::string line = command;
  std::vector<char*> words(line.size() / 2 + 2, nullptr);
  int n = split_args(line.data(), words.data(), static_cast<int>(words.size()) - 1);
  words[static_cast<size_t>(n)] = nullptr;
  SysUser user;
  const SysUser* as = nullptr;
  if (!o.account.empty()) {
    if (sys_user_lookup(account_user(o.account).c_str(), &user) < 0) {
      std::printf("StartService : Erreur %d\n", -err_last());
      return false;
    }
    as = &user;
  }
  std::string env_entry = std::string("TMRSERVICE=") + name;
  const char* env[] = {env_entry.c_str(), nullptr};
  SysGated g;
  if (n == 0 || words[0][0] != '/' ||
      sys_start_gated(words[0], words.data(), env, as, nullptr, 0, &g) < 0 || sys_gate_open(&g) < 0) {
    std::printf("StartService : Erreur %d\n", n == 0 || words[0][0] != '/' ? 2 : err_syscode());
    return false;
  }
  std::printf("StartService : OK\n");
  return true;
}

bool svm_remove(const char* name) {
  std::string path = unit_path(name);
  if (!unit_name_ok(name)) {
    std::printf("OpenService : Erreur %d\n", 22);
    return false;
  }
  bool ok = true;
  if (sys_systemd_booted()) {
    systemctl("stop", name);
    systemctl("disable", name);
  }
  if (sys_remove_file(path.c_str()) < 0) {
    std::printf("%s : Erreur %d\n", err_syscode() == 2 ? "OpenService" : "DeleteService", err_syscode());
    ok = false;
  } else {
    std::printf("DeleteService : OK\n");
  }
  if (sys_systemd_booted()) systemctl("daemon-reload", nullptr);
  if (sys_evtsrc_del(name) < 0) {
    std::printf("Delete Registry Event log Key : Erreur %d\n", err_syscode());
    ok = false;
  } else {
    std::printf("Delete Registry Event log Key : OK\n");
  }
  return ok;
}

int svcman_main(int argc, char** argv) {
  Options o;
  int options = 0;
  int c;
  opt_reset();
  if (opt_help(argc, argv)) usage(0);
  while ((c = getopt(argc, argv, kOptions)) != -1) {
    ++options;
    switch (c) {
      case 'a':
        if (o.automatic || o.remove) usage();
        o.automatic = 1;
        break;
      case 'i':
      case 'u':
      case 'p':
      case 'n':
        if (o.remove) usage();
        if (c == 'n') o.dry = 1;
        if (c == 'i') o.start = 1;
        if (c == 'u') o.account = opt_arg;
        if (c == 'p') o.password = 1;
        break;
      case 'd':
        if (options != 1 || argc != 3) usage();
        o.remove = 1;
        o.removed = opt_arg;
        break;
      default: usage();
    }
  }
  if (opt_ind < argc && argv[opt_ind][0] == '-') {  // an unknown option, or a value missing
    if (opt_refused("svcman", argc, argv, kOptions) == 1) usage(1);
    usage();
  }
  int positional = argc - opt_ind;
  if (o.remove) {
    if (positional != 0 || options != 1) usage();
    return svm_remove(o.removed.c_str()) ? 0 : 1;
  }
  if (positional < 3) usage();
  if (o.password && !o.dry) read_password();
  const char* name = argv[opt_ind];
  const char* display = argv[opt_ind + 1];
  const char* command = argv[opt_ind + 2];
  bool ok = svm_install(o, name, display, command);
  if (ok && o.start && !o.dry) ok = svm_start(o, name, command);
  return ok ? 0 : 1;
}

}  // namespace
}  // namespace tmr

int main(int argc, char** argv) { return tmr::svcman_main(argc, argv); }
