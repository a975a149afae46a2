// array_stmt.h - the array statements Sorta, Insa, Dela and Setlob.
//
// They work on whole one-dimension arrays; their executors follow the
// executor contract (lang/exec/exec_table.h).
//
//   Sorta (125)  sorta_i: op1 the arrays, op2 key expressions (optional),
//                op3 the element count (optional); variant 123 (Desc)
//                sorts in descending order. Keys may read `indice` (system
//                variable 38), set to the position being evaluated.
//   Insa (126), Dela (127)  insdel_i: op1 position [, count [, last
//                index]], op2 the arrays.
//   Setlob (186) setlb: op1 the destination, op2 the source.
//
// Arrays: a field of a loaded screen brings in every field of its block
// (through the routine set by set_arr_block); a variable of more than one
// dimension fails with error 55. Errors: 50 a negative Sorta count, a
// count of 0 or less for Insa/Dela, a Setlob whose operands fit neither
// form; 10 Setlob values that are not texts; 26 an array statement run by
// a Sorta key expression.
//
// NOTES
// Every array and every index is checked before any element moves: an
// error never leaves parallel arrays out of step. Sorta evaluates each
// key once per position.
#pragma once

#include "core/units/units.h"
#include "lang/vars/vars.h"

namespace tmr {

int sorta_i(CodeUnit* u, int i);
int insdel_i(CodeUnit* u, int i);
int setlb(CodeUnit* u, int i);

// The array list: fills it from the chain of variable-reference nodes
// starting at `first` (0 or an error: 55, resolution errors); appends one
// descriptor (not twice; 0 or a memory error).
int arr_list(CodeUnit* u, int first);
int arr_add(VarDesc* d);

// The screens room's block walk: for a screen field, calls `add` for every
// field of its block and returns 1; returns 0 for a variable that is no
// screen field (null routine: none is).
using ArrBlockFn = int (*)(VarDesc* d, int (*add)(VarDesc* d));
void set_arr_block(ArrBlockFn fn);

// The screens room's change mark of a field element (zon_chg); null: none.
using ArrChangeFn = void (*)(VarDesc* d, int index);
void set_arr_change(ArrChangeFn fn);

}  // namespace tmr
