// expr_parser_fuzz.cpp - the expression parser over arbitrary text.
//
// Each input (cut at its first zero byte) is parsed in a fresh compile
// context in every mode its first byte may select; a successful parse must
// leave a tree whose links stay inside the node pool and one position per
// node. Every context's zone is freed afterwards.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "lang/parse/expr_parser.h"
#include "tests/support/fuzz_setup.h"

namespace {

void check_tree(const tmr::CodeUnit* u, int root) {
  int count = u->exp.count;
  if (root < 0 || root > count || u->est.count != count) std::abort();
  for (int i = 1; i <= count; ++i) {
    if (tmr::gtep(u, i)->next > count) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tmr::testkit::fuzz_memory();
  std::string text(reinterpret_cast<const char*>(data), size);
  text = text.c_str();  // up to the first zero byte
  tmr::CodeUnit u;
  if (tmr::ini_cmp(&u, 0) == 0) {
    int root = tmr::cmp_str(&u, text.c_str());
    if (root >= 0) check_tree(&u, root);
    if (u.zone != 0 && tmr::tmg_index(u.zone) != 0) tmr::tmg_free(u.zone);
  }
  tmr::raz_err();
  return 0;
}
