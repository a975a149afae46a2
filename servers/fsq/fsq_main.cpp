// fsq_main.cpp - the file server's entry: the data-server shell around the
// file-request dispatcher, with its memory limit and exit hook.
#include "servers/fsq/fsq.h"
#include "servers/shell/shell.h"

namespace tmr {

void fsq_main(int argc, char** argv) {
  SrvEntry entry{};
  entry.mem_kb = 16384;
  entry.exit_hook = fsq_exit;
  entry.dispatch = fsq_dispatch;
  entry.reply_channel = &g_fsq_reply;
  srvmain(argc, argv, entry);
}

}  // namespace tmr
