// debug_trace.cpp - the tracing executor: breakpoints, the stop, then the
// statement itself.
//
// Breakpoint forms (an element of DBGBNF, 31 characters):
//   code 1, then an expression   stops when it evaluates to non-zero (a
//                                text that fails to compile or to evaluate
//                                is ignored, its error cleared)
//   code 3, then one character   stops at that statement number
//   PROC:LINE                    stops at that line of a process whose
//                                short name starts with PROC
//   LINE                         stops at that line of any process
//
// NOTES
// - DBGBNB is the debugger's to set: a count outside 0..8 is taken as the
//   nearest end of that range, never as an index past the breakpoints.
#include <cstring>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "lang/debug/debug_internal.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

void (*g_scr_save)(DbgScreenState*) = nullptr;
void (*g_scr_restore)(const DbgScreenState*) = nullptr;

// Breakpoint element k as a terminated text.
void break_text(int k, char out[kDbgBreakLen + 1]) {
  std::memcpy(out, dbg_state.bnf[k], kDbgBreakLen);
  out[kDbgBreakLen] = 0;
}

// Code 1: the condition, compiled in a context of its own.
bool condition_holds(const char* expr) {
  char text[kDbgBreakLen + 2];
  text[0] = '@';
  std::strcpy(text + 1, expr);
  CodeUnit ctx{};
  bool stop = false;
  if (ini_cmp(&ctx, 0) >= 0) {
    int root = cmp_str(&ctx, text);
    if (root > 0) {
      EvalTemp v;
      if (calcul(&v.v, &ctx, root) >= 0) {
        if (v.v.type == VT_LONGTEXT) {
          stop = v.v.text != nullptr && wst_len(v.v.text) > 0;
        } else if (v.v.type != VT_EMPTY) {
          stop = sgnval(&v.v) != 0;
        }
      }
    }
  }
  if (ctx.zone != 0 && tmg_index(ctx.zone) != 0) tmg_free(ctx.zone);
  raz_err();
  return stop;
}

// A line number written in decimal digits only; -1 otherwise.
int32_t line_of(const char* s) {
  if (*s == 0) return -1;
  int32_t n = 0;
  for (; *s != 0; ++s) {
    if (*s < '0' || *s > '9' || n > 100000) return -1;
    n = n * 10 + (*s - '0');
  }
  return n;
}

// True when breakpoint text `b` stops instruction (opcode, line) of the
// process whose short name is `proc`.
bool break_matches(const char* b, int opcode, int line, const char* proc) {
  if (b[0] == 1) return condition_holds(b + 1);
  if (b[0] == 3) return b[1] != 0 && static_cast<uint8_t>(b[1]) == opcode;
  const char* colon = std::strchr(b, ':');
  if (colon == nullptr) return line_of(b) == line;
  size_t n = static_cast<size_t>(colon - b);
  return std::strncmp(proc, b, n) == 0 && line_of(colon + 1) == line;
}

// Mode 203 with breakpoints in force: the mode becomes 201 when one holds.
void test_breaks(const CodeUnit* u, int opcode, int line) {
  DbgState& s = dbg_state;
  int32_t nb = dbg_int(s.bnb);
  if (nb > kDbgBreaks) nb = kDbgBreaks;
  if (nb <= 0 || line == 0) return;
  char proc[kFileNameMax + 1];
  if (fn_short(proc, u->name) < 0) {
    raz_err();
    std::strncpy(proc, u->name, sizeof proc - 1);
    proc[sizeof proc - 1] = 0;
  }
  for (int k = 0; k < nb && s.mode == kDbgRun; ++k) {
    char b[kDbgBreakLen + 1];
    break_text(k, b);
    if (b[0] != 0 && break_matches(b, opcode, line, proc)) s.mode = kDbgStep;
  }
}

}  // namespace

void dbg_set_screen(void (*save)(DbgScreenState*), void (*restore)(const DbgScreenState*)) {
  g_scr_save = save;
  g_scr_restore = restore;
}

int trace_i(CodeUnit* u, int i) {
  if (i < 1 || i > gc_len(&u->ins)) return seterr(E_INVALID, "trace_i");
  DbgState& s = dbg_state;
  const int opcode = gtins(u, i)->opcode;
  if (s.mode == kDbgRun) {
    int line = 0;
    ins_pos(u, i, &line, nullptr);
    test_breaks(u, opcode, line);
  }
  if (opcode != 0 && s.mode != kDbgRun && s.stopping == 0) {
    DbgScreenState scr{};
    if (g_scr_save != nullptr) g_scr_save(&scr);
    const int16_t errno_word = err_last();
    s.mode = kDbgRun;
    s.stopping = 1;
    int r = dbg_stp(u, i);
    s.mode = r;
    s.stopping = 0;
    if (r < 0) return r;
    set_err_last(errno_word);
    if (g_scr_restore != nullptr) g_scr_restore(&scr);
  }
  ExecFn fn = exec_master_get(opcode);
  if (s.mode != kDbgOver) return fn(u, i);
  s.mode = kDbgRun;
  int r = fn(u, i);
  if (s.mode == kDbgRun) s.mode = kDbgOver;
  return r;
}

}  // namespace tmr
