// main.cpp - pstmr: lists the live sessions of the installation.
#include "tools/sessions/sessions.h"

int main(int argc, char** argv) { return tmr::pstmr_main(argc, argv); }
