// kill_tool.cpp - killtmr's options, modes and the process walk.
#include "tools/killer/killer.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "tools/common/common.h"

namespace tmr {

namespace {

constexpr int kKillMemKb = 128;
constexpr int kSlots = 2;
constexpr int kChapterTool = 6;
constexpr int kLineConfirm = 14;
constexpr int kChapterAnswers = 30;
constexpr int kChapterErrors = 13;
constexpr int kLineSystemError = 25;
constexpr int kMaxChapter = 63;

// At most one of all and alive is set. signal holds 0, 1 or 9.
struct KtArgs {
  int all = 0, alive = 0, silent = 0, signal = 0;
  const char* lang = nullptr;
  int pid = 0;
};

// Returns 0, so "-?" exits successfully; killtmr_main supplies status 1 for an unknown option.
int usage(const char* argv0) {
  std::printf("Usage :\r\n");
  std::printf("%s ", argv0);
  std::printf("[-as](NT) [-l language] [[-e][-1][-9] pid]\r\n");
  std::printf("-? -h : Affiche l'Usage\r\n");
  std::fflush(stdout);
  return 0;
}

// 0, or -1 for a breach of the rules.
int read_args(int argc, char** argv, KtArgs* a) {
  opt_reset();
  int c;
  int seen_s = 0;
  while ((c = getopt(argc, argv, "asel:19?")) != -1) {
    switch (c) {
      case 'a':
      case 'e':
        // -a and -e exclude each other, and neither may be repeated.
        if (a->all || a->alive) return -1;
        (c == 'a' ? a->all : a->alive) = 1;
        break;
      case 's':
        if (seen_s++) return -1;
        a->silent = 1;
        break;
      case 'l':
        if (a->lang != nullptr || opt_arg[0] == '\0') return -1;
        a->lang = opt_arg;
        break;
      case '1':
      case '9':
        // -1 and -9 may be repeated; the last one given sets signal.
        a->signal = c - '0';
        break;
      default:
        return -1;
    }
  }
  int words = argc - opt_ind;
  if (words > 0 && argv[opt_ind][0] == '-') return -1;  // an unknown option
  // -a takes no pid word; otherwise exactly one pid is required.
  if (a->all) return words == 0 ? 0 : -1;
  if (words != 1) return -1;
  char* end = nullptr;
  long pid = std::strtol(argv[opt_ind], &end, 10);
  // Refuses "12x", an empty word, 0, negative values and anything above the int range.
  if (end == argv[opt_ind] || *end != '\0' || pid < 1 || pid > 0x7FFFFFFF) return -1;
  a->pid = static_cast<int>(pid);
  return 0;
}

struct WalkState {
  KtCallback cb;
  int silent;
  int signal;
};

// A null name means the process could not be read. Its pid and system code are printed unless -s
// was given, and the walk continues because 0 is returned.
int visit(void* ctx, int pid, const char* name, int syscode) {
  auto* w = static_cast<WalkState*>(ctx);
  if (name != nullptr) return w->cb(pid, name, w->signal);
  if (!w->silent) {
    char label[256];
    getmes(label, 0, kChapterErrors, kLineSystemError);
    std::printf("%u : %s (%i) %s\n", static_cast<unsigned>(pid), label, syscode,
                std::strerror(syscode));
  }
  return 0;
}

[[noreturn]] void fail(int r) {
  char text[256];
  // The error number is made positive to find its message text.
  adm_errexit(adm_errtext(-r, text));
}

}  // namespace

int kt_kill(int pid) {
  char name[16];
  std::snprintf(name, sizeof name, "%d", pid);
  return sys_proc_kill(pid, name);
}

int kt_alive(int pid) { return sys_proc_alive(pid); }

int kt_confirm() {
  char question[256];
  getmes(question, 0, kChapterTool, kLineConfirm);
  std::printf("%s :", question);
  std::fflush(stdout);
  char c = 0;
  if (sys_stdin_read(&c, 1, "stdin") != 1) return 0;
  char yes[256];
  getmes(yes, 0, kChapterAnswers, 1);
  if (yes[0] == '\0') return 0;
  return c == yes[0] || std::toupper(static_cast<unsigned char>(c)) == yes[0] ? 1 : 0;
}

int kt_walk(KtCallback cb, int silent, int signal, int parent) {
  WalkState w{cb, silent, signal};
  return sys_proc_walk(visit, &w, parent);
}

int kt_match(int pid, const char* name, int /*signal*/) {
  char prog[256];
  // Compares the name only up to its first dot, so "tamrol.exe" matches "tamrol".
  std::snprintf(prog, sizeof prog, "%s", name);
  char* dot = std::strchr(prog, '.');
  if (dot != nullptr) *dot = '\0';
  for (const char* p : kKtPrograms) {
    if (std::strcmp(prog, p) == 0) {
      // A failed kill has its error cleared so the walk goes on.
      if (kt_kill(pid) < 0) raz_err();
      break;
    }
  }
  return 0;
}

int getmes(char* buffer, int file, int chapter, int line) {
  buffer[0] = '\0';
  // Accepts file 0 or 1 and chapters 0 to 63; the buffer must hold 256 bytes.
  if (file < 0 || file > 1 || chapter < 0 || chapter > kMaxChapter) return seterr(E_INVALID, "getmes");
  std::snprintf(buffer, 256, "%s", get_mess(file, chapter, line));
  return 0;
}

int killtmr_main(int argc, char** argv) {
  KtArgs a;
  const char* argv0 = argc > 0 ? argv[0] : "killtmr";
  if (opt_help(argc, argv)) return usage(argv0);
  if (read_args(argc, argv, &a) < 0) {
    // An unknown option is named and fails; another breach gives the usage.
    if (opt_refused(argv0, argc, argv, "asel:19?") == 1) {
      usage(argv0);
      return 1;
    }
    return usage(argv0);
  }
  inivol(nullptr);
  const char* lang = a.lang != nullptr ? a.lang : "FRA";
  int r = adm_memory(kKillMemKb, lang, kSlots);
  // The messages load only after memory setup succeeds, and either failure is fatal.
  if (r >= 0) r = ini_mess(lang);
  if (r < 0) fail(r);
  if (a.all) {
    if (!a.silent && kt_confirm() != 1) return 0;
    int parent = 0;
    const char* scope = sys_getenv("TMRKILLPARENT");
    // A non-empty TMRKILLPARENT is read as a number and passed to the walk as its parent;
    // otherwise 0 is passed.
    if (scope != nullptr && scope[0] != '\0') parent = std::atoi(scope);
    r = kt_walk(kt_match, a.silent, a.signal, parent);
    if (r < 0) fail(r);
  } else if (a.alive) {
    r = kt_alive(a.pid);
    if (r == 1) std::printf("STILL ALIVE\n");
    // The check with -e exits 0 whether or not the process is alive, and even on a system error.
    if (r < 0) std::printf("System Error : %d\n", static_cast<int>(err_syscode()));
  } else {
    r = kt_kill(a.pid);
    if (r < 0) fail(r);
  }
  std::fflush(stdout);
  return 0;
}

}  // namespace tmr
