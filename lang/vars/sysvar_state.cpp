// sysvar_state.cpp - the storage of the variables the variable layer
// registers, their initial values, tmrdir and stat1.
//
// NOTES
// - Fields of the stored form (titre, tmrifs, tmrirs, messname) get one
//   byte more than their field, always 0, so that the layers that read them
//   directly can take them as NUL-terminated texts.
// - stat1 has no storage of its own: it is the error state's last number.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "lang/vars/sysvar.h"
#include "lang/vars/sysvar_internal.h"
#include "lang/vars/var_access.h"
#include "core/text/text.h"

namespace tmr {

int16_t sv_menchoix;
int16_t sv_status;
char sv_titre[256];
uint8_t sv_fstat;
int32_t sv_indcum;
char sv_tmrifs[2];
char sv_tmrirs[3];
int32_t sv_tmrdlrec;
int32_t sv_tmruprec;
char sv_messname[256];

namespace {

constexpr int kTmrdirField = 254;  // the field of tmrdir (306, size code 254)
char g_tmrdir[kTmrdirField + 1];

}  // namespace

char* sv_tmrdir_buf() { return g_tmrdir; }

void set_tmrdir(const char* dir) {
  cpyn(g_tmrdir, dir != nullptr ? dir : "", kTmrdirField);
}

const char* get_tmrdir() { return g_tmrdir; }

int ini_sysv() {
  std::memset(sv_titre, 0, sizeof sv_titre);
  sv_menchoix = 0;
  set_err_last(0);
  sv_fstat = 0;
  sv_indcum = 0;
  std::memset(sv_tmrifs, 0, sizeof sv_tmrifs);
  std::memset(sv_tmrirs, 0, sizeof sv_tmrirs);
  sv_tmrirs[0] = '\n';
  return zc_reset();
}

int acc_stat1(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  int e = sv_elem(d, idx, n);
  if (e < 0) return e;
  if (work == nullptr && value != nullptr) {
    value->type = VT_INT;
    value->integer = err_last();
    return 0;
  }
  int16_t x = 0;
  if (work != nullptr) {
    int r = sv_toi16(d, value, work, &x);
    if (r < 0) return r;
  }
  set_err_last(x);
  return 0;
}

}  // namespace tmr
