// builtin_agg.h - the aggregate built-ins min, max, sum, prd, avg, var,
// find, uni and sigma, and the walker that expands their arguments.
//
// Each argument of an aggregate may be an expression, one element of a
// variable, a whole array, or a range written with index bounds
// ("A(2..4)", or "A(2, 4)" for a one-dimension A). The walker (`agr_rng`)
// turns the arguments into a stream of element values, loading one
// element at a time into one reused value; the driver (`agr_f`) runs an
// init step, an element step per value and a finish step.
//
// Ranges: the first index turns fastest ("B(1..2, 1..3)" visits B(1,1),
// B(2,1), B(1,2), ...). An empty range delivers nothing; when no argument
// delivered anything, the accumulator takes the storage type of the last
// empty range and the init step runs again, so that an empty range gives
// the init value of the array's type (sum 0, prd 1, min the type's largest
// value).
//
// The same walker serves the screens room for filling lists from arrays,
// with the text-collection element steps agr_cnt, agr_lines, agr_cells and
// agr_chars over the process-wide AgrText state.
//
// NOTES
// Errors are named by the built-in's keyword where it raises them: 50
// "min"/"max" incompatible types, 55 a variable of more than four
// dimensions (named by the variable), 53 avg or var without elements, 13
// sigma's counter overflow; the arithmetic's errors (13, 10) pass through.
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

// The work area beside the accumulator.
struct AggWork {
  int32_t count;      // elements seen
  void* table;        // uni's table of values (owned by the walk)
  int32_t room;       // uni's table capacity in values
  TypedValue second;  // var: sum of squares; find: searched value
};

// Steps of a walk. init(accumulator, work) -> 0 or error; element(value,
// accumulator, work) -> 0 to go on, > 0 to stop, < 0 error; finish(result,
// accumulator, work, status) -> the final status (writes the result).
using AgrInit = int (*)(TypedValue* acc, AggWork* w);
using AgrElem = int (*)(TypedValue* value, TypedValue* acc, AggWork* w);
using AgrFinish = int (*)(TypedValue* result, TypedValue* acc, AggWork* w, int status);

// Walks the argument chain starting at node `first` of unit u, delivering
// each element to `elem` (which may be null). *out_type receives the
// storage type of an empty range met on the way (left as it is when
// none). Returns the number of elements delivered, the positive answer
// with which elem stopped the walk, or a negative error (evaluation,
// resolution, load; 55 for a variable of more than four dimensions).
int agr_rng(CodeUnit* u, int first, AgrElem elem, TypedValue* acc, AggWork* w, int* out_type);

// The driver: walks the call's arguments (n is the call node, copied by
// the caller) with the three steps, each of which may be null; without a
// finish step the accumulator is copied into the result. Returns 0 or a
// negative error; every text object and table of the walk is released.
int agr_f(TypedValue* result, CodeUnit* u, const ExprNode* n, AgrInit init, AgrElem elem,
          AgrFinish finish);

// Evaluators (node table signature) of min (73), max (74), sum (75), prd
// (76), avg (77), var (78), uni (79), sigma (90) and find (98).
int min_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int max_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int sum_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int prd_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int avg_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int var_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int uni_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int sigma_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int find_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// The steps of sum (also used by Setlob to join values into a large text).
int sum_init(TypedValue* acc, AggWork* w);
int sum_elem(TypedValue* value, TypedValue* acc, AggWork* w);

// ---- text collection (for the screens room) ----

// The process-wide state of a collection walk, set by the caller before
// the walk.
struct AgrText {
  char16_t* cursor;  // output position in the caller's UCS-2 buffer
  int32_t room;      // characters left (agr_cnt: the longest text seen)
  int32_t entries;   // entries still wanted
};
extern AgrText agr_text;

// Element steps for agr_f without init and finish:
//   agr_cnt   counts the elements in the accumulator (an integer) and keeps
//             the length of the longest text in agr_text.room (reset to 0 on
//             the first element);
//   agr_lines appends a line feed and the text (at most room - 2
//             characters) while entries > 0 and room > 1, moving the cursor
//             and lowering room and entries;
//   agr_cells copies each text into the next cell of 256 characters (at
//             most 255 and a terminator) while entries > 0;
//   agr_chars writes each element converted to an integer as one UCS-2
//             character while entries > 0 (conversion failures are skipped
//             and the error state cleared).
// Each returns 0 (or a memory error of agr_cnt's accumulator: none).
int agr_cnt(TypedValue* value, TypedValue* acc, AggWork* w);
int agr_lines(TypedValue* value, TypedValue* acc, AggWork* w);
int agr_cells(TypedValue* value, TypedValue* acc, AggWork* w);
int agr_chars(TypedValue* value, TypedValue* acc, AggWork* w);

}  // namespace tmr
