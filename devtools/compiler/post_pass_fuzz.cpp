// post_pass_fuzz.cpp - the post-parse pass of the process compiler over
// the trees the grammar makes of arbitrary source text.
//
// Each input (cut at its first zero byte) is parsed; a tree the grammar
// accepted goes through ins_pass. A pass that succeeds must leave no more
// instructions than it was given, one position per instruction, the entry
// word, every `next` word and every label on an instruction that exists,
// and the branch and jump words of If, Elsif, Else, When, Goto and Gosub
// on an instruction or 0. A failed pass is abandoned as the compiler does.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/post_pass.h"
#include "lang/parse/parse.h"
#include "tests/support/fuzz_setup.h"

namespace {

using namespace tmr;

void check(const CodeUnit* u, int before) {
  const int ins = u->ins.count;
  if (ins > before || u->ist.count != ins) std::abort();
  if (ins > 0 && (u->entry < 1 || u->entry > ins)) std::abort();
  for (int i = 1; i <= ins; ++i) {
    const InstrRec* r = gtins(u, i);
    if (r->next > ins) std::abort();
    switch (r->opcode) {
      case ST_IF:
      case ST_ELSIF:
      case ST_ELSE:
      case ST_WHEN:
        if (r->op2 > ins) std::abort();
        break;
      case ST_GOTO:
      case ST_GOSUB:
        if (r->op3 > ins) std::abort();
        break;
      default:
        break;
    }
  }
  for (int i = 1; i <= u->lab.count; ++i) {
    const auto* l = static_cast<const LabelRec*>(gc_item(&u->lab, i));
    if (l->ins < 1 || l->ins > ins) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  testkit::fuzz_memory(256 * 1024);
  if (size > 1 << 14) return 0;
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first zero byte
  CodeUnit* u = cmp_ctx();
  if (cmp_text(text.c_str()) == 0) {
    const int before = u->ins.count;
    if (ins_pass(u, 1) == 0) check(u, before);
  }
  raz_ctx(u);
  raz_err();
  return 0;
}
