// tool_startup.cpp - the start-up of the development tools: the command
// line, memory, volumes, sequential files and message file, the
// application folder, the language's tables and the start-up files.
//
// NOTES
// - The class S receives the variable layer's own system variables
//   (sysv_ini, as in the runtime) before tmrmother and stmmem: dcl_varsys
//   registers only in a class S made that way.
// - The reserve descriptors of the sequential files are kept on the message
//   file, or on the installation root when that file is missing.
// - Of the start-up files the tools apply only the assignments of
//   tmrmother (the parent folders, where sources and files are searched).
// - Failures of the start-up files are shown on the console as they come
//   (err_prt without ending) and never stop the tool.
#include "devtools/compiler/tool_startup.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "data/startup/startup_file.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kToolMemKb = 1048576;  // limit of the memory zones
constexpr int kToolSeqSlots = 5;     // sequential-file slots
constexpr int kMotherSize = 13;      // tmrmother: 8 texts of 13 characters
constexpr int kMotherCount = 8;

char g_errbuf[kToolErrBuf] = "";
int g_cls_v = 0;
int g_cls_s = 0;
int32_t g_stmmem = 1;  // stmmem: always 1

void set_errbuf(const char* text) {
  std::strncpy(g_errbuf, text, kToolErrBuf - 1);
  g_errbuf[kToolErrBuf - 1] = '\0';
}

// Steps 3 and 4: zones over the system heap, then the sequential files with
// the message file as their reserve path.
int ini_memory() {
  int r = Ini_malloc(kToolMemKb, kZoneBackSystem);
  if (r < 0) return r;
  FileRef ref;
  r = fn_build(ref, "!lan", "FRA", "", nullptr, "", nullptr);
  if (r < 0) return r;
  char path[kFileNameMax + 1];
  r = tmf_path(ref, path);
  if (r < 0) return r;
  // Without its message file the installation root keeps the reserves, so
  // that the start-up goes on to report the missing file itself.
  tmf_resv(r > 0 ? path : vol_root());
  return tmf_init(kToolSeqSlots);
}

// " (reason)": the operating system's reason for the saved system code,
// or nothing when none is saved.
std::string with_reason() {
  int code = err_syscode();
  return code != 0 ? std::string(" (") + sys_reason(code) + ")" : std::string();
}

// Shows a failure of a start-up file; apl_ini resets the error state.
int apl_report(int /*err*/) {
  err_prt(nullptr, 0);
  return 0;
}

// Step 10: the two system variables of the tools.
int ini_toolvars() {
  int r = dcl_varsys(SV_TMRMOTHER, nullptr, VT_TEXT8, kMotherSize, kMotherCount, acc_mother);
  if (r < 0) return r;
  return dcl_varsys(SV_STMMEM, &g_stmmem, VT_INT, 1, 1, acc_i32);
}

}  // namespace

char* tool_errbuf() { return g_errbuf; }
int tool_cls_v() { return g_cls_v; }
int tool_cls_s() { return g_cls_s; }

int tool_stepfail(int r) {
  char name[256];
  errnam(name);
  std::string text = name[0] != '\0' ? std::string(name) + " : " + kToolInitFailed : std::string(kToolInitFailed);
  // The saved system code outlives the error it came with: only an error
  // of the system's own number is given its reason.
  int code = err_syscode();
  if (code != 0 && errno_to_error(code) == -r) text += std::string(" (") + sys_reason(code) + ")";
  set_errbuf(text.c_str());
  return r;
}

int tool_init(int argc, char** argv, int required, const char* usage) {
  if (argc < required) {
    std::snprintf(g_errbuf, sizeof g_errbuf, usage, argc > 0 ? argv[0] : "");
    return -1;
  }
  int r = inivol(nullptr);
  if (r < 0) {
    // No message file without the installation: the text names the variable.
    set_errbuf((std::string("TMRDIR : ") + kToolInitFailed).c_str());
    return r;
  }
  r = ini_memory();
  if (r < 0) {
    // Say what is missing: the setting, or the installation's files.
    const char* dir = sys_getenv("TMRDIR");
    if (vol_rootnote()[0] != '\0') {
      set_errbuf((std::string("TMRDIR : ") + kToolInitFailed + vol_rootnote()).c_str());
    } else {
      set_errbuf((std::string(dir) + " : " + kToolInitFailed + with_reason()).c_str());
    }
    return r;
  }
  r = ini_mess("FRA");
  if (r < 0) {
    char name[256];
    errnam(name);
    std::string text = name[0] != '\0' ? std::string(name) + " : " + kToolMessFailed
                                        : std::string(kToolMessFailed);
    set_errbuf((text + with_reason()).c_str());
    return r;
  }
  r = fldusr(argv[1], nullptr);
  if (r == -E_NOFOLDER) {
    // A folder that is there without its sessions file is not an
    // application yet: the error's name says where it was found.
    std::string where = fld_nousers(argv[1]);
    if (!where.empty()) {
      raz_err();
      r = seterr(E_NOFOLDER, (std::string(argv[1]) + " (" + where + ")").c_str());
    }
  }
  if (r < 0) return r;
  ini_kw();
  set_sysv_init(sysv_ini);
  r = ini_class(&g_cls_v, &g_cls_s);
  if (r < 0) return r;
  r = ini_toolvars();
  if (r < 0) return r;
  r = ini_dft(0, g_cls_v, g_cls_s);
  if (r < 0) return r;
  apl_ini("HOMEPATH", apl_report, SV_TMRMOTHER);
  return 0;
}

}  // namespace tmr
