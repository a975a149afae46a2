// seq_channel_exec_reg.cpp - storing the channel executors in the
// executor table.
#include "data/seq/seq_channel_exec.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"

namespace tmr {

// Each opcode is registered with its executor; the open statements share openio_i and the
// session-field statements share stinfops_i, which choose their behaviour from the instruction's
// opcode.
int seq_exec_reg() {
  static const struct {
    int opcode;
    ExecFn fn;
  } kRows[] = {
      {ST_OPENI, openio_i},   {ST_OPENO, openio_i},   {ST_OPENIO, openio_i},
      {ST_WRSEQ, wrseq_i},    {ST_RDSEQ, rdseq_i},    {ST_GETSEQ, getseq_i},
      {ST_PUTSEQ, putseq_i},  {ST_SEEK, seek_i},      {ST_SLEEP, sleep_i},
      {ST_OPSOCK, opsock_i},  {ST_SETCOD, setcod_i},  {ST_IOMODE, iomode_i},
      {ST_SETFCT, stinfops_i}, {ST_SETMDU, stinfops_i}, {ST_SETGUS, stinfops_i},
  };
  for (const auto& row : kRows) {
    // The first failing registration stops the loop, leaving the rows before it registered.
    int rc = exec_reg(row.opcode, row.fn);
    if (rc < 0) return rc;
  }
  return 0;
}

}  // namespace tmr
