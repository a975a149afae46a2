// tab_stream.cpp - data blocks the client sends after a request message:
// the descriptor arrays of the open request and the SQL text block.
//
// NOTES
// Blocks go out with w_qraw (the pending output first), so an in-process
// server that runs afterwards (run_srv) finds message and blocks in order.
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/wire/wire.h"

namespace tmr {

int snd_descs(int chan, const FldDesc* fields, int nfields,
              const FilKey* const* keys, int nkeys) {
  uint8_t buf[kKeyWire];
  for (int i = 0; i < nfields; ++i) {
    put_fld36(buf, &fields[i]);
    int r = w_qraw(chan, buf, kFldWire);
    if (r < 0) return r;
  }
  for (int i = 0; i < nkeys; ++i) {
    int r = put_key96(buf, keys[i], fields, nfields);
    if (r < 0) return r;
    r = w_qraw(chan, buf, kKeyWire);
    if (r < 0) return r;
  }
  return 0;
}

int snd_sqlblk(int chan, const char16_t* const* lines, int n) {
  if (n < 0 || n > 32767) return seterr(E_BOUNDS, "snd_sqlblk");
  uint8_t head[2];
  wire_put16(head, n);
  int r = w_qraw(chan, head, 2);
  for (int i = 0; i < n && r >= 0; ++i) {
    uint8_t line[kSqlLineWire + 1];
    // Cut at 255 characters: the server's line area holds no more.
    char16_t cut[kSqlLineChars + 1];
    int len = 0;
    const char16_t* src = lines[i] != nullptr ? lines[i] : u"";
    while (len < kSqlLineChars && src[len] != 0) {
      cut[len] = src[len];
      ++len;
    }
    cut[len] = 0;
    int used = put_wstr(line, kSqlLineWire + 1, cut);
    r = w_qraw(chan, line, used);
  }
  return r < 0 ? r : 0;
}

}  // namespace tmr
