// main.cpp - tmrperf: loads a counters library, collects once and prints
// its objects.
//
//   tmrperf LIBRARY [VALUE [BYTES]]
//
// LIBRARY is the library's path; VALUE the value name ("Global" when
// absent); BYTES the size of the buffer handed to the collection (65536).
// Prints "bytes N objects M", then the objects (perf_data_print.h); a
// failed open or collection prints "open : CODE" or "collect : CODE" and
// ends with exit code 1. Usage errors end with exit code 2, an unknown
// option with 1; -? and -h print the usage text (exit code 0).
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "frontend/perfdata/perfdata.h"
#include "frontend/tmrmnt130/tmrmnt130.h"

namespace {

constexpr const char* kUsage =
    "usage: tmrperf LIBRARY [VALUE [BYTES]]\n"
    "  LIBRARY  the counters library (tmrmnt130.so)\n"
    "  VALUE    the value name asked for (Global)\n"
    "  BYTES    the size of the collection buffer (65536)\n"
    "  -? -h    this text\n";

}  // namespace

int main(int argc, char** argv) {
  if (tmr::opt_help(argc, argv)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
    tmr::opt_reset();
    tmr::opt_refused("tmrperf", argc, argv, "");
    return 1;
  }
  if (argc < 2 || argc > 4) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::u16string value;
  const char* v = argc > 2 ? argv[2] : "Global";
  for (const char* p = v; *p != 0; ++p) value.push_back(static_cast<unsigned char>(*p));
  long size = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 65536;
  if (size < 0 || size > (1L << 24)) {
    std::fprintf(stderr, "tmrperf: bad size\n");
    return 2;
  }
  int entry = 0;
  void* fo = nullptr;
  void* fc = nullptr;
  void* fx = nullptr;
  if (tmr::loadlib(argv[1], &entry) < 0 || tmr::loadproc(entry, "openTmrPerfData", &fo) < 0 ||
      tmr::loadproc(entry, "collectTmrPerfData", &fc) < 0 ||
      tmr::loadproc(entry, "closeTmrPerfData", &fx) < 0) {
    std::fprintf(stderr, "tmrperf: cannot load %s\n", argv[1]);
    return 2;
  }
  auto open_fn = reinterpret_cast<OpenTmrPerfDataFn>(fo);
  auto collect_fn = reinterpret_cast<CollectTmrPerfDataFn>(fc);
  auto close_fn = reinterpret_cast<CloseTmrPerfDataFn>(fx);
  if (uint32_t r = open_fn(nullptr); r != 0) {
    std::printf("open : %u\n", r);
    return 1;
  }
  std::vector<uint8_t> buf(static_cast<size_t>(size) + 1);
  void* data = buf.data();
  uint32_t bytes = static_cast<uint32_t>(size);
  uint32_t objects = 0;
  uint32_t r = collect_fn(value.c_str(), &data, &bytes, &objects);
  close_fn();
  if (r != 0) {
    std::printf("collect : %u\n", r);
    return 1;
  }
  std::printf("bytes %u objects %u\n", bytes, objects);
  std::string out;
  int pr = tmr::pd_print(buf.data(), bytes, objects, &out);
  std::fputs(out.c_str(), stdout);
  return pr < 0 ? 1 : 0;
}
