// main.cpp - stmfsq: the file server's program.
#include "servers/fsq/fsq.h"

int main(int argc, char** argv) { tmr::fsq_main(argc, argv); }
