// input_internal.h - what the files of ui/input share among themselves.
#pragma once

#include "ui/input/input.h"

namespace tmr {

// 1 when occurrence occ (-1: any) of the variable is selected in the
// context's bitmap (always without one).
bool selected(const InputCtx* ctx, const PageVar* pv, int occ);

// The rows of a block the client lacks, cell by cell (a display). In a
// display pass each cell first runs its column's statement list (an error
// ends that row).
int blk_show(InputCtx* ctx, PageBlock* b, bool whole = false);

// Runs the statement list of a block or column declaration `node` (none
// on a box page) with the pass's event block as the screen block, the
// context published. An error is cleared; returns false for it.
bool run_stmts(InputCtx* ctx, int node);

// Column c (1-based) of block b at `row` as the context's cell record,
// made its current field. Returns the cell.
PageField* blk_cell(InputCtx* ctx, PageBlock* b, int c, int row);

// The field of page q that answer designation a names: -1 when a does not
// start with the page's prefix, else the field's number (0 when no field
// of the page has that code) and, for a block, the row in *row.
int desig_target(const ScreenPage* q, const FieldDesig& a, int* row);

// True when designation a names a list of box `box`.
bool desig_list(int box, const FieldDesig& a);

// The list of box `box` named `name` (the list layer's, through
// set_box_list_step): its index from 1 and its designation, or 0.
int box_list_named(int box, const char* name, FieldDesig* desig);

}  // namespace tmr
