// designation.cpp - the two wire forms of a field designation (slot 15 of
// the screen-driver table) and the body builder of client messages.
//
//   cli_desig   text[0..3] as they are | number (BE16)          6 bytes
//               (a screen field's bytes hold codes with zero bytes in
//               them: a shorter text is zero-padded by its builders)
//   cli_desig0  WireString of the text | number, second (BE16 each, only
//               when either is not 0)
#include <cstring>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "ui/channel/channel.h"
#include "ui/messages/messages.h"

namespace tmr {

namespace {
DesigEncoder g_desig = cli_desig;
}  // namespace

FieldDesig win_desig(int w) {
  FieldDesig d{};
  d.text[0] = static_cast<char>(w);
  return d;
}

int cli_desig(uint8_t* out, int room, const FieldDesig* d) {
  if (room < kDesigWire) return 0;
  std::memcpy(out, d->text, 4);
  wire_put16(out + 4, d->number);
  return kDesigWire;
}

int cli_desig0(uint8_t* out, int room, const FieldDesig* d) {
  char text[sizeof d->text + 1];
  std::memcpy(text, d->text, sizeof d->text);
  text[sizeof d->text] = 0;
  bool numbers = d->number != 0 || d->second != 0;
  int tail = numbers ? 4 : 0;
  int n = put_str(out, room - tail, text);
  if (n == 0) return 0;
  if (numbers) {
    wire_put16(out + n, d->number);
    wire_put16(out + n + 2, d->second);
    n += 4;
  }
  return n;
}

void set_desig_encoder(DesigEncoder e) { g_desig = e != nullptr ? e : cli_desig; }
DesigEncoder desig_encoder() { return g_desig; }

// ---- body builder -------------------------------------------------------------

void msg_start(UiMsg* m, int cls, int subtype) {
  m->n = 0;
  m->full = false;
  msg_byte(m, cls);
  msg_byte(m, subtype);
}

namespace {
bool room(UiMsg* m, int n) {
  if (kUiMsgRoom - m->n >= n) return true;
  m->full = true;
  return false;
}
}  // namespace

void msg_byte(UiMsg* m, int v) {
  if (room(m, 1)) m->b[m->n++] = static_cast<uint8_t>(v);
}

void msg_w16(UiMsg* m, int v) {
  if (!room(m, 2)) return;
  wire_put16(m->b + m->n, v);
  m->n += 2;
}

void msg_w32(UiMsg* m, int32_t v) {
  if (!room(m, 4)) return;
  wire_put32(m->b + m->n, v);
  m->n += 4;
}

void msg_str(UiMsg* m, const char* text8) {
  int n = put_str(m->b + m->n, kUiMsgRoom - m->n, text8 != nullptr ? text8 : "");
  if (n == 0) m->full = true;
  m->n += n;
}

void msg_wstr(UiMsg* m, const char16_t* text) {
  static const char16_t kEmpty[] = {0};
  int n = put_wstr(m->b + m->n, kUiMsgRoom - m->n, text != nullptr ? text : kEmpty);
  if (n == 0) m->full = true;
  m->n += n;
}

void msg_desig(UiMsg* m, const FieldDesig* d) {
  int n = g_desig(m->b + m->n, kUiMsgRoom - m->n, d);
  if (n == 0) m->full = true;
  m->n += n;
}

int msg_send(const UiMsg* m, int code) {
  int c = cli_chan();
  if (chnptr(c) == nullptr) return seterr(E_CHANNEL, "cli_msg");
  return w_req(c, code, m->b, m->n);
}

}  // namespace tmr
