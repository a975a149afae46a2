// uic_codec.h - the test client's own codec of the client protocol,
// written apart from the runtime's (it shares no code with ui/ or the
// core wire layer, so that a bug of one side cannot hide on both).
//
//   frame     code byte | BE16 body length | body
//   text      BE16 UTF-8 bytes + 2 | BE16 characters | UTF-8 bytes
//   integer   typed value: 0x2E (302 - 256) | size code 0 | BE32
//   text      typed value: 0x7A (378 - 256) | n | n BE16 characters | 0 0
//   answer    typed value | level > 64: count byte 0 | L (1 byte below
//             level 2, else BE16) | BE16 code (+1024 from level 2) |
//             with data or a designation: the designation (6 bytes from
//             level 2; below, a zero-ended big-endian UCS-2 text and,
//             when they are not 0, its two numbers as BE16) | data
//   status block  0 | BE32 length | bytes
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace uic {

using Bytes = std::vector<uint8_t>;

void put16(Bytes* b, int v);
void put32(Bytes* b, int32_t v);
int get16s(const uint8_t* p);
int get16u(const uint8_t* p);
int32_t get32(const uint8_t* p);

// A text (WireString) of UTF-8 bytes.
void put_text(Bytes* b, const std::string& utf8);

// Reads a text at *pos of body (n bytes). False when it does not fit.
bool get_text(const uint8_t* body, int n, int* pos, std::string* out);

// A dialog answer: typed integer `value`, code, optional data.
Bytes answer(int level, int32_t value, int code, const Bytes& data);
// The same with the typed value given as its bytes, and the designation
// the answer names (its wire bytes, old_desig or the 6 bytes of level 2;
// empty: zeros, or an empty text below level 2).
Bytes answer_typed(int level, const Bytes& typed, int code, const Bytes& data,
                   const Bytes& desig = {});
// An old client's designation: the text (Latin-1) as zero-ended
// big-endian UCS-2, then the two numbers when either is not 0.
Bytes old_desig(const std::string& text, int number, int second);
// A typed text ("z", UCS-2 big-endian, terminated) of Latin-1 text t
// (at most 254 characters).
Bytes typed_text(const std::string& t);

// "0a 1b ..." or "0a1b" to bytes (false on a bad digit).
bool from_hex(const std::string& hex, Bytes* out);
std::string to_hex(const uint8_t* p, int n);

}  // namespace uic
