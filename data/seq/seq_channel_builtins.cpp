// seq_channel_builtins.cpp - the built-ins tmrnfs, tmrcio, tmrseek and
// tmrioa, stored in the runtime's node table at start-up.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_builtins.h"
#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

// Bounds a channel name given as text; the buffer has one more byte for the terminator.
constexpr int kTextMax = 255;

// The channel slot the call's only argument names (0 when none is open).
int chan_arg(CodeUnit* u, const ExprNode& call, int* slot) {
  if (bi_nargs(&call) != 1) return bi_err(E_SYNTAX, &call);
  EvalTemp t;
  int r = bi_eval(&t.v, u, &call, 1);
  if (r < 0) return r;
  // A text argument is looked up by name. Any other value is taken as an integer and goes through
  // cio_slot, so 0 and 1 choose a default channel and n > 1 gives slot n - 1.
  if (t.v.type == VT_LONGTEXT) {
    char name[kTextMax + 1];
    r = restostr(name, sizeof name, &t.v);
    if (r < 0) return r;
    *slot = fnd_chan(name);
    return 0;
  }
  int32_t n;
  r = exintg(&t.v, &n);
  if (r < 0) return r;
  // A negative channel number is refused, whereas a name that is not open just yields slot 0.
  if (n < 0) return bi_err(E_BOUNDS, &call);
  *slot = cio_slot(n);
  return 0;
}

// Shared by tmrcio and tmrseek. A channel that is not open gives slot 0, for which gt_chaprop
// returns 0, so the result is 0 rather than an error.
int chan_prop(TypedValue* v, CodeUnit* u, const ExprNode* n, int prop) {
  const ExprNode call = *n;
  int slot;
  int r = chan_arg(u, call, &slot);
  return r < 0 ? r : val_setint(v, gt_chaprop(slot, prop));
}

}  // namespace

int tmrnfs_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  if (bi_nargs(&call) != 1) return bi_err(E_SYNTAX, &call);
  int32_t slot;
  int r = bi_int(u, &call, 1, &slot);
  if (r < 0) return r;
  const char* name = tmf_name(slot);
  // A file slot with no name gives empty text rather than an error.
  return val_settext8(v, name != nullptr ? name : "");
}

int tmrcio_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return chan_prop(v, u, n, kChanPropFile);
}

int tmrseek_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  return chan_prop(v, u, n, kChanPropPos);
}

int tmrioa_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  int slot;
  int r = chan_arg(u, call, &slot);
  if (r < 0) return r;
  // Sized for gt_chanam's output, three characters plus the terminator; a free slot gives empty
  // text.
  char name[4];
  return val_settext8(v, gt_chanam(slot, name));
}

int seq_builtins_reg() {
  static const struct {
    int code;
    NodeFn fn;
  } kRows[] = {
      {FN_TMRNFS, tmrnfs_f}, {FN_TMRCIO, tmrcio_f}, {FN_TMRSEEK, tmrseek_f}, {FN_TMRIOA, tmrioa_f}};
  // Stops at the first failing node_set; rows stored before it stay in the node table.
  for (const auto& row : kRows) {
    int r = node_set(&node_std, row.code, row.fn);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace tmr
