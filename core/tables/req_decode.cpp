// req_decode.cpp - the shared argument decoders of the request reader: each
// reads its arguments, calls the handler with the context first and writes
// the handler's result as one status byte (a negative result as its low
// byte), then the out value when the result is not negative.
//
// NOTES
// - A text that cannot be read (a count past the body, bad UTF-8) is
//   answered with that error as the status; the handler is not called.
// - rqu_sn and rqu_bn are silent: nothing is written, whatever happens.
#include <cstring>

#include "core/tables/tables.h"
#include "core/wire/wire_bytes.h"
#include "core/wire/wire_io.h"

namespace tmr {

namespace {

constexpr int kArea = 256;

int reply() { return rq_cursor()->reply; }

int answer(int r) {
  w_byte(reply(), r & 0xff);
  return r;
}

int answer_long(int r, int32_t out) {
  answer(r);
  if (r >= 0) {
    uint8_t b[4];
    wire_put32(b, out);
    w_raw(reply(), b, 4);
  }
  return r;
}

template <typename F>
F as(ProtoFn h) {
  return reinterpret_cast<F>(h);
}

}  // namespace

int rqu_v(int ctx, int, ProtoFn h) { return answer(as<OpV>(h)(ctx)); }

int rqu_b(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  return answer(as<OpB>(h)(ctx, b));
}

int rqu_bb(int ctx, int, ProtoFn h) {
  int b1 = rq_byte();
  int b2 = rq_byte();
  return answer(as<OpBB>(h)(ctx, b1, b2));
}

int rqu_bs(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  char s[kArea];
  int r = rq_str(s, kArea);
  if (r < 0) return answer(r);
  return answer(as<OpBS>(h)(ctx, b, s));
}

int rqu_ss(int ctx, int, ProtoFn h) {
  char a[kArea], b[kArea];
  int r = rq_str(a, kArea);
  if (r >= 0) r = rq_str(b, kArea);
  if (r < 0) return answer(r);
  return answer(as<OpSS>(h)(ctx, a, b));
}

int rqu_bsss(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  char s1[kArea], s2[kArea], s3[kArea];
  int r = rq_str(s1, kArea);
  if (r >= 0) r = rq_str(s2, kArea);
  if (r >= 0) r = rq_str(s3, kArea);
  if (r < 0) return answer(r);
  return answer(as<OpBSSS>(h)(ctx, b, s1, s2, s3));
}

int rqu_sll(int ctx, int, ProtoFn h) {
  char s[kArea];
  int r = rq_str(s, kArea);
  int32_t x = rq_long();
  int32_t y = rq_long();
  if (r < 0) return answer(r);
  return answer(as<OpSLL>(h)(ctx, s, x, y));
}

int rqu_bll(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  int32_t x = rq_long();
  int32_t y = rq_long();
  return answer(as<OpBLL>(h)(ctx, b, x, y));
}

int rqu_lL(int ctx, int, ProtoFn h) {
  int32_t x = rq_long();
  int32_t out = 0;
  int r = as<OpLL>(h)(ctx, x, &out);
  return answer_long(r, out);
}

int rqu_L(int ctx, int, ProtoFn h) {
  int32_t out = 0;
  int r = as<OpL>(h)(ctx, &out);
  return answer_long(r, out);
}

int rqu_S(int ctx, int, ProtoFn h) {
  char area[kArea];
  std::memset(area, 0, sizeof area);
  int r = as<OpS>(h)(ctx, area);
  answer(r);
  if (r >= 0) {
    area[kArea - 1] = '\0';
    w_str(reply(), area);
  }
  return r;
}

int rqu_sn(int ctx, int, ProtoFn h) {
  char s[kArea];
  if (rq_str(s, kArea) < 0) return 0;
  return as<OpSN>(h)(ctx, s);
}

int rqu_bn(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  return as<OpB>(h)(ctx, b);
}

}  // namespace tmr
