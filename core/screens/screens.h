// screens.h - compiled screens: their records, the reader the runtime
// loads them with, and the writer of the screen compiler.
//
// A compiled screen ECR/<mask>.msk is a compiled-unit file (unit_writer.h)
// of type letter 'v' and sub-type 'L'. Its records are nodes of the unit's
// node pool (six 16-bit words: code, type word, operand, first argument,
// second argument, next); the unit's entry word is the root record.
//
//   code  record       type word       operand        first          second         next
//   0     ScreenRoot   folder|empty    fields         sized texts    plain texts    ScreenLists
//   0     ScreenLists  0               boxes          blocks         0              0
//   339   ScreenBox    folder|expr|empty  0           position pair  size pair      next box
//   337   SizedText    size pair       text expr      position pair  integer        next
//   338   PlainText    0               text expr      position pair  size pair      next
//   340   ScreenField  ExprPair        VarDecl        FieldPlace     instruction    next field
//   313   VarDecl      dim integer|0   name (ide)     storage type integer  length integer  0
//   313   FieldPlace   integer|0       position pair  expression list  integer      0
//   333   ExprPair     0 | column's leading expr  0   first expr     second expr    0
//   341   ScreenBlock  0               BlockName      BlockPlace     instruction    next block
//   313   BlockName    0               name (ide)     0              0              0
//   342   BlockPlace   integer|0       position pair  BlockBody      integer        0
//   342   BlockBody    expression list columns        rows pair      size pair      0
//   344   BlockColumn  ExprPair        VarDecl        ColumnPlace    instruction    next column
//   313   ColumnPlace  integer|0       0              expression list  0            0
//   343   FolderRec    0               0              position pair  size pair      0
//
// "integer" words are integer-pool indexes (0 = absent where the word is
// optional); a pair is two expression nodes, the first's next word naming
// the second. The next word of the second expression of every item's
// position pair names the box (339) that encloses the item; the screen's
// own box keeps 0 there. An empty node has all its words 0.
//
// Order of the chains: fields, sized texts, plain texts and blocks run in
// the reverse of the source's order; boxes run in source order, the
// screen's own box first, each box before the boxes inside it; the columns
// of a block run in source order.
//
//   compiler: grammar tree --msk_flat--> records --scr_write--> .msk file
//   runtime:  .msk file --scr_load (ld_ctx)--> unit --scr_read--> ScreenImage
//
// NOTES
// - scr_read checks every word it follows: node, integer, identifier and
//   instruction references within their pools, the code of every record,
//   and chains that end (every record is taken once). Expressions are
//   handed on by node number: the evaluator reads them as it reads any
//   unit's expressions.
// - The image lives in the zone given to scr_read; it keeps node numbers,
//   pool indexes and the integers' values, never pointers into the unit.
#pragma once

#include <cstdint>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/units.h"

