// seq_channel_exec_session.cpp - the small session statements run by the
// channel executors: Sleep, Setcod, Setfct, Setgus, Setmdu.

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_exec.h"
#include "data/seq/seq_channel_internal.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

// Fields of the session's record in the installation's sessions file.
constexpr int kFieldFct = 32;   // Setfct: text
constexpr int kFieldGus = 256;  // Setgus: text
constexpr int kFieldMdu = 512;  // Setmdu: 2-byte number

}  // namespace

int sleep_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  if (ins->op1 == 0) return seterr(E_INVALID, "Sleep");
  int32_t seconds = 0;
  int rc = calint(u, ins->op1, &seconds);
  if (rc < 0) return rc;
  constexpr int32_t kChunk = 1000000;  // seconds of one sleep, in range of its milliseconds
  for (int32_t left = seconds; left > 0; left -= kChunk) sys_sleep_ms((left < kChunk ? left : kChunk) * 1000);
  return ins->next;
}

int setcod_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  if (ins->op1 == 0) return seterr(E_INVALID, "Setcod");
  int32_t code = 0;
  int rc = calint(u, ins->op1, &code);
  if (rc < 0) return rc;
  set_ses_code(code);
  return ins->next;
}

int stinfops_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  int bit;
  switch (ins->opcode) {
    case ST_SETFCT: bit = kFieldFct; break;
    case ST_SETGUS: bit = kFieldGus; break;
    case ST_SETMDU: bit = kFieldMdu; break;
    default: return seterr(E_INVALID, "stinfops_i");
  }
  if (ins->op1 == 0) return seterr(E_INVALID, "stinfops_i");
  EvalTemp t;
  int rc = calchk(&t.v, u, ins->op1);
  if (rc < 0) return rc;
  if (usrrec(1) == 0) return ins->next;
  if (bit == kFieldMdu) {
    int32_t n = 0;
    rc = exintg(&t.v, &n);
    if (rc < 0) return rc;
    rc = usrsti(1, bit, n, "");
  } else {
    if (t.v.type != VT_LONGTEXT) {
      rc = valstr(&t.v);
      if (rc < 0) return rc;
    }
    char text[256];
    stutoa(text, t.v.text != nullptr ? t.v.text->text : u"", sizeof text);
    rc = usrsti(1, bit, 0, text);
  }
  return rc < 0 ? rc : ins->next;
}

}  // namespace tmr
