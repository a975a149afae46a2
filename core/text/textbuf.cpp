// textbuf.cpp - growable 8-bit text buffers (`TextBuf`): set-up.
//
// NOTES: the capacity fits the 16-bit fields: at most 0x7fff characters
// and the terminator.
#include "core/mem/mem.h"
#include "core/text/textbuf.h"

namespace tmr {

namespace {

// The zone layer's error for a failed allocation, negated.
int zone_error() { return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "varinit"); }

}  // namespace

int varinit(ZoneHandle zone, TextBuf* buf, int n) {
  *buf = TextBuf{nullptr, 0, 0, 0};
  if (n < 0 || n > kTextBufMax) return seterr(E_NOMEM, "varinit");
  ZoneHandle z = zone;
  if (z == 0) {
    z = tmg_new(nullptr, nullptr);
    if (z == 0) return zone_error();
  }
  auto* text = static_cast<char*>(tmg_malloc(z, static_cast<size_t>(n) + 1));
  if (text == nullptr) {
    int rc = zone_error();
    if (zone == 0 && tmg_index(z) != 0) tmg_free(z);
    return rc;
  }
  text[0] = '\0';
  *buf = TextBuf{text, 0, static_cast<uint16_t>(n), z};
  return 0;
}

}  // namespace tmr
