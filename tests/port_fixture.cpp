// port_fixture.cpp - a server for the tests of the start on free ports
// (tests/support/free_port.h), built for tests, never installed.
//
//   port_fixture STARTS TAKEN HOW PORT...
//
// Adds the line "PID PORT..." to the file STARTS. While the file holds at
// most TAKEN lines it says that its first port is taken ("port N taken" on
// standard error, exit code 3) without binding anything. Otherwise HOW:
// "listen" listens on every PORT of 127.0.0.1 until it is killed, "fail"
// says "broken" and ends with code 4, "hang" neither listens nor ends.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/sys/sys.h"

int main(int argc, char** argv) {
  if (argc < 5) return 2;
  std::string line = std::to_string(tmr::sys_pid());
  for (int i = 4; i < argc; ++i) line += std::string(" ") + argv[i];
  std::ofstream(argv[1], std::ios::app) << line << "\n";
  int starts = 0;
  std::ifstream in(argv[1]);
  for (std::string l; std::getline(in, l);) ++starts;
  if (starts <= std::atoi(argv[2])) {
    std::fprintf(stderr, "port %s taken\n", argv[4]);
    return 3;
  }
  std::string how = argv[3];
  if (how == "fail") {
    std::fprintf(stderr, "broken\n");
    return 4;
  }
  if (how == "listen") {
    for (int i = 4; i < argc; ++i) {
      int bound = 0;
      if (tmr::sys_listen_on("127.0.0.1", std::atoi(argv[i]), 0, &bound) < 0) return 5;
    }
  }
  for (;;) tmr::sys_sleep_ms(1000);
}
