// where_internal.h - helpers shared by the files of data/where (not for
// other folders).
#pragma once

#include <cstdint>

#include "core/tables/tables.h"
#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// The node of u, or null when `node` is outside 1..node count.
const ExprNode* whr_node(const CodeUnit* u, int node);
// The identifier at offset `off` of u's identifier pool ("" when outside).
const char* whr_ide(const CodeUnit* u, int off);
// The server handle of open slot `slot` (low byte of its table number
// word; a Link slot has its base's word).
int whr_handle(int slot);
// Translates node `node` and makes a constant node of a value computed
// here: always a node of nu (> 0) or an error.
int whr_tr(CodeUnit* nu, int slot, CodeUnit* src, int node);
// Read mode (5..9) of a comparison operator (271 =, 267 >, 268 >=, 269 <,
// 270 <=; Curr as equal); error 5 named `who` for another one.
int whr_mode(int op, const char* who);
// The 1-based key of `name` among the keys in force of d (0 none).
int whr_keyof(const FilDesc* d, const char* name);
// Key comparison node 335 (where_keycmp.cpp).
int whr_keycmp(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v);
// Hook table entry by node code (where_hooks.cpp).
using WherHookFn = int (*)(CodeUnit* nu, int slot, CodeUnit* src, int node, TypedValue* v);
WherHookFn whr_hook(int code);
// Makes v the 8-bit text s (n characters). Returns 0 or a memory error.
int whr_settext(TypedValue* v, const char* s, int n);

}  // namespace tmr
