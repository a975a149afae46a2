// sys_stmt_call.cpp - System, the calls to the client and Blk.
//
// NOTES
// - System hands its command line to /bin/sh -c as one word: the shell
//   reads it as the user wrote it, nothing is split or spliced on the way.
// - Lines beyond the result range are read and counted, never stored; a
//   line longer than an element is cut by the element's store.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/exec/control_flow.h"
#include "lang/exec/sys_stmt.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kHostMax = 255;
constexpr int kCommandMax = 1500;
constexpr int kLineMax = 256;
constexpr int kBlkElems = 240;
constexpr int kAskuiLevel = 6;

ExecCalls g_calls{};

const char* stmt_name(int keyword) { return kw_name(KW_STATEMENT, keyword); }

// Stores the value v into element k of the range, converted to the
// variable's type.
int store_value(ResRange* rng, int k, TypedValue* v) {
  int t = typconv(rng->d->type);
  int r = t < 0 ? t : rsconv(v, t);
  return r < 0 ? r : rng_store(rng, k, v);
}

// Stores line k of an answer or an output into the range (when it has
// room for it).
int store_line(ResRange* rng, int k, const char* line) {
  if (rng == nullptr || k >= rng->count) return 0;
  EvalTemp t;
  int r = val_settext8(&t.v, line);
  return r < 0 ? r : rng_store(rng, k, &t.v);
}

// Reads the command's output: one element per line. Returns the count of
// lines read.
int read_output(std::FILE* f, ResRange* rng) {
  std::string line;
  int lines = 0;
  int r = 0;
  char chunk[kLineMax];
  bool open_line = false;
  while (std::fgets(chunk, sizeof chunk, f) != nullptr) {
    line += chunk;
    open_line = true;
    if (line.empty() || line.back() != '\n') continue;
    line.pop_back();
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (r >= 0) r = store_line(rng, lines, line.c_str());
    ++lines;
    line.clear();
    open_line = false;
  }
  if (open_line) {
    if (r >= 0) r = store_line(rng, lines, line.c_str());
    ++lines;
  }
  if (r >= 0 && rng != nullptr && lines < rng->count) r = store_line(rng, lines, "");
  return r < 0 ? r : lines;
}

int run_pipe(const char* command, ResRange* rng) {
  std::FILE* f = nullptr;
  int r = popen_shell(command, "r", &f);
  if (r < 0) return r;
  int lines = read_output(f, rng);
  int status = pclosew32(f);
  if (lines >= 0 && status != -1 && (status & 0xff) != 0) return seterr(E_SYSTEM, command);
  return lines;
}

// The first error of an argument sent; later values are still sent.
int g_arg_err = 0;

// One element of the argument list: sent as a text.
int send_arg(TypedValue* v, TypedValue*, AggWork*) {
  int r = v->type != VT_LONGTEXT ? valstr(v) : 0;
  if (r >= 0) r = g_calls.cli_argval(v);
  if (r < 0 && g_arg_err == 0) g_arg_err = r;
  return 0;
}

// The argument list of the call (a With node), value by value: a whole
// array or a range of elements sends every element (the aggregates'
// walker). Returns 0 or the first error.
int send_args(CodeUnit* u, int with) {
  if (with == 0) return 0;
  g_arg_err = 0;
  TypedValue acc{};
  AggWork w{};
  int empty_type = 0;
  int r = agr_rng(u, gtep(u, with)->first, send_arg, &acc, &w, &empty_type);
  tmp_free(&acc);
  if (g_arg_err < 0) return g_arg_err;
  return r < 0 ? r : 0;
}

int client_answer(int keyword, ResRange* rng) {
  if (keyword == ST_REPORT || keyword == ST_SEND) {
    TypedValue v{};
    int r = g_calls.cli_rdint(&v);
    if (r < 0) return r;
    int32_t answer = v.integer;
    if (rng != nullptr) {
      r = store_value(rng, 0, &v);
      if (typconv(rng->d->type) == VT_LONGTEXT)
        for (int k = 1; r >= 0 && k < rng->count; ++k) r = store_line(rng, k, "");
      if (r < 0) return r;
    }
    return answer;
  }
  if (keyword == ST_ASKUI) {
    EvalTemp t;
    int r = g_calls.cli_rdval(&t.v);
    if (r >= 0) r = store_value(rng, 0, &t.v);
    return r < 0 ? r : 1;
  }
  char line[kLineMax];
  int lines = 0, r = 0;
  for (;;) {
    int n = g_calls.cli_rdlin(line, sizeof line);
    if (n < 0) return n;
    if (n == 0) break;
    if (r >= 0) r = store_line(rng, lines, line);
    ++lines;
  }
  if (r >= 0 && lines < rng->count) r = store_line(rng, lines, "");
  return r < 0 ? r : lines;
}

