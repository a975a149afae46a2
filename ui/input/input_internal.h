// input_internal.h - what the files of ui/input share among themselves.
#pragma once

#include "ui/input/input.h"

namespace tmr {

// 1 when occurrence occ (-1: any) of the variable is selected in the
// context's bitmap (always without one).
bool selected(const InputCtx* ctx, const PageVar* pv, int occ);

// The rows of a block the client lacks, cell by cell (a display).
int blk_show(InputCtx* ctx, PageBlock* b, bool whole = false);

// The field of page q that answer designation a names: -1 when a does not
// start with the page's prefix, else the field's number (0 when no field
// of the page has that code) and, for a block, the row in *row.
int desig_target(const ScreenPage* q, const FieldDesig& a, int* row);

// The list of box `box` named `name` (the list layer's, through
// set_box_list_step): its index from 1 and its designation, or 0.
int box_list_named(int box, const char* name, FieldDesig* desig);

}  // namespace tmr
