// client_nodes.cpp - the client node tables: which node a byte
// leads to from each node, each leaf's fields and each node's fallback.
//
// Arc blocks (arc index = base + code, owned by the node):
//   node 0   codes 1..255 at 1..255    14 -> 14, 17 -> 17, 18 -> 18,
//                                      19 -> 22, any other -> 0
//   node 14  codes 1..127 from 256     class 14 subtypes
//   node 17  codes 1..127 from 384     class 17 subtypes
//   node 19  codes 1..127 from 512     14/1 third bytes
//   node 18  codes 1..127 from 640     class 18 subtypes
//   node 22  codes 1..2   from 768     class 19 subtypes
// Every code of a block has an arc; a code the protocol does not use
// leads to node 0. Leaves have no arcs and fall back to node 0, except
// the ends of session 14/21 and 14/25, which stop the decoding (-1).
//
// Field letters: b byte, w 2 bytes, l 4 bytes, t WireString, d field
// designation (6 bytes), n 2-byte count and that many bytes, v WireValue,
// c 2-byte count of 2-byte numbers (17/19), T seventeen WireStrings.
#include <cstdint>

#include "ui/decode/decode.h"
#include "ui/decode/decode_internal.h"

namespace tmr {

namespace {

struct Leaf {
  int node;
  const char* fields;  // null: the node has no decoder
};

struct Arc {
  int owner;  // node that owns the block
  int code;
  int target;
};

// Class nodes and their blocks.
struct Block {
  int node;
  int base;  // arc index of code 0
  int codes;
};
constexpr Block kBlocks[] = {
    {0, 0, 255}, {14, 255, 127}, {17, 383, 127}, {19, 511, 127}, {18, 639, 127}, {22, 767, 2},
};

constexpr Arc kArcs[] = {
    {0, 14, 14}, {0, 17, 17}, {0, 18, 18}, {0, 19, 22},
    // class 14
    {14, 1, 19}, {14, 2, 91}, {14, 3, 94}, {14, 4, 107}, {14, 10, 118}, {14, 11, 119},
    {14, 12, 120}, {14, 20, 20}, {14, 21, 21}, {14, 22, 136}, {14, 25, 157}, {14, 26, 152},
    {14, 30, 115}, {14, 31, 143}, {14, 32, 116}, {14, 34, 137}, {14, 36, 138}, {14, 37, 139},
    {14, 38, 142}, {14, 39, 144}, {14, 40, 133}, {14, 41, 160}, {14, 45, 154}, {14, 46, 153},
    {14, 47, 155}, {14, 48, 156}, {14, 49, 161}, {14, 50, 27}, {14, 51, 168}, {14, 52, 25},
    {14, 60, 28}, {14, 63, 110}, {14, 64, 125}, {14, 66, 127}, {14, 67, 128}, {14, 68, 172},
    {14, 71, 31}, {14, 72, 111}, {14, 73, 112}, {14, 74, 166}, {14, 75, 167},
    // class 17
    {17, 5, 38}, {17, 10, 43}, {17, 16, 140}, {17, 17, 23}, {17, 18, 147}, {17, 19, 159},
    {17, 21, 45}, {17, 23, 162}, {17, 24, 163}, {17, 67, 26}, {17, 70, 114}, {17, 71, 113},
    // class 18
    {18, 1, 32}, {18, 2, 33}, {18, 5, 158}, {18, 6, 164}, {18, 7, 165}, {18, 8, 169},
    {18, 9, 173}, {18, 10, 175}, {18, 11, 1}, {18, 12, 2},
    // class 19
    {22, 1, 176},
    // 14/1
    {19, 1, 56}, {19, 2, 57}, {19, 3, 58}, {19, 4, 59}, {19, 5, 60}, {19, 6, 84},
    {19, 7, 85}, {19, 8, 65}, {19, 10, 61}, {19, 11, 62}, {19, 12, 63}, {19, 13, 64},
    {19, 14, 65}, {19, 20, 66}, {19, 21, 98}, {19, 22, 99}, {19, 23, 96}, {19, 24, 97},
    {19, 25, 100}, {19, 26, 101}, {19, 27, 105}, {19, 28, 106}, {19, 29, 95}, {19, 30, 80},
    {19, 31, 108}, {19, 32, 109}, {19, 33, 121}, {19, 34, 122}, {19, 35, 123}, {19, 36, 126},
    {19, 37, 134}, {19, 39, 170}, {19, 40, 171}, {19, 41, 149}, {19, 42, 150}, {19, 43, 151},
    {19, 71, 73}, {19, 81, 49}, {19, 87, 87}, {19, 94, 141}, {19, 95, 68}, {19, 96, 132},
    {19, 97, 67}, {19, 98, 70}, {19, 99, 69},
};

constexpr Leaf kLeaves[] = {
    // 14/1/x
    {56, ""}, {57, "wwwwbw"}, {59, "wwwwbw"}, {60, "wwwwbw"}, {84, "wwwwbw"},
    {85, "wwwwbw"}, {64, "wwwwbw"}, {58, "t"}, {70, "t"}, {65, "bbttb"}, {61, "bbttb"},
    {62, "bbttb"}, {63, "bbttb"}, {66, "ltwwtt"}, {98, "lwwbbbbbbbbt"}, {99, "llbwbt"},
    {96, "lwwbb"}, {100, "lwwbw"}, {101, "lwwb"}, {105, "lwwb"}, {95, "lwwbt"},
    {108, "lwwb"}, {109, "lwwb"}, {121, "lwwb"}, {134, "lwwb"}, {149, "lwwb"},
    {97, "lbt"}, {126, "lbt"}, {106, "ltt"}, {80, "lwwbbt"}, {122, "dbn"}, {150, "dbn"},
    {123, "dwwn"}, {170, "t"}, {171, "dtttwtt"}, {151, "dwbtnnn"}, {73, "dbwttw"},
    {49, "lwwtbb"}, {87, "dttt"}, {141, "bwtwt"}, {68, "l"}, {69, "l"}, {132, "lwlbwtw"},
    {67, "lwlbwtw"},
    // 14/x
    {91, "llww"}, {94, "tbw"}, {107, "tt"}, {111, "tt"}, {112, "tt"}, {118, "dww"},
    {119, "dww"}, {120, "d"}, {20, "d"}, {115, "d"}, {116, "d"}, {138, "d"}, {139, "d"},
    {144, "d"}, {154, "d"}, {21, "b"}, {136, "lb"}, {125, "lb"}, {157, "T"}, {152, "t"},
    {155, "t"}, {156, "t"}, {143, "db"}, {172, "db"}, {137, "btt"}, {142, "dbw"},
    {133, "dn"}, {160, "dn"}, {153, "dn"}, {161, "dn"}, {27, nullptr}, {168, "dt"},
    {25, "dt"}, {128, "dt"}, {127, "lbt"}, {28, "db"}, {110, "blbt"}, {31, "n"},
    {166, "dwwt"}, {167, "dwwt"},
    // 17/x
    {38, ""}, {43, ""}, {140, "d"}, {23, ""}, {147, "bt"}, {159, "c"}, {45, "d"},
    {162, "d"}, {163, "d"}, {26, "db"}, {114, "dv"}, {113, "d"},
    // 18/x
    {32, "bbttt"}, {158, "bbttt"}, {33, "b"}, {164, ""}, {165, ""}, {169, ""}, {173, ""},
    {175, ""}, {1, ""}, {2, ""},
    // 19/x
    {176, "dwwtbt"},
};

// Built at compile time: the tables lie in the read-only data, shared by
// every process and written by none at its start.
struct Tables {
  int16_t arc_target[kCliArcs] = {};
  int16_t arc_owner[kCliArcs] = {};
  int16_t base[kCliNodes] = {};      // -1: no arcs
  int16_t fallback[kCliNodes] = {};
  int16_t leaf[kCliNodes] = {};      // index in kLeaves, -1: not a leaf

