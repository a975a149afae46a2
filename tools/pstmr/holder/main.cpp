// main.cpp - pstmr_holder: a test helper that holds a session record of the
// installation's sessions file through the core's services, as a session
// does, until its standard input ends.
//
//   pstmr_holder kind [Fbit=text | Nbit=number | Ppid=text]...
//
// Prints its session number and a line feed once the record is claimed and
// written (or "error N").
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/files/files.h"
#include "core/sys/sys.h"
#include "tools/common/common.h"

int main(int argc, char** argv) {
  using namespace tmr;
  if (argc < 2) return 2;
  inivol(nullptr);
  int r = adm_memory(256, "FRA", 5);
  if (r >= 0) {
    usrlay();
    usrtyp(0, std::atoi(argv[1]));
    r = usr_open_install();
  }
  int number = r >= 0 ? addusr(1) : r;
  r = number;
  for (int i = 2; i < argc && r >= 0; i++) {
    const char* eq = std::strchr(argv[i], '=');
    if (eq == nullptr) return 2;
    int n = std::atoi(argv[i] + 1);
    if (argv[i][0] == 'F') r = usrsti(1, n, 0, eq + 1);
    if (argv[i][0] == 'N') r = usrsti(1, n, std::atoi(eq + 1), nullptr);
    if (argv[i][0] == 'P') r = usrapr(1, n, eq + 1);
  }
  if (r < 0) {
    std::printf("error %d\n", -r);
    return 1;
  }
  std::printf("%d\n", number);
  std::fflush(stdout);
  char c;
  while (sys_stdin_read(&c, 1, "stdin") > 0) {
  }
  endusr();
  return 0;
}
