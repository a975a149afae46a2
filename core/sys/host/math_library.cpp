// math_library.cpp - the table of libm's functions, loaded at its first use.
#include "core/sys/host/math_library.h"

#include <limits>

#include "core/sys/host/system_library.h"

namespace tmr {

namespace {

// Put in any slot whose symbol is not found, so a call through the table yields a quiet NaN
// instead of following a null pointer.
double no_value1(double) { return std::numeric_limits<double>::quiet_NaN(); }
double no_value2(double, double) { return std::numeric_limits<double>::quiet_NaN(); }

MathLib g_math;

}  // namespace

const MathLib& sys_math_load() {
  // When sys_lib_open gives null, every lookup is skipped and all sixteen slots get the NaN
  // functions.
  void* lib = sys_lib_open("libm.so.6", "libm");
  auto one = [lib](const char* name) {
    void* p = lib != nullptr ? sys_lib_symbol(lib, name, "libm") : nullptr;
    return p != nullptr ? reinterpret_cast<double (*)(double)>(p) : no_value1;
  };
  auto two = [lib](const char* name) {
    void* p = lib != nullptr ? sys_lib_symbol(lib, name, "libm") : nullptr;
    return p != nullptr ? reinterpret_cast<double (*)(double, double)>(p) : no_value2;
  };
  // The initializer follows the field order of MathLib, so a name out of place fills the wrong
  // slot.
  g_math = MathLib{one("acos"),  one("asin"), two("atan2"), one("cos"),  one("cosh"),
                   one("exp"),   one("floor"), two("fmod"), one("log"),  one("log10"),
                   two("pow"),   one("sin"),  one("sinh"),  one("sqrt"), one("tan"),
                   one("tanh")};
  // Set only after the table is filled; later calls of sys_math then skip the load.
  g_sys_math = &g_math;
  return g_math;
}

}  // namespace tmr
