// table_stmts.h - the statements that read and write tables: File, Default,
// Read, Readlock, Look, Write, Rewrite, Update, Delete and Filter, and the
// decoding of their table operands.
//
// Each statement is an executor (lang/exec/exec_table.h): it receives the
// running unit and the index of its instruction and returns the next index
// or a negative error. After every record request the answer's status goes
// to the system variable `fstat` (0 found, 1 locked by another session, 2
// a record near the one asked, 3 and above nothing read - for Write a
// duplicate key); a request that fails leaves `fstat` as it was.
//
// Instruction forms (variant word, then operands):
//   record statements 309 the first operand is a variable node naming the
//                     table's field class and a key ([F]KEY or [F]KEY(n));
//                     311 a reference to the table's class alone; 322 a
//                     class reference (0: the current table). The second
//                     operand carries the mode code in its low byte, the
//                     third the key values (a node chain).
//   Read/Readlock     176 (Nohint) and 179 (Hint, second operand the key
//                     name) and 255 (With lockwait, second operand the
//                     retries) wrap the read instruction in their first
//                     operand.
//   Write             first operand a class reference (0: current table).
//   Delete            first operand the class, second the condition (a key
//                     compare on Curr without values, with or without a
//                     key: the current record, and nothing else).
//   Update            first operand the selection node 321 (class,
//                     condition - without Where a key compare on Curr:
//                     the current record - order), third the assignments.
//   Filter            second operand the selection node 321.
//   File              first operand the chain of table items; variant 75
//                     or 76 (Global / Local) opens at the next call level.
//   Default           see default_i.
//
// Mode codes (low byte of the second operand) to read modes: 0 none (4);
// 1..10 modes 0..9; 11..14 modes 6..9; 15 mode 5; 16..21 mode 0; 22 mode
// 8; 23 mode 9; the keywords First 28 (0), Last 29 (1), Prev 30 (3), Nxt
// 31 (2) and Curr 35 (4) as the compiler writes them.
//
// NOTES
// - Where conditions, Order By keys and named hint keys are translated by
//   the Where room; its services are installed with tab_set_where. Until
//   they are, a statement that needs one fails with error 4 "Where".
#pragma once

#include <cstdint>

#include "core/tables/tables.h"
#include "core/units/units.h"
#include "data/table_open/table_open.h"

