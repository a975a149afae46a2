// main.cpp - lstmr: the sorted listing of an application directory.
#include "tools/listers/listers.h"

int main(int argc, char** argv) { return tmr::lstmr_main(argc, argv); }
