// main.cpp - dirlist: a window of the merged listing of an application
// directory.
#include "tools/listers/list_names.h"

int main(int argc, char** argv) { return tmr::dirlist_main(argc, argv); }
