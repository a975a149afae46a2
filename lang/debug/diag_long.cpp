// diag_long.cpp - dbglong: counters and limits of the runtime, and a few
// tuning values that a process may set.
//
// An element with a handler (this layer's own, or one that a room above
// registered with dbgl_set) is computed by it; the others read a fixed
// table (0 for the elements not listed).
//
// NOTES
// - Byte totals are summed in 64 bits; a total beyond the 32-bit integer
//   reads as its largest value, never as a wrapped (negative) count.
#include <climits>
#include <cstdint>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/text/wstring_pool.h"
#include "lang/calls/calls.h"
#include "lang/debug/debug.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

DbglFn g_handlers[kDbglHandlers] = {};

constexpr int kZonesSummed = 255;  // zones 1 to 255
constexpr int kPages = 80;         // screen pages
constexpr int kTuneFirst = 32;     // elements 32..37: the class tuning

int set_int(TypedValue* v, int64_t n) {
  if (n > INT32_MAX) n = INT32_MAX;
  if (n < INT32_MIN) n = INT32_MIN;
  v->type = VT_INT;
  v->integer = static_cast<int32_t>(n);
  return 0;
}

// Element 0: the bytes held by every live zone.
int mem_all(TypedValue* v, int) {
  wst_pool_drain();  // texts kept for reuse are free memory
  int64_t total = 0;
  for (int k = 1; k <= kZonesSummed; ++k) {
    ZoneHandle h = tmg_handle(k);
    if (h != 0 && tmg_index(h) != 0) total += tmg_size(h);
  }
  return set_int(v, total);
}

// Element 6: the configured sequential-file slots whose zone is live.
int seq_open(TypedValue* v, int) {
  int n = 0;
  for (int k = 1; k <= tmf_count(); ++k) {
    ZoneHandle z = tmf_zone(k);
    if (z != 0 && tmg_index(z) != 0) ++n;
  }
  return set_int(v, n);
}

// Element 106.
int max_byte(TypedValue* v, int) { return set_int(v, 255); }

int64_t slots_claimed() {
  int n = 0;
  for (int k = 1; k <= kSeqSlotCount; ++k) n += tmf_valid(k);
  return n;
}

int64_t folders() {
  int n = 0;
  while (n < kFolderCount && fld_name(n)[0] != '\0') ++n;
  return n;
}

int64_t sessions(int file) {
  int n = ismusr(file);
  if (n < 0) {
    raz_err();
    return 0;
  }
  return n;
}

// The fixed table: elements without a handler.
int64_t fixed(int i) {
  switch (i) {
    case 1:
      wst_pool_drain();
      return tmg_used();
    case 2: return tmg_limit();
    case 5: return folders();
    case 7: return slots_claimed();
    case 8: return tmf_count();
    case 14: return kPages;
    case 94: return 1;
    case 95: return sessions(2);
    case 96: return 255;
    case 97: return 64;
    case 99: return 7;
    case 100: return sessions(1);
    case 104: return 2;
    default: break;
  }
  if (i >= 19 && i <= 22) {
    int32_t out = 0;
    return prc_diag(i, &out) < 0 ? 0 : out;
  }
  if (i >= kTuneFirst && i < kTuneFirst + kTuneCount) return var_tune(i - kTuneFirst);
  return 0;
}

}  // namespace

int dbgl_set(int element, DbglFn fn) {
  if (element < 0 || element >= kDbglHandlers) return seterr(E_INVALID, "dbgl_set");
  g_handlers[element] = fn;
  return 0;
}

void dbgl_own_handlers() {
  g_handlers[0] = mem_all;
  g_handlers[6] = seq_open;
  g_handlers[106] = max_byte;
}

int io_dbgl(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (value == nullptr && work == nullptr && n == 0) return 0;  // declaration, Raz
  if (n != 1) return seterr(E_INVALID, "io_dbgl");
  const int i = idx[0];
  if (work == nullptr && value == nullptr) return 0;
  if (work == nullptr) {
    if (i >= 0 && i < kDbglHandlers && g_handlers[i] != nullptr) {
      int r = g_handlers[i](value, i);
      if (r < 0) return r;
      if (value->type != VT_INT) return seterr(E_INVALID, "io_dbgl(1)");
      return 0;
    }
    return set_int(value, fixed(i));
  }
  if (value == nullptr || value->type != VT_INT) return seterr(E_TYPE, sysv_name(d));
  if (i == 20) {
    set_lab_trclev(value->integer);
    return 0;
  }
  if (i >= kTuneFirst && i < kTuneFirst + kTuneCount) {
    return set_var_tune(i - kTuneFirst, value->integer);
  }
  return seterr(E_READONLY, sysv_name(d));
}

}  // namespace tmr
