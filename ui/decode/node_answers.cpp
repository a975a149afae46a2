// node_answers.cpp - what the decoders derive for their callbacks and the
// answers of the nodes that answer.
//
//   node                 derived for the callback
//   14/1/8, 10..14       first byte 10, 11, 12, 14, 15 -> pair (3, 0),
//                        (1, 1), (2, 2), (0, 0), (4, 0)
//   14/1/7               pair: bits 2 and 3 of the byte
//   14/1/22              pair: the two 4-bit halves of the last byte
//   14/1/43              pair: (53, 54) for a non-zero byte, else (119, 62)
//   14/1/20              label: the first text with "&" inserted before the
//                        first occurrence of the last text's first character
//
//   node                 answer (callback result r), written once
//   17/5                 one byte
//   14/2, 14/60, 17/16   one byte
//   18/1, 18/5           BE16
//   17/17                out[0], out[1] as BE16
//   17/19                group count g (0..187) and 4g numbers out[] as BE16
#include <cstring>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "ui/decode/decode.h"
#include "ui/decode/decode_internal.h"

namespace tmr {

namespace {

constexpr int kGroupsMax = 187;

void box_pair(CliFields* f) {
  switch (f->num[0]) {
    case 10: f->pair[0] = 3, f->pair[1] = 0; break;
    case 11: f->pair[0] = 1, f->pair[1] = 1; break;
    case 12: f->pair[0] = 2, f->pair[1] = 2; break;
    case 14: f->pair[0] = 0, f->pair[1] = 0; break;
    case 15: f->pair[0] = 4, f->pair[1] = 0; break;
    default: break;
  }
}

void label(CliFields* f) {
  if (f->ntext < 3) return;
  const CliText& t = f->text[0];
  const CliText& last = f->text[f->ntext - 1];
  int room = static_cast<int>(sizeof f->label) - 2;
  int n = t.bytes < room ? t.bytes : room;
  int at = -1;
  if (last.bytes > 0) {
    for (int i = 0; i < n; ++i)
      if (t.p[i] == last.p[0]) {
        at = i;
        break;
      }
  }
  int k = 0;
  for (int i = 0; i < n; ++i) {
    if (i == at) f->label[k++] = '&';
    f->label[k++] = static_cast<char>(t.p[i]);
  }
  f->label[k] = 0;
}

}  // namespace

void cli_extra(int node, CliFields* f) {
  switch (node) {
    case 65: case 61: case 62: case 63: box_pair(f); break;
    case 85:
      f->pair[0] = (f->num[4] >> 2) & 1;
      f->pair[1] = (f->num[4] >> 3) & 1;
      break;
    case 99:
      f->pair[0] = (f->num[4] >> 4) & 15;
      f->pair[1] = f->num[4] & 15;
      break;
    case 151:
      f->pair[0] = f->num[1] != 0 ? 53 : 119;
      f->pair[1] = f->num[1] != 0 ? 54 : 62;
      break;
    case 66: label(f); break;
    default: break;
  }
}

int cli_answer(CliCursor* cur, int node, int r) {
  if (chnptr(cur->chan) == nullptr) return 0;
  uint8_t out[1 + 4 * kCliOut * 2];
  int n = 0;
  switch (node) {
    case kCliNode17_5:
    case kCliNode14_2:
    case kCliNode14_60:
    case kCliNode17_16:
      out[n++] = static_cast<uint8_t>(r);
      break;
    case kCliNode18_1:
    case kCliNode18_5:
      wire_put16(out, r);
      n = 2;
      break;
    case kCliNode17_17:
      wire_put16(out, cur->f.out[0]);
      wire_put16(out + 2, cur->f.out[1]);
      n = 4;
      break;
    case kCliNode17_19: {
      int g = r < 0 ? 0 : r > kGroupsMax ? kGroupsMax : r;
      out[n++] = static_cast<uint8_t>(g);
      for (int i = 0; i < 4 * g; ++i, n += 2) wire_put16(out + n, cur->f.out[i]);
      break;
    }
    default:
      return 0;
  }
  int w = w_raw(cur->chan, out, n);
  return w < 0 ? w : 0;
}

}  // namespace tmr
