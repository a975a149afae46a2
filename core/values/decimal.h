// decimal.h - the exact decimal number of the language.
//
// A Decimal holds up to 32 significant decimal digits as 16 base-100 digits
// with a base-100 exponent and a sign:
//
//   value = (sign) 0.d1 d2 ... dn (base 100) x 100^exponent
//
// so 123.45 is exponent 2, digits 1 23 45; 0.05 is exponent 0, digit 5;
// 0.005 is exponent -1, digit 50.
//
// Normal form, which every operation here delivers: zero has no digits,
// exponent 0 and the positive sign; otherwise the first and the last digit
// are not 0, there are at most 16 digits and the exponent lies in -64..63.
// Every operation rounds half up at the 17th base-100 digit. A magnitude of
// 10^126 or more fails with error 13; one below 10^-130 becomes zero.
//
// Functions return 0 (or the value asked for) on success and a negative
// error number on failure; errors carry an empty name unless one is given.
// Output and input Decimals may be the same object.
//
// Three byte forms live here, each encoded and decoded byte by byte (never
// by copying the struct):
//
//   raw (20 bytes): offset 0 the exponent, 2 bytes LITTLE-endian signed;
//     offset 2 the sign byte; offset 3 the digit count; offsets 4..19 the
//     16 digit bytes (those beyond the count 0).
//   DecKey (n bytes, sortable): byte 0 is 0x80 for zero, 0x80 + (exponent +
//     64) for a positive number, (exponent + 64) ^ 0x7F for a negative one;
//     bytes 1..n-1 the first n-1 digits rounded at the cut, then 0; for a
//     negative number the digit bytes are complemented (dcbcpl). Keys of the
//     same length compare byte by byte in the numeric order of their values.
//   packed (L bytes, p places): 2L - 1 decimal digits one per nibble, most
//     significant first, the sign in the low nibble of the last byte (0xC
//     positive or zero, 0xD negative); the last p digits are the places.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kDecDigits = 16;      // base-100 digits a Decimal holds
constexpr int kDecExpMin = -64;     // smallest exponent of a non-zero value
constexpr int kDecExpMax = 63;      // largest exponent
constexpr int kDecRawSize = 20;     // bytes of the raw form
constexpr int kDecKeySize = 17;     // a DecKey holding every digit exactly
constexpr int kDecMaxOutDigits = 200;  // most digit characters dcbdgt gives

struct Decimal {
  int16_t exponent;            // power of 100 of the digit run, -64..63
  uint8_t sign;                // 1 positive or zero, 0 negative
  uint8_t count;               // significant digits, 0..16; 0 is the value zero
  uint8_t digits[kDecDigits];  // base-100 digits 0..99, most significant first
};
static_assert(sizeof(Decimal) == 20, "a Decimal is a 20-byte value");

// The constants: zero, one, one half, the largest and smallest decimal
// values (+9.99999999e79 and -9.99999999e79, the limits of the decimal
// storage types and start values of minimum and maximum searches) and
// 2147483647. They hold their values from program start.
extern const Decimal dcb_zero;
extern const Decimal dcb_one;
extern const Decimal dcb_half;
extern const Decimal dcb_max;
extern const Decimal dcb_min;
extern const Decimal dcb_lmax;

// Start-up: checks that the constants above are what the normaliser makes of
// their texts. Returns 0, or error 26 "dcbini" when one is not.
int dcbini();

// ---- normal form, sign, comparison (decimal_normal.cpp) ----

// The normaliser. Builds `out` from a sign (0 negative, else positive), a
// base-100 exponent and a run of `count` base-100 digits (0..99, any count
// >= 0): trailing and leading zero digits are dropped (each leading one
// lowers the exponent), more than 16 digits are rounded half up at the 17th,
// an exponent of 64 or more fails, below -64 gives zero. `digits` may lie
// inside `out`. Returns 0, or error 13 (out left unchanged).
int dcbmak(Decimal* out, int sign, int exponent, const uint8_t* digits, int count);

// -1, 0 or 1 by the sign of the value.
int dcbsgn(const Decimal* d);

// Negates in place; zero stays positive.
void dcbneg(Decimal* d);

// -1, 0 or 1 as a <, =, > b.
int dcbcmp(const Decimal* a, const Decimal* b);

// Truncates in place after `places` decimal places (toward zero). Returns 0.
int dcbcut(Decimal* d, int places);

// Truncates in place to the integer part. Returns 1 when a fraction was cut,
// else 0.
int dcbint(Decimal* d);

// Rounds d in place to a multiple of 10^p, a half away from zero, through
// binary integers: the Decimal that dividing by 10^p, adding one half to
// the magnitude, truncating and multiplying back gives (d itself when the
// quotient is 10^30 or more). Returns 1 when done; 0, d unchanged, when
// the quotient d / 10^p does not fit 16 digits or its exponent lies at or
// beyond the limits, or the result would leave them (the caller takes the
// general way, which rounds or raises the error).
int dcbrnd10(Decimal* d, int p);

// 1 when the value lies in -2147483647..2147483647 (and, when `whole` is not
// 0, has no fraction), else 0.
int dcbisl(const Decimal* d, int whole);

// ---- conversions to and from numbers (decimal_convert.cpp) ----

// Integer part (truncated toward zero) into *out. Returns 0, or error 50
// "dcblng" when the value itself lies outside -2147483647..2147483647
// (*out unchanged).
int dcblng(const Decimal* d, int32_t* out);

// Exact conversion of any 32-bit integer. Returns 0.
int lngdcb(Decimal* out, int32_t value);

// The nearest double into *out. Returns 0, or error 13 when it overflows.
int dcbdbl(double* out, const Decimal* d);

