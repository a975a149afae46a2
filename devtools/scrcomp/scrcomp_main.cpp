// scrcomp_main.cpp - the screen compiler's main sequence: options, the
// tools' start-up, the first mask named, the error exit.
#include <cstdio>
#include <cstring>

#include "devtools/scrcomp/scrcomp.h"
#include "devtools/compiler/compiler.h"
#include "devtools/compiler/tool_startup.h"

namespace tmr {

namespace {

const char* prog(int argc, char** argv) { return argc > 0 ? argv[0] : "scrcomp"; }

}  // namespace

int scrcomp_main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const char* w = argv[i];
    if (w[0] != '-' || w[1] == '\0') continue;
    if (std::strcmp(w, "-?") == 0 || std::strcmp(w, "-h") == 0) {
      std::printf(kScrcompUsage, prog(argc, argv));
      std::fflush(stdout);
      return 0;
    }
    std::fprintf(stderr, "%s : option inconnue %s\n", prog(argc, argv), w);
    std::fprintf(stderr, kScrcompUsage, prog(argc, argv));
    return 1;
  }
  if (tool_init(argc, argv, 3, kScrcompUsage) < 0) err_exit(nullptr);
  if (msk_comp(argv[1], argv[2]) < 0) err_exit(nullptr);
  return 0;
}

}  // namespace tmr