namespace tmr {

// ---- the file ----
constexpr char kScreenType = 'v';     // header type letter of a compiled screen
constexpr char kScreenSubtype = 'L';  // the sub-type the compiler writes
constexpr int kScreenMinFormat = 11;  // oldest format the runtime reads
constexpr char kScreenSrcType = 'V';  // header type letter of a screen source

// ---- record codes ----
constexpr int kScrRootCode = 0;    // ScreenRoot, ScreenLists, empty nodes
constexpr int kScrDeclCode = 313;  // VarDecl, FieldPlace, BlockName, ColumnPlace
constexpr int kScrPairCode = 333;  // ExprPair
constexpr int kScrSizedText = 337;
constexpr int kScrPlainText = 338;
constexpr int kScrBox = 339;
constexpr int kScrField = 340;
constexpr int kScrBlock = 341;
constexpr int kScrPlaceCode = 342;  // BlockPlace, BlockBody
constexpr int kScrFolder = 343;
constexpr int kScrColumn = 344;

// A pair of expression nodes (0, 0 when absent).
struct ScrPair {
  uint16_t first;
  uint16_t second;
};

// An integer of the integer pool: its index (0 = absent) and its value.
struct ScrInt {
  uint16_t index;
  int32_t value;  // 0 when absent
};

// A variable declaration (VarDecl).
struct ScrDecl {
  uint16_t node;
  uint16_t name;    // identifier offset
  ScrInt type;      // storage ValueType code
  ScrInt length;
  ScrInt dim;       // absent or 0: a single value
};

// A box (ScreenBox); boxes[0] is the screen's own box.
struct ScrBox {
  uint16_t node;
  uint16_t extra;   // type word: FolderRec, the box's expression or an empty node
  ScrPair pos;
  ScrPair size;
  uint16_t parent;  // node of the enclosing box, 0 for the screen's own box
};

// A text (SizedText or PlainText).
struct ScrText {
  uint16_t node;
  uint16_t code;    // kScrSizedText or kScrPlainText
  uint16_t text;    // the text's expression
  ScrPair pos;
  ScrPair size;
  ScrInt number;    // SizedText's integer (absent for a PlainText)
  uint16_t box;     // node of the enclosing box
};

// A field (ScreenField).
struct ScrField {
  uint16_t node;
  ScrDecl decl;
  uint16_t place;   // the FieldPlace node
  ScrPair pos;
  uint16_t formats; // first expression of the list (the display format)
  ScrInt number;    // FieldPlace's integer
  ScrInt option;    // FieldPlace's optional integer
  ScrPair exprs;    // ExprPair's first and second expressions
  uint16_t actions; // first instruction, 0 when none
  uint16_t box;
};

// A column of a block (BlockColumn).
struct ScrColumn {
  uint16_t node;
  uint16_t lead;    // the column's leading expression
  ScrDecl decl;
  uint16_t place;   // the ColumnPlace node
  uint16_t formats; // first expression of the list
  ScrInt option;    // ColumnPlace's optional integer
  ScrPair exprs;
  uint16_t actions;
};

// A block (ScreenBlock).
struct ScrBlock {
  uint16_t node;
  uint16_t name;    // identifier offset of the block's name
  uint16_t place;   // the BlockPlace node
  ScrPair pos;
  ScrInt number;    // BlockPlace's integer
  ScrInt option;    // BlockPlace's optional integer
  uint16_t body;    // the BlockBody node
  uint16_t options; // first expression of the body's list
  ScrPair rows;     // the pair opening the block's third line (row count first)
  ScrPair size;
  int first_column; // index of its first column in ScreenImage::columns
  int columns;      // its column count
  uint16_t actions;
  uint16_t box;
};

// A compiled screen as the runtime takes it. Arrays in chain order.
struct ScreenImage {
  uint16_t root;    // ScreenRoot node (the unit's entry word)
  uint16_t lists;   // ScreenLists node
  uint16_t folder;  // FolderRec node, 0 when the screen has none
  ScrPair folder_pos;
  ScrPair folder_size;
  ScrBox* boxes;
  int box_count;
  ScrField* fields;
  int field_count;
  ScrText* texts;   // the sized texts, then the plain texts
  int text_count;
  ScrBlock* blocks;
  int block_count;
  ScrColumn* columns;  // every block's columns, one block after the other
  int column_count;
};

// ---- runtime side ----

// Loads the compiled screen file `ref` into `u` (ld_ctx with format 11 or
// later and type letter 'v'); same contract and errors as ld_ctx.
int scr_load(CodeUnit* u, const FileRef& ref);

// Reads the records of the screen unit `u` into *out, its arrays allocated
// in `zone`. Returns 0. Errors: 19 named by the unit's name for any record
// that breaks the layout above (a reference outside its pool, a wrong
// code, a chain that loops or shares a record, a position pair without its
// second expression or whose box link is not a box); the zone layer's
// memory error. On failure *out is cleared and what was allocated freed.
int scr_read(const CodeUnit* u, ZoneHandle zone, ScreenImage* out);

// Frees the arrays of an image read by scr_read in `zone` and clears it.
void scr_free(ZoneHandle zone, ScreenImage* img);

// Name of identifier offset `off` of u ("" for 0 or an offset outside the
// pool).
const char* scr_name(const CodeUnit* u, int off);

// ---- field references written as text ----
//
// A text that names a field (zonsui, the texts of field lists) is read in
// one of two forms, never as an expression:
//   [ABBR]NAME(n)   a variable of the screens, with an optional page
//                   abbreviation in brackets and an optional occurrence
//                   (digits) in parentheses; blanks around the parts
//   n               a line number (digits alone)
// Names are upper-cased as the compiler stores them.

constexpr int kScrRefName = 255;  // longest name or abbreviation

struct ScrFieldRef {
  char abbr[kScrRefName + 1];  // "" when none was written
  char name[kScrRefName + 1];  // "" for a line number
  int32_t index;               // the occurrence written, -1 when none
  int32_t line;                // the line number form, else 0
};

// Reads `text` (8-bit, zero-ended) into *out. Returns 0. Errors, named by
// the text: 8 more than one index ("NAME(1,2)"); 5 any other text (empty,
// an expression, a sign, a number beyond 2147483647, a name too long).
int scr_fldref(const char* text, ScrFieldRef* out);

// ---- compiler side ----

// Reorganises the parsed screen in u (entry word = the screen's own
// ScreenBox, items chained through their boxes' operands) into the
// records above: links every item's position pair to its box, builds the
// lists, empties the boxes' item chains and makes ScreenLists and
// ScreenRoot (the new entry word; both without a position entry).
// Returns 0. Errors: 26 "msk_flat" for an entry word that is not a box, a
// reference outside the node pool or a chain that loops; the node pool's
// growth errors.
int msk_flat(CodeUnit* u);

// Writes u as the compiled screen file `path` (wr_unit: type 'v', sub-type
// 'L', the title and short text of the source's header). The previous file
// stays as it was on failure. Returns 0 or wr_unit's error.
int scr_write(const FileRef& path, const CodeUnit* u, const char* title,
              const char* text);

}  // namespace tmr
