// remote_reg.cpp - the room's executors stored in the executor table.
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "ui/channel/channel.h"
#include "lang/parse/parse.h"
#include "ui/remote/remote.h"

namespace tmr {

// Registers four statement executors by opcode, then the FUNCIU node function, then the client's
// web-service request hook. The first negative result is returned at once, and any registrations
// made before it stay in place.
int rrt_reg() {
  static const struct {
    int opcode;
    ExecFn fn;
  } kRows[] = {{ST_OPTMRD, optmrd_i}, {ST_CALLIU, calliu_i}, {ST_EXECWS, execws_i}, {ST_CALLWS, callws_i}};
  for (const auto& row : kRows) {
    int r = exec_reg(row.opcode, row.fn);
    if (r < 0) return r;
  }
  int r = node_set(&node_std, FN_FUNCIU, funciu_f);
  if (r < 0) return r;
  cli_set_wsreq(exe_wsreq);
  return 0;
}

}  // namespace tmr
