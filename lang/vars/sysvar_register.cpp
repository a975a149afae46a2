// sysvar_register.cpp - registering system variables in the class S, the
// variables the variable layer registers itself, and their names.
//
// NOTES
// - A system variable is named by its token {2, number, 0}; the token is
//   copied out of kw_tok's static buffer before use.
// - The class S has no data area: every system variable is registered at
//   an address of its own or served by its accessor (var_desc.h keeps such
//   addresses as pointers).
#include <cstring>

#include "core/mem/mem.h"
#include "lang/parse/parse.h"
#include "lang/vars/sysvar.h"
#include "lang/vars/sysvar_internal.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_class_internal.h"

namespace tmr {
namespace {

int g_reg_cls_s = 0;

// The token of system variable `number` into tok (4 bytes).
void sv_token(int number, char tok[4]) {
  std::memcpy(tok, kw_tok(KW_SYSVAR, number), 3);
  tok[3] = 0;
}

struct SvRegDef {
  int number;
  void* addr;
  uint16_t type;
  uint8_t sizecode;
  VarAccessor acc;
};

// The variables of ini_varsys, in their order of registration.
const SvRegDef kVarsys[] = {
    {SV_MENCHOIX, &sv_menchoix, VT_SHORT, 1, acc_i16},
    {SV_STAT1, nullptr, VT_SHORT, 1, acc_stat1},
    {SV_STATUS, &sv_status, VT_SHORT, 1, acc_i16},
    {SV_SECMOD, nullptr, VT_SHORT, 1, acc_secmod},
    {SV_TMRCPW, nullptr, VT_TEXT8, 1, acc_cpw},
    {SV_TMRCUS, nullptr, VT_TEXT8, 1, acc_cus},
    {SV_TITRE, sv_titre, VT_TEXT8, 255, nullptr},
    {SV_FSTAT, &sv_fstat, VT_BYTE, 1, nullptr},
    {SV_INDCUM, &sv_indcum, VT_INT, 1, acc_i32},
    {SV_TMRDIR, nullptr, VT_TEXT8, 254, acc_rotxt},
    {SV_ZC, nullptr, VT_EMPTY, 0, acc_zc},
    {SV_TMRIFS, sv_tmrifs, VT_TEXT8, 1, nullptr},
    {SV_TMRIRS, sv_tmrirs, VT_TEXT8, 2, nullptr},
    {SV_TMRDLREC, &sv_tmrdlrec, VT_INT, 1, acc_i32},
    {SV_TMRUPREC, &sv_tmruprec, VT_INT, 1, acc_i32},
    {SV_MESSNAME, sv_messname, VT_TEXT8, 255, nullptr},
};

}  // namespace

int sysv_class() { return g_reg_cls_s; }

VarDesc* sysv_find(int number) {
  if (number < 1 || number > kSysvarMax) return nullptr;
  char tok[4];
  sv_token(number, tok);
  VarDesc* d = nullptr;
  return fnd_var(g_reg_cls_s, tok, &d) == 1 ? d : nullptr;
}

const char* sysv_name(const VarDesc* d) {
  if (d->name[0] == KW_SYSVAR && d->name[1] != 0 && d->name[2] == 0) {
    const char* kw = kw_name(KW_SYSVAR, static_cast<unsigned char>(d->name[1]));
    if (kw[0] != 0) return kw;
  }
  return d->name;
}

int dcl_varsys(int number, void* addr, int type, int sizecode, int count, VarAccessor acc) {
  if (number < 1 || number > kSysvarMax || (addr == nullptr && acc == nullptr))
    return seterr(E_INVALID, "dcl_varsys");
  char tok[4];
  sv_token(number, tok);
  // One search: add_var's own finds a number registered twice.
  const char* kw = kw_name(KW_SYSVAR, number);
  return add_var_shown(g_reg_cls_s, tok, kw[0] != 0 ? kw : tok, type, sizecode, count, addr,
                       acc);
}

int ini_varsys(int cls_s) {
  char tok[4];
  sv_token(SV_MENCHOIX, tok);
  if (fnd_var(cls_s, tok, nullptr) == 1) return seterr(E_INVALID, "ini_varsys");
  g_reg_cls_s = cls_s;
  for (const SvRegDef& v : kVarsys) {
    void* addr = v.number == SV_TMRDIR ? sv_tmrdir_buf() : v.addr;
    int r = dcl_varsys(v.number, addr, v.type, v.sizecode, 1, v.acc);
    if (r < 0) return r;
  }
  return 0;
}

int sysv_ini(int cls_s) {
  int r = ini_varsys(cls_s);
  return r < 0 ? r : ini_sysv();
}

}  // namespace tmr
