// builtin_env.cpp - the built-ins of the error state, of messages and of
// the environment: errn, errm, errmes$, mess, freemem, dir$, getenv$,
// tmrpid, tmrtyp, ver$ and cop$.
//
// NOTES
// - Message texts are UTF-8 in the message file; they are read into UCS-2
//   of at most 255 characters.
// - getenv$ reads the C library's environment; a name starting with "/"
//   that is not set is a registry value path (core/sys/host/registry.h).
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/text/text.h"
#include "core/text/wstring_pool.h"
#include "lang/builtins/builtin_env.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

constexpr int kTextMax = 255;

LanMesFn lan_mes_fn = nullptr;

// A UTF-8 text into the result as UCS-2 (at most 255 characters).
int set_utf8(TypedValue* v, const char* s) {
  char16_t buf[kTextMax + 1];
  int n = u8tow(buf, s, kTextMax + 1);
  if (n < 0) n = 0;
  while (n > 0 && buf[n - 1] == 0) --n;
  return val_settext(v, buf, -1);
}

// An integer argument that must not be below 0 (error 50 named by the
// built-in).
int arg_nat(CodeUnit* u, const ExprNode* n, int i, int32_t* out) {
  int r = bi_int(u, n, i, out);
  if (r < 0) return r;
  return *out < 0 ? bi_err(E_BOUNDS, n) : 0;
}

}  // namespace

void set_lan_mes(LanMesFn fn) { lan_mes_fn = fn; }

int errn_f(TypedValue* v, CodeUnit*, const ExprNode*) { return val_setint(v, err_last()); }

int errm_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  if (err_name()[0] != '\0') return val_settext8(v, err_name());
  return val_settext(v, err_namew(), -1);
}

int errmes_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int32_t number;
  int r = arg_nat(u, &call, 1, &number);
  if (r < 0) return r;
  return set_utf8(v, get_mess(0, kMessChapterError, number));
}

int mess_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int32_t number, chapter, source = 0;
  int r = arg_nat(u, &call, 1, &number);
  if (r >= 0) r = arg_nat(u, &call, 2, &chapter);
  if (r >= 0 && bi_arg(u, &call, 3) != 0) r = arg_nat(u, &call, 3, &source);
  if (r < 0) return r;
  if (source == 0) return set_utf8(v, get_mess(0, chapter, number));
  if (lan_mes_fn == nullptr) return bi_err(E_NOTAVAIL, &call);
  char16_t buf[kTextMax + 1] = {};
  r = lan_mes_fn(chapter, number, buf, kTextMax);
  return r < 0 ? r : val_settext(v, buf, -1);
}

int freemem_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  wst_pool_drain();  // texts kept for reuse are free memory
  int64_t left = int64_t{tmg_limit()} - int64_t{tmg_used()};
  return val_setint(v, static_cast<int32_t>(std::clamp<int64_t>(left, INT32_MIN, INT32_MAX)));
}

int dir_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  char dir[4096];
  int r = sys_cwd(dir, sizeof dir);
  if (r < 0) return r;
  if (r > kTextMax) dir[kTextMax] = '\0';
  return val_settext8(v, dir);
}

int getenv_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  EvalTemp name;
  int r = bi_eval(&name.v, u, &call, 1);
  if (r < 0) return r;
  if (name.v.type != VT_LONGTEXT) return bi_err(E_TYPE, &call);
  char buf[kTextMax + 1];
  r = restostr(buf, sizeof buf, &name.v);
  if (r < 0) return r;
  const char* value = buf[0] != '\0' ? sys_getenv(buf) : nullptr;
  if (value == nullptr && buf[0] == '/') value = regval(buf + 1);
  if (value == nullptr) value = "";
  char out[kTextMax + 1];
  std::snprintf(out, sizeof out, "%s", value);
  return val_settext8(v, out);
}

int tmrpid_f(TypedValue* v, CodeUnit*, const ExprNode*) { return val_setint(v, sys_pid()); }

int tmrtyp_f(TypedValue* v, CodeUnit*, const ExprNode*) { return val_setint(v, usrtyp(1, 0)); }

int ver_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int32_t k;
  int r = bi_int(u, &call, 1, &k);
  if (r < 0) return r;
  if (k == 1) return val_settext8(v, "");
  if (k != 0) return bi_err(E_BOUNDS, &call);
  char buf[kTextMax + 1];
  ver_txt(buf, sizeof buf);
  return val_settext8(v, buf);
}

int cop_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  char buf[kTextMax + 1];
  cop_txt(buf, sizeof buf);
  return val_settext8(v, buf);
}

}  // namespace tmr
