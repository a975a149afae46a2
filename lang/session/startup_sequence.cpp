// startup_sequence.cpp - the program: the start-up sequence, "MENU" and
// the end of the session.
//
// Each numbered step that can fail ends the process through the start-up
// error with the step's error number; the order is fixed, later steps rely
// on earlier ones:
//
//    1 operating-system user as the user of the server "#"
//    2 command line                          19 keyword table
//    3 memory (128 KB; -g: own heap)         20 classes V and S
//    4 registry values into the environment  21 language-message cache
//    5 sockets (nothing to do on Linux)      22 system variables, 23 datesyst
//    6 channel table                         24 local file server, tables,
//    7 volumes, installation directory          terminal layer
//    8 client session                        25 evaluator
//    9 Kerberos (-k)                         26 screens
//   10 sequential files                      27 executors, loader services
//   11 loader (TMRNOAR: files only)          28 Reb, diagnostics
//   12 table-server trace (TMRTRS)           29 signals
//   13 sessions-file layout                  30 installation's sessions file
//   14 service (-s)                          31 (Checkin reads start_cfg)
//   15 default server's user and password    32 start-up files "APL"
//   16 the application folder                33 folder's sessions file
//   17 -v: the version, exit 0               34 table servers, common areas
//   18 message file                          35 "MENU", 36 end, exit 0
//
// A step whose service (startup.h StartServices) is not installed is
// passed over and noted (start_skipped); none is reported as done.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/wire/wire.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "lang/exec/exec.h"
#include "lang/builtins/builtins.h"
#include "lang/parse/parse.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/session/session.h"
#include "lang/session/session_internal.h"
#include "lang/session/startup.h"
#include "lang/session/startup_internal.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kSeqSlots = 7;
constexpr int kLanCache = 512;
constexpr int kErrNoRecord = 68;  // no free record in the folder's sessions file

// The compile context of texts compiled at run time.
CodeUnit g_cmp;

// Copies a start setting into a larger buffer.
template <size_t N, size_t M>
void copy_text(char (&dst)[N], const char (&src)[M]) {
  static_assert(N > M, "the target holds the whole setting");
  size_t n = strnlen(src, M - 1);
  std::memcpy(dst, src, n);
  dst[n] = 0;
}

// Ends the start-up for the failure `r` of step `step`.
[[noreturn]] void fail(int step, int r) {
  int n = r < 0 ? -r : r;
  char text[256];
  if (step == 19 || step == 20) {
    std::snprintf(text, sizeof text, "%s", get_mess(0, kMessChapterError, n));
  } else {
    // Before the volumes are read the installation directory is TMRDIR.
    const char* dir = start_cfg.instdir;
    if (dir[0] == 0 && sys_getenv("TMRDIR") != nullptr) dir = sys_getenv("TMRDIR");
    err_mess(text, n, start_cfg.lang, dir);
  }
  start_err(text);
}

void check(int step, int r) {
  if (r < 0) fail(step, r);
}

// Runs an optional service: passed over (and noted) when not installed.
void optional(int step, const char* what, int (*fn)(), bool must_succeed) {
  if (fn == nullptr) {
    st_skip(step, what);
    return;
  }
  int r = fn();
  if (must_succeed) check(step, r);
}

// ---- steps ------------------------------------------------------------------

void step_srvusr(int step, const char* name, const char* user, const char* password) {
  const StartServices& s = start_services();
  if (s.srvusr == nullptr) {
    st_skip(step, "srvusr");
    return;
  }
  check(step, s.srvusr(name, user, password));
}

void step_kerberos() {
  const StartServices& s = start_services();
  if (s.krb_start == nullptr) {
    seterr(E_NOTAVAIL, "krb_start");
    start_err("Authentify KRB error");
  }
  int r;
  if ((start_cfg.mode & kModeBackground) != 0) {
    const char* pw = start_cfg.srv_password;
    char clear[kPwSize] = "";
    if (std::strncmp(pw, "CRYPT:", 6) == 0) {
      r = pwdecode(pw + 6, pw_key(), clear);
    } else {
      std::snprintf(clear, sizeof clear, "%s", pw);
      r = 0;
    }
    if (r >= 0) r = s.krb_start(start_cfg.srv_user, clear);
    std::memset(clear, 0, sizeof clear);
  } else {
    r = s.krb_start(nullptr, nullptr);
  }
  if (r < 0) start_err("Authentify KRB error");
  if (s.setauth != nullptr) s.setauth(2);
}

