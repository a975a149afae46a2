// screens.h - the screen runtime: screen pages, their change sets and
// screen variables, the box table with field events and key dispatch, the
// screen system variables and the mask functions.
//
// A session shows its screens through 80 screen pages (ScreenPage, numbered
// 1..80, 0 = free). A page holds one compiled screen (ECR/<name>.msk) with
// the variable class it declares (kind M, named by the page's
// abbreviation), its fields in visual order, its blocks and their columns,
// and four change bitmaps:
//
//   set  bit set                      bit cleared
//   0    the field is active          greyed
//   1    the occurrence is empty      it holds an assigned value
//   2    enterable                    display-only
//   3    the client shows the value   the value must be sent again
//
// Pages are shown inside boxes (25 slots, BoxSlot); a box shows one page or
// up to 17 pages as tabs. While a screen is active, the field engine hands
// control to the process through field events (fld_event) and the key
// dispatch loop (key_loop): the process's Onkey label for the code, else
// the built-in key handler (16 debugger, 17 calculator).
//
// Start-up: ini_calc (step 25) and ini_msk (step 26) register the screen
// system variables in every session, background ones included:
//
//   15 tmrlig 16-bit 32        57 nolign 16-bit       80 nolign1 16-bit
//   22 tmrkpg text 255         63 zoncou text 12      83 tmrgtb read-only
//   23 tmrksp text 255         64 mkstat 16-bit       84 currbox text 12
//   38 indice 16-bit           65 zonsui text 255     66 tmrmxl 16-bit 9999
//                              67 zonsor text 12
//
// Errors (negative, recorded with the routine's or the variable's name):
// 7 unknown abbreviation; 19 a compiled screen of another kind; 26 page
// number out of range, "chav", "pg_lck"; 35 block number; 36 unknown box;
// 37 abbreviation kept by another page; 42 no page left; 47 free page;
// 50 block variable out of range; 79 every box slot in use; 8, 13, 62 as
// the variable layer gives them.
//
// NOTES
// - One thread per process: the page table, the box table and the key
//   handlers are process-wide.
// - A page's zone owns every allocation of the page; the zone's release
//   callback releases the class, closes the page's box and clears the
//   record, so a page never outlives its zone.
#pragma once

#include <cstdint>
#include <cstdio>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "lang/eval/eval.h"
#include "lang/exec/event.h"
#include "lang/vars/vars.h"
#include "ui/messages/messages.h"

