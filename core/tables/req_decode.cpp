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

#include "core/tables/tab_decoders.h"
#include "core/tables/tables.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"

namespace tmr {

int rqu_v(int ctx, int, ProtoFn h) { return dec_answer(dec_as<OpV>(h)(ctx)); }

int rqu_b(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  return dec_answer(dec_as<OpB>(h)(ctx, b));
}

int rqu_bb(int ctx, int, ProtoFn h) {
  int b1 = rq_byte();
  int b2 = rq_byte();
  return dec_answer(dec_as<OpBB>(h)(ctx, b1, b2));
}

int rqu_bs(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  char s[kDecArea];
  int r = rq_str(s, kDecArea);
  if (r < 0) return dec_answer(r);
  return dec_answer(dec_as<OpBS>(h)(ctx, b, s));
}

int rqu_ss(int ctx, int, ProtoFn h) {
  char a[kDecArea], b[kDecArea];
  int r = rq_str(a, kDecArea);
  if (r >= 0) r = rq_str(b, kDecArea);
  if (r < 0) return dec_answer(r);
  return dec_answer(dec_as<OpSS>(h)(ctx, a, b));
}

int rqu_bsss(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  char s1[kDecArea], s2[kDecArea], s3[kDecArea];
  int r = rq_str(s1, kDecArea);
  if (r >= 0) r = rq_str(s2, kDecArea);
  if (r >= 0) r = rq_str(s3, kDecArea);
  if (r < 0) return dec_answer(r);
  return dec_answer(dec_as<OpBSSS>(h)(ctx, b, s1, s2, s3));
}

int rqu_sll(int ctx, int, ProtoFn h) {
  char s[kDecArea];
  int r = rq_str(s, kDecArea);
  int32_t x = rq_long();
  int32_t y = rq_long();
  if (r < 0) return dec_answer(r);
  return dec_answer(dec_as<OpSLL>(h)(ctx, s, x, y));
}

int rqu_bll(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  int32_t x = rq_long();
  int32_t y = rq_long();
  return dec_answer(dec_as<OpBLL>(h)(ctx, b, x, y));
}

int rqu_lL(int ctx, int, ProtoFn h) {
  int32_t x = rq_long();
  int32_t out = 0;
  int r = dec_as<OpLL>(h)(ctx, x, &out);
  return dec_answer_long(r, out);
}

int rqu_L(int ctx, int, ProtoFn h) {
  int32_t out = 0;
  int r = dec_as<OpL>(h)(ctx, &out);
  return dec_answer_long(r, out);
}

int rqu_S(int ctx, int, ProtoFn h) {
  char area[kDecArea];
  std::memset(area, 0, sizeof area);
  int r = dec_as<OpS>(h)(ctx, area);
  dec_answer(r);
  if (r >= 0) {
    area[kDecArea - 1] = '\0';
    w_str(dec_reply(), area);
  }
  return r;
}

int rqu_sn(int ctx, int, ProtoFn h) {
  char s[kDecArea];
  if (rq_str(s, kDecArea) < 0) return 0;
  return dec_as<OpSN>(h)(ctx, s);
}

int rqu_bn(int ctx, int, ProtoFn h) {
  int b = rq_byte();
  return dec_as<OpB>(h)(ctx, b);
}

}  // namespace tmr
