// main.cpp - tmrodbc: writes the SQL Server connection file of an
// application.
#include "tools/cnxfile/cnxfile.h"

int main(int argc, char** argv) { return tmr::cnx_main(tmr::kTmrodbc, argc, argv); }
