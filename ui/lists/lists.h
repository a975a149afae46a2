// lists.h - list boxes over tables and the list statements: a list box
// shows the records of a table read through a key, one row per record and
// one column per column expression; the user's choice brings the chosen
// record back into the table's record buffer.
//
// Instruction operands as the compiler writes them:
//   Choose   op1 a node 24: oper the selection (the table's class
//            reference, its Where condition, its Order By), first the
//            column items, second the size pair (x, y); op2 the title;
//            op3 the condition of the row shown chosen (Starting At);
//            variant the key argument (Hint Key / Nohint)
//   column item (334): oper the column expressions, first its second
//            text (Using), second its title (Titled)
//
// Messages (from level 2; designation: the box's code, 34, 1):
//   14/1/87  | designation | "&CHOOSE" | "" | "" | title ";x;y"
//   14/1/42  | designation | 1 or 0 | BE16 n | second texts or titles
//            (a count byte and the packed values)
//   14/36    | designation                        (the rows begin)
//   14/1/43  | designation | BE16 row | 0 | empty text | BE16 n | count
//            byte and packed column values | BE16 n | key value | BE16 1 | 0
//   17/16    | designation, answered by one byte (0: stop sending rows)
//   14/37    | designation                        (the rows end)
//   14/46    | designation | BE16 n | key       (the row shown chosen)
//   14/30    | designation, answered until 7, 28, 45, 48 or 49; the
//            answer's data is the key of the row chosen
//   14/45    | designation                        (a box's list emptied)
//   17/24    | designation (Pick), answered until 7, 28, 37, 41 or 43
// A pick list (mode 1) is sent one key level at a time: Fillbox sends one
// row a value of the key's first part, the client's 38 with the key of a
// row the rows of the next level under it, down to the leaves (the whole
// key). A row's byte after its number is 1 above the leaves (no values,
// its count byte 0 alone); its text is its key level's column, its key
// the key up to that level, and the rows sent under a row carry that
// row's key (BE16 500 and the key value) instead of the single 0. The
// other columns of a leaf are packed. A pick list is neither asked nor
// limited by tmrmxl.
// A tree list (Treebox ... With [T]K = expressions) reads through key K
// and its rows are records: Fillbox sends the children of the current
// record (the records whose key starts with the expressions' value over
// it), the client's 38 with a row's key the children of that row's
// record. A tree row has the byte 1, its first column as its text, its
// whole key; the rows are limited by tmrmxl, never asked.
//
// A key answered by the client is taken only when it is a well-formed key
// value equal to the key of a row sent to that list: the client cannot
// bring back a record the list's condition left out.
#pragma once

#include <cstdint>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "ui/messages/messages.h"

