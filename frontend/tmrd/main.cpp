// main.cpp - tmrd, the listener daemon's console build.
#include <cstdio>

#include "core/sys/sys.h"
#include "frontend/daemon/daemon.h"

int main(int argc, char** argv) {
  int r = tmr::dmn_main(argc, argv, "-", 0);
  if (r != 0) {
    std::printf("Usage :\n%s [[-v] {Chemin du fichier de trace ex: D:\\tamrol}]\n[[-s] {nom service | numero service }]\n",
                argv[0]);
  }
  return r;
}
