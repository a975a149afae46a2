// main.cpp - killtmr: ends the system's processes.
#include "tools/killer/killer.h"

int main(int argc, char** argv) { return tmr::killtmr_main(argc, argv); }
