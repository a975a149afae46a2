// math_library.h - the mathematics of the C library (libm: trigonometric,
// hyperbolic, exponential and logarithmic functions, powers, roots, floor
// and remainder), mapped at the first call of one of them, so that a
// session that computes none starts without the library (its mapping,
// relocations and symbol lookups were a tenth of an idle session's page
// faults and its loader's work).
//
// NOTES
// - The programs link no function of libm: every caller goes through this
//   table (`sys_math().sin(x)`), filled once from libm.so.6 (system_library.h).
// - libm.so.6 belongs to the C library's own package. Were it missing, every
//   function of the table gives a quiet NaN, and error 20 named "libm" is
//   recorded at the load.
#pragma once

namespace tmr {

struct MathLib {
  double (*acos)(double);
  double (*asin)(double);
  double (*atan2)(double, double);
  double (*cos)(double);
  double (*cosh)(double);
  double (*exp)(double);
  double (*floor)(double);
  double (*fmod)(double, double);
  double (*log)(double);
  double (*log10)(double);
  double (*pow)(double, double);
  double (*sin)(double);
  double (*sinh)(double);
  double (*sqrt)(double);
  double (*tan)(double);
  double (*tanh)(double);
};

// Loads the library and fills the table, once; sets g_sys_math.
const MathLib& sys_math_load();

// The table once loaded, else null.
inline const MathLib* g_sys_math = nullptr;

// The functions of libm, loaded at the first use.
inline const MathLib& sys_math() {
  return g_sys_math != nullptr ? *g_sys_math : sys_math_load();
}

}  // namespace tmr
