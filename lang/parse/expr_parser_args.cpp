// expr_parser_args.cpp - argument counts of the general function calls.
//
// ck_narg checks a call of a general function (token TK_FN_CALL) against
// the counts its function takes. The table lists, by function number, the
// accepted counts as a bit set (bit n: n arguments) or any count; a number
// without a row takes no call at all.
//
// NOTES
// - Functions of the other call forms (no arguments, a class reference, a
//   variable, sigma, func...) are checked by the grammar's shape, not here.
#include <array>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/parse/expr_parser_build.h"
#include "lang/parse/keyword_list.h"

namespace tmr {

namespace {

constexpr uint32_t kAny = 0xFFFFFFFFu;

struct ArgRow {
  int first;       // function numbers first..last
  int last;
  uint32_t counts;  // bit n set: n arguments accepted; kAny: any count
};

constexpr uint32_t bit(int n) { return 1u << n; }
constexpr uint32_t span(int lo, int hi) {
  uint32_t m = 0;
  for (int n = lo; n <= hi; ++n) m |= bit(n);
  return m;
}

constexpr ArgRow kRows[] = {
    {9, 31, bit(1)},     {32, 36, bit(2)},    {37, 39, bit(1)},
    {40, 44, bit(1) | bit(3)},                {45, 49, bit(1)},
    {50, 50, bit(1) | bit(3)},                {53, 53, bit(2)},
    {54, 54, bit(3)},    {55, 56, bit(2)},    {57, 58, bit(3)},
    {59, 59, span(0, 3)},                     {65, 65, bit(2)},
    {66, 66, bit(1)},    {68, 68, span(2, 3)}, {69, 69, bit(2)},
    {70, 72, bit(1)},    {73, 79, kAny},      {86, 86, span(0, 2)},
    {89, 89, span(0, 2)}, {91, 91, bit(1)},   {93, 93, bit(1)},
    {94, 94, kAny},      {95, 96, bit(1)},    {98, 98, kAny},
    {99, 100, bit(1) | bit(3)},               {101, 101, bit(2) | bit(4)},
    {102, 102, bit(2)},  {103, 103, bit(3)},  {104, 104, bit(4)},
    {105, 106, bit(2)},  {107, 108, span(3, 6)}, {114, 114, span(0, 2)},
    {115, 115, bit(1) | bit(3)},              {127, 127, bit(1)},
    {129, 130, bit(1)},  {131, 133, bit(2)},  {136, 136, bit(1)},
    {138, 139, bit(1)},  {143, 146, bit(1)},
};

// The accepted counts of function `number` (0 when none).
constexpr uint32_t counts_of(int number) {
  for (const ArgRow& r : kRows) {
    if (number >= r.first && number <= r.last) return r.counts;
  }
  return 0;
}

static_assert(counts_of(FN_ABS) == bit(1));
static_assert(counts_of(FN_MIN) == kAny);
static_assert(counts_of(FN_MESS) == span(2, 3));
static_assert(counts_of(FN_FUNC) == 0);

}  // namespace

int ck_narg(CodeUnit* u, int number, int args, const LexValue& at) {
  int n = args == 0 ? 0 : nbepnx(u, args, 0);
  if (n < 0) {
    cmp_errm(kMessChapterError, E_INVALID, nullptr);
    cmp_abort(u);
  }
  uint32_t counts = counts_of(number);
  bool ok = counts == kAny || (n < 32 && (counts & bit(n)) != 0);
  if (!ok) {
    cmp_errm(kMessChapterParser, 31, &at);
    return -1;
  }
  return n;
}

}  // namespace tmr
