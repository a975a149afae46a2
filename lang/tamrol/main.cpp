// main.cpp - the runtime engine `tamrol`: one user session or background
// task per process.
//
// The program links the rooms above the language runtime (user interface,
// tables) and hands their entry points to the start-up (wiring.cpp), which
// then runs the whole session (lang/session/startup.h tamrol_main).
#include "lang/session/session.h"
#include "lang/tamrol/wiring.h"

int main(int argc, char** argv) {
  tmr::tamrol_wire();
  tmr::tamrol_main(argc, argv);
}
