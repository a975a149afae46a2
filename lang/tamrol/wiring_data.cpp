// wiring_data.cpp - the data room's session state and statements, handed
// to the start-up.
#include "data/seq_channel.h"
#include "data/seq_channel_builtins.h"
#include "data/seq_channel_exec.h"
#include "data/table_builtins/table_builtins.h"
#include "lang/tamrol/wiring.h"

namespace tmr {

int seq_rooms() {
  int r = ini_chan();
  if (r >= 0) r = seq_exec_reg();
  if (r >= 0) r = seq_builtins_reg();
  return r < 0 ? r : tbl_builtins_reg();
}

}  // namespace tmr
