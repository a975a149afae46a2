// wiring_debug.cpp - what the diagnostic variables read of the rooms above
// the language runtime: open tables, the client channel, the table
// servers' traces and the client's display.
#include <cstdint>

#include "core/mem/error.h"
#include "core/tables/tables.h"
#include "core/wire/channel.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "lang/debug/debug.h"
#include "lang/tamrol/wiring.h"
#include "lang/vars/var_ref.h"
#include "ui/channel/client_channel.h"
#include "ui/messages/messages.h"

namespace tmr {

namespace {

int set_int(TypedValue* v, int64_t n) {
  v->type = VT_INT;
  v->integer = n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
  return 0;
}

// 9: open tables (slots whose zone is live); 27: the bytes their zones hold.
int tab_cnt(TypedValue* v, int element) {
  int64_t count = 0, bytes = 0;
  for (int k = 1; k <= kSlots; ++k) {
    ZoneHandle z = fil_zon(k);
    if (z == 0 || tmg_index(z) == 0) continue;
    ++count;
    bytes += tmg_size(z);
  }
  return set_int(v, element == 9 ? count : bytes);
}

int max_file(TypedValue* v, int) { return set_int(v, gt_maxfile()); }

int client_level(TypedValue* v, int) {
  int c = cli_chan();
  return set_int(v, c >= 0 ? chnver(c) : 0);
}

// dbgstr 129 and 130: the server of the current default table opens its
// trace or its log under `dir` (128: only the check that there is one).
int server_trace(int which, const char* dir) {
  int slot = cur_dft(kKindF);
  FilDesc* d = slot > 0 ? gt_fil(slot) : nullptr;
  if (d == nullptr) {
    raz_err();
    return seterr(E_NOCLASS, "dbgstr");
  }
  if (which == 129) return fsrtra(d->conn, d->kind, dir);
  return which == 130 ? fsrlog(d->conn, d->kind, dir) : 0;
}

}  // namespace

int diag_start() {
  int r = ini_diag();
  if (r < 0) return r;
  DiagServices s{};
  s.server_trace = server_trace;
  s.cli_tsu = cli_tsu;
  diag_set_services(&s);
  dbgl_set(3, client_level);
  dbgl_set(9, tab_cnt);
  dbgl_set(11, max_file);
  dbgl_set(27, tab_cnt);
  return 0;
}

}  // namespace tmr