int client_call(CodeUnit* u, const InstrRec* in, const char* text, ResRange* rng) {
  int keyword = in->opcode;
  if (g_calls.cli_call == nullptr || g_calls.cli_argval == nullptr || g_calls.cli_endarg == nullptr ||
      g_calls.cli_rdlin == nullptr || g_calls.cli_rdint == nullptr || g_calls.cli_rdval == nullptr ||
      g_calls.cli_endcall == nullptr)
    return seterr(E_NOTAVAIL, stmt_name(keyword));
  if (keyword == ST_ASKUI && (g_calls.cli_level == nullptr || g_calls.cli_level() < kAskuiLevel))
    return seterr(E_NOTAVAIL, "Askui");
  if (rng == nullptr && keyword != ST_REPORT && keyword != ST_SEND)
    return seterr(E_SYNTAX, stmt_name(keyword));
  char host[kHostMax + 1] = "";
  const char* command = text;
  const char* at = std::strchr(text, '@');
  if (at != nullptr) {
    std::snprintf(host, sizeof host, "%.*s", static_cast<int>(at - text), text);
    command = at + 1;
  }
  int r = g_calls.cli_call(host, keyword, command);
  if (r < 0) {
    g_calls.cli_endcall(r);
    return r;
  }
  int args = send_args(u, in->op3);
  r = g_calls.cli_endarg();
  if (r >= 0) r = client_answer(keyword, rng);
  if (r >= 0 && args < 0) r = args;
  int e = g_calls.cli_endcall(r < 0 ? r : 0);
  if (r >= 0 && e < 0) r = e;
  return r;
}

}  // namespace

void set_sysint(int sv, int32_t value) {
  VarDesc* d = sysv_find(sv);
  if (d == nullptr) return;
  TypedValue v{};
  val_setint(&v, value);
  if (st_var(d, nullptr, 0, &v) < 0) raz_err();
}

void exec_set_calls(const ExecCalls* s) { g_calls = s != nullptr ? *s : ExecCalls{}; }

int system_i(CodeUnit* u, int i) {
  const InstrRec* in = gtins(u, i);
  if (in->op2 == 0) return seterr(E_INVALID, "system_i");
  const ExprNode* n = gtep(u, in->op2);
  int cmd_node = in->op2;
  ResRange range;
  ResRange* rng = nullptr;
  if (n->code == ND_EQ) {
    if (n->first == 0) return seterr(E_INVALID, "system_i");
    // (A call whose answer is one value stores it converted to the variable's type; the others, lines of text.)
    const bool value = in->opcode == ST_REPORT || in->opcode == ST_SEND || in->opcode == ST_ASKUI;
    int r = get_rng(u, n->first, &range, value ? 0 : VT_LONGTEXT);
    if (r < 0) return r;
    rng = &range;
    cmd_node = n->second;
  }
  char text[kHostMax + 1 + kCommandMax + 1];
  int r = eval_name(u, cmd_node, text, sizeof text, stmt_name(in->opcode));
  if (r < 0) return r;
  if (in->opcode != ST_SYSTEM) {
    r = client_call(u, in, text, rng);
  } else if (text[0] == '@' && rng == nullptr) {
    r = sys_cmd(text + 1);
  } else {
    r = run_pipe(text[0] == '@' ? text + 1 : text, rng);
  }
  if (r < 0) return r;
  if (rng != nullptr) set_sysint(SV_STAT1, r);
  return in->next;
}

int blk_i(CodeUnit* u, int i) {
  const InstrRec* in = gtins(u, i);
  if (in->op1 == 0 || in->op2 == 0) return seterr(E_SYNTAX, "Blk");
  if (g_calls.cli_blk == nullptr) return seterr(E_NOTAVAIL, "Blk");
  ResRange count, arr;
  int r = get_rng(u, in->op1, &count, 0);
  if (r >= 0) r = get_rng(u, in->op2, &arr, VT_INT);
  if (r < 0) return r;
  int32_t elems = arr.count < kBlkElems ? arr.count : kBlkElems;
  int32_t groups = 0;
  EvalTemp t;
  r = rng_load(&count, 0, &t.v);
  if (r >= 0) r = exintg(&t.v, &groups);
  if (r < 0) return r;
  if (groups < 0) groups = 0;
  if (groups > elems / 4) groups = elems / 4;
  int32_t values[kBlkElems] = {};
  for (int k = 0; k < 4 * groups; ++k) {
    TypedValue v{};
    r = rng_load(&arr, k, &v);
    if (r >= 0) r = exintg(&v, &values[k]);
    if (r < 0) return r;
    values[k] = static_cast<int16_t>(values[k]);
  }
  int m = g_calls.cli_blk(groups, values, elems);
  if (m < 0) return m;
  if (m > elems / 4) m = elems / 4;
  TypedValue v{};
  val_setint(&v, m);
  r = rng_store(&count, 0, &v);
  for (int k = 0; r >= 0 && k < 4 * m; ++k) {
    v.integer = values[k];
    r = rng_store(&arr, k, &v);
  }
  return r < 0 ? r : in->next;
}

}  // namespace tmr
