// double_main.cpp - tmrdouble, the test stand-in for the programs the
// launcher starts (tamrol, stmora, stmldap, ...): it reports how it was
// started on its channel and ends.
//
// With TMRDOUBLEMARK set it first creates that file (it ran).
// The channel is the output socket of the four connection words when the
// command line ends with them (daemon mode), else standard output. The
// report is three lines and the password variable when set:
//   argv=<word>|<word>|...
//   uid=<effective uid>
//   pid=<process id>
//   pwd=<TMRSRVPWD>
//   ccname=<KRB5CCNAME>
#include <cstdlib>
#include <string>

#include "core/sys/sys.h"

namespace {

bool number(const char* s) {
  if (*s == 0) return false;
  for (; *s != 0; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* mark = tmr::sys_getenv("TMRDOUBLEMARK")) tmr::sys_create_file(mark, "ran\n", 4, 0600);
  int out = 1;
  if (argc >= 5 && number(argv[argc - 4]) && number(argv[argc - 3])) out = std::atoi(argv[argc - 3]);
  std::string report = "argv=";
  for (int i = 0; i < argc; ++i) {
    if (i > 0) report += "|";
    report += argv[i];
  }
  report += "\nuid=" + std::to_string(tmr::sys_euid()) + "\npid=" + std::to_string(tmr::sys_pid()) + "\n";
  if (const char* pw = tmr::sys_getenv("TMRSRVPWD")) report += std::string("pwd=") + pw + "\n";
  if (const char* cc = tmr::sys_getenv("KRB5CCNAME")) report += std::string("ccname=") + cc + "\n";
  tmr::sys_fd_write(out, report.data(), static_cast<int>(report.size()));
  return 0;
}
