// keyword_table.cpp - the keyword table and the number-to-name arrays.
//
// Both are computed from keyword_list.h when the program is compiled: the
// names as written and in capitals are written into one character store
// (kw_text), the rows are made in the lists' order (kind, then number) with
// their offsets in it, and the rows are sorted by upper-case name; lookups go through a table of hash slots over the rows
// (kw_row_n), made at compile time too. The name arrays are filled
// walking the sorted table, so where two keywords share a number the later
// one in that order wins.
//
// NOTES
// - The static_asserts below state the table's invariants: sorted with no
//   name twice, one keyword per (kind, number) except the Nohint/Stability
//   pair, every name made of identifier characters.
#include <algorithm>
#include <array>
#include <cstdint>

#include "core/units/units.h"
#include "lang/parse/keyword.h"
#include "lang/parse/keyword_internal.h"

namespace tmr {
namespace {

struct Def {
  const char* name;
  uint8_t kind;
  uint8_t number;
  int32_t token;
};

constexpr Def kDefs[] = {
#define TMR_KW_DEF_F(id, name, number, token) {name, KW_FUNCTION, number, token},
#define TMR_KW_DEF_V(id, name, number, token) {name, KW_SYSVAR, number, token},
#define TMR_KW_DEF_S(id, name, number, token) {name, KW_STATEMENT, number, token},
    TMR_KW_FUNCTIONS(TMR_KW_DEF_F) TMR_KW_SYSVARS(TMR_KW_DEF_V)
        TMR_KW_STATEMENTS(TMR_KW_DEF_S)
#undef TMR_KW_DEF_F
#undef TMR_KW_DEF_V
#undef TMR_KW_DEF_S
};
static_assert(std::size(kDefs) == kKwRows);
// Numbers compiled units carry: the lists keep them where they are.
static_assert(FN_PI == 1 && FN_TIME_S == 6 && FN_PROGLDD == 146);
static_assert(SV_STAT1 == 26 && SV_ZC == 91 && SV_TMRDBC == 123);
static_assert(ST_FOR == 1 && ST_NOHINT == 176 && ST_STABILITY == 176 && ST_CHECKIN == 214);
// The forms of compiled code (core/units/code_forms.h) that take a keyword's
// number, and the instruction codes that must lie above every statement.
static_assert(int{ND_KEYPART} == ST_KEY && int{VW_NOHINT} == ST_NOHINT && int{VW_HINT} == ST_HINT);
static_assert(kOpLabel > kKwStatementMax && kNodeCodes > kKwFunctionMax);

constexpr int length(const char* s) {
  int n = 0;
  while (s[n] != 0) ++n;
  return n;
}

// The store: the empty text, then each keyword's name as written and in
// capitals, NUL-ended, in the lists' order.
constexpr std::array<char, kKwTextSize> make_store() {
  std::array<char, kKwTextSize> s{};
  int at = 1;
  for (const Def& d : kDefs) {
    for (const char* p = d.name; *p != 0; ++p) s[at++] = *p;
    s[at++] = 0;
    for (const char* p = d.name; *p != 0; ++p) {
      s[at++] = (*p >= 'a' && *p <= 'z') ? static_cast<char>(*p - 32) : *p;
    }
    s[at++] = 0;
  }
  return s;
}

}  // namespace

constexpr std::array<char, kKwTextSize> kw_text = make_store();

namespace {

constexpr std::array<KeywordRow, kKwRows + 1> make_table() {
  std::array<KeywordRow, kKwRows + 1> t{};
  int at = 1;
  for (int i = 0; i < kKwRows; ++i) {
    const Def& d = kDefs[i];
    const int n = length(d.name);
    t[i] = KeywordRow{static_cast<uint16_t>(at), static_cast<uint16_t>(at + n + 1), d.kind,
                      d.number, {0, 0}, d.token};
    at += 2 * (n + 1);
  }
  std::sort(t.begin(), t.begin() + kKwRows,
            [](const KeywordRow& a, const KeywordRow& b) {
              return kw_compare(a.upper(), b.upper()) < 0;
            });
  t[kKwRows] = KeywordRow{kKwNoText, kKwNoText, 0, 0, {0, 0}, 0};
  return t;
}

// The names by number: offsets in kw_text, 0 (the empty text) where a
// number has no keyword.
template <int N>
constexpr std::array<uint16_t, N + 1> make_names(int kind) {
  std::array<uint16_t, N + 1> names{};
  for (int i = 0; i < kKwRows; ++i) {
    if (kw_table[i].kind == kind) names[kw_table[i].number] = kw_table[i].name_at;
  }
  return names;
}

}  // namespace

constexpr std::array<KeywordRow, kKwRows + 1> kw_table = make_table();

namespace {

constexpr std::array<uint16_t, kKwFunctionMax + 1> kFunctionNames =
    make_names<kKwFunctionMax>(KW_FUNCTION);
constexpr std::array<uint16_t, kKwSysvarMax + 1> kSysvarNames =
    make_names<kKwSysvarMax>(KW_SYSVAR);
constexpr std::array<uint16_t, kKwStatementMax + 1> kStatementNames =
    make_names<kKwStatementMax>(KW_STATEMENT);

constexpr const char* text_at(uint16_t at) { return kw_text.data() + at; }

constexpr bool is_word_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
         (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// Sorted strictly (no upper-case name twice), names of identifier
// characters no longer than kKwLongest, upper names matching the names.
constexpr bool well_formed() {
  for (int i = 0; i < kKwRows; ++i) {
    const KeywordRow& r = kw_table[i];
    if (i > 0 && kw_compare(kw_table[i - 1].upper(), r.upper()) >= 0) return false;
    int n = length(r.name());
    if (n == 0 || n > kKwLongest || length(r.upper()) != n) return false;
    for (int k = 0; k < n; ++k) {
      char c = r.name()[k];
      char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      if (!is_word_char(c) || r.upper()[k] != u) return false;
    }
  }
  return kw_table[kKwRows].name() == nullptr;
}

// One keyword per (kind, number), except the two words of statement 176.
constexpr bool numbers_unique() {
  std::array<int, 4 * 256> seen{};
  for (int i = 0; i < kKwRows; ++i) {
    const KeywordRow& r = kw_table[i];
    int count = ++seen[r.kind * 256 + r.number];
    bool pair = r.kind == KW_STATEMENT && r.number == ST_NOHINT;
    if (count > (pair ? 2 : 1)) return false;
  }
  return true;
}

constexpr bool same_text(const char* a, const char* b) {
  return kw_compare(a, b) == 0;
}

static_assert(well_formed(), "keyword table not sorted or badly spelled");
static_assert(numbers_unique(), "two keywords of one kind share a number");
static_assert(ST_NOHINT == ST_STABILITY);
static_assert(same_text(text_at(kStatementNames[ST_NOHINT]), "Stability"));
static_assert(same_text(text_at(kFunctionNames[113]), "") &&
              same_text(text_at(kFunctionNames[FN_PROGLDD]), "progldd") &&
              same_text(text_at(kSysvarNames[SV_STAT1]), "stat1") &&
              same_text(text_at(kStatementNames[ST_CHECKIN]), "Checkin"));

// Open addressing over the rows by kw_hash: slot holds row + 1, 0 when
// free; a word's rows follow its hash's slot without a free slot between.
constexpr int kKwSlots = 1024;
static_assert(kKwSlots >= 2 * kKwRows);

constexpr std::array<uint16_t, kKwSlots> make_slots() {
  std::array<uint16_t, kKwSlots> slots{};
  for (int i = 0; i < kKwRows; ++i) {
    const char* w = kw_table[i].upper();
    uint32_t at = kw_hash(w, length(w)) % kKwSlots;
    while (slots[at] != 0) at = (at + 1) % kKwSlots;
    slots[at] = static_cast<uint16_t>(i + 1);
  }
  return slots;
}
constexpr std::array<uint16_t, kKwSlots> kKwHashSlots = make_slots();

// The longest run of slots a lookup walks (a found word, or a miss up to
// the next free slot).
constexpr int longest_walk() {
  int longest = 0;
  for (int s = 0; s < kKwSlots; ++s) {
    int n = 1;
    while (kKwHashSlots[(s + n - 1) % kKwSlots] != 0) ++n;
    if (n > longest) longest = n;
  }
  return longest;
}
static_assert(longest_walk() <= 12, "keyword hash clusters: change kw_hash or kKwSlots");

}  // namespace

int kw_row_n(const char* upper, int n) {
  if (upper == nullptr || n < 1 || n > kKwLongest) return -1;
  uint32_t at = kw_hash(upper, n) % kKwSlots;
  for (;;) {
    int row = kKwHashSlots[at] - 1;
    if (row < 0) return -1;
    const char* w = kw_table[row].upper();
    int i = 0;
    while (i < n && w[i] != '\0' && w[i] == upper[i]) ++i;
    if (i == n && w[n] == '\0') return row;
    at = (at + 1) % kKwSlots;
  }
}

int ini_kw() { return 0; }

const char* kw_name(int kind, int number) {
  if (number < 0) return "";
  switch (kind) {
    case KW_FUNCTION:
      return number <= kKwFunctionMax ? text_at(kFunctionNames[number]) : "";
    case KW_SYSVAR:
      return number <= kKwSysvarMax ? text_at(kSysvarNames[number]) : "";
    case KW_STATEMENT:
      return number <= kKwStatementMax ? text_at(kStatementNames[number]) : "";
    default:
      return "";
  }
}

}  // namespace tmr
