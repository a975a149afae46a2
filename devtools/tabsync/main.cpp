// main.cpp - tabsync: brings one table of an application in line with its
// description source.
#include "devtools/tabsync/tabsync.h"

int main(int argc, char** argv) { return tmr::tabsync_main(argc, argv); }
