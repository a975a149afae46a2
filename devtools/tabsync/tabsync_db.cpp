// tabsync_db.cpp - the database side of tabsync's operations, and the
// reading of a description file.
//
// NOTES
// - Until the table client is wired, only the local text and binary tables
//   (kinds 0 and 1, FIL/<table>.dat of the application folder) are served,
//   through the local table layer; every other kind answers error 4 named
//   by the request's routine.
#include <cstring>
#include <string>

#include "core/files/seq_file.h"
#include "core/mem/error.h"
#include "data/local_tables/loc_table.h"
#include "devtools/tabsync/tabsync.h"

namespace tmr {

namespace {

constexpr size_t kFdeFileMax = 1 << 20;

int drop(const FdeDesc* d, const char* table, const char* folder) {
  if (d->kind != 0 && d->kind != 1) return seterr(E_NOTAVAIL, "tbl_drop");
  int r = lt_drop(table, folder);
  if (r == -E_NOTFOUND) {
    raz_err();
    return 0;
  }
  return r < 0 ? r : 0;
}

const TabDb kLocalDb = {drop};

}  // namespace

const TabDb* tabsync_db() { return &kLocalDb; }

int tabsync_rd_fde(FdeDesc* d, const char* table, const char* folder, ZoneHandle zone) {
  std::memset(d, 0, sizeof *d);
  FileRef ref;
  int r = fn_build(ref, "FIL", table, "fde", folder, "", nullptr);
  if (r < 0) return r;
  ZoneHandle own = tmg_new(nullptr, nullptr);
  if (own <= 0) return own < 0 ? own : seterr(E_NOMEM, "rd_fde");
  int slot = tmf_open(own, ref, "rb");
  if (slot < 0) return slot;  // the open has freed its zone
  std::string bytes;
  char buf[4096];
  for (;;) {
    int got = tmf_fread(slot, buf, sizeof buf);
    if (got <= 0) {
      r = got;
      break;
    }
    bytes.append(buf, static_cast<size_t>(got));
    if (bytes.size() > kFdeFileMax) {
      r = seterr(E_FBIG, ref.full);
      break;
    }
  }
  tmf_close(slot);
  tmg_free(own);
  if (r < 0) return r;
  return fde_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), zone, ref.full,
                   d);
}

}  // namespace tmr
