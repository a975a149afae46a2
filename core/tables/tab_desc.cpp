// tab_desc.cpp - the wire forms of the field (36 bytes) and key (96 bytes)
// descriptors of the open request, both ways.
//
// NOTES
// The byte layouts are drawn in tables.h. A key part's offset is computed
// from its field here, on the sending side: the server never sees field
// numbers.
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tables.h"

namespace tmr {

void put_fld36(uint8_t out[kFldWire], const FldDesc* f) {
  std::memset(out, 0, kFldWire);
  wire_put32(out + 4, f->offset);
  wire_put16(out + 10, f->type);
  wire_put16(out + 12, f->dim);
  wire_put16(out + 16, f->extra);
  std::memcpy(out + 18, f->name, 12);  // byte 30 stays the terminator
  out[31] = f->size;
}

void get_fld36(FldDesc* f, const uint8_t in[kFldWire]) {
  std::memset(f, 0, sizeof *f);
  f->offset = wire_get32(in + 4);
  f->type = static_cast<int16_t>(wire_get16s(in + 10));
  f->dim = static_cast<int16_t>(wire_get16s(in + 12));
  f->extra = static_cast<int16_t>(wire_get16s(in + 16));
  std::memcpy(f->name, in + 18, 12);
  f->name[12] = '\0';
  f->size = in[31];
}

int put_key96(uint8_t out[kKeyWire], const FilKey* k, const FldDesc* fields,
              int nfields) {
  std::memset(out, 0, kKeyWire);
  if (k->nparts < 1 || k->nparts > kKeyParts) return seterr(E_NOKEY, "pk_keys");
  std::memcpy(out, k->name, 12);
  out[13] = k->flags;
  out[14] = static_cast<uint8_t>(k->nparts);
  for (int j = 0; j < k->nparts; ++j) {
    int32_t off = 0;
    int fno = k->field[j];
    if (fno != 0) {
      if (fno < 1 || fno > nfields || fields == nullptr)
        return seterr(E_NOKEY, "pk_keys");
      const FldDesc& f = fields[fno - 1];
      off = f.offset + valsiz(f.type, f.size) * k->elem[j];
    }
    wire_put32(out + 16 + 4 * j, off);
    out[80 + j] = k->desc_part[j];
  }
  return 0;
}

void get_key96(SrvKeyDesc* k, const uint8_t in[kKeyWire]) {
  std::memset(k, 0, sizeof *k);
  std::memcpy(k->name, in, 12);
  k->name[12] = '\0';
  k->flags = in[13];
  k->nparts = in[14];
  for (int j = 0; j < kKeyParts; ++j) {
    k->off[j] = wire_get32(in + 16 + 4 * j);
    k->dir[j] = in[80 + j];
  }
}

}  // namespace tmr