namespace tmr {

// ---- screen pages (page_table.cpp, page_load.cpp) ----------------------------

constexpr int kPages = 80;
constexpr int kCodeLen = 13;     // bytes of a client code / window designation
constexpr int kFormatLen = 256;  // bytes of a display format text
constexpr int kScreenNameLen = 255;
constexpr int kAbbrLen = 4;

// Field kinds set when the page is sent.
constexpr int kKindBlockField = 21;
constexpr int kKindCombo = 25;

// One variable the screen declares, with its bits in each change set.
struct PageVar {
  VarDesc* var;     // null until the page is built
  int32_t bit_off;  // byte offset of its bits in each change set
  int32_t dim;      // occurrences
  uint8_t page;
  char name[kVarNameLen + 1];
};

// One field (visual order); for a block, the block's field.
struct PageField {
  PageVar* pv;
  uint16_t occ;      // occurrence; for a block field the block number
  uint16_t node;     // the field's ScreenField (or ScreenBlock) node
  int16_t block;     // its block's number (1-based), 0 for a plain field
  uint16_t formats;  // node of its display format expression
  uint8_t page;
  uint8_t kind;      // 21 block field, 25 combo, set when sent
  char* fmt;         // points at format
  char format[kFormatLen];
  char code[kCodeLen];  // client code: the field ordinal as BE16 (level >= 2)
  // Position, for the visual order and the old-client declaration.
  int32_t line, col, extra;
};

struct PageColumn {
  PageVar* pv;
  uint16_t node;       // its BlockColumn node
  uint16_t formats;    // node of its display format expression
  uint8_t page;
  uint8_t old_code;    // old-client column code
  uint8_t pos;         // display position (1-based, 0 = not shown)
  uint8_t mode;        // default mode of new rows: bit 0 greyed, bit 2 display-only
  char format[kFormatLen];
  char code[kCodeLen];  // the column ordinal as BE16; 0 = not on the client
};

struct PageBlock {
  PageColumn* cols;   // its first column
  uint16_t opt_node;  // node of its option text (0 = none)
  int16_t inserted, mark, range_end, cur_row, ncols, per_page, capacity, flags,
      filled, known, page, field;
  uint8_t cur_col, complete;
  int16_t entries;      // block-mode entry count (blk_mode)
  char code[kCodeLen];  // the block's client code or name
  char name[kVarNameLen + 1];
};

// An entry of an old client's designation table: the object's client
// number and the name it is designated by.
struct OldEntry {
  int32_t number;
  char name[kCodeLen];
};

struct ScreenPage {
  int32_t win_value;        // window control: client value
  char win_desig[kCodeLen]; // and designation of the page's window node
  CodeUnit unit;            // the compiled screen
  PageField* fields;
  PageBlock* blocks;
  FieldDesig* desigs;       // designation table (entry 0: the page's prefix)
  int ndesigs;
  OldEntry* olds;           // old clients: the objects declared (pg_decl0)
  int nold;
  PageVar* vars;
  PageColumn* cols;
  uint8_t* sets;            // four change bitmaps, one after the other
  ZoneHandle zone;
  int32_t set_size;
  uint16_t class_key;
  int16_t lock_key;
  int16_t ncols, nblocks, nvars, nfields;
  uint8_t number;           // 1..80, 0 = free
  uint8_t box;              // box code, 0 = none
  uint8_t complete;
  char name[kScreenNameLen + 1];
  char abbr[kAbbrLen + 1];
};

// Page `page` (1..80) of the table, null outside the range.
ScreenPage* pg_at(int page);
// The page's zone when it is 1..80 and its zone is live and kept, else 0.
ZoneHandle pg_get(int page);
// The page with a zone and this class key, 0 when none.
int pg_bykey(int class_key);
// Mode 1: by abbreviation, 2: by screen name, over pages whose number is
// set (pg_find) or whose zone is live (pg_live). 0 when none.
int pg_find(const char* text, int mode);
int pg_live(const char* text, int mode);
inline int pg_byabbr(const char* text) { return pg_live(text, 1); }
// The abbreviation a class name stands for: its first kAbbrLen characters
// (a page loaded as [M:SAISIE] is the page SAIS).
inline void pg_abbr(char out[kAbbrLen + 1], const char* name) {
  std::snprintf(out, kAbbrLen + 1, "%.*s", kAbbrLen, name != nullptr ? name : "");
}

// A page to load: the screen name and abbreviation asked for (either may
// be empty); pg_load fills the page number and the zone.
struct PageStage {
  char name[kScreenNameLen + 1];
  char abbr[kAbbrLen + 1];
  int page;
  ZoneHandle zone;
};

// Loads the screens of `count` staging records: a record without
// abbreviation takes the compiled screen's; one without name takes the
// name of the page of that abbreviation (none: error 7). A page showing
// the same screen under the same abbreviation is reused (kept again, sets
// 0 and 2 all ones, set 3 all zeros, set 1 and the values kept); the
// others get the lowest free page, else the lowest dormant page (freed),
// else error 42 with the screen name. Returns 0; the errors of msk_abbr
// and pg_build. Pages loaded before a failing record stay loaded.
int pg_load(PageStage* list, int count);
// Builds page st->page in st->zone from the compiled screen st->name
// (folder "ECR", extension "msk"). Returns the page number; 26 (screen
// name) for a page number outside 1..80; 37 (abbreviation) when another
// kept page holds the abbreviation (a dormant one is freed); the reader's
// and the variable layer's errors. On failure the zone may have been freed
// (the reader frees it on a damaged file): the caller frees it when it is
// still live.
int pg_build(PageStage* st);
// The abbreviation of compiled screen `name` (the header's short text)
// into abbr (5 bytes). Returns 0; 19 (name) for a header not of type 'v'
// with a sub-type 'F'..'L'; the open's and the reader's errors.
int msk_abbr(char* abbr, const char* name);
// For the pages (page, or 0 for all) whose lock key is `key` (0: any):
// with `free` their zone is freed (the page is cleared), else the zone is
// unkept and the key cleared. A page above 80 does nothing. Returns 0 or
// the first error.
int pg_rel(int page, int free, int key);
// Locks a page with `key` unless it has a key already. Errors: 26
// "pg_lck" for a page outside 1..80, 47 for a free page.
int pg_lck(int page, int key);
// One attribute of a live page (0 or "" when not live): 1 the line of the
// last field, 2 of the first field, 3 the client window code, 5 the lock
// key, 6 the field count, 7 the class key, 12 the box code, 13 the set
// size.
int32_t pg_info(int page, int what);
inline int pg_class(int page) { return static_cast<int>(pg_info(page, 7)); }
// The window geometry the screen of a live page declares: its own
// position and size (x, y, width, height), each expression evaluated (an
// expression that fails gives 0); zeros for a page that is not live.
void pg_geom(int page, int32_t out[4]);

// Lookups; 0 / null when absent or the page is not live.
int var_num(int page, const char* name);          // 1-based variable number
PageVar* var_entry(int page, int var);
int zon_num(int page, const char* name, int occ); // 1-based field number
int zon_byvar(int page, int var, int occ);
int fld_num(int page, const char* name);          // 1-based block number
int col_num(const PageBlock* b, const char* name);
int zon_line(int page, int field);
// The block of a block field, null for a plain field.
PageBlock* fld_block(const ScreenPage* p, const PageField* f);
// Calls fn for the variable of every column of block `block` (1-based).
// Returns 0; 35 for a block number beyond the page's blocks; the first
// negative result of fn.
int blk_walk(int page, int block, int (*fn)(VarDesc* d));

// ---- change sets and screen variables (change_sets.cpp, screen_access.cpp) ---

// Sets or clears the bit of occurrence occ (-1: every byte of the variable)
// in set 0..3 (another set does nothing). Error 26 "chav" without PageVar.
int chav(int set, const PageVar* pv, int occ, bool on);
// 1 when the bit is set.
int chk_bit(const PageVar* pv, int set, int occ);
// The bit of a variable by name: 6 (name) unknown variable, 8 (name)
// occurrence out of range; a set outside 0..3 counts as 2.
int chk_set(int page, const char* name, int occ, int set);
int set_byvar(int set, int page, int var, int occ, bool on);
// Every field whose line is in first..last: a block field changes its
// block variable and every column, whole; another field its occurrence.
int set_bylines(int set, int page, int first, int last, bool on);
void set_fill(int set, int page, bool on);
bool blk_anyset(int set, const PageBlock* b);
void blk_markrow(int set, const PageBlock* b, int row, bool on);
// Moves the bits of one column in all four sets when n rows are inserted
// (insert) or deleted at row index r0; new rows take the column's default
// mode in sets 0 and 2, are empty (set 1) and not shown (set 3); rows freed
// at the end are active, enterable, empty and not shown.
void bit_shift(const PageColumn* col, int r0, int n, bool insert);
// Resets variables first..last (1-based, clipped) of the page, occurrence
// occ or (-1) whole; the fields on lines first..last. 0 or the first error.
int raz_range(int page, int first, int last, int occ);
int raz_lines(int page, int first, int last);
// For a variable served by scr_acc: clears its bits in sets 1 and 3 (its
// value changed behind the accessor); 26 (name) when its page is gone.
// Any other variable: nothing. Returns 0 or the error.
int zon_chg(VarDesc* d, int occ);
// Page `target` receives what page `source` holds: every field occurrence
// that is not empty goes to the same occurrence of the target's variable
// of the same name (converted to its type); a block gives its block
// variable and, for each column the target has by name, its occurrences
// below the block's filled rows that are not empty. Either page not live:
// nothing. Returns 0 or the first error of an assignment.
int zon_copy(int target, int source);
// The screen-variable and block-variable accessors (VarAccessor contract).
int scr_acc(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);
int blk_acc(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work);

// ---- the box table (box_table.cpp) ---------------------------------------------

constexpr int kBoxes = 25;
constexpr int kBoxPages = 17;
constexpr int kBoxNameLen = 5;

// One open box (slot 1..25; free when its code is 0).
struct BoxSlot {
  ZoneHandle zone;            // freed when the box closes
  void* lists[kBoxPages];     // [0] dialog items; then the list boxes, zero-ended
  uint8_t level;              // run level + 1 of the statement that opened it
  uint8_t code;               // the code the client knows the box by
  uint8_t cur_tab;            // 1-based page shown when several, else 0
  uint8_t nitems;             // dialog items
  uint8_t state;              // last activation mode sent
  uint8_t pages[kBoxPages + 1];      // zero-ended; [0] the main page
  uint8_t old_pages[kBoxPages + 1];  // pages with their own windows (old clients)
  char name[kBoxNameLen + 1];
};

// A dialog box's item (a button of Dlgbox ... Button): what the client
// designates it by, its prompt and value texts (zero-ended) and its
// number (Coded; 0 when none). A box's items live in its zone.
constexpr int kItemText = 256;
struct BoxItem {
  FieldDesig desig;
  char16_t prompt[kItemText + 1];
  char16_t value[kItemText + 1];
  int16_t number;
};

// Slot 1..25 (null outside).
BoxSlot* box_at(int slot);
// The slot of the open box of that code, 0 when none.
int box_slot(int code);
// Opens a box: every open box of the same name is closed first (as
// box_close does it: on the client, its pages' box codes cleared, its
// old-client windows closed, its zone freed); then the first free slot.
// code > 0: the box's code, else the slot number. Returns the slot; 79
// (name) when every slot is in use.
int box_open(const char* name, ZoneHandle zone, int code, int first_page, int level);
// Creates a box showing `n` pages (list[0] the main page, then the tabs)
// and `m` extra pages (the last m of the list, old clients only): opens
// it, attaches each page under the designation (box code, tab index: 1
// for the main page from level 2, else 0; i + 1 for tab i from level 2;
// below it, tab i is made on the client with its title, 14/1/28 under box
// x 65536 + 6913 + i, and takes the byte the client answers to 14/2),
// sends the tab titles (null: none) and records the dialog items
// (BoxItem[nitems]), which it lays out for the client: from level 2 item i
// (from 1) is designated by (box code, 33, 1, i) and announced with
// 14/1/87 ("&BUTTON", its prompt, its value; its number as the long text);
// below level 2 its prompt is a label (14/1/20) under box x 65536 + 5249 +
// i - 1, its designation is the box code and the byte the client answers
// to 14/2 for that number, and its number goes out as its state (14/3).
// Returns the box code or a negative error (the box stays open: the
// caller closes it).
int box_create(const char* name, const int32_t geom[4], ZoneHandle zone, int level, int kind,
               int n, int m, const uint8_t* pages, const char16_t* const* tab_titles,
               void* items, int nitems);
// The window node of a box's main page: its client value and the
// designation of the box's window (the box code), which the tab choice
// requests and which an answer designates to choose another tab.
void pg_winpos(int page, int code);
// The code of the open box of that name; 36 (name) when none.
int box_find(const char* name);
// Closes every open box whose code (0: any) and level key (0: any)
// match: 14/20 (and 14/22 below level 2) for it, its pages' box codes
// cleared, below level 2 the windows of its old-client pages closed, its
// zone freed. The kind takes no part. Returns 0.
int box_close(int kind, int code, int level);
// (slot, activation state) pairs of the open boxes, then 0. Returns the
// bytes written (out: at least 2 * 25 + 1 bytes).
int box_list(uint8_t* out);
// Every open box with a level key: named in the list, activated again
// with its saved state; else closed.
int box_restore(const uint8_t* list);
int box_pageidx(int code, int page);
int box_page(int code, int index);
void box_setpage(int code, int index, int page);
void box_setitems(int code, void* items, int n);
int box_addlist(int code, void* list);
void* box_list_at(int code, int index);
void box_setstate(int code, int state);
// Test support: forgets every box without telling the client.
void box_test_reset();

// ---- field events and key dispatch (key_dispatch.cpp) -------------------------

// The field-input context as the event and key layers see it (the field
// engine owns the rest of the pass's state).
struct InputCtx {
  int page;             // current page (0: none)
  PageField* field;     // current field (null: none)
  PageBlock* block;     // current block (null: none)
  EventBlock* events;   // the pass's event block
  int box;              // code of the box the pass runs in
  int action;           // the action code
  bool waited;          // the context waited for the client
  bool list_ctx;        // a list-box context
  bool no_events;       // events are not run (display without events)
  bool box_page;        // a box page: the pass runs over a box named by
                        // Boxinp, not over a page named by a field
                        // statement
  FieldDesig answer;    // designation of the last answer
  // The pass (ui/input): its mode flags, the selection of the current
  // page, the classification of the action code and the jump under way.
  bool display;         // a display pass (Affzo, Effzo, Dspzo)
  bool clear;           // a clear pass (Effzo)
  bool jumping;         // moving towards the target without stopping
  bool reached;         // the current field is the one a jump ended on
  int flags;            // act_class of the action code
  int cur;              // current field number (1-based), 0 none
  int target;           // field number of a jump's target, 0 none
  int target_row;       // its row in a block
  const uint8_t* sel;   // selection bitmap of the page (null: every field)
  PageField* last;      // the last field processed (zonsor)
  int input_id;         // the colour sent for a field with option "c"
                        // (the client's input counter), else 0
  PageField cell;       // the block cell under input: field and last may
                        // point at it, so it lives as long as the context
  char win_desig[kCodeLen];
};

// A key handler or event runner: (event block, action code, 0).
using KeyRunner = int (*)(EventBlock* b, int code, int unused);

// Runs the field event `ev` bound in the event block when the context
// allows events: mkstat := 0 first; an error of the event's code is shown
// and cleared. Returns 1 when it ran and changed the value, else 0.
int fld_event(InputCtx* ctx, TypedValue* value, int ev, EventBlock* events);
// Runs `run` (events, code, 0) one level deeper, with the value published
// as the current field value (display-only flag: the current field's set-2
// bit clear) and a block's position saved and put back around it. Returns
// 1 when the value changed, 0, or the first negative error.
int run_action(InputCtx* ctx, TypedValue* value, KeyRunner run, int code, EventBlock* events);
// Waits for the client's action: sends the request (len > 0), runs the
// Onkey label or the built-in handler of the code answered (code 255
// waits again; mkstat 1024 + n makes the code n). Returns the action code
// or a negative error. desig (18 bytes) and answer (size bytes) as
// cli_wait fills them.
int key_loop(InputCtx* ctx, const uint8_t* req, int len, TypedValue* value, uint8_t* desig,
             uint8_t* answer, int size);
// Publishes the context's field (scr_vars) and evaluates expression `node`
// of `u`. Returns 0 or the evaluation's error.
int scr_eval(InputCtx* ctx, CodeUnit* u, int node, TypedValue* out);
// Publishes the current field: status := the action code; a current
// block: nolign := its row, nolign1 := its range end; a current field:
// indice := its occurrence, zoncou := its variable's name (else 0 and "").
void scr_vars(const InputCtx* ctx);
// tmrgtb before a field event: how the field is being left, 1 + the
// validate bit of the classification (ctx->flags) for an action code below
// 20, 31, 45 or from 90, a jump to a field of another block, or a display
// of a block row past the filled ones; else 0.
void gtb_set(const InputCtx* ctx);
// The end of an input: zonsui empty, mkstat 0 (not for a list-box
// context), zonsor := the last field's name (empty when none).
void scr_end(const InputCtx* ctx);
// The key handler of code (0..255), null when none; sets one.
KeyRunner key_handler(int code);
// The answers of a box's lists in key_loop (the list layer sets it): the
// context's box, or with no context the box the answer designates (its
// byte 0) for 38 and 45 only; (box code, the answer's designation, its
// data, the data's size, the answer code) -> the code key_loop goes on with, 0 to wait again, -1 when
// the designation names no list of the box (no error number is 1), or a
// negative error.
using ListEventFn = int (*)(int box, const uint8_t* desig, const uint8_t* data, int size, int code);
void set_list_event_fn(ListEventFn fn);
// Makes the channel's dialog wait (cli_dlg) key_loop with no input context.
void scr_dlg_reg();
void key_set(int code, KeyRunner run);

// ---- screen messages (screen_messages.cpp) ------------------------------------
//
// Designations from protocol level 2: four bytes, the page's prefix (box
// code, tab index) then the field's or column's client code (its 1-based
// ordinal as BE16; a block's is its field's), and the row as number (0 for
// a plain field). Below level 2: the page's prefix followed by the field's
// client code (its name, pg_decl0) or, for a block cell, the block's name,
// with the row and the column's display position as numbers.

// fld_desig: the designation of a field (block: of its current cell).
FieldDesig fld_desig(const ScreenPage* p, const PageBlock* b, const PageField* f);
// The designation of a block as a whole (numbers 0).
FieldDesig blk_desig(const PageBlock* b);
// 17/70 (17/71 for a text above 255 characters or a binary): the value of
// the context's field (for a block, of its current cell) unless not forced
// and the client shows it already (set 3); then set 3 marks it shown.
// Code byte: the context's box. Returns 0 or the channel's error.
int fld_value(InputCtx* ctx, TypedValue* value, int force);
// The same message for field f of page p (block b: its current cell),
// code byte `box`, without marking anything shown (a column's title).
int fld_sendval(const ScreenPage* p, const PageBlock* b, const PageField* f, TypedValue* value, int box);
// 14/68: a state byte for the field designated (14/69 for an old client
// when the designation's second number is not 0).
int fld_state68(const FieldDesig* d, int state);
// 14/31: the state byte of a field.
int fld_state31(const ScreenPage* p, const PageField* f, const PageBlock* b, int state);
// 14/67: the field's format text.
int fld_text67(const FieldDesig* d, const char* text);
// Block scrolling (kind 10 rows removed, 11 rows added, other kinds sent
// as they are). Rows removed from a full block are preceded by 14/11
// (known rows, 1); rows added that fill the block by 14/10 (known rows +
// 1, 1), rows added below the capacity by nothing. Only the rows the
// client knows are removed (none, and nothing sent, for rows past them).
// Returns the block's new count of rows known to the client (never
// negative), or a negative error.
int blk_scroll(PageBlock* b, int kind, int first, int count);
// The block input mode message (14/38, 17/21 for a box page).
int blk_mode(InputCtx* ctx, PageBlock* b, int mode);
// The filled rows become min(capacity, n).
void blk_clip(PageBlock* b, int n);
// 14/1/94: the function-key labels of the event block (or the one "no
// label" message). Returns 0 or the channel's error.
int key_labels(EventBlock* events);
// Sends the page to the client once it is attached to a box: the field
// kinds and client codes, the blocks' rows per page; below level 2 the
// page's declaration (pg_decl0). Returns 0 or pg_decl0's error.
int pg_send(int page);
// A display pass without events over the whole page (the fields' values
// not yet shown, the blocks' known rows and their cells); the field engine
// runs the full passes. Returns 0 or the first error.
int pg_display(int page);

// ---- the old-client driver (old_client.cpp) -----------------------------------
//
// The screen driver of clients below protocol level 2: every operation
// sends nothing and returns 0 from level 2. a is an object's client
// number (sent as BE32), b and c positions or sizes, v a byte.

int drv_value(int32_t a, int b, int c, int v);                      // 14/1/26
int drv_text(int32_t a, int b, int c, const char16_t* text);        // 14/1/81
// A field declared from its display format (`type` the field's storage
// type): 14/1/29, 23 (and 24 an entry), 25, 31, 32 or 30. *width: the width
// to send, 0 to work it out; on return the width sent. Returns the
// operation number sent (the field's kind), 0 for a format that starts with
// "-" or an image without "width/height" data, or a negative error.
int drv_decl(int32_t a, int* width, const char* format, const char* data, const char16_t* label,
             int type);
int drv_label(int32_t a, const char16_t* label, const char16_t* help, int help_no);  // 14/1/20
int drv_frame(int32_t a, int b, int c, const char* text, int v);     // 14/1/21
int drv_field2(int32_t a, int32_t e, int c, int v, const char16_t* text, int u);  // 14/1/22
int drv_clear(int32_t a, int b, int c);                             // 14/1/27
// 14/1/op with the box's code byte: the geometry, v, 0 0.
int drv_window(int code, int op, int v, const int32_t geom[4]);
// 14/2, then the client's one-byte answer (returned).
int drv_cursor(int32_t a, int32_t a2, int c, int d);
// 14/4: a designation and its text.
int drv_desigtext(const FieldDesig* d, const char16_t* text);
// 14/73 (14/75 when the designation has numbers) with the designation and
// the help text, 14/72 (14/74) with the second help text; nothing for a
// text that is null or empty.
int drv_helps(const char16_t* help, const char16_t* help2, const FieldDesig* d);
// 14/3 for each of n fields: its designation, the byte 1 and BE16 of its
// state + 1024.
int drv_states(const FieldDesig* d, const int* states, int n);
// 14/1/37 (BE32 a, BE16 c, BE16 d, byte v), then 14/2 (g, a, 0, 0):
// returns the byte answered.
int drv_cursorfield(int32_t g, int32_t a, int v, int c, int d);
// 14/1/28 (BE32 a, the text, an empty text), then 14/2 (g, a, 0, 0):
// returns the byte answered.
int drv_labeltext(int32_t g, int32_t a, const char16_t* text);
// An old client's help texts (pg_helps: drv_helps) and designation texts
// (pg_desigs: drv_desigtext) of a live page sent to it: for each field and
// each block column (its designation at row 0) whose declaration's
// expression pair gives a non-empty text, the first expression the help
// text, the second the designation text (an expression that fails, or
// gives no text, sends nothing). Return 0 or the first send's error.
int pg_helps(int page);
int pg_desigs(int page);
// A formula shown in window w: below level 2 14/1/39 with the text (code
// byte w); from level 2 14/1/87 on the window's designation with
// "&FORMULA" and the text as the long text.
int cli_formula(int w, const char* text);
// A field definition for window w: 14/1/40 (code byte w), from level 2
// the window's designation, texts 1 and 2 (8-bit), 3, the number (BE16),
// texts 4 and 5.
int cli_field(int w, const char* t1, const char* t2, const char16_t* t3, int number, const char16_t* t4,
              const char16_t* t5);
// An old client's list: 14/1/33 (BE32 number, BE16 x, BE16 y, byte v)
// and one column of it, 14/1/34 (BE32 number, byte v, BE16 32 for a
// number or a date else 4 x length, the type's low byte, 0, the title).
int fld_msg33(int32_t number, int x, int y, int v);
int fld_msg34(int32_t number, int v, const char16_t* text, int type, int length);
// The local menu of slot `slot` for the format text after the kind letter
// ("S12", "A3" or a plain number): below level 2 sent as 14/1/36 and one
// 14/66 an entry. Returns the key n + 256 x c (c: 'S', 'A' or 'L').
int lst_menu(int slot, const char* after);
// Names entry `entry` of the page's old-client table: the client's byte
// for (entry's number, object, line, col) appended to its name. Returns the
// byte; 31 "FN_RAT" for a name above 11 characters.
int fn_rat(ScreenPage* p, int entry, int32_t object, int line, int col, char* name_out);
// Declares the page to an old client: its window, boxes, texts, titles,
// fields (their kind: the declaration's operation; their client code: the
// field's name), blocks (frame, and each column declared with its display
// position as code) and window node; the old-client table filled. Nothing
// from level 2. Returns 0 or the first error.
int pg_decl0(int page);

// ---- screen system variables (screen_sysvars.cpp) --------------------------

constexpr int kSvIndice = 38;
constexpr int kSvMkstat = 64;

// The storage of the screen variables (machine order, texts NUL-ended).
struct ScreenVars {
  int16_t tmrlig, indice, nolign, nolign1, mkstat, tmrmxl, tmrgtb;
  char zoncou[13], zonsor[13], currbox[13];
  char zonsui[256], tmrkpg[256], tmrksp[256];
};
ScreenVars& scr_sv();

// ini_msk: registers the screen variables (all but 22 and 23) with their
// initial values, the key handlers 16 and 17, the block-variable accessor
// with the variable layer (the two 4096-byte buffers of binary and long
// values are made at their first use). Returns 0 or the first
// registration's error.
int ini_msk();
// ini_calc: registers tmrkpg (22, "!calculette") and tmrksp (23,
// "CALCULETTE"). Returns 0 or the registration's error.
int ini_calc();

// The mask built-ins (varmode, varinit, maskcou .. masksiz) stored in a
// node table. Returns 0 or node_set's error.
int mask_nodes(NodeTable* t);
// The page a field operation is processing (maskcou), 0 when none.
void scr_set_curpage(int page);

// The resolver and hook of class kind M: the page (1..80) whose
// abbreviation is the one `name` stands for (pg_abbr), 0 when none; the
// variable class of page `page`, 0 when it holds no screen.
int scr_resolve(const char* name);
int scr_hook(int page);

}  // namespace tmr
