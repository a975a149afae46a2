// opcode.h - instruction codes that are not statement keywords.
//
// An instruction's code is its statement's keyword number (its executor
// slot); two codes above the statements are shared by the compiler, which
// writes them, and the execution loop, which runs them.
#pragma once

namespace tmr {

constexpr int kOpLabel = 254;   // label line: op 1 = the label's name; no executor
constexpr int kOpAssign = 255;  // implicit assignment

}  // namespace tmr