void step_seqfiles() {
  FileRef ref;
  char path[256] = "";
  int r = fn_build(ref, "!lan", "FRA", "", "", "", nullptr);
  // On this machine the name is only mapped: tmf_init opens it next.
  bool local = ref.server == nullptr || ref.server[0] == '\0';
  if (r >= 0) r = local ? loc_map(ref.full, path) : tmf_path(ref, path);
  check(10, r);
  tmf_resv(path);
  check(10, tmf_init(kSeqSlots));
  sv_tmrmso = kSeqSlots;
}

void step_servers() {
  const StartServices& s = start_services();
  if (start_cfg.service[0] != 0) {
    if (s.set_svc != nullptr) {
      s.set_svc(start_cfg.service);
    } else {
      st_skip(14, "set_svc");
    }
  }
  if (s.setdusr == nullptr || s.setdpw == nullptr) {
    st_skip(15, "setdusr");
    return;
  }
  check(15, s.setdusr(start_cfg.srv_user[0] != 0 ? start_cfg.srv_user : start_cfg.os_user));
  check(15, s.setdpw(start_cfg.srv_password));
}

void step_version() {
  char text[256];
  ver_txt(text, sizeof text);
  msgbox(text);
  sys_exit(0);
}

void step_classes() {
  int v = 0, s = 0;
  set_sysv_init(sysv_ini);
  check(20, ini_class(&v, &s));
  st_set_classes(v, s);
}

void step_evaluator() {
  const StartServices& s = start_services();
  const uint16_t list_v[] = {static_cast<uint16_t>(st_cls_v()), 0};
  const uint16_t list_s[] = {static_cast<uint16_t>(st_cls_s()), 0};
  check(25, st_dftl(kKindV, list_v));
  check(25, st_dftl(kKindL, list_v));
  check(25, st_dftl(kKindS, list_s));
  check(25, rst_dft());
  ini_rnd();
  if (s.scr_resolver != nullptr || s.scr_hook != nullptr) {
    check(25, set_kres(kKindM, s.scr_resolver, s.scr_hook));
  } else {
    st_skip(25, "screen resolver");
  }
  if (s.tbl_resolver != nullptr || s.tbl_hook != nullptr) {
    check(25, set_kres(kKindF, s.tbl_resolver, s.tbl_hook));
    check(25, set_kres(kKindG, s.tbl_resolver, s.tbl_hook));
  } else {
    st_skip(25, "table resolver");
  }
  check(25, dcbini());
  check(25, ini_nodes());
  check(25, node_set(node_active(), FN_TMRPAM, tmrpam_f));
  optional(25, "ini_calc", s.ini_calc, false);
  check(25, st_sysvar_mda());
  check(25, ini_cmp(&g_cmp, 0));
}

void step_executors() {
  check(27, ini_exec(st_unit_hook));
  const ExecLoader loader = {prg_load, rls_prg, use_prg, lab_trc, set_chain, unit_result};
  exec_set_loader(&loader);
  check(27, ini_calls());
  check(27, ses_reg());
  optional(27, "exec_rooms", start_services().exec_rooms, true);
}

// Step 33: the application folder's sessions file.
void step_folder_users() {
  if (tmrmua == 0) fail(33, seterr(E_BOUNDS, "tmrmua"));
  FileRef ref;
  int r = fn_build(ref, "", kFolderUsersName, "", fld_name(0), "", fld_server(0));
  if (r >= 0) r = iniusr(ref, nullptr, kFolderUsersModulus, 2);
  check(33, r);
  r = start_cfg.mono_app ? monusr(2) : addusr(2);
  check(33, r);
  if (r == 0) fail(33, seterr(kErrNoRecord, fld_name(0)));
  if (usrrec(1) != 0) check(33, usrsti(1, 0x800, r, nullptr));
}

}  // namespace

