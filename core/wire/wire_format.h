// wire_format.h - the byte layouts that travel on channels.
//
// All numbers are big-endian.
//
//   Byte          1 byte
//   Long          4 bytes, signed
//   Text1         n (1 byte, 0..255), then n bytes; no terminator on the
//                 wire, the reader adds one
//   Text2         n (2 bytes), then n bytes; at most 1022 bytes sent,
//                 1023 received
//   Block         n (4 bytes), then n bytes
//   StatusBlock   status byte s
//                   s = 0: then a Block (4-byte n, n bytes of data)
//                   s != 0: nothing follows; s is the low 8 bits of a
//                           negative error number, read back as s - 256
//   WireMessage   code byte, n (2 bytes, signed), then n bytes of body;
//                 a body is at most 32767 bytes; the code's meaning is the
//                 protocol's (a table handle, a file handle...)
//   WireString    UTF-8 byte count + 2 (2 bytes), character count (2
//                 bytes), then the UTF-8 bytes, no terminator; used inside
//                 message bodies
//   WireValue     type byte (type code - 256), size code, stored field
//                 (wire_value.h); type byte 0 is the empty value. On
//                 channels "}" and "|" items use the counted form: a 4-byte
//                 count, then that many bytes (UTF-8 for a text).
#pragma once

namespace tmr {

constexpr int kMsgHead = 3;            // code byte and 2-byte length
constexpr int kMsgBodyMax = 32767;     // largest WireMessage body
constexpr int kText1Max = 255;         // Text1 bytes
constexpr int kText1Size = 256;        // buffer of r_str (text + terminator)
constexpr int kText2SendMax = 1022;    // Text2 bytes sent
constexpr int kText2RecvMax = 1023;    // Text2 bytes received
constexpr int kText2Size = 1024;       // buffer of r_qsstr (text + terminator)
constexpr int kWireStringHead = 4;     // byte count + 2, character count
constexpr int kValArea = 1503;         // area of w_val's encoded value
constexpr int kStatusOk = 0;           // status byte of a successful block

}  // namespace tmr
