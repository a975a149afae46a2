// session_lister.cpp - pstmr's options, columns and session lines.
#include "tools/sessions/sessions.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "tools/common/common.h"

namespace tmr {

namespace {

constexpr int kPstmrMemKb = 128;
constexpr int kSlots = 5;
constexpr int kChapter = 6;
constexpr int kLineCount = 12;
constexpr int kFilterMax = 3;
constexpr int kFirstKind = 9;
constexpr int kLastKind = 13;
constexpr int kBitProcess = 1024;
constexpr int kBitLogin = 128;
constexpr int kBitCpu = 8192;
constexpr int kBitType = 4096;
// The session-type column's title: line 22 of the chapter, since lines 16
// to 20 are the daemon's event texts (the event log takes an event's text
// from the line of its number).
constexpr int kTitleType = 22;
constexpr int kProcText = 40;

// Display order.
constexpr PsColumn kColumns[] = {
    {1, 'n', 1, 11},    {2, 't', 2, 17},     {4, 't', 3, 26},    {8, 't', 4, 17},
    {16, 't', 5, 17},   {32, 't', 6, 17},    {64, 't', 7, 30},   {kBitLogin, 'c', 15, 26},
    {kBitCpu, 'c', 21, 10}, {256, 't', 9, 10}, {512, 'n', 10, 11}, {2048, 'n', 13, 11},
    {kBitType, 'c', kTitleType, 6}, {kBitProcess, 'o', 11, 0}};

struct OptBit {
  char letter;
  int bit;
};
constexpr OptBit kOptBits[] = {{'a', 8},    {'f', 16},  {'g', 256}, {'h', 64},
                               {'i', 2048}, {'m', 512}, {'n', 128}, {'o', 32},
                               {'p', 2},    {'t', 4096}, {'x', 1024}, {'z', 8192}};

struct Filter {
  int bit;
  const char* text;
};

struct PsState {
  int mask = 1 | 4;
  Filter filters[kFilterMax] = {};
  int nfilters = 0;
  const char* lang = "FRA";
  int kind = 0;
};

const char* const kUsage[] = {
    "[ -l fichier langue]\r\n", "[-u User_Q5 ] [-b Dossier] [-s Service]\r\n", "a -> Adresse du client. \r\n",
    "f -> Dossier utilise.\r\n", "g -> User Q5 (GUSER).\r\n", "h -> Jour et heure de connexion.\r\n",
    "i -> Id tamrol.\r\n", "m -> Numero de module.\r\n", "n -> Login utilise.\r\n",
    "o -> Fonction en cours d'execution.\r\n", "t -> Type de session.\r\n",
    "p -> No de port utilise.\r\n", "x -> Processus.\r\n", "z -> Temp cpu du processus tamrol\r\n",
    "? -> Affiche l'Usage.\r\n"};

constexpr const char* kOptions = "afghimnoptxz?b:u:s:l:";

int usage(const char* argv0, int status) {
  std::printf("Usage :\r\n");
  std::printf("%s [-afghimnoptxz?]", argv0);
  for (const char* line : kUsage) std::fputs(line, stdout);
  std::fflush(stdout);
  return status;
}

std::string title_of(const PsColumn& c) { return get_mess(0, kChapter, c.title); }

int width_of(const PsColumn& c) {
  return c.width != 0 ? c.width : static_cast<int>(title_of(c).size());
}

// The text cut to the width and padded with blanks to the width + 1.
void cell(std::string* line, const std::string& text, int width) {
  std::string t = text.substr(0, static_cast<size_t>(width));
  t.resize(static_cast<size_t>(width) + 1, ' ');
  *line += t;
}

// Entry `l` of the record's process list.
int gtProLine(const uint8_t* rec, int l, int32_t* pid, char* text) {
  int r = usr_read_proc(rec, kUsersRecordSize, l, pid, text, kProcText);
  if (r < 0) return r;
  if (r == 0) return seterr(E_INVALID, "gtProLine");
  return 0;
}

// Owner and CPU of process `pid`: 0 done, 1 no such process, or an error.
int getown(int pid, std::string* owner, std::string* cpu) {
  char text[256];
  int seconds = 0;
  int r = sys_proc_owner(pid, text, sizeof text, &seconds);
  if (r != 0) return r;
  *owner = text;
  *cpu = ps_cpu_text(seconds);
  return 0;
}

// Login and CPU texts of a session: its "tamrol" process, else the first
// "stmfsq" after a "tamrol" that has ended. Returns 0 or an error.
int gtpown(const uint8_t* rec, std::string* owner, std::string* cpu) {
  owner->clear();
  cpu->clear();
  const char* want = "tamrol";
  for (int l = 1; l <= 10; l++) {
    int32_t pid = 0;
    char text[kProcText];
    int r = usr_read_proc(rec, kUsersRecordSize, l, &pid, text, sizeof text);
    if (r < 0) return r;
    if (r == 0) break;
    char* paren = std::strchr(text, '(');
    if (paren != nullptr) *paren = '\0';
    if (std::strcmp(text, want) != 0) continue;
    r = getown(pid, owner, cpu);
    if (r <= 0) return r;
    if (std::strcmp(want, "stmfsq") == 0) return seterr(E_INVALID, "gtpown");
    want = "stmfsq";
  }
  return 0;
}

// The text of one column on a session's first line.
std::string gtilin(const PsColumn& c, const uint8_t* rec, const PsState& st,
                   const std::string& owner, const std::string& cpu, int own_err) {
  char buf[64];
  if (c.kind == 'c') {
    if (c.bit == kBitType) {
      std::snprintf(buf, sizeof buf, "%i", st.kind % 8);
      return buf;
    }
    if (own_err < 0) {
      std::snprintf(buf, sizeof buf, "Error %d", -own_err);
      return buf;
    }
    return c.bit == kBitLogin ? owner : cpu;
  }
  int32_t number = 0;
  char text[64];
  int r = usr_read_field(rec, kUsersRecordSize, c.bit, &number, text, sizeof text);
  if (r < 0) {
    raz_err();
    std::snprintf(buf, sizeof buf, "Error %d", -r);
    return buf;
  }
  if (r == 'n') {
    std::snprintf(buf, sizeof buf, "%d", number);
    return buf;
  }
  return text;
}

// Line `l` of a session into *line. Returns 1 when another line follows,
// 0 when it is the last, 2 when nothing is printed for this session (its
// filter or the end of its processes), or an error.
int getEnreg(const PsState& st, const uint8_t* rec, int l, std::string* line) {
  line->clear();
  std::string owner, cpu;
  int own_err = 0;
  if (l == 1 && (st.mask & (kBitLogin | kBitCpu)) != 0) {
    own_err = gtpown(rec, &owner, &cpu);
    if (own_err < 0) raz_err();
  }
  for (const PsColumn& c : kColumns) {
    if ((st.mask & c.bit) == 0) continue;
    if (c.kind == 'o') {
      int32_t pid = 0;
      char text[kProcText];
      if (gtProLine(rec, l, &pid, text) < 0) {
        if (l == 1) return seterr(E_INVALID, "getEnreg");
        raz_err();
        return 2;
      }
      *line += std::to_string(pid) + ":" + text;
      continue;
    }
    if (l > 1) {
      line->append(static_cast<size_t>(width_of(c)) + 1, ' ');
      continue;
    }
    std::string text = gtilin(c, rec, st, owner, cpu, own_err);
    for (int i = 0; i < st.nfilters; i++)
      if (st.filters[i].bit == c.bit && text != st.filters[i].text) return 2;
    cell(line, text, width_of(c));
  }
  *line += "\n";
  return (st.mask & kBitProcess) != 0 ? 1 : 0;
}

// Reads the options. 0, or the exit status of a usage text (+1 offset: 1
// for status 0, -1 for status -1) in *status with -1 returned.
int read_args(int argc, char** argv, PsState* st, int* status) {
  opt_reset();
  int c;
  while ((c = getopt(argc, argv, kOptions)) != -1) {
    switch (c) {
      case 'b':
      case 'u':
        if (st->nfilters < kFilterMax) st->filters[st->nfilters++] = {c == 'b' ? 16 : 256, opt_arg};
        st->mask |= c == 'b' ? 16 : 256;
        break;
      case 'l':
        st->lang = opt_arg;
        break;
      case 's':
        break;  // every file of the installation is local
      case '?':
        *status = 0;
        return -1;
      default:
        for (const OptBit& o : kOptBits)
          if (o.letter == c) st->mask |= o.bit;
    }
  }
  if (opt_ind < argc) {
    const char* w = argv[opt_ind];
    // An option whose value is missing, or a positional word: -1; an
    // unknown option: 1, named on standard error.
    bool missing = w[0] == '-' && std::strchr("buls", w[opt_pos]) != nullptr && w[opt_pos] != '\0';
    *status = (w[0] != '-' || missing) ? -1 : 1;
    if (*status == 1) opt_refused(argc > 0 ? argv[0] : "pstmr", argc, argv, kOptions);
    return -1;
  }
  return 0;
}

[[noreturn]] void fail(int r) {
  char text[256];
  adm_errexit(adm_errtext(-r, text));
}

}  // namespace

std::string ps_cpu_text(int seconds) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%d:%02d", seconds / 60, seconds % 60);
  return buf;
}

