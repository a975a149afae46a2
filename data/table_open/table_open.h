// table_open.h - opening tables: the description files FIL/<name>.fde
// read into open-table descriptors, and the default server of description
// files (TMRHSD).
#pragma once

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "data/table_open/fde_format.h"

namespace tmr {

// The reference of FIL/<name>.fde (TMRHSD as default server). Returns
// fn_build's result or its error.
int fde_ref(const char* name, FileRef& ref);

// Reads FIL/<name>.fde into *d (cleared first): title, record length,
// abbreviation, view flag, path, kind, the name (the file's full name
// without its suffix), the fields and the keys (server key = position),
// allocated in `zone`. Returns 0. Errors: those of fde_parse (19 named by
// the path, 26 "Controle Taille Enreg"); the open and read errors of the
// file.
int rd_fde(FilDesc* d, const char* name, ZoneHandle zone);
// rd_fde, giving also the header's sub-type letter in *subtype (not null).
int rd_fdex(FilDesc* d, const char* name, ZoneHandle zone, char* subtype);
// Builds the open-table descriptor *d (cleared first) from a description
// held in memory: title, record length, abbreviation, view flag, path,
// kind, the fields and the keys (server key = position) allocated in
// `zone`; the name is left empty. Returns 0 or the zone's memory error.
int fil_fromfde(FilDesc* d, const FdeDesc& fd, ZoneHandle zone);

// ---- the journal of a restructure (swap_journal.cpp) ---------------------
//
// A restructure of a local table (tabsync) keeps FIL/<name>.swp while it
// works: step 1 while the work table is made, step 2 once the work table
// and the new description FIL/<name>.fdn are complete. The table is read
// under its name with all its rows at every moment: in its old form until
// step 2, then (once finished) in its new form.

//
// A restructure of a data server's table (kinds 2, 4, 5) keeps the same
// journal; the restructuring engine, which speaks to the servers, settles
// it (swp_finish leaves it alone): step 1 while the work table is made,
// step 2 once it and FIL/<name>.fdn are complete and the swap (the table
// renamed to `backup`, the work table to the name, the backup dropped)
// begins.

struct SwapJournal {
  int step;          // 1 making the work table, 2 complete
  int kind;          // table kind (0, 1; 2, 4, 5 for a data server's table)
  int pid;           // the restructuring process (its temporary files)
  char work[256];    // the work table's name
  char backup[256];  // data servers: the name the old table takes aside
};

// Writes the journal of table `name` (whole, then renamed over the old
// one; synced unless TMRNOSYNC). Returns 0 or the error named by `name`.
int swp_put(const char* name, const SwapJournal& j);
// Reads the journal of `name`. Returns 1 (in *j), 0 when there is none,
// error 19 named by its path for a journal that is not one, read errors.
int swp_get(const char* name, SwapJournal* j);
// Finishes a restructure of `name` left at step 2: the work table renamed
// over the table, FIL/<name>.fdn over its description, the temporary
// files and the journal removed (each step only when still to do). A
// journal at step 1, and a data server's journal, are left alone. Returns
// 0 or the first error.
int swp_finish(const char* name);
// The end of a finished restructure, whatever the kind: FIL/<name>.fdn
// over its description (when still there), the temporary files and the
// journal removed. Returns 0 or the first error.
int swp_done(const char* name);
// What a new restructuring run does first: finishes a journal at step 2;
// undoes one at step 1 (the work table dropped, the new description and
// the temporary files removed, the journal removed). Returns 0 or error.
int swp_settle(const char* name);
// Undoes the restructure of `name` whatever its step, while the work table
// still has its own name: the work table dropped, FIL/<name>.fdn, the
// temporary files and the journal removed. Returns 0 or the first error.
int swp_undo(const char* name);

// ---- opening (fil_open.cpp, fil_classes.cpp) ------------------------------

// One open request (File builds up to MAXFILE of them).
struct FilOpen {
  char (*fldnames)[16];   // system-command tables: the field names
  FldDesc* fields;        // virtual tables: the fields built from the variables
  int vars;               // virtual tables: the pending variable list (vtb_put)
  int16_t nfields;        // fields given (kinds 3 and 6)
  int16_t flags;          // open flags sent to the server
  uint8_t slot;           // filled by the open (0 before)
  uint8_t kind;           // table kind; 0 until the description says otherwise
  char name[256];         // table name, or the command of kind 3
  char abbr[5];           // empty: from the description file
};

// Opens every request not yet open and fills each one's slot (count 0
// means 1). Returns 0. Errors: 29 for a count between 1 and 255 above
// MAXFILE, 26 "opifnot" for another count; 20 with the abbreviation for a
// request by abbreviation alone that names no open table; 29 with the name
// when no slot can be had; fnd_cached's 28; fil_load's errors (the zone
// made for the request is freed, the slot stays free).
int opifnot(FilOpen* reqs, int count, int level);
// One request for `name` and `abbr` (flag 0x20 when the name's part after
// its first "." - or the whole name - equals tmrtlk's value, given as
// `tlk`, may be null). Returns the slot or the error of opifnot.
int opn_filnam(const char* name, const char* abbr, int level, const char* tlk);
// Builds the descriptor of one request in `zone`, opens the table on its
// server and installs it in `slot`: kinds 3 and 6 from the request, the
// others from FIL/<name>.fde (a name holding "/", "\" or ".." is refused
// with error 26 named by it; a description of kind 6 with error 26
// "fil_load"). Kinds above 6: error 26 "fil_load".
int fil_load(FilOpen* req, int slot, ZoneHandle zone, int level);
// Installs a copy of d (in `zone`) in `slot` and opens the table on its
// server (once more after closing the unnamed tables of its kind when the
// server answers 29 or 60), then builds its classes. Errors: 28 "fil_ld"
// for a slot held by a table in use; the open's and classes' errors.
int fil_ld(FilDesc* d, ZoneHandle zone, int slot, const char* abbr, int flags, int level,
           const char* number);
// Declares the `nfields` fields of a description in field class `cls`,
// each at its record offset (packed fields through io_ibm). Returns 0;
// dcl_var's errors; E_INVALID named by `who` when a field does not land at
// its offset (the fields before it stay declared).
int dcl_fields(int cls, const FldDesc* fields, int nfields, const char* who);
// Builds the field class (its data area becomes the record buffer) and the
// table-variable class of the table in `slot`. Returns 0 or the error.
int mk_filcla(FilDesc* d, int slot);
// Releases both classes (their zone is the table's). Returns 0.
int rel_filcla(FilDesc* d);
// Compiles the description's keys into a unit of the table's zone (field
// references under descending items where a part is descending) and
// declares them on the server; each key's server number is the answer's.
int ld_keyexp(int slot);
// Resets a reused table: reset command (kinds 1, 2, 4, 5), the condition
// and key of the last File and the column selection dropped, current key
// 1 (0 without keys), current length 0, every field cleared.
int fil_reset(int slot);
// The Links made on table `slot`: keep 1 marks each in use (its zone kept,
// as its base is), keep 0 closes each (released on the server, slot
// freed). Returns 0; error 20 for a slot that is not open.
int fil_keeplnk(int slot, int keep);
// Fills an empty abbreviation from the description file's header.
int rd_fdeabr(FilOpen* req);
// The part of the description's path before "!" ("" when none), into out.
void gt_filapl(const FilDesc* d, char out[256]);
// The registration of the in-process drivers (system-command, virtual,
// text and binary tables) and of the server node table of their formulas,
// which the table client runs when it starts (fsr_set_drivers).
int tbl_drivers();
// Installs the slot layer's hooks: closing a table on its server,
// releasing a Link (lnk_close) and releasing its classes when its slot is
// cleared; and the drivers' registration in the table client.
void fil_hooks();
// The start-up of the table layer (the runtime's and tabsync's): fil_hooks,
// the table kinds, fsrint, then the connector of the data servers
// (fsr_srvcon). Returns 0 or the first error.
int tbl_start();
// Closes every open table (session end). Returns 0 or lib_fils's error.
int fil_endall();

}  // namespace tmr

// The rest of the room's public interface.
#include "data/table_open/fde_format.h"