// Conversion through the 10 most significant decimal digits of the double,
// correctly rounded. Returns 0, or error 13 for an infinity, a NaN or a
// magnitude of 10^126 or more (out unchanged).
int dbldcb(Decimal* out, double value);

// ---- text (decimal_parse.cpp, decimal_text.cpp) ----

// Parses an 8-bit text: blanks (space, code 8), an optional sign, digits
// with at most one '.', an optional exponent 'e'/'E' with its own optional
// white space, sign and digits. Parsing stops at the first character that
// does not fit; a text with nothing readable is zero. At most 32 significant
// digits count; a huge exponent saturates. Returns 0, or error 13 when the
// magnitude reaches 10^126 (out unchanged).
int dcbasc(Decimal* out, const char* text);

// Packs the decimal digit characters at `chars` (up to the first
// non-digit) into base-100 digits: with `parity` 1 the first character is
// paired with a leading 0; a last unpaired character gets a trailing 0.
// `out` must hold (characters + 2) / 2 bytes. Returns the byte count.
int dcbdig(const char* chars, uint8_t* out, int parity);

// Writes each of the `count` base-100 digits as two characters, then a
// terminator. `out` must hold 2 x count + 1 characters. Returns the address
// of the terminator.
char* dcbchr(const uint8_t* digits, int count, char* out);

// The first n digit characters of the value, rounded half away from zero,
// so that value = 0.DIGITS x 10^(*dexp) with the sign given by *negative
// (1 negative). `out` must hold n + 1 characters; the digits start at the
// returned offset (always 0) and a terminator follows them. n below 0 counts
// as 0. Returns the offset, or error 50 when n exceeds 200 (out unchanged).
int dcbdgt(char* out, const Decimal* d, int n, int* dexp, int* negative);

// The value as text of at most `width` characters into `out` (which must
// hold width + 1): plain form when it fits, else exponent form. Returns 0,
// or error 13 when not even the exponent form fits, or error 50 when width
// exceeds 200 (out then holds an empty text).
int dcbstr(const Decimal* d, char* out, int width);

// Exponent form ("-1.5e-06", "1.23457e10", "1e100") into `out` (width + 1
// characters), for a value whose digit string starts at decimal exponent
// `dexp` (as dcbdgt gives it) with sign `negative`. The digit count is
// chosen so that the text never exceeds `width`, also when the rounding
// carries the exponent to three digits. Returns 0, or error 50 when the
// width cannot hold the fixed part (out unchanged).
int dcbexp(const Decimal* d, char* out, int width, int dexp, int negative);

// ---- arithmetic (decimal_arith.cpp) ----

// Sum (mode 0) or difference (mode 1) into out. Returns 0 or error 13.
int dcbadd(Decimal* out, const Decimal* a, const Decimal* b, int mode);

// a + n (mode 0), a - n (mode 1) or n - a (mode 2) into out: the Decimal
// dcbadd gives with n converted by lngdcb, without the conversion when a
// has few digits. Returns 0 or error 13.
int dcbaddl(Decimal* out, const Decimal* a, int32_t n, int mode);

// Magnitude sum and difference with the result sign `sign` (0 negative);
// `larger` must not be smaller in magnitude than `smaller`. Return 0 or
// error 13.
int dcbuad(Decimal* out, int sign, const Decimal* larger, const Decimal* smaller);
int dcbusb(Decimal* out, int sign, const Decimal* larger, const Decimal* smaller);

// Product into out. Returns 0 or error 13.
int dcbmul(Decimal* out, const Decimal* a, const Decimal* b);

// Quotient into out (18 quotient digits, rounded to 16). Returns 0, or
// error 53 for a zero divisor, or 13 (out unchanged on failure).
int dcbdiv(Decimal* out, const Decimal* dividend, const Decimal* divisor);

// ---- storage forms (decimal_key.cpp, decimal_packed.cpp) ----

// Complements a run of negative-key digits in place: the last non-zero digit
// d becomes 100 - d, every digit before it 99 - d, the zeros after it stay.
// Applying it twice gives the run back.
void dcbcpl(uint8_t* digits, int count);

// Encodes a DecKey of n bytes (n >= 1) into `key`. Returns 0; error 13 when
// the rounding at the cut carries the exponent past 63; error 26 "dcbeky"
// when n is below 1 (key untouched on failure).
int dcbeky(const Decimal* d, uint8_t* key, int n);

// Decodes a DecKey of n bytes (outside bytes: every byte is checked).
// Returns 0; error 13 "dcbdky" for a digit byte that is not 0..99 in its
// form; error 26 "dcbdky" when n is below 1 (out unchanged on failure).
int dcbdky(const uint8_t* key, int n, Decimal* out);

// Encodes a packed decimal of `len` bytes with `places` decimal places:
// digits beyond the places are dropped (truncation), so are integer digits
// that do not fit on the left. Returns 0, or -1 (no error recorded) for a
// Decimal out of normal form; -1 also for len below 1.
int dcbpck(const Decimal* d, uint8_t* out, int len, int places);

// Decodes a packed decimal of `len` bytes with `places` decimal places
// (outside bytes). Returns 0; -1 (no error recorded) for a digit nibble
// above 9, a sign nibble other than 0xC and 0xD, or len below 1; error 13
// when the value is beyond the Decimal range (out unchanged on failure).
int pckdcb(const uint8_t* packed, int len, Decimal* out, int places);

// Encodes the 20-byte raw form. Returns 0.
int dcbraw(const Decimal* d, uint8_t out[kDecRawSize]);

// Decodes the 20-byte raw form (outside bytes) and normalises it. Returns 0;
// error 13 "rawdcb" for a digit count above 16 or a digit above 99, or 13
// from the normaliser (out unchanged on failure).
int rawdcb(const uint8_t in[kDecRawSize], Decimal* out);

}  // namespace tmr
