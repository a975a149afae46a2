// decimal_work.cpp - the working form of a Decimal: its digit integer and
// the power of 100 of its last digit, summed as binary integers.
//
// NOTES
// - Every result is exact: a sum is refused once its magnitude reaches
//   100^16, so the Decimal it stands for has at most 16 digits and the
//   normaliser would have nothing to round. With the scale bounds the form
//   was made for, its exponent stays where the caller's range check leaves
//   a value unchanged.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/values/decimal.h"
#include "core/values/decimal_small.h"
#include "core/values/decimal_words.h"
#include "core/values/decimal_work.h"

namespace tmr {

namespace {

constexpr DecMag kWorkLimit = kDecPow100Wide.p[16];

// The signed sum of two magnitudes aligned on one scale into *w; false
// when it reaches 100^16 (w unchanged).
bool work_sum(DecWork* w, DecMag xm, int xsign, int32_t scale, DecMag wm) {
  DecMag m;
  int sign = w->sign;
  if (xsign == sign) {
    m = wm + xm;  // both below 100^18: no carry out of 128 bits
  } else if (wm >= xm) {
    m = wm - xm;
  } else {
    m = xm - wm;
    sign = xsign;
  }
  if (m >= kWorkLimit) return false;
  w->mag = m;
  w->scale = scale;
  w->sign = m == 0 ? 1 : static_cast<uint8_t>(sign);
  return true;
}

}  // namespace

namespace {

// The working form for the bounds lo..hi of the value (sign) m x
// 100^exponent - count, m the integer of `count` digits (0: zero); false,
// *w unchanged, when it could not keep them.
[[gnu::always_inline]] inline bool work_of(DecMag m, int exponent, int count, int sign, DecWork* w, int lo, int hi) {
  int scale = count == 0 ? 0 : exponent - count;
  if (scale > 0 && exponent <= kDecDigits) {
    m *= kDecPow100Wide.p[scale];  // an integer of at most 16 digits: units at scale 0
    scale = 0;
  }
  if (scale + 1 < lo || scale + kDecDigits > hi) return false;
  w->mag = m;
  w->scale = scale;
  w->sign = count == 0 || sign != 0 ? 1 : 0;
  return true;
}

}  // namespace

bool dcbwork(const Decimal* d, DecWork* w, int lo, int hi) {
  return work_of(dec_wide_mag(d), d->exponent, d->count, d->sign, w, lo, hi);
}

int rawwork(const uint8_t in[kDecRawSize], DecWork* w, int lo, int hi) {
  RawDec r;
  if (raw_get(in, &r) && (r.count == 0 || raw_normal(in, r)))
    return work_of(dec_digits_mag(in + 4, r.count), r.exponent, r.count, r.sign, w, lo, hi) ? 1 : 0;
  // Out of normal form: what the normaliser makes of it, or its error.
  Decimal d;
  const int e = rawdcb(in, &d);
  if (e < 0) return e;
  return dcbwork(&d, w, lo, hi) ? 1 : 0;
}

void workraw(const DecWork* w, uint8_t out[kDecRawSize]) {
  DecWords d;
  if (w->mag == 0 || !dec_mag_words(w->mag, w->scale, &d)) {
    // (Not reached but for zero: the bounds keep every working form a
    // normal Decimal; else the zero, as workdcb gives it.)
    raw_put(out, 0, 1, 0, 0, 0);
    return;
  }
  raw_put(out, d.exponent, w->sign, d.count, d.w0, d.w1);
}

bool workaddl_wide(DecWork* w, int32_t n, int sub) {
  // |n| < 2^31 times 100^14 < 2^94 stays within 128 bits.
  if (w->scale > 0 || w->scale < -14) return false;
  int nsign = (n >= 0) != (sub != 0) ? 1 : 0;
  DecMag nm = static_cast<DecMag>(n >= 0 ? static_cast<uint64_t>(n) : 0 - static_cast<uint64_t>(n)) *
              kDecPow100Wide.p[-w->scale];
  if (nm == 0) return true;
  return work_sum(w, nm, nsign, w->scale, w->mag);
}

bool workadd_wide(DecWork* w, const DecWork* x, int sub, int lo) {
  if (x->mag == 0) return true;
  int xsign = (x->sign != 0) != (sub != 0) ? 1 : 0;
  DecMag xm = x->mag;
  DecMag wm = w->mag;
  int32_t scale = w->scale;
  if (x->scale > scale) {
    int k = x->scale - scale;
    if (k >= kDecDigits || (xm != 0 && xm >= kDecPow100Wide.p[kDecDigits - k])) return false;
    xm *= kDecPow100Wide.p[k];
  } else if (x->scale < scale) {
    int k = scale - x->scale;
    if (k >= kDecDigits || x->scale + 1 < lo || (wm != 0 && wm >= kDecPow100Wide.p[kDecDigits - k]))
      return false;
    wm *= kDecPow100Wide.p[k];
    scale = x->scale;
  }
  return work_sum(w, xm, xsign, scale, wm);
}

bool workmul_wide(DecWork* w, const DecWork* x, int lo, int hi) {
  DecMag m;
  if (__builtin_mul_overflow(w->mag, x->mag, &m) || m >= kWorkLimit) return false;
  int32_t scale = m == 0 ? 0 : w->scale + x->scale;
  if (scale + 1 < lo || scale + kDecDigits > hi) return false;
  w->mag = m;
  w->scale = scale;
  w->sign = m == 0 || (w->sign != 0) == (x->sign != 0) ? 1 : 0;
  return true;
}

namespace {

// Base-100 digits of the smallest number of each bit width 1..128 (a
// number of bit width b has that many digits or one more).
constexpr auto kWorkMagDigits = [] {
  struct Table {
    uint8_t n[129];
  } t{};
  for (int b = 1; b <= 128; ++b) {
    const DecMag low = static_cast<DecMag>(1) << (b - 1);
    int n = 1;
    while (n < 20 && low >= kDecPow100Wide.p[n]) ++n;
    t.n[b] = static_cast<uint8_t>(n);
  }
  return t;
}();

// Base-100 digits of m > 0.
int work_digits(DecMag m) {
  int n = kWorkMagDigits.n[dec_mag_bits(m)];
  if (n < 20 && m >= kDecPow100Wide.p[n]) ++n;
  return n;
}

// m / 100^k (k <= 19), truncated: divisions of 128 by 64 bits.
DecMag work_cut(DecMag m, int k) {
  uint64_t r;
  for (; k > 9; k -= 9) m = dec_divmod64(m, kDecPow100[9], &r);
  return k > 0 ? dec_divmod64(m, kDecPow100[k], &r) : m;
}

// m / 100^k (1 <= k <= 16), rounded half up.
DecMag work_cut_half(DecMag m, int k) {
  uint64_t r;
  if (k <= 9) {
    const uint64_t f = kDecPow100[k];
    const DecMag q = dec_divmod64(m, f, &r);
    return r >= f / 2 ? q + 1 : q;
  }
  // The remainder of the second division decides (100^(k - 9) is even).
  const uint64_t f = kDecPow100[k - 9];
  const DecMag q = dec_divmod64(dec_divmod64(m, kDecPow100[9], &r), f, &r);
  return r >= f / 2 ? q + 1 : q;
}

// *w = (sign) m x 100^scale rounded half up at its 17th digit, as the
// normaliser rounds; false, w unchanged, outside the bounds lo..hi.
bool work_round16(DecWork* w, int sign, DecMag m, int scale, int lo, int hi) {
  if (m >= kWorkLimit) {
    const int k = work_digits(m) - kDecDigits;  // 1..4: 100^k fits 64 bits
    const uint64_t f = kDecPow100[k];
    uint64_t r;
    m = dec_divmod64(m, f, &r);
    if (r >= f / 2) ++m;
    scale += k;
    if (m == kWorkLimit) {  // carried into a 17th digit: 1 then zeros
      m = kDecPow100Wide.p[kDecDigits - 1];
      ++scale;
    }
  }
  if (m == 0) {
    sign = 1;
    scale = 0;
  }
  if (scale + 1 < lo || scale + kDecDigits > hi) return false;
  w->mag = m;
  w->scale = scale;
  w->sign = sign != 0 ? 1 : 0;
  return true;
}

// A magnitude, its scale and its exponent (that of its first digit).
struct WorkPart {
  DecMag m;
  int scale;
  int exp;
};

}  // namespace

bool workadd_round(DecWork* w, const DecWork* x, int sub, int lo, int hi) {
  const int xsign = (x->sign != 0) != (sub != 0) ? 1 : 0;
  if (x->mag == 0) return work_round16(w, w->sign, w->mag, w->scale, lo, hi);
  if (w->mag == 0) return work_round16(w, xsign, x->mag, x->scale, lo, hi);
  const int wsign = w->sign != 0 ? 1 : 0;
  {
    // Exact first: aligned on the lower scale (the other one scaled up
    // while it stays below 100^16), a result below 100^16 is the digit
    // runs' own.
    DecMag am = w->mag, bm = x->mag;
    int s = w->scale;
    const int k = w->scale - x->scale;
    bool aligned = true;
    if (k > 0) {
      aligned = k < kDecDigits && am < kDecPow100Wide.p[kDecDigits - k];
      am *= kDecPow100Wide.p[aligned ? k : 0];
      s = x->scale;
    } else if (k < 0) {
      aligned = -k < kDecDigits && bm < kDecPow100Wide.p[kDecDigits + k];
      bm *= kDecPow100Wide.p[aligned ? -k : 0];
    }
    if (aligned) {
      int sign = wsign;
      DecMag m;
      if (wsign == xsign) {
        m = am + bm;
      } else if (am >= bm) {
        m = am - bm;
      } else {
        m = bm - am;
        sign = xsign;
      }
      if (m < kWorkLimit) return work_round16(w, sign, m, s, lo, hi);
    }
  }
  WorkPart a{w->mag, w->scale, w->scale + work_digits(w->mag)};
  WorkPart b{x->mag, x->scale, x->scale + work_digits(x->mag)};
  int sign = wsign;
  if (wsign == xsign) {
    // a: the operand of the higher exponent. The other's digits below
    // a's 17th are cut: no carry comes from them, and the rounding looks
    // at the 17th digit alone.
    if (b.exp > a.exp) std::swap(a, b);
  } else {
    // a: the larger magnitude, whose sign the difference takes. The
    // digit runs drop the smaller one's digits below the larger's 17th
    // (a cut, not a rounding) before they subtract.
    bool swap = b.exp > a.exp;
    if (b.exp == a.exp) {
      const int s = std::min(a.scale, b.scale);  // both stay below 100^16
      const DecMag am = a.m * kDecPow100Wide.p[a.scale - s];
      const DecMag bm = b.m * kDecPow100Wide.p[b.scale - s];
      if (am == bm) return work_round16(w, 1, 0, 0, lo, hi);
      swap = bm > am;
    }
    if (swap) {
      std::swap(a, b);
      sign = xsign;
    }
  }
  const int cut = a.exp - (kDecDigits + 1);
  if (b.exp <= cut) return work_round16(w, sign, a.m, a.scale, lo, hi);
  if (b.scale < cut) {
    b.m = work_cut(b.m, cut - b.scale);  // fewer than 16 digits cut
    b.scale = cut;
  }
  // Both aligned stay below 100^17.
  const int s = std::min(a.scale, b.scale);
  const DecMag am = a.m * kDecPow100Wide.p[a.scale - s];
  const DecMag bm = b.m * kDecPow100Wide.p[b.scale - s];
  return work_round16(w, sign, wsign == xsign ? am + bm : am - bm, s, lo, hi);
}

namespace {

// A product of two magnitudes below 100^16 (below 100^32), as four 64-bit
// limbs, the lowest first.
struct WorkLimbs {
  uint64_t l[4];
};

// 100^n for n = 0..32 as limbs.
constexpr auto kWorkPow100Limbs = [] {
  struct Table {
    WorkLimbs p[33];
  } t{};
  WorkLimbs v{{1, 0, 0, 0}};
  for (int n = 0; n <= 32; ++n) {
    t.p[n] = v;
    uint64_t carry = 0;
    for (uint64_t& limb : v.l) {
      const DecMag x = static_cast<DecMag>(limb) * 100 + carry;
      limb = static_cast<uint64_t>(x);
      carry = static_cast<uint64_t>(x >> 64);
    }
  }
  return t;
}();

WorkLimbs work_mul_limbs(DecMag a, DecMag b) {
  const uint64_t a0 = static_cast<uint64_t>(a), a1 = static_cast<uint64_t>(a >> 64);
  const uint64_t b0 = static_cast<uint64_t>(b), b1 = static_cast<uint64_t>(b >> 64);
  const DecMag p00 = static_cast<DecMag>(a0) * b0;
  const DecMag p01 = static_cast<DecMag>(a0) * b1;  // a1, b1 below 2^43
  const DecMag p10 = static_cast<DecMag>(a1) * b0;
  const DecMag p11 = static_cast<DecMag>(a1) * b1;
  const DecMag mid = (p00 >> 64) + static_cast<uint64_t>(p01) + static_cast<uint64_t>(p10);
  const DecMag top = (mid >> 64) + (p01 >> 64) + (p10 >> 64) + p11;
  return WorkLimbs{{static_cast<uint64_t>(p00), static_cast<uint64_t>(mid), static_cast<uint64_t>(top),
                    static_cast<uint64_t>(top >> 64)}};
}

bool work_limbs_below(const WorkLimbs& a, const WorkLimbs& b) {
  for (int i = 3; i >= 0; --i)
    if (a.l[i] != b.l[i]) return a.l[i] < b.l[i];
  return false;
}

// a /= d (d > 0), the remainder returned: one 128-by-64-bit division a
// limb, from the highest one not 0.
uint64_t work_limbs_div(WorkLimbs* a, uint64_t d) {
  uint64_t r = 0;
  int i = 3;
  while (i > 0 && a->l[i] == 0) --i;
  for (; i >= 0; --i) a->l[i] = dec_div64((static_cast<DecMag>(r) << 64) | a->l[i], d, &r);
  return r;
}

}  // namespace

bool workmul_round(DecWork* w, const DecWork* x, int lo, int hi) {
  const int sign = (w->sign != 0) == (x->sign != 0) ? 1 : 0;
  const int scale = w->scale + x->scale;
  if (dec_mag_bits(w->mag) + dec_mag_bits(x->mag) <= 128)
    return work_round16(w, sign, w->mag * x->mag, scale, lo, hi);
  // Wider than 128 bits: the product's digits are those of the two
  // magnitudes together or one fewer; cut to 16 and rounded on the limbs.
  WorkLimbs m = work_mul_limbs(w->mag, x->mag);
  int n = work_digits(w->mag) + work_digits(x->mag);
  if (work_limbs_below(m, kWorkPow100Limbs.p[n - 1])) --n;
  const int k = n - kDecDigits;  // 1..16
  uint64_t f = kDecPow100[k <= 9 ? k : k - 9];
  if (k > 9) work_limbs_div(&m, kDecPow100[9]);  // the last division's remainder decides
  const uint64_t r = work_limbs_div(&m, f);
  DecMag q = (static_cast<DecMag>(m.l[1]) << 64) | m.l[0];  // below 100^16
  if (r >= f / 2) ++q;
  return work_round16(w, sign, q, scale + k, lo, hi);
}

bool workdiv(DecWork* w, const DecWork* x, int lo, int hi) {
  const DecMag b = x->mag;
  if (b == 0) return false;
  const int sign = (w->sign != 0) == (x->sign != 0) ? 1 : 0;
  int scale = w->scale - x->scale;
  // The quotient's digits, up to 16 or to the last one of an exact
  // quotient (q below 100^16 throughout), and the remainder r of what
  // they leave.
  DecMag q, r;
  constexpr DecMag kFirst16 = kDecPow100Wide.p[kDecDigits - 1];
  if ((b >> 64) == 0) {
    // A divisor of 64 bits: up to nine digits at a time, r x 100^9 / b
    // below 2^64 (one hardware division).
    const uint64_t d = static_cast<uint64_t>(b);
    uint64_t rest;
    q = dec_divmod64(w->mag, d, &rest);
    while (rest != 0 && q < kFirst16) {
      const int n = q == 0 ? 0 : (q >> 64) == 0 ? dec_count_digits(static_cast<uint64_t>(q)) : work_digits(q);
      const int j = std::min(9, kDecDigits - n);
      uint64_t more = dec_div64(static_cast<DecMag>(rest) * kDecPow100[j], d, &rest);
      int k = j;
      if (rest == 0) {
        // Exact: the zeros that end it are no digits of the quotient.
        while (k > 4 && more % kDecPow100[4] == 0) more /= kDecPow100[4], k -= 4;
        while (more % 100 == 0) more /= 100, --k;
      }
      q = q * kDecPow100[k] + more;
      scale -= k;
    }
    r = rest;
  } else {
    // Wider: a digit at a time (r x 100 stays below 2^114).
    q = w->mag / b;
    r = w->mag % b;
    while (r != 0 && q < kFirst16) {
      const DecMag t = r * 100;
      q = q * 100 + t / b;
      r = t % b;
      --scale;
    }
  }
  if (r != 0 && r >= b - r) ++q;  // the rest a half or more (q may reach 100^16)
  if (q == 0 || q >= kWorkLimit || scale + 1 < lo || scale + kDecDigits > hi)
    return work_round16(w, sign, q, scale, lo, hi);
  w->mag = q;
  w->scale = scale;
  w->sign = static_cast<uint8_t>(sign);
  return true;
}

namespace {

// The order of two magnitudes below 100^16 at their scales.
int work_magcmp(const DecWork* a, const DecWork* b) {
  DecMag am = a->mag, bm = b->mag;
  if (a->scale > b->scale) {
    const int k = a->scale - b->scale;
    if (k >= kDecDigits || am >= kDecPow100Wide.p[kDecDigits - k]) return 1;  // am x 100^k >= 100^16 > bm
    am *= kDecPow100Wide.p[k];
  } else if (b->scale > a->scale) {
    const int k = b->scale - a->scale;
    if (k >= kDecDigits || bm >= kDecPow100Wide.p[kDecDigits - k]) return -1;
    bm *= kDecPow100Wide.p[k];
  }
  return am < bm ? -1 : am > bm ? 1 : 0;
}

}  // namespace

int workcmp(const DecWork* a, const DecWork* b) {
  const int sa = a->mag == 0 ? 0 : a->sign != 0 ? 1 : -1;
  const int sb = b->mag == 0 ? 0 : b->sign != 0 ? 1 : -1;
  if (sa != sb) return sa < sb ? -1 : 1;
  if (sa == 0) return 0;
  const int m = work_magcmp(a, b);
  return sa > 0 ? m : -m;
}

bool workarr(DecWork* w, int p, int lo, int hi) {
  if (w->mag == 0) return true;
  // |w| / 10^p = mag x 10^e, as qm x 100^qs.
  const int e = 2 * w->scale - p;
  if (e >= 0) return true;  // whole: w is a multiple of the step
  DecMag qm = w->mag;
  int qs = e / 2;
  if ((e & 1) != 0) {
    qm *= 10;
    qs = (e - 1) / 2;
  }
  if (qm >= kWorkLimit) {
    // 17 digits: the quotient the division gives is rounded in 16.
    qm = work_cut_half(qm, 1);
    ++qs;
    if (qm == kWorkLimit) {
      qm = kDecPow100Wide.p[kDecDigits - 1];
      ++qs;
    }
  }
  if (qs + work_digits(qm) >= 16) return true;  // 10^30 or more: not rounded
  // floor(q + 1/2), then times 10^p = 10^(p & 1) x 100^(p >> 1).
  DecMag n;
  if (qs >= 0) {
    n = qm * kDecPow100Wide.p[qs];
  } else if (-qs > kDecDigits) {
    n = 0;  // q below 1/100
  } else {
    n = work_cut_half(qm, -qs);
  }
  if ((p & 1) != 0) n *= 10;
  return work_round16(w, w->sign, n, p >> 1, lo, hi);
}

bool workarr_by(DecWork* w, const DecWork* s, int lo, int hi) {
  const int k = w->scale - s->scale;
  if (w->mag == 0) return true;
  if (s->mag == 0 || s->sign == 0 || k > 9 || k < -9 || (w->mag >> 63) != 0 || (s->mag >> 63) != 0)
    return false;
  // |w| / s = num / den at the lower scale; n = floor(num / den + 1/2).
  DecMag num = w->mag, den = s->mag;
  if (k >= 0) {
    num *= kDecPow100Wide.p[k];
  } else {
    den *= kDecPow100Wide.p[-k];
  }
  if ((num >> 63) != 0 || (den >> 63) != 0) return false;
  const uint64_t a = static_cast<uint64_t>(num), b = static_cast<uint64_t>(den);
  const uint64_t n = a / b + (a % b >= b - a % b ? 1 : 0);
  return work_round16(w, w->sign, DecMag{n} * static_cast<uint64_t>(s->mag), s->scale, lo, hi);
}

void workdcb(const DecWork* w, Decimal* out) {
  if (!dec_from_mag(out, w->sign, w->mag, w->scale)) {
    // Not reached: the bounds keep every working form a normal Decimal.
    std::memset(out, 0, sizeof *out);
    out->sign = 1;
  }
}

}  // namespace tmr