int usrisc(int file, int32_t index) {
  uint8_t rec[kUsersRecordSize];
  int r = usrget(file, index, rec, sizeof rec);
  if (r < 0) return r;
  if (r == 0) return 0;  // beyond the end of the file: never used
  if (static_cast<size_t>(r) < kUsersCounterSize) return seterr(E_INVALID, "usrisc");
  int32_t number = 0;
  r = usr_read_counter(rec, static_cast<size_t>(r), &number);
  if (r < 0) return r;
  if (number <= 0) return 0;
  return usrliv(file, number) == 1 ? number : 0;
}

int pstmr_main(int argc, char** argv) {
  static PsState st;
  st = PsState{};
  const char* argv0 = argc > 0 ? argv[0] : "pstmr";
  int r = Ini_malloc(kPstmrMemKb, kZoneBackSystem);
  if (r < 0) {
    std::printf("Error : %i\n", r);
    return adm_status(r);
  }
  usrlay();
  int status = 0;
  if (read_args(argc, argv, &st, &status) < 0) return usage(argv0, status);
  const char* dir = sys_getenv("TMRDIR");
  if (adm_rootnote()[0] != '\0' || dir == nullptr) {
    // The installation of the program file: its folder, or the folder
    // above it for a program installed in the installation's bin/.
    char prog[256];
    if (sys_program_dir(prog, sizeof prog) > 0) {
      std::string root = prog;
      if (root.size() > 4 && root.compare(root.size() - 4, 4, "/bin") == 0) root.resize(root.size() - 4);
      sys_setenv("TMRDIR", root.c_str());
    }
  }
  inivol(nullptr);
  r = adm_memory(kPstmrMemKb, st.lang, kSlots);
  if (r >= 0) r = ini_mess(st.lang);
  if (r < 0) fail(r);

  std::string titles, dashes;
  for (const PsColumn& c : kColumns) {
    if ((st.mask & c.bit) == 0) continue;
    cell(&titles, title_of(c), width_of(c));
    dashes.append(static_cast<size_t>(width_of(c)), '-');
    dashes += ' ';
  }
  std::printf("%s\n%s\n", titles.c_str(), dashes.c_str());

  int live = 0;
  for (int kind = kFirstKind; kind <= kLastKind; kind++) {
    st.kind = kind;
    usrtyp(0, kind);
    r = usr_open_install();
    if (r < 0) fail(r);
    int first = usrrng(1);
    if (first < 0) fail(first);
    int count = ismusr(1);
    if (count < 0) fail(count);
    for (int i = 0; i < count; i++) {
      int number = usrisc(1, first + i);
      if (number < 0) fail(number);
      if (number == 0) continue;
      live++;
      uint8_t rec[kUsersRecordSize] = {};
      r = usrget(1, first + i, rec, sizeof rec);
      if (r < 0) fail(r);
      std::string line;
      for (int l = 1;; l++) {
        r = getEnreg(st, rec, l, &line);
        if (r < 0) fail(r);
        if (r == 2) break;
        std::fputs(line.c_str(), stdout);
        if (r == 0) break;
      }
    }
    clousr(1);
  }
  std::printf("%d %s\n", live, get_mess(0, kChapter, kLineCount));
  std::fflush(stdout);
  return 0;
}

}  // namespace tmr