namespace tmr {

constexpr int kListCols = 17;       // columns of a list at most
constexpr int kListNameLen = 12;    // characters of a list's name
constexpr int kListTitleLen = 256;  // characters of a list's title
constexpr int kListTextRoom = 498;  // bytes of the title and second-text lists

// A list box: the table and key it reads, its column expressions (nodes
// of `unit`) and the keys of the rows sent to the client.
struct ListBoxDesc {
  int slot;                 // the open table listed
  ZoneHandle table;         // its zone when the list was made: the table
                            // itself (a slot closed and opened again for
                            // another table has another zone)
  char abbr[5];             // its abbreviation (the error's name)
  int32_t x, y;             // size
  int key;                  // key read (1 when the table gives 0)
  int hint;                 // the key argument (gt_keyarg)
  int fixed;                // leading key parts shown as columns
  int tree;                 // a tree list: the first node of its hierarchy
                            // expressions (the key of a record's children)
  int first_count;          // rows of the first fill
  int sent_count;           // rows of the last fill
  CodeUnit* unit;           // the unit holding the column expressions
  uint16_t cols[kListCols];
  uint16_t col_titles[kListCols];  // title node of each column (0 none)
  // A column naming a part of a key of the table: that key and part (1..),
  // else 0.
  uint8_t colkey[kListCols], colpart[kListCols];
  int ncols;
  bool values;              // rows sent as their values (old clients)
  int mode;                 // 1: a list of Pickbox, Leftbox or Treebox
  FieldDesig desig;
  char16_t title[kListTitleLen + 1];
  char name[kListNameLen + 1];
  // The column titles and second texts as the client takes them: a
  // value count, then the packed texts (lengths in bytes).
  uint8_t titles[kListTextRoom], seconds[kListTextRoom];
  int titles_len, seconds_len;
  // The keys sent, one after the other as (BE16 length, bytes), in `zone`.
  ZoneHandle zone;
  uint8_t* sent;
  int32_t sent_len, sent_cap;
};

// The value of column c: its expression's, or the key part it names.
int lst_colval(const ListBoxDesc* d, int c, TypedValue* v);

// The values of the columns after the first `skip`: a count byte, then
// the packed values (a value that does not fit ends the row). Returns the
// bytes, or a column's error.
int lst_pack(ListBoxDesc* d, int skip, uint8_t* out, int room);

// Binds the list to the table open in `slot` (lst_slot finds it again).
void lst_bind(ListBoxDesc* d, int slot);
// The slot of the list's table: error 7 with the table's abbreviation
// when that table was closed since (even when its slot now holds another
// table).
int lst_slot(const ListBoxDesc* d);

// Forgets the keys sent (the zone's block freed).
void lst_forget(ListBoxDesc* d);
// Records the key of a row sent. Returns 0 or 31 when the zone has no room.
int lst_remember(ListBoxDesc* d, const uint8_t* kv, int len);

// The reader of a chosen row answered by the client: data as cli_wait
// fills it (BE16 length, then the bytes, size bytes in all). Checks that
// the bytes form one key value (a part count 1..16 and that many packed
// values, nothing after them) - for a list whose rows were sent as their
// values (old clients), a value count up to the column count and that many
// values - and that the list sent a row of that key or those values; the
// bytes go to kv (kKeyValSize bytes, zero-filled). Returns their length,
// or error 30 "lst_take" (a length past the data, malformed bytes, a row
// not sent).
int lst_answer(const ListBoxDesc* d, const uint8_t* data, int size, uint8_t* kv);

// Fills the list from its table: the rows read through the key (at most
// tmrmxl for a list of mode 0), a row message each; every x / 8 rows
// (10 below x = 8) the client is asked whether to go on. With condition
// node `cond` of u, the first row for which it holds is the chosen one:
// its key into chosen (kKeyValSize bytes) and its length into
// *chosen_len. Returns the rows sent or a negative error (the selection is
// ended in every case).
int lst_fill(ListBoxDesc* d, CodeUnit* u, int cond, uint8_t* chosen, int* chosen_len);

// More rows (the client's code 38): the rows after those sent, sent as
// lst_fill sends them (numbered on, asked every x / 8 rows, within
// tmrmxl). Returns the rows added or a negative error.
int lst_more(ListBoxDesc* d);

// The rows under the row of key kv (a key the list sent, lst_answer): for
// a tree list the children of that record (the records whose key starts
// with the hierarchy expressions' value over it), for a pick list the key
// level after kv's (one row a value of that level, the leaves with their
// values), numbered on after the rows sent, each carrying kv; for other
// lists the rows after those sent (lst_more). Returns the rows added or a
// negative error.
int lst_expand(ListBoxDesc* d, const uint8_t* kv);

// 14/46 (flag 1) or 14/49 (flag 0): data sent to the list (for a list
// whose rows are sent as their values, 14/40 or 14/41).
int lst_send(const ListBoxDesc* d, const uint8_t* data, int len, int flag);

// Reads the record of key kv through the list's key (a table that is
// read in order only: its records in turn up to that key). Returns the
// read status (0 found, 4 none) or the read's error.
int lst_seek(ListBoxDesc* d, const uint8_t* kv);
// Brings the row answered back (lst_answer): the record of its key read
// through the list's key, or for a list whose rows are sent as their
// values, those values stored (lst_take0). Returns the read status (0
// found), or lst_answer's, the read's or the store's errors.
int lst_take(ListBoxDesc* d, const uint8_t* data, int size);

// Stores the values of a row answered (as lst_answer gives them: a count
// and packed values) into the column expressions that are variables or
// table fields, in column order; other columns are passed over. Each value
// goes through the variable layer, which checks its type and length.
// Returns 0 or the first error.
int lst_take0(ListBoxDesc* d, const uint8_t* row, int len);

// Old clients (below level 2): the declaration of a list under `number`:
// 14/1/33 (BE32 number, BE16 x, BE16 y, the flag) and one 14/1/34 a
// column (its number from 1, its title, its value's type and a length of
// at least 5); of a pick list: 14/1/41 (number, x, y, flag) and two
// 14/1/42 (BE32 number, 1 then 0, BE16 length, the second texts then the
// titles). Return 0 or the first error.
int lst_decl0list(int32_t number, const ListBoxDesc* d, CodeUnit* u, int flag);
int lst_decl0pick(int32_t number, const ListBoxDesc* d, int flag);

// Builds the descriptor of a column list: the column items from node
// `items` of u (more than 17 columns: error 50 named `who`; a title or
// second text that is not a text: error 10; a column naming a key of the
// list's table shows the key part its index gives: error 26 "ld_wsl"
// without index, 55 with the key's name for another index count or a
// part the key does not have), the size pair `size`, the
// title node `title` (0 none). Returns 0 or an error.
int ld_wsl(ListBoxDesc* d, CodeUnit* u, int items, int size, int title, const char* who);

int choose_i(CodeUnit* u, int i);
// Listbox, Pickbox (a list of mode 1: its key's parts are its first
// columns), Treebox (mode 1, over the table of its hierarchy key): the
// list declared in a box of its own named by the statement (its index in
// the box: the designation's second byte); the table is the current one.
// Fillbox: the list emptied (14/45) and filled again (through the key its
// argument names, from then on). Pick: 17/24, the row of the key answered
// brought back; a 38 sends the rows under the row of its key
// (lst_expand). Setlbox, Dislbox: the
// current record's key sent (14/46, 14/49). A box or list not open is
// error 36.
int listbox_i(CodeUnit* u, int i);
int fillbox_i(CodeUnit* u, int i);
int pick_i(CodeUnit* u, int i);
int setlbox_i(CodeUnit* u, int i);  // Setlbox, Dislbox

// Takes the answers of a box's lists during an input pass
// (set_list_event_fn): an answer whose designation names a list of the
// box: 38 sends more rows (lst_more), 27, 28, 36, 37, 48 and 49 bring the
// row answered back (a row the list did not send is not taken); the pass
// then waits again. 45 with a key brings its row back, makes the list the
// current one and goes on as the pass's code 45; 45 without a key and
// other codes go on as the pass's codes.
void lst_event_reg();

// Builds the lists of a dialog box for Dlgbox (set_box_list_fn): a
// list item declared as by Listbox or Pickbox, in the box's zone; from
// level 2 designated (box, 34, its position from 1), below level 2 by the
// number the client answers for box x 65536 + position + 8448 (a pick
// list: + 10496). Fillbox, Pick, Setlbox and Dislbox reach it by the box's
// and the list's names.
void lst_dialog_reg();

// Stores the executors of the list statements in the executor table and
// the builder of a dialog box's lists.
int lst_stmts_reg();

}  // namespace tmr
