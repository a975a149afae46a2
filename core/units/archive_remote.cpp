// archive_remote.cpp - archives held by the file server of another host:
// the client's requests (ratx_*), and both sides of the header reply.
//
// Header reply (after a 0 status byte; numbers big-endian):
//   2 x 7   header lines, the four version numbers, format version, entry
//           word (the lines are a count of 0..2: a 16-bit field)
//   2 x 2   the type letter, the sub-type letter (as 16-bit numbers)
//   Text1   the trailer text (at most 4 characters)
//   Text1   the title
//   Text1   the second text line
//   4 x 2   W1, W2
//   4 x 12  the twelve positions
//   4 x 3   V2 (0), V3 (the entry size), V1 (the time of writing)
//
// NOTES
// - The position request answers 1 when the unit is in the archive and 0
//   when not, and the existence request 1 or 0: a position or a -1 cut to
//   the status byte would read as another answer or as an error.
#include <cstring>
#include <initializer_list>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/archive.h"
#include "core/units/unit_transfer.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

// A request with one text (or none) on archive slot `rslot`.
int text_request(int conn, int handle, int code, const char* text, const char* op) {
  uint8_t body[kRmtBodyMax];
  body[0] = static_cast<uint8_t>(code);
  int at = 1;
  if (text != nullptr) {
    int r = rmt_put_text(body, &at, text, op);
    if (r < 0) return r;
  }
  int r = w_req(conn, handle, body, at);
  return r < 0 ? r : rmt_reply(conn);
}

void cut_copy(char* out, size_t size, const char* text) {
  size_t n = strnlen(text, size - 1);
  memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

int ratx_ini(int conn, const char* name, const char* folder) {
  uint8_t body[kRmtBodyMax];
  body[0] = 16;
  int at = 1;
  int r = rmt_put_text(body, &at, name, "ratx_ini");
  if (r >= 0) r = rmt_put_text(body, &at, folder, "ratx_ini");
  if (r >= 0) r = w_req(conn, 0, body, at);
  return r < 0 ? r : rmt_reply(conn);
}

int ratx_ld(int conn, int rslot, ZoneHandle zone, const char* name, CodeUnit** unit) {
  int st = text_request(conn, rslot, 14, name, "ratx_ld");
  if (st < 0) {
    if (unit != nullptr && *unit != nullptr) tmg_free(zone);
    return st;
  }
  int r = rcv_unit(conn, unit, zone);
  if (r < 0 && unit != nullptr && *unit != nullptr) tmg_free(zone);
  return r < 0 ? r : 0;
}

int ratx_pos(int conn, int rslot, const char* name) {
  return text_request(conn, rslot, 15, name, "ratx_pos");
}

int ratx_hda(int conn, int rslot, ZoneHandle zone, const char* name, AtxHead* h) {
  int st = text_request(conn, rslot, 16, name, "ratx_hda");
  if (st < 0) return st;
  int r = rcv_hda(conn, h, zone);
  return r < 0 ? r : h->lines;
}

int ratx_fnd(int conn, int rslot, ZoneHandle, const char* name) {
  int st = text_request(conn, rslot, 17, name, "ratx_fnd");
  if (st < 0) return st;
  return st > 0 ? 1 : -1;
}

int hf_ild(int conn, int rslot) { return text_request(conn, rslot, 18, nullptr, "hf_ild"); }

int snd_hda(int chan, const AtxHead* h) {
  int nums[7] = {h->lines, h->version[0], h->version[1], h->version[2],
                 h->version[3], h->format, h->entry};
  uint8_t b[64];
  int at = 0;
  b[at++] = 0;  // the status
  for (int v : nums) {
    if (v < -32768 || v > 65535) return seterr(E_RANGE, "snd_hda");
    wire_put16(b + at, v);
    at += 2;
  }
  wire_put16(b + at, static_cast<uint8_t>(h->type));
  wire_put16(b + at + 2, static_cast<uint8_t>(h->subtype));
  at += 4;
  char text[sizeof h->text + 1];
  cut_copy(text, sizeof text, h->text);
  char title[256], line2[256];
  cut_copy(title, sizeof title, h->title);
  cut_copy(line2, sizeof line2, h->line2);
  uint8_t tail[4 * 17];
  int t = 0;
  for (uint32_t v : {h->w1, h->w2}) {
    wire_put32(tail + t, static_cast<int32_t>(v));
    t += 4;
  }
  for (uint32_t v : h->pos) {
    wire_put32(tail + t, static_cast<int32_t>(v));
    t += 4;
  }
  for (uint32_t v : {h->v2, h->v3, h->v1}) {
    wire_put32(tail + t, static_cast<int32_t>(v));
    t += 4;
  }
  int r = w_raw(chan, b, at);
  if (r >= 0) r = w_str(chan, text);
  if (r >= 0) r = w_str(chan, title);
  if (r >= 0) r = w_str(chan, line2);
  if (r >= 0) r = w_raw(chan, tail, t);
  return r < 0 ? r : 0;
}

int rcv_hda(int conn, AtxHead* h, ZoneHandle) {
  memset(h, 0, sizeof *h);
  uint8_t b[18];
  int r = r_raw(conn, b, 18);
  if (r < 0) return r;
  h->lines = static_cast<int16_t>(wire_get16s(b));
  for (int i = 0; i < 4; ++i) h->version[i] = static_cast<int16_t>(wire_get16s(b + 2 + 2 * i));
  h->format = static_cast<int16_t>(wire_get16s(b + 10));
  h->entry = static_cast<uint16_t>(wire_get16u(b + 12));
  h->type = static_cast<char>(b[15]);
  h->subtype = static_cast<char>(b[17]);
  char text[kText1Size];
  if ((r = r_str(conn, text)) < 0) return r;
  cut_copy(h->text, sizeof h->text, text);
  if ((r = r_str(conn, text)) < 0) return r;
  cut_copy(h->title, sizeof h->title, text);
  if ((r = r_str(conn, text)) < 0) return r;
  cut_copy(h->line2, sizeof h->line2, text);
  uint8_t tail[4 * 17];
  if ((r = r_raw(conn, tail, sizeof tail)) < 0) return r;
  h->w1 = static_cast<uint32_t>(wire_get32(tail));
  h->w2 = static_cast<uint32_t>(wire_get32(tail + 4));
  for (int i = 0; i < 12; ++i) h->pos[i] = static_cast<uint32_t>(wire_get32(tail + 8 + 4 * i));
  h->v2 = static_cast<uint32_t>(wire_get32(tail + 56));
  h->v3 = static_cast<uint32_t>(wire_get32(tail + 60));
  h->v1 = static_cast<uint32_t>(wire_get32(tail + 64));
  if (h->lines < 0 || h->lines > 2) return seterr(E_BADANSWER, "rcv_hda");
  return 0;
}

}  // namespace tmr
