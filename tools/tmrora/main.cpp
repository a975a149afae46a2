// main.cpp - tmrora: writes the Oracle connection file of an application.
#include "tools/cnxfile/cnxfile.h"

int main(int argc, char** argv) { return tmr::cnx_main(tmr::kTmrora, argc, argv); }
