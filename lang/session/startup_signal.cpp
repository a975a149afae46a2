// startup_signal.cpp - the session's signal handling.
//
//   signal               disposition                  flag
//   0 end (terminal)     handler                      3
//   1 hang-up            handler unless ignored       3
//   2 interrupt          handler unless ignored       0
//   4, 6, 8, 11 crash    handler (ends by the signal) 0
//   15 termination       handler                      1
//
// Flag bit 1: run the actihgup process of signals 0 and 1; bit 2: show no
// box. The handler runs at the signal safe point (core/sys/base/signal.h), never
// inside the operating system's handler, so it may roll back, talk to the
// client and run a process.
//
// NOTES
// - Exit code: the flag; a flag of 0 (the interrupt) gives 128 + the
//   signal, so that an interrupted session never ends with status 0. Crash
//   signals end the process by the signal itself (the system layer raises
//   it again) and never reach this handler.
// - The pause of 2 seconds before the exit, which lets an interactive
//   client read the end of the session, is not made when the session has
//   no client of its own (a background task).
#include <cstdio>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "lang/exec/exec.h"
#include "lang/session/session.h"
#include "lang/session/startup.h"
#include "lang/session/startup_internal.h"
#include "lang/calls/calls.h"

namespace tmr {

namespace {

// The message of chapter 14 for a signal.
void signal_text(int signo, char* out, int size) {
  int m = 0;
  switch (signo) {
    case kSigEnd:
    case kSigTerm: m = 2; break;
    case kSigInt: m = 3; break;
    case kSigIll: m = 4; break;
    case kSigFpe: m = 9; break;
    case kSigSegv: m = 6; break;
    default: break;
  }
  if (m != 0) {
    std::snprintf(out, static_cast<size_t>(size), "%s", get_mess(0, kMessChapterSignal, m));
  } else {
    std::snprintf(out, static_cast<size_t>(size), "%s%d",
                  get_mess(0, kMessChapterSignal, 8), signo);
  }
}

}  // namespace

void st_signals() {
  int d[kSigCount] = {};
  int words[kSigCount] = {};
  d[kSigEnd] = kSigCatch;
  words[kSigEnd] = 3;
  d[kSigHup] = kSigCatchUnlessIgnored;
  words[kSigHup] = 3;
  d[kSigInt] = kSigCatchUnlessIgnored;
  static const int kCrash[] = {kSigIll, kSigAbrt, kSigFpe, kSigSegv};
  for (int s : kCrash) d[s] = kSigCatch;
  d[kSigTerm] = kSigCatch;
  words[kSigTerm] = 1;
  sig_set(d, words, kSigCount, sig_hnd_rt);
  st_sysvar_hgup();
}

void sig_hnd_rt(int flag, int signo) {
  sum_work_flush();  // a signal stops the loop between two sums
  const ExecTables& t = exec_tables();
  if (t.trs_open != nullptr && t.trs_open() != 0 && t.trs_rol != nullptr) t.trs_rol(1);
  if ((flag & 1) != 0 && (signo == kSigEnd || signo == kSigHup) && st_hgup(signo)[0] != 0) {
    char proc[256];
    std::snprintf(proc, sizeof proc, "%s", st_hgup(signo));
    rst_dft();
    run_prg(proc, 1);
    raz_err();
  }
  if ((flag & 2) == 0) {
    char text[300];
    signal_text(signo, text, sizeof text);
    if (exec_client().cli_errtxt != nullptr) {
      exec_client().cli_errtxt(text);
    } else {
      msgbox(text);
    }
  }
  ses_end(nullptr, flag);
  if (start_services().krb_free != nullptr) start_services().krb_free();
  if (start_cfg.mode != kModeBackground) sys_sleep_ms(2000);
  sys_exit(flag != 0 ? flag : 128 + signo);
}

}  // namespace tmr
