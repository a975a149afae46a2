// main.cpp - tmrsrv, the session launcher (frontend/launcher/launcher.h):
// the start mode follows from the number of command-line words.
#include "core/sys/sys.h"
#include "frontend/launcher/launcher.h"

int main(int argc, char** argv) {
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
