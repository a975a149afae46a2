// main.cpp - stmfsq: the file server's entry, the data-server shell
// around the file-request dispatcher.
#include "servers/fsq/fsq.h"
#include "servers/shell/shell.h"

int main(int argc, char** argv) {
  tmr::SrvEntry entry{};
  entry.mem_kb = 16384;
  entry.exit_hook = tmr::fsq_exit;
  entry.dispatch = tmr::fsq_dispatch;
  entry.reply_channel = &tmr::g_fsq_reply;
  tmr::srvmain(argc, argv, entry);
}
