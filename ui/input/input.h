// input.h - the field engine: field input, the page pass and the box
// pass that the screen statements run over the pages of a box.
//
//   box_run (box, mode, selection)
//     for each step (the main page, then its tab pages in order)
//       pg_input: for each field of the page in visual order
//         the field's statement list (events bound for that field)
//         fld_input: events 1 and 2, display or the input loop
//           (request 14/30, key_loop, events 4, 5 and 6), the value
//           stored, the action code classified (act_class)
//       the action code moves on: next or previous field, a jump, the
//       end of the page or of the pass
//     status := the final action code; zonsui emptied, zonsor set
//
// Action codes (the client's answers): 1 validate and go on, 2 the next
// field, 3 validate, 4 validate and leave, 5 the previous field, 6 and 7
// leave without validating (7: abandon), 20, 21, 26, 71 and 75 go to a
// designated field, 31 move back without control, 34 restore the value.
//
// Modes: bit 0 display (Affzo), bit 1 clear (Effzo, a display pass too),
// bit 3 display without events (Dspzo); 0 an input pass (Saizo); bit 4
// an input pass over a box named by Boxinp: its pages are box pages (no
// field's statement list runs, a block's entry is 17/21 and its exit
// sends nothing).
//
// Selection bitmaps are laid out like a change set (one bit per
// occurrence, at each variable's offset); only selected occurrences are
// processed.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/screens/screens.h"

namespace tmr {

// Classification bits of an action code.
constexpr int kActValidate = 1;
constexpr int kActLeave = 2;
constexpr int kActNoControl = 4;
constexpr int kActDesig = 8;

constexpr int kPassDisplay = 1;
constexpr int kPassClear = 2;
constexpr int kPassNoEvents = 8;
constexpr int kPassBox = 16;

// Clears the context and sets the page and the mode (see above). A display
// pass starts with action code 1; an input pass from `status`: 5 stays 5,
// 7 becomes 5, anything else 1.
void ictx_init(InputCtx* ctx, int page, int mode);
// The classification flags of the context's action code.
int act_class(const InputCtx* ctx);
// One field (ctx->field, ctx->cur set): returns the action code or a
// negative error.
int fld_input(InputCtx* ctx);
// The page pass over ctx->page. Returns 0 or the first error.
int pg_input(InputCtx* ctx);
// When zonsui names a field of a page of the context's box: makes it the
// jump target (action code 20), empties zonsui, returns its field number;
// when it names no field (and has no index nor page) but a list of the
// box: designates that list (action code 20, the answer designation the
// list's), empties zonsui, returns 0; else 0. Errors: 8 more than one
// index, 6 a page that is not the box's.
int fld_goto(InputCtx* ctx);
// 0 when the field is protected (options "P" or "p", or a format that
// begins with "-"), 1 otherwise (also for a block or an unknown name).
int zon_prot(int page, const char* name, int occ);

// The selection bitmaps of a box's pages (index as in BoxSlot::pages).
struct BoxBits {
  std::vector<uint8_t> bits[kBoxPages];
  bool present[kBoxPages] = {};
};
// For every page of the box (or only that index when index >= 0), a bitmap
// of the page's set size filled with ones (fill) or zeros.
void box_bits(int box, BoxBits* out, int index, bool fill);
// Sets the bit of occurrence occ (-1: every occurrence) of a variable.
void sel_set(std::vector<uint8_t>* bits, const PageVar* pv, int occ);

// Enters the block b of the context's current field (its block field):
// row after row, each cell through fld_input, the row operations on the
// way; in a display pass the rows are shown. Returns 0 or an error; the
// action code is the context's (1 when input goes on after the block).
int blk_run(InputCtx* ctx, PageBlock* b);
// A row operation on the block's current row by action code: 65 delete
// (copied to the clipboard), 66 copy the range, 67 paste, 68 cut the
// range, 73 insert an empty row, 82 go past the last row, 83 delete the
// range; 71, 75, 77 move. Returns 1 done and input goes on, 0 done or
// refused, -1 an unknown code. ctx may be null (no display of pasted
// rows).
int row_op(PageBlock* b, InputCtx* ctx, int code);

// One pass over the pages of box `box` (its code) with the mode; bits null:
// every field. restrict_page (a page number) not 0: only the first page
// whose bitmap is present. Returns the final action code (also stored in
// `status`) or a negative error.
int box_run(int box, int mode, BoxBits* bits, int restrict_page);

// The lists of a box, as the box pass reaches them (the list layer
// registers both): `find` gives the index (from 1) of the list of box
// `box` whose designation begins with `desig` (4 bytes), its name into
// `name` (13 bytes), or 0; `step` runs the input of the box's current
// list (its request and waits; more rows and rows chosen are taken there)
// and returns the code that ended it with the answer's designation in
// `desig` (18 bytes), 0 when the box has no list or nobody answers, or a
// negative error.
// `named` gives the index (from 1) of the list of box `box` named `name`
// and its designation into *desig, or 0.
using BoxListFindFn = int (*)(int box, const uint8_t* desig, char* name);
using BoxListStepFn = int (*)(int box, uint8_t* desig);
using BoxListNamedFn = int (*)(int box, const char* name, FieldDesig* desig);
void set_box_list_step(BoxListFindFn find, BoxListStepFn step, BoxListNamedFn named);

}  // namespace tmr
