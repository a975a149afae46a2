// main.cpp - scrcomp: compiles a screen source of an application into the
// compiled screen the runtime loads.
#include "devtools/scrcomp/scrcomp.h"

int main(int argc, char** argv) { return tmr::scrcomp_main(argc, argv); }
