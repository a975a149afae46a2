// process_grammar_fuzz.cpp - the process grammar over arbitrary source
// text.
//
// Each input (cut at its first zero byte) is compiled into the compile
// context. A successful compilation must leave instruction and node links
// inside their pools, one position per instruction and per node, labels on
// existing instructions and an entry word among the instructions; a failed
// one an empty context. The context is emptied afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "tests/support/fuzz_setup.h"

namespace {

void check_unit(const tmr::CodeUnit* u) {
  int nodes = u->exp.count;
  int ins = u->ins.count;
  if (u->est.count != nodes || u->ist.count != ins) std::abort();
  if (u->entry < 1 || u->entry > ins) std::abort();
  for (int i = 1; i <= nodes; ++i) {
    if (tmr::gtep(u, i)->next > nodes) std::abort();
  }
  for (int i = 1; i <= ins; ++i) {
    if (tmr::gtins(u, i)->next > ins) std::abort();
  }
  for (int i = 1; i <= u->lab.count; ++i) {
    const auto* l = static_cast<const tmr::LabelRec*>(tmr::gc_item(&u->lab, i));
    if (l->ins < 1 || l->ins > ins) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tmr::testkit::fuzz_memory(256 * 1024);
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first zero byte
  tmr::CodeUnit* u = tmr::cmp_ctx();
  if (tmr::cmp_text(text.c_str()) == 0) {
    check_unit(u);
  } else if (u->zone != 0 || u->ins.count != 0) {
    std::abort();
  }
  tmr::raz_ctx(u);
  tmr::raz_err();
  return 0;
}
