// screen_stmts.h - the executors of the screen statements: loading and
// releasing screen pages (Mask, Close), showing, clearing and entering
// their fields (Affzo, Effzo, Dspzo, Saizo), dialog boxes (Dlgbox,
// Inpbox, Mesbox, Dbgbox) and message boxes (Errbox, Wrnbox, Qstbox,
// Infbox, Endbox).
//
// Instruction operands as the compiler writes them:
//   Mask     variant Local (76) or 0; op1 the entries: 315 {name} (class)
//            or 314 (class)
//   Affzo .. op1 the page (class reference, 0: the default screen); op2
//            the field list: 313 name [index] or name range, 302 line or
//            line range, 312 a text read as a field reference; Saizo op3
//            the restriction page
//   Close    variant Local or 0; op1 the keyword (20 File, 21 Mask, a box
//            statement); op2 a class list (one node per class reference)
//   Dlgbox   op1 a page 326: its head (21: the Mask entry, button, title,
//            position), the tab pages (32: entry, tab title), the box's
//            class reference; the button 142: the prompts, the With
//            values, the Coded numbers; or a head 326 (a box without
//            pages: the three texts chained, With values, the Mask item,
//            the Coded list in its type word)
//   Errbox   variant the sleep node; op1 334 (0 (messages), position;
//            title); op2 94 (extra integer); op3 the answer variable
//
// The page and box statements run in every session: a background session
// keeps the pages and boxes and its client answers the defaults (a
// message box takes its default answer).
#pragma once

#include "core/units/units.h"

namespace tmr {

// The page of a page operand: class reference `clref` of u (a screen
// class [M:NAME] by its screen name or abbreviation, a class [ABBR] by its
// abbreviation), or the default screen when 0. Error 26 named `who` when
// there is no such live page.
int stmt_page(CodeUnit* u, int clref, const char* who);

// A field reference operand: variable node `node` of u (at most one
// index) resolved to the page of its class and the field (1-based) of that
// variable and occurrence. Returns 0. Errors: 55 (name) for more than one
// index; 7 (class) when its class is no live page; 6 (name) for a variable
// of the page that has no field there; the reference's errors.
int zon_ref(CodeUnit* u, int node, int* page, int* field);

int mask_i(CodeUnit* u, int i);
int zone_i(CodeUnit* u, int i);    // Affzo, Effzo, Dspzo, Saizo
int close_i(CodeUnit* u, int i);
int dlgbox_i(CodeUnit* u, int i);  // Dlgbox, Inpbox, Mesbox, Dbgbox
int msgbox_i(CodeUnit* u, int i);  // Errbox, Wrnbox, Qstbox, Infbox, Endbox
int selbox_i(CodeUnit* u, int i);
// Setmode A, B ...: the recorders in place of 17 screen statements (the
// Affzo family, the message boxes but Endbox, Enable, Disable, Boxact,
// Boxclr, Inftxt, Infimg, Fillbox) and the item variables renamed; Setmode alone:
// the executors back.
int setmode_i(CodeUnit* u, int i);
// Pokltb / Pikltb: the current row of a block pushed on / popped from the
// session's row stack; a pop with nothing pushed or pushed from a block of
// another column count is refused (error 50).
int pokltb_i(CodeUnit* u, int i);
int pikltb_i(CodeUnit* u, int i);
int zonmode_i(CodeUnit* u, int i);  // Grizo (greyed), Actzo (active), Diszo (display-only)
int boxact_i(CodeUnit* u, int i);   // Boxact, Boxclr
int titled_i(CodeUnit* u, int i);
int hlpbox_i(CodeUnit* u, int i);
int inftxt_i(CodeUnit* u, int i);   // Inftxt, Infimg
int enable_i(CodeUnit* u, int i);   // Enable, Disable
int envzo_i(CodeUnit* u, int i);
int setmok_i(CodeUnit* u, int i);
// Transmask: what the first page holds assigned to the variables of the
// same names of the second (zon_copy); 47 without both operands.
int transmask_i(CodeUnit* u, int i);
// Titcol: column titles of a block (from level 2 14/51 on each column
// shown, below level 2 a value of the column at row 0). Discombo: 14/68
// with each value of the list for a field (a list field below level 2,
// else error 50).
int titcol_i(CodeUnit* u, int i);
int discombo_i(CodeUnit* u, int i);
// Chgtbk: a text for the first field of a line the client knows (from
// level 2 14/51, below it 14/4). Formula: a box of the name given opened
// at level 1 and the text shown in it (cli_formula).
int chgtbk_i(CodeUnit* u, int i);  // Chgtbk, Chgtfd (the page's text)
// Chgstl: a style (14/52) for the page or the fields, cells, columns and
// blocks of its list.
int chgstl_i(CodeUnit* u, int i);
int formula_i(CodeUnit* u, int i);
// Field: a field definition for a box (cli_field): an optional number,
// then up to five texts; 10 for a value of another kind or a sixth text.
int field_i(CodeUnit* u, int i);
// Boxinp: an input pass over a box that shows pages; on a box without
// pages its request (14/30 on the box's designation) and the dialog wait,
// the value answered into the second variable. The status variable's
// value is status during the pass or wait (status is put back after) and
// receives the final action code; without it status receives the code.
int boxinp_i(CodeUnit* u, int i);
// Insli: an empty row inserted at the row given (nolign by default) and
// input on it; Supli: the row deleted (into the clipboard).
int insli_i(CodeUnit* u, int i);
// Chgfmt: the field's format replaced and sent (14/67) when it differs;
// Chgtzn: a text for the field (14/51).
int chgfmt_i(CodeUnit* u, int i);

// The builder of a dialog box's lists (the list layer sets it): (box
// code, the box's zone, unit, list node, position from 1) -> 0 or an
// error. None set: a Dlgbox with lists is refused (error 4 "Dlgbox").
using BoxListFn = int (*)(int box, ZoneHandle zone, CodeUnit* u, int node, int position);
void set_box_list_fn(BoxListFn fn);

// Stores the executors above in the executor table (start-up). Returns 0
// or exec_reg's error.
int scr_stmts_reg();

}  // namespace tmr
