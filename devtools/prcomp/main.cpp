// main.cpp - prcomp: compiles the process sources of an application folder
// into its archive and into plain compiled files.
#include "devtools/prcomp/prcomp.h"

int main(int argc, char** argv) { return tmr::prcomp_main(argc, argv); }
