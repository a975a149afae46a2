// viw_read.cpp - the text of a view, FIL/<table>.viw (rd_viw).
//
// NOTES
// - The file is read whole and converted as a whole, so that a UTF-8
//   sequence is never split between two reads.
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "devtools/table_desc/table_desc.h"

namespace tmr {

int rd_viw(const char* table, const char* folder, ZoneHandle zone, TypedValue* v) {
  FileRef ref;
  int r = fn_build(ref, "FIL", table, "viw", folder, "", nullptr);
  if (r < 0) return r;
  ZoneHandle own = tmg_new(nullptr, nullptr);
  if (own == 0) return -E_NOMEM;
  int slot = tmf_open(own, ref, "r");
  if (slot < 0) return slot;  // the open has freed its zone
  std::string bytes;
  char buf[4096];
  for (;;) {
    r = tmf_fread(slot, buf, sizeof buf);
    if (r <= 0) break;
    bytes.append(buf, static_cast<size_t>(r));
    if (bytes.size() > static_cast<size_t>(kSrfFileMax)) {
      r = seterr(E_FBIG, ref.full);
      break;
    }
  }
  tmf_close(slot);
  tmg_free(own);
  if (r < 0) return r;
  int n = static_cast<int>(bytes.size());
  WString* w = wst_new(zone, n + 1);
  if (w == nullptr) return err_last() != 0 ? -err_last() : -E_NOMEM;
  int got = u8ntow(w->text, bytes.data(), n, n + 1);
  if (got < 0) return seterr(E_FORMAT, ref.full);
  w->len = got;
  std::memset(v, 0, sizeof *v);
  v->type = VT_LONGTEXT;
  v->text = w;
  return 0;
}

}  // namespace tmr
