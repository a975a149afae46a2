// tab_decoders.h - internal to core/tables: the argument decoder of each
// operation slot, for the node tables of tab_dispatch.cpp.
#pragma once

#include <cstdint>

#include "core/tables/tables.h"

namespace tmr {

// The table tbl_ok accepts, or null with its error recorded (fsr_table.cpp).
FsrTable* tbl_checked(int id);

// ---- shared by the decoders (req_decode.cpp, tab_decoders.cpp) ----

// Text areas of the decoded arguments.
constexpr int kDecArea = 256;

// The reply channel of the request being decoded.
int dec_reply();
// Writes the result byte of r and returns r.
int dec_answer(int r);
// The result byte, then (on success) the 4-byte big-endian value.
int dec_answer_long(int r, int32_t out);

// The operation of a slot, typed by its signature.
template <typename F>
F dec_as(ProtoFn h) {
  return reinterpret_cast<F>(h);
}

// Where the answer of a read goes: its result (status byte r & 0xff),
// then for a record found the image of each table of the answer (i = 0
// the table read, then its linked tables; null and 0 for a table with no
// record), in the order the reply stream carries them.
struct ReadSink {
  void (*status)(void* ctx, int r);
  void (*image)(void* ctx, int i, const uint8_t* img, int32_t len);
  void* ctx;
};

// The read command once its arguments are decoded: table h checked
// (error 20), the read operation f called, its result and images handed
// to sink (a packed selection image is freed once handed). Returns the
// operation's result.
int serve_read(int h, int key, int parts, int mode, const uint8_t* kv, int link,
               const char* origin, ProtoFn f, const ReadSink& sink);

// The decoder of slot s (0..49); null for slots called without decoder
// (0, 21, 32).
ProtoDecoder slot_decoder(int s);

}  // namespace tmr
