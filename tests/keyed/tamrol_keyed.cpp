// tamrol_keyed.cpp - a test runtime: the program tamrol with, beside its
// in-process table servers, the keyed table server of kind 2 of
// tests/support/keyed_tables.h, whose rows live in the folder named by the
// environment variable TMRKEYED (one file per row, shared by every
// process that names the same folder).
//
// It lets tests run several real sessions against one lock table, one
// common-area table or one message table without a data server. Built
// for tests only; never installed.
#include "core/sys/sys.h"
#include "data/table_open/table_open.h"
#include "lang/session/session.h"
#include "lang/tamrol/wiring.h"
#include "tests/support/keyed_tables.h"

namespace {

// The table servers' start-up, then the keyed server for kind 2.
int keyed_start() {
  int r = tmr::tbl_start();
  if (r < 0) return r;
  const char* root = tmr::sys_getenv("TMRKEYED");
  if (root == nullptr || root[0] == '\0') return 0;  // kind 2 stays unserved
  tmr::keyed::root() = root;
  tmr::keyed::install();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  tmr::tamrol_wire();
  tmr::StartServices start = tmr::start_services();
  start.fsrint = keyed_start;
  tmr::start_set_services(&start);
  tmr::tamrol_main(argc, argv);
}