void tamrol_main(int argc, char** argv) {
  StartSettings& c = start_cfg;
  int std_missing = sys_std_open();
  if (std_missing < 0) {
    msgbox("CreateFile");
    sys_exit(1);
  }
  if ((std_missing & 2) != 0) set_gui();

  // 1, 2
  char os_user[kStartOsUserMax] = "";
  sys_user_name(os_user, sizeof os_user);
  raz_err();
  step_srvusr(1, "#", os_user, "");
  if (opt_help(argc, argv)) {  // -? or -h alone: the usage asked for
    st_usage(argc > 0 ? argv[0] : "tamrol");
    sys_exit(0);
  }
  if (st_opts(argc, argv, &c) != 0) {
    opt_refused(c.program, argc, argv, kStartOptions);
    st_usage(c.program);
    sys_exit(1);
  }
  std::memcpy(c.os_user, os_user, sizeof os_user);
  if (c.test) date_set_test(1);
  const StartServices& s = start_services();
  // 3 to 7
  check(3, Ini_malloc(kZoneSessionKb, c.fixed_mem ? kZoneBackOwn : kZoneBackSystem));
  if (regenv(c.regpath) < 0) fail(4, errsys(sys_errno()));
  check(6, inicom(c.client_host, s.concli));
  check(7, inivol(c.instdir));
  // 8: the user and password buffers are the system variables' storage
  copy_text(sv_tmrusr, c.user);
  copy_text(sv_password, c.password);
  std::memset(c.password, 0, sizeof c.password);
  if (s.ini_cli == nullptr) fail(8, seterr(E_NOTAVAIL, "ini_cli"));
  check(8, s.ini_cli(c.folder, &c.mode, c.client_host, int_chk, c.lang, sv_tmrusr, sv_password,
                     sv_datesyst, sv_tmrctx, c.server, c.service, c.srv_user, c.srv_password));
  ses_set_mode(c.mode);
  // 9 to 15
  if (c.kerberos) step_kerberos();
  step_seqfiles();
  if (sys_getenv("TMRNOAR") != nullptr) set_prg_loader(kLoaderFiles);
  if (s.fsrtrs != nullptr) {
    s.fsrtrs(sys_getenv("TMRTRS"));
  } else {
    st_skip(12, "fsrtrs");
  }
  usrlay();
  step_servers();
  std::memset(c.srv_password, 0, sizeof c.srv_password);  // kept by the server slots
  // 16 to 21
  raz_err();
  upcase(c.folder);
  check(16, fldusr(c.folder, c.server));
  if (c.version) step_version();
  check(18, ini_mess(c.lang));
  check(19, ini_kw());
  step_classes();
  if (s.lan_ini != nullptr) {
    check(21, s.lan_ini(kLanCache));
    sv_tmrmbm = kLanCache;
  } else {
    st_skip(21, "lan_ini");
  }
  // 22 to 29
  set_tmrdir(c.instdir);
  check(22, st_sysvars());
  optional(24, "ini_locfs", s.ini_locfs, false);
  optional(24, "ini_filvar", s.ini_filvar, false);
  optional(24, "ini_ter", s.ini_ter, true);
  step_evaluator();
  optional(26, "ini_msk", s.ini_msk, true);
  step_executors();
  ini_reb(c.program, c.test, c.mono, c.mono_app);
  optional(28, "ini_diag", s.ini_diag, false);
  st_signals();
  // 30 to 34
  check(30, usr_open_install());
  if (s.apl_ini != nullptr) {
    int r = s.apl_ini("HOMEPATH");
    if (r < 0) ses_show(-r);
  } else {
    st_skip(32, "apl_ini");
  }
  step_folder_users();
  optional(34, "fsrint", s.fsrint, true);
  optional(34, "ini_com", s.ini_com, true);
  // 35, 36
  raz_err();
  int r = rst_dft();
  if (r >= 0) r = run_prg("MENU", 1);
  if (r < 0) ses_show(-r);
  ses_end(nullptr, 0);  // closes the channels, writing what they hold
  sys_exit(r < 0 && (c.mode & kModeBackground) != 0 ? 1 : 0);
}

}  // namespace tmr
