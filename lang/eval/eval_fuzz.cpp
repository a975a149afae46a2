// eval_fuzz.cpp - evaluates the nodes of a unit whose expression pool comes
// from the input, as a unit read from a file may hold anything that passes
// the load check: operand words out of their pools, arguments naming any
// node, cycles. Every node is evaluated with calchk; nothing may read out of
// a pool, overflow the stack or leak a temporary's text.
//
// Input: up to kMaxNodes records of six big-endian 16-bit words (code,
// value type, operand, first, second, next). A code word is mapped onto the
// operator and operand codes (and a double loader, so that powers and
// comparisons see doubles) unless its top bit is set, when it is kept raw.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "lang/eval/eval.h"
#include "lang/eval/node_table.h"
#include "lang/builtins/node_table_list.h"

namespace {

using namespace tmr;

// Few nodes: arguments may share nodes, so the work can double per node.
constexpr size_t kMaxNodes = 14;
constexpr int kDoubleCode = 384;

constexpr double kDoubles[] = {0.0, 0.5, -2.0, 1e79, 1e-79, 3e9, -8.0};

int load_double(TypedValue* v, CodeUnit*, const ExprNode* n) {
  v->real = kDoubles[n->oper % std::size(kDoubles)];
  v->type = VT_DOUBLE;
  return 0;
}

constexpr int kCodes[] = {
#define TMR_FUZZ_CODE(code, fn) code,
    TMR_NODE_OPERATORS(TMR_FUZZ_CODE)
#undef TMR_FUZZ_CODE
    kDoubleCode};

NodeTable* fuzz_table() {
  static NodeTable t = [] {
    NodeTable table;
    node_fill_bad(&table);
#define TMR_FUZZ_SET(code, fn) node_set(&table, code, fn);
    TMR_NODE_OPERATORS(TMR_FUZZ_SET)
#undef TMR_FUZZ_SET
    node_set(&table, kDoubleCode, load_double);
    return table;
  }();
  return &t;
}

void fill_pools(CodeUnit* u) {
  for (int32_t i : {0, 1, -1, 2, 10, 2147483647, -2147483647 - 1, 739000}) stfint(u, i);
  for (const char* t : {"0", "1.5", "-2.5", "1e79", "1e-81", "0.5", "1e-83"}) {
    Decimal d;
    dcbasc(&d, t);
    stfdcb(u, &d);
  }
  stfstu(u, u"ab");
  stfstu(u, u"");
  stfstu(u, u"12");
  stfide(u, "NAME");
}

uint16_t word(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  size_t nodes = size / 12;
  if (nodes > kMaxNodes) nodes = kMaxNodes;
  if (nodes == 0) return 0;
  CodeUnit u{};
  u.zone = tmg_new(nullptr, nullptr);
  if (u.zone <= 0) return 0;
  u.type = 'x';
  ini_ctx(&u);
  fill_pools(&u);
  for (size_t i = 0; i < nodes; ++i) {
    const uint8_t* p = data + 12 * i;
    uint16_t code = word(p);
    if ((code & 0x8000) == 0) code = static_cast<uint16_t>(kCodes[code % std::size(kCodes)]);
    else code = static_cast<uint16_t>((code & 0x7fff) % kNodeCodes);
    newep(&u, code, word(p + 4), word(p + 6), word(p + 8), word(p + 2),
          word(p + 10) % (nodes + 1));
  }
  if (unit_chk(&u, E_FORMAT, "fuzz") == 0) {
    NodeTable* saved = node_use(fuzz_table());
    for (size_t i = 1; i <= nodes; ++i) {
      EvalTemp t;
      calchk(&t.v, &u, static_cast<int>(i));
    }
    node_use(saved);
  }
  tmg_free(u.zone);
  raz_err();
  return 0;
}
