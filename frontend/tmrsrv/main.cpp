// main.cpp - tmrsrv, the session launcher (frontend/launcher/launcher.h):
// the start mode follows from the number of command-line words. It takes
// no option: "-?" or "-h" alone prints the usage text (exit code 0), any
// other first word starting with "-" is named on standard error (exit
// code 1), never run as a command.
#include <cstdio>

#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "frontend/launcher/launcher.h"

namespace {

void usage(const char* program) {
  std::printf(
      "Usage :\n"
      "%s                      direct : la demande lue sur l'entree standard\n"
      "%s commande             lance la commande sans l'attendre\n"
      "%s t s s e d [svc] dsk  mode daemon (lance par tmrd)\n"
      "-? -h -> Affiche l'Usage\n",
      program, program, program);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* program = argc > 0 ? argv[0] : "tmrsrv";
  if (tmr::opt_help(argc, argv)) {
    usage(program);
    return 0;
  }
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
    tmr::opt_reset();
    tmr::opt_refused(program, argc, argv, "");
    return 1;
  }
  int none[1] = {tmr::kSigLeave};
  tmr::sig_set(none, nullptr, 1, nullptr);  // SIGPIPE ignored: writes fail instead
  switch (argc) {
    case 1:
    case 5: tmr::goDirect(argc, argv);
    case 2: tmr::gocmd(argv);
    case 7:
    case 8: tmr::dmnmode(argc, argv);
    default: return 0;
  }
}
