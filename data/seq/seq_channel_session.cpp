// seq_channel_session.cpp - the session's defaults of the channels, read
// from the system variables of the class S at each use, and fstat.
//
// NOTES
// - The class S is the front of the kind S default list, the class a
//   reference "[S]" names. Before it exists the initial values apply.
#include <cstring>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_internal.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

int32_t g_ses_code = 0;

// The descriptor of system variable `number` in the class S, or null.
VarDesc* sysvar(int number) {
  uint16_t list[2] = {};
  if (gt_dftl(kKindS, list, 2) < 1) return nullptr;
  const char token[3] = {static_cast<char>(KW_SYSVAR), static_cast<char>(number), '\0'};
  VarDesc* d = nullptr;
  return fnd_var(list[0], token, &d) == 1 ? d : nullptr;
}

// Copies up to n characters of the text variable `number` as bytes into
// out (zero where the text ends). Returns 1 when the variable was read.
int sysvar_text(int number, char* out, int n) {
  std::memset(out, 0, static_cast<size_t>(n));
  VarDesc* d = sysvar(number);
  if (d == nullptr) return 0;
  EvalTemp t;
  if (ld_var(d, nullptr, 0, &t.v) < 0 || t.v.type != VT_LONGTEXT || t.v.text == nullptr) return 0;
  for (int i = 0; i < n && i < t.v.text->len; i++) out[i] = static_cast<char>(t.v.text->text[i]);
  return 1;
}

}  // namespace

char chn_ses_fs() {
  char fs = 0;
  sysvar_text(SV_TMRIFS, &fs, 1);
  return fs;
}

void chn_ses_rs(char out[2]) {
  if (!sysvar_text(SV_TMRIRS, out, 2)) {
    out[0] = '\n';
    out[1] = '\0';
  }
}

int chn_ses_enc() {
  VarDesc* d = sysvar(SV_TMRIUM);
  if (d == nullptr) return 0;
  EvalTemp t;
  int32_t n = 0;
  if (ld_var(d, nullptr, 0, &t.v) < 0 || exintg(&t.v, &n) < 0) return 0;
  return n & 0xFF;
}

int chn_set_fstat(int value) {
  VarDesc* d = sysvar(SV_FSTAT);
  if (d == nullptr) return 0;
  EvalTemp t;
  t.v.type = VT_INT;
  t.v.integer = value;
  return st_var(d, nullptr, 0, &t.v);
}

int chn_enc(const SeqChan* c) { return c->enc == kEncSession ? chn_ses_enc() : c->enc; }

char chn_fs(const SeqChan* c) { return c->fld_dft ? chn_ses_fs() : c->fld_sep; }

void chn_rs(const SeqChan* c, char out[2]) {
  if (c->rec_dft) {
    chn_ses_rs(out);
  } else {
    out[0] = c->rec_sep[0];
    out[1] = c->rec_sep[1];
  }
}

int32_t ses_code() { return g_ses_code; }

void set_ses_code(int32_t code) { g_ses_code = code; }

}  // namespace tmr
