// wire_string.cpp - `WireString`s inside request bodies: the UTF-8 byte
// count + 2, the character count (2 bytes each, big-endian), then the
// UTF-8 bytes without a terminator.
#include "core/text/text.h"
#include "core/mem/mem.h"
#include "core/wire/wire_format.h"
#include "core/wire/wire_io.h"

namespace tmr {

namespace {

// The converters write a terminator inside the room they are given; it
// falls on the first byte after the string and is not counted.
int finish(uint8_t* buf, int bytes, int count) {
  wire_put16(buf, bytes + 2);
  wire_put16(buf + 2, count);
  return kWireStringHead + bytes;
}

}  // namespace

int put_str(uint8_t* buf, int room, const char* text) {
  if (room < kWireStringHead + 1) return 0;
  int count = 0;
  char* dest = reinterpret_cast<char*>(buf + kWireStringHead);
  int bytes = atou8(dest, text != nullptr ? text : "", room - kWireStringHead, &count);
  return finish(buf, bytes, count);
}

int put_wstr(uint8_t* buf, int room, const char16_t* text) {
  if (room < kWireStringHead + 1) return 0;
  int count = 0;
  char* dest = reinterpret_cast<char*>(buf + kWireStringHead);
  int bytes = wtou8(dest, text != nullptr ? text : u"", room - kWireStringHead, &count);
  return finish(buf, bytes, count);
}

}  // namespace tmr
