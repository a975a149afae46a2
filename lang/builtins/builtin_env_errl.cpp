// builtin_env_errl.cpp - errl: the source line kept with the last reported
// error by the execution loop.
#include "lang/builtins/builtin_env.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/exec/exec_loop.h"

namespace tmr {

int errl_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  return val_setint(v, exec_state.err_lineno);
}

}  // namespace tmr
