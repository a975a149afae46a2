// srf_read.cpp - reading FIL/<table>.srf of an application folder into a
// description (rd_srf).
//
// NOTES
// - The source is opened in a zone of its own (a failed open frees the zone
//   that asked for it, never the caller's), read whole, closed, then parsed.
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "devtools/table_desc/table_desc.h"

namespace tmr {

namespace {

// The whole file of `slot` into out; error 65 named by `path` past
// kSrfFileMax bytes.
int read_all(int slot, const char* path, std::string* out) {
  char buf[4096];
  for (;;) {
    int got = tmf_fread(slot, buf, sizeof buf);
    if (got < 0) return got;
    if (got == 0) return 0;
    out->append(buf, static_cast<size_t>(got));
    if (out->size() > static_cast<size_t>(kSrfFileMax)) return seterr(E_FBIG, path);
  }
}

}  // namespace

int rd_srf(SrfDesc* s, const char* table, const char* folder, ZoneHandle zone) {
  std::memset(s, 0, sizeof *s);
  FileRef ref;
  int rc = fn_build(ref, "FIL", table, "srf", folder, "", nullptr);
  if (rc < 0) return rc;
  ZoneHandle own = tmg_new(nullptr, nullptr);
  if (own <= 0) return own < 0 ? own : seterr(E_NOMEM, "rd_srf");
  int slot = tmf_open(own, ref, "r");
  if (slot < 0) return slot;  // the open has freed its zone
  std::string bytes;
  rc = read_all(slot, ref.full, &bytes);
  int closed = tmf_close(slot);
  tmg_free(own);
  if (rc < 0) return rc;
  if (closed < 0) return closed;
  // Errors name the source by its local path.
  char local[256];
  const char* shown = ref.full;
  if (loc_path(ref.full, local) >= 0) {
    shown = local;
  } else {
    raz_err();
  }
  rc = srf_parse(bytes.data(), bytes.size(), shown, zone, s);
  if (rc < 0) return rc;
  fn_nosfx(ref, s->name, sizeof s->name);
  return 0;
}

}  // namespace tmr
