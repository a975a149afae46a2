// label_call_init.cpp - the start-up of the process and call layer: what
// it stores in the tables of the executor and of the evaluator.
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/calls/label_call.h"
#include "lang/eval/eval.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/process_loader.h"
#include "lang/calls/subprog.h"

namespace tmr {

int ini_calls() {
  int r = ini_pr(prc_size());
  if (r < 0) return r;
  r = ini_evt();
  if (r < 0) return r;
  ExecLoader loader{prg_load, rls_prg, use_prg, lab_trc, set_chain, unit_result};
  exec_set_loader(&loader);
  const struct {
    int opcode;
    ExecFn fn;
  } executors[] = {{ST_CALL, call_i}, {ST_VBCALL, call_i}, {ST_ONKEY, onkey_i},
                   {ST_ONEVENT, onevent_i}};
  for (const auto& e : executors) {
    r = exec_reg(e.opcode, e.fn);
    if (r < 0) return r;
  }
  const struct {
    int code;
    NodeFn fn;
  } builtins[] = {{FN_TRTCOU, trtcou_f},   {FN_TMRPNO, tmrpno_f},   {FN_PROGCAN, progcan_f},
                  {FN_PROGSIZ, progsiz_f}, {FN_PROGUSD, progusd_f}, {FN_PROGLDD, progldd_f}};
  for (const auto& b : builtins) {
    r = node_set(&node_std, b.code, b.fn);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace tmr