  constexpr Tables() {
    for (int i = 0; i < kCliArcs; ++i) arc_target[i] = arc_owner[i] = -1;
    for (int n = 0; n < kCliNodes; ++n) {
      base[n] = -1;
      fallback[n] = 0;
      leaf[n] = -1;
    }
    for (const Block& b : kBlocks) {
      base[b.node] = static_cast<int16_t>(b.base);
      for (int c = 1; c <= b.codes; ++c) {
        arc_owner[b.base + c] = static_cast<int16_t>(b.node);
        arc_target[b.base + c] = 0;
      }
    }
    for (const Arc& a : kArcs) {
      int i = base[a.owner] + a.code;
      arc_target[i] = static_cast<int16_t>(a.target);
    }
    for (int i = 0; i < static_cast<int>(sizeof kLeaves / sizeof kLeaves[0]); ++i)
      leaf[kLeaves[i].node] = static_cast<int16_t>(i);
    fallback[kCliNode14_21] = -1;
    fallback[kCliNode14_25] = -1;
  }
};

constexpr Tables kTables;

}  // namespace

int cli_arc(int node, int c) {
  if (node < 0 || node >= kCliNodes || c <= 0 || c > 255) return -1;
  const Tables& t = kTables;
  if (t.base[node] < 0) return -1;
  int i = t.base[node] + c;
  if (i >= kCliArcs || t.arc_owner[i] != node) return -1;
  return t.arc_target[i];
}

int cli_fallback(int node) {
  if (node < 0 || node >= kCliNodes) return -1;
  return kTables.fallback[node];
}

const char* cli_fields(int node) {
  if (node < 0 || node >= kCliNodes) return nullptr;
  int i = kTables.leaf[node];
  return i >= 0 ? kLeaves[i].fields : nullptr;
}

bool cli_is_leaf(int node) { return node >= 0 && node < kCliNodes && kTables.leaf[node] >= 0; }

}  // namespace tmr
