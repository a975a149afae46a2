// main.cpp - dirlist: a window of the merged listing of an application
// directory.
#include "tools/listers/listers.h"

int main(int argc, char** argv) { return tmr::dirlist_main(argc, argv); }