namespace tmr {

// The decoded table operand of a record statement.
struct TabOperand {
  uint8_t kv[kKeyValSize];  // key value
  int slot;
  int key;
  int count;   // number of key values (key parts)
  int mode;    // read mode, -1 when the statement names none
  int flags;   // request flags
};

// The services of the Where room (each may be null: error 4 "Where").
struct TabWhere {
  // Translates condition `node` of unit u and attaches it to the table.
  // Returns the formula number (> 0) or an error.
  int (*snd_wher)(int slot, CodeUnit* u, int node);
  // Detaches formula `number` from the table. Returns 0 or an error.
  int (*del_wher)(int slot, int number);
  // Attaches a Where condition and an Order By key as a pair of handles
  // (both cleared first). Returns the key number or the Where result.
  int (*fil_wher)(int slot, CodeUnit* u, int where, int order, int16_t* whandle,
                  int16_t* khandle);
  // The server key number of the key named `name` (a dynamic or a
  // description key), or error 21 named by it.
  int (*fnd_dkey)(int slot, const char* name);
  // Translates the assignment chain from instruction `first` of src into
  // unit nu for the server. Returns the root node, 0 for none, or an error.
  int (*tr_upd)(CodeUnit* nu, int slot, CodeUnit* src, int first);
  // Attaches "the current record" (the row the server last read) to the
  // table. Returns the formula number or an error.
  int (*snd_curr)(int slot);
  // Releases dynamic key `dkey` of the table (0: nothing). Returns 0 or an
  // error.
  int (*del_grakey)(int slot, int dkey);
};
void tab_set_where(const TabWhere* w);
const TabWhere& tab_where();

// ---- operands (tab_operand.cpp) ----

// Node n of unit u, null for a number outside the unit's node pool (the
// statements never follow a node number they have not checked).
ExprNode* tab_node(const CodeUnit* u, int n);

// True when node `node` of u is a key compare on Curr without values (the
// compiler's condition of a Delete without key or condition and of an
// Update without Where, or Key name Curr): the current record alone.
bool tab_current(const CodeUnit* u, int node);

// The read mode of a mode code (the table above), -1 for none or an
// unknown code.
int tab_mode(int code);

// Decodes the table and key operand of instruction i: *slot receives the
// table (a slot passed in is used when the operand names no table; else
// the current table), *key the key (none named: the table's current key;
// an indirect reference: 0), *count the key parts (none named: current
// key length; no index: 0; one index n: n). Returns 0. Errors: 7 no table
// and no current table; 20 table not open; 21 unknown key (with its
// name); 8 an index outside 0..16; 55 more than one index.
int gt_filkey(CodeUnit* u, int i, int* slot, int* key, int* count);
// Mode, table, key and key value of instruction i into *op: the key value
// from the third operand's expressions, or from the current record when
// there are none. Returns 0 or the decoders' errors (55 more than 16
// values).
int gt_rdop(CodeUnit* u, int i, TabOperand* op);
// The hint of node `node`: no node 0; a Nohint node -2; else a text (error
// 10 "Hint"): empty -1, else the server key of that name (error 21).
int gt_keyarg(int slot, CodeUnit* u, int node);
// The slot of the table named by class reference `clref` of unit u (0:
// the current table). Errors: 7 no such table (with its class name); 20
// the table is not open; the class reference's own errors.
int gt_clslot(CodeUnit* u, int clref);

// Stores a status into `fstat` and returns it; a negative result is
// returned untouched and leaves `fstat` as it was.
int tab_fstat(int status);

// ---- executors ----
int delete_i(CodeUnit* u, int i);   // Delete (15)
int read_i(CodeUnit* u, int i);     // Read (16) and Readlock (43)
int write_i(CodeUnit* u, int i);    // Write (17)
int rewrite_i(CodeUnit* u, int i);  // Rewrite (18)
int look_i(CodeUnit* u, int i);     // Look (19)
int opfil_i(CodeUnit* u, int i);    // File (20)
int default_i(CodeUnit* u, int i);  // Default (57)
int filter_i(CodeUnit* u, int i);   // Filter (111)
int update_i(CodeUnit* u, int i);   // Update (149)

// ---- File (tab_file.cpp) ----

// Builds the open requests of the item chain starting at node `item` into
// reqs (room for `room`), `plain` 1 where only plain tables are allowed.
// Returns the request count. Errors: 29 more items than MAXFILE; 26
// "file_i" an item without name nor abbreviation; 10 a name that is not a
// text; 5 clauses on an abbreviation-only item; 4 a From form or clauses
// where only plain tables are allowed; ini_fio's and ini_wof's errors.
// `where` and `order` (room entries each, may be null) receive each
// request's Where and Order By nodes.
int file_i(CodeUnit* u, int item, FilOpen* reqs, int room, int plain, int* where, int* order);
// The From form of a 320 item into req. Errors: 10, 26 "ini_fio", 26
// "ini_fio(abv)", crevtb's.
int ini_fio(CodeUnit* u, int node, FilOpen* req, ZoneHandle zone);
// The clauses of an item (the chain after its class: Where, Order By,
// fields) into req, where, order. Errors: 4, 26 "ini_wof(fld)", stvaran's.
int ini_wof(CodeUnit* u, int chain, FilOpen* req, int plain, int* where, int* order,
            ZoneHandle zone);
// Argument records of a virtual table's variable list (each must be a
// variable reference: 26 "crevtb"). Returns the variable count.
int crevtb(CodeUnit* u, int chain, FilOpen* req);
// The field of a virtual table from a declaration node: the variable's
// name and type, the element count and the size. Errors: 55 "stvaran"
// more than one index; 8 "stvaran" a count below 1; 50 "stvaran" a size
// outside 0..255.
int stvaran(CodeUnit* u, int node, FldDesc* f);

// ---- registration (tab_reg.cpp) ----

// Stores the executors of the table statements in the executor table.
// Returns 0 or exec_reg's error.
int tbl_exec_reg();

}  // namespace tmr
