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

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/values/values.h"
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
  uint8_t page;
  char name[kVarNameLen + 1];
};

// One field (visual order); for a block, the block's field.
struct PageField {
  PageVar* pv;
  uint16_t occ;      // occurrence; for a block field the block number
  uint16_t node;     // the field's ScreenField (or ScreenBlock) node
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

struct ScreenPage {
  int32_t win_value;        // window control: client value
  char win_desig[kCodeLen]; // and designation of the page's window node
  CodeUnit unit;            // the compiled screen
  PageField* fields;
  PageBlock* blocks;
  FieldDesig* desigs;       // designation table (entry 0: the page's prefix)
  int ndesigs;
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
// with the variable layer, and the two 4096-byte buffers. Returns 0 or the
// first registration's or allocation's error.
int ini_msk();
// ini_calc: registers tmrkpg (22, "!calculette") and tmrksp (23,
// "CALCULETTE"). Returns 0 or the registration's error.
int ini_calc();

// The resolver and hook of class kind M: the page (1..80) of the first
// live page whose screen name is `name`, 0 when none; the variable class
// of page `page`, 0 when it holds no screen.
int scr_resolve(const char* name);
int scr_hook(int page);

}  // namespace tmr
