// sys_stmt.h - Raz, Kill, the system-call statements (System and the calls
// to the client: Report, Send, Callocx, Callilog, Selimp, Seldest,
// Listimp, Callui, Getui, Askui) and Blk, with the result range they share.
//
// Result range (get_rng): a variable reference with up to four indexes;
// when every dimension is indexed the range is that element, otherwise the
// first index not given runs over its dimension (from its lower bound) and
// the indexes after it take their lower bounds.
//
//   System "cmd"            /bin/sh -c "cmd", output lines counted
//   System V = "cmd"        output lines into V's range, stat1 = lines
//   System "@cmd"           /bin/sh -c "cmd", waited for, its exit code
//   Report "host@name" ...  a call on the client (ExecCalls), the answer
//                           into the range
//
// NOTES
// Where "@" splits a host: README.md. Any other "@" belongs to the command
// (an e-mail address in a shell command line).
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/vars/vars.h"

namespace tmr {

// The client's calls (each as its namesake of the user-interface layer).
struct ExecCalls {
  int (*cli_call)(const char* host, int keyword, const char* command);
  int (*cli_argval)(const TypedValue* v);
  int (*cli_endarg)();
  int (*cli_rdlin)(char* buf, int size);
  int (*cli_rdint)(TypedValue* v);
  int (*cli_rdval)(TypedValue* v);
  int (*cli_endcall)(int status);
  int (*cli_blk)(int groups, int32_t* values, int cap);
  int (*cli_level)();  // protocol level of the client
};
// Installs the calls (copied; null puts every member back to null).
void exec_set_calls(const ExecCalls* s);

struct ResRange {
  VarDesc* d;
  int16_t idx[4];
  int nidx;    // indexes used to address an element (the dimension count)
  int pos;     // the running index position, -1 for one element
  int32_t count;
};
// Whether `node` is a node of u naming a variable (309 or 310).
inline bool is_ref(const CodeUnit* u, int node) {
  if (node < 1 || node > u->exp.count) return false;
  const int code = gtep(u, node)->code;
  return code == ND_VAR || code == ND_SYSVAR;
}
// Resolves the reference node `node` (309 or 310) into r. `want` not 0:
// the variable's evaluation type must be that type (error 10). Returns 0;
// 55 (the name) for more indexes than dimensions; the resolution's errors.
int get_rng(CodeUnit* u, int node, ResRange* r, int want);
// Stores v into element k (0..count-1) of the range.
int rng_store(ResRange* r, int k, TypedValue* v);
// Loads element k of the range into v.
int rng_load(ResRange* r, int k, TypedValue* v);

// Stores the Integer value into system variable sv when it is registered
// (an error of the store is cleared).
void set_sysint(int sv, int32_t value);

// Executors (the executor contract).
int raz_i(CodeUnit* u, int i);
int kill_i(CodeUnit* u, int i);
int system_i(CodeUnit* u, int i);
int blk_i(CodeUnit* u, int i);

}  // namespace tmr
