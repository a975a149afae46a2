// lan_var.cpp - tmrtms, the name of the message table: assigning it (or
// clearing it) closes the table open under "lan_", so that the next lookup
// opens the new one. The message cache is kept.
#include <cstdio>

#include "core/mem/mem.h"
#include "data/common_areas/common_areas.h"
#include "data/table_slots/table_slots.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

char g_tms[256];

void release_table() {
  g_tms[0] = '\0';
  int slot = fnd_abr("lan_");
  if (slot > 0) lib_fils(slot, 1, 0, -1);
  raz_err();
}

}  // namespace

int acc_tmrtms(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (n > 1 || (n == 1 && idx[0] > 0)) return seterr(E_INDEX, sysv_name(d));
  if (value != nullptr && work == nullptr) {
    int r = val_text(value, kValTextRoom);
    if (r >= 0) r = wst_seta(value->text, g_tms, 0);
    if (r < 0) return r;
    value->type = VT_LONGTEXT;
    return 0;
  }
  release_table();
  if (value == nullptr) return 0;
  if (value->type != VT_LONGTEXT) return seterr(E_TYPE, sysv_name(d));
  char text[256];
  int r = restostr(text, 255, value);
  if (r < 0) return r;
  std::snprintf(g_tms, sizeof g_tms, "%.254s", text);
  return 0;
}

}  // namespace tmr
