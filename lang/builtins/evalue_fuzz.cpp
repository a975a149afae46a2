// evalue_fuzz.cpp - texts compiled and evaluated at run time, as the
// built-ins evalue and parse do with a text that may come from a file or
// the client: the text (cut at its first zero byte) is compiled in the
// expression mode in a fresh compile context and its root evaluated with
// the runtime's node table. Nothing may read out of a pool, overflow the
// stack or leak a value's text; every context's zone is freed.
//
// Built-ins that reach outside the process (files, folders, routines of
// libraries, the network, the sessions file) are left out of the table:
// the fuzzer must not copy or list files.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "lang/builtins/builtin_env.h"
#include "lang/builtins/builtin_file.h"
#include "lang/builtins/builtin_session.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/testing/class_lists.h"
#include "lang/vars/vars.h"

namespace {

using namespace tmr;

// The keywords, the nodes (those that reach outside the process replaced
// by the first), the classes and two variables, once. False when the
// classes cannot be made.
bool start_up() {
  ini_kw();
  ini_nodes();
  const NodeFn outside[] = {cop_f, dir_f, filcom_f, filexist_f, filinfo_f, filpath_f, atxinfo_f,
                            func_f, tmrtcp_f, tmrmac_f, nbruser_f};
  for (int code = 0; code < kNodeCodes; ++code) {
    for (NodeFn f : outside) {
      if (node_std.fn[code] == f) node_set(&node_std, code, node_std.fn[0]);
    }
  }
  int v = 0, s = 0;
  if (set_test_classes(ClassOrder::kSession, &v, &s) < 0) return false;
  int32_t three = 3;
  dcl_var(v, "A", VT_INT, 0, &three, nullptr, 1, nullptr);
  dcl_var(v, "T", VT_TEXT16, 20, nullptr, nullptr, 0, nullptr);
  raz_err();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = start_up();
  if (!ready || size > 2048) return 0;
  std::string text = "@";
  for (size_t k = 0; k < size && data[k] != 0; ++k) text += static_cast<char>(data[k]);
  CodeUnit ctx{};
  if (ini_cmp(&ctx, 0) >= 0) {
    int root = cmp_str(&ctx, text.c_str());
    if (root > 0) {
      EvalTemp v;
      calcul(&v.v, &ctx, root);
    }
  }
  if (ctx.zone != 0 && tmg_index(ctx.zone) != 0) tmg_free(ctx.zone);
  raz_err();
  return 0;
}
