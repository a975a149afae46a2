// table_client.h - the runtime's side of the table-server protocol: the
// in-process table servers, the connections to the table servers, the
// status of an answer (with the server's error text), the broadcasts to
// every connection, and one request builder per table command.
//
// Connections:
//
//   fsrint (start-up)           the drivers' registration (installed by
//     |                         the table layer), then in-process channels
//     |                         of kinds 0, 3, 6, 1
//     |                         (server slot 1; memory channels over two
//     |                          shared buffers, the dispatcher srv_cb as
//     v                          after-send callback), open database each
//   fsrcon(kind, server) -----> the channel of (server kind, server slot):
//     |                           in-process: found open; another server:
//     |                           the installed connector (fsr_srvcon:
//     |                           "" the launcher on pipes, a host its
//     |                           daemon; one channel per kind and server),
//     |                           else error 25 naming the server program
//     v
//   requests (table layer) ---> answer status: 0..127, or bit 7 set: the
//                               error text is fetched (command 10) and the
//                               error 256 - status reported with it
//   fsrfin (session end)  ----> disconnect (command 8) on every connection
//                               of kinds 1..6, no answer read
//
// Transactions: `tmrlog` is 1 between a successful begin and the next
// commit or rollback attempt; a connection made while it is 1 is sent
// begin at once, so that commit and rollback reach it.
//
// NOTES
// - The channel of a table (FilDesc.conn) is a channel number 0..49; its
//   server kind is in the channel's ident ((server kind x 256 + slot) x
//   65536), its table kind the position of the server kind in {2, 3, 4,
//   8, 10, 12} (1..6); server kind 0 (text tables) is in no broadcast.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/tables/tables.h"

namespace tmr {

struct VarDesc;  // lang/vars/var_desc.h

// ---- start-up and connections (fsr_start.cpp) ----------------------------

// The default server of description files and the session's service,
// which name the folder of the open-database request (hsd.cpp).

// Records the value of TMRHSD (null: none) as the default server of
// description files; at most 255 characters are kept.
void set_hsd(const char* text);
// The value kept by set_hsd ("" when none).
const char* hsd_value();
// The session's connection service ("" when none).
const char* svc_value();

// Connector of a server that is not served in process: (server kind,
// server name) -> channel number of an open connection, *fresh set to 1
// when the connection was made by this call (it then gets the open
// database request), or a negative error. Null until the server
// connections are installed.
using FsrConnector = int (*)(int srvkind, const char* server, int* fresh);
void fsr_set_connector(FsrConnector fn);
// The connector of the programs (installed by their start-up, tbl_start):
// the connection of server kind `srvkind` on the named server (consrv):
// the empty name the launcher of this machine on pipes, another name that
// host's listener daemon; an open connection of the same kind and server
// is given again (*fresh 0). Returns the channel number; consrv's errors
// (the launcher's refusal named by its text, error 24 when the server
// ends during the handshake), nothing left open.
int fsr_srvcon(int srvkind, const char* server, int* fresh);
// Release of the session's symbol locks, run by commit and rollback
// before they are broadcast (null: none).
void fsr_set_unlock(int (*fn)());

// The registration of the in-process drivers (kinds 3, 6, 0, 1) and of the
// server node table of their formulas, run by fsrint: installed at start-up
// by the table layer (data/table_open `tbl_drivers`), which lies above the
// drivers; the client itself knows none of them. Null: nothing registered.
void fsr_set_drivers(int (*fn)());

// Runs the drivers' registration (fsr_set_drivers), makes the in-process
// server's zone and buffers and opens the in-process channels of kinds 0,
// 3, 6 and 1 with the open-database request for the session folder.
// Returns 0; error 26 "fsrint" when a channel of that ident is already
// open; channel, memory and open-database errors.
int fsrint();

// The channel of table kind `kind` on `server` (empty: the session's
// server). Returns the channel number. Errors: 50 named by the server for
// a negative kind; 25 named by the server program ("stmora", "stmodbc",
// "stmudb", "stmcis", "stmsys") when the table needs a server process
// and no connector is installed; the connector's and open-database
// errors (a failed open database leaves no connection behind).
int fsrcon(int kind, const char* server);

// Open database (connection command 1) on channel c for table kind
// `kind`: the channel number, `stmmem`, the folder text. Returns the
// status, or error 6 "Stmmem" when stmmem is not registered, send and
// status errors.
int opn_db(const char* folder, int c, int kind);

// Reads an answer's status on channel c. Returns 0..127; for a status with
// bit 7 set, fetches the error text (connection command 10 of `kind`) and
// returns error 256 - status named by that text (no name when the second
// status is itself an error); the read error when no status can be read.
// The result is counted in the data-access statistics (fsrstat) while they
// are on: every table request's status is read here.
int fsrsta(int c, int kind);
// The same for the status byte `status` of an answer already had (an
// in-process read served by a direct call): its error text fetched on
// channel c as fsrsta does, the result counted.
int fsrsta_of(int c, int kind, int status);

// Connection command 8 on channel c (no answer).
int fsrdis(int c, int kind);
// Sends the two-byte connection command body[1] to every connection of a
// table kind 1..6 (body[0] set to each one's kind) and reads each status.
// Returns 0 or the first error (which stops the broadcast).
int fsrall(uint8_t* body, int n);
// Begin, commit, rollback on every connection. fsrtrb: error 49 when a
// transaction is open; the first failure stops it. fsrcom, fsrrol: error
// 48 when none is; sent to every connection even after one fails (the
// first error is returned), the flag cleared whatever the outcome.
int fsrtrb();
int fsrcom();
int fsrrol();
// 1 while a transaction is open.
int in_trans();
// Connection command 11 on every connection; 0 or the first error.
int fsrclr();
// Disconnect every connection of kinds 1..6, no answer read. Returns 0.
int fsrfin();
// Sets the request-trace flag (1 when `setting` is not null) and clears
// the origin text. Returns 0.
int fsrtrs(const char* setting);
// The origin text of the statement being run (255 characters), and the
// request-trace flag.
char* fsr_origin();
int fsr_tracing();
// While the request trace is on, the origin text becomes the position of
// instruction i of u, "%s(%i)": the process name (cut so that the line
// fits) and the line, counted as in the error lines. Each table statement
// calls it before its requests (after its operands, whose calls may run
// statements of their own).
void fsr_pos(const CodeUnit* u, int i);
// Connection commands 14 and 15 (trace, log directory); no answer.
int fsrtra(int c, int kind, const char* dir);
int fsrlog(int c, int kind, const char* dir);

// ---- table requests (fsr_requests.cpp) ----------------------------------
//
// Each takes the open table's descriptor (kind, channel, record buffer and
// length, keys, link number, flags) and its server handle h (1..255);
// `openmode` is the table's open-mode word. Results: the answer's status
// (0..127) or a negative error; server failures come back as errors named
// by the server's text (fsrsta).

// Write check: error 4 "VIEW" for a view; error 27 named by the table when
// the open-mode word is not 0 and has neither 0x04 nor 0x20.
int wr_chk(const FilDesc* d, int openmode);

// Open table (connection command 2): the descriptor's kind, the flags,
// `number` (the table number in decimal) or else its name, abbreviation,
// the path after its first "!", the field and key descriptors; with flag
// 0x10 (a result table of SQL) the descriptor's SQL text after them
// (sqltext, or sqlvar's elements). Returns the server handle, a positive
// status, or an error (sql_prep's before anything is sent).
int fsropn(FilDesc* d, int flags, const char* number);
// Server tables opened and not yet closed.
int fsr_opencount();

// Reads of local text and binary tables on their in-process channel are
// served by a direct call of the driver (tab_rdnow) instead of a request
// and its answer, with the same statuses, errors, statistics and record;
// a Link, an origin text, the protocol trace or the channel dump take the
// request. On by
// default; fsr_direct(false) sends every read as a request (the way the
// direct call is checked against). Returns the previous setting.
bool fsr_direct(bool on);

// Read (table command 1) into the record buffer: key 0 or a key 1..nbind
// (error 21 otherwise), hint, parts (0 with a key and a mode other than
// next or previous: the key's read length), mode 0..9 and the mode flags;
// modes 5..9 need a key value (error 26 "rd_reco1"). keep: keep the origin
// text, else it is cleared. Sets the current key and parts.
int rd_rec(FilDesc* d, int h, int key, int hint, int parts, int mode, const uint8_t* kv,
           int flags, int keep);
// Read within a range (table command 19): the start and end key values
// (null: none), the mode word with its flags, a 32-bit number; the answer
// as for the read. Sets the current key and parts.
int rd_rng(FilDesc* d, int h, int key, int hint, int parts, const uint8_t* lo, const uint8_t* hi,
           int mode, int32_t number, int keep);
// Look: the read with flag 0x400 (status only).
int lk_rec(FilDesc* d, int h, int key, int hint, int parts, int mode, const uint8_t* kv,
           int flags, int keep);
// Insert (command 2) of the record buffer; status 3 = duplicate key.
int wr_rec(FilDesc* d, int h, int openmode);
// Update (command 3): unless the mode is 4, the record is read again with
// the key, parts, mode and value (the record buffer kept); that read's
// status is returned unless it is 0, or 2 for a mode that does not need an
// equal key - never is a different record overwritten.
int rw_rec(FilDesc* d, int h, int openmode, int key, int parts, int mode, const uint8_t* kv,
           int flags);
// Delete (command 4); *deleted the count when the status is 0.
int dl_rec(FilDesc* d, int h, int openmode, int32_t* deleted);
// Count (command 8, or 32 with the link number when `formulas`); error
// 26 "nbrecord" for kinds 3 and 6.
int nb_rec(FilDesc* d, int h, int formulas, int32_t* out);
// Next sequence value (command 7).
int uniq_rec(FilDesc* d, int h, int openmode, int32_t* out);
// Lock (5) or unlock (6) the table; error 4 "VIEW" for a view.
int lck_rec(FilDesc* d, int h, int lock);
// Close (command 9, no answer). Returns 0 or the send error.
int cls_rec(FilDesc* d, int h);
// Reset (command 11) for kinds 1, 2, 4, 5; failures are not passed on.
int rst_rec(FilDesc* d, int h);
// Declare keys (command 12): the non-zero roots (none: nothing sent,
// 0); ids receives one server key number per root sent. Returns the
// key-unit slot.
int snd_keys(FilDesc* d, int h, CodeUnit* u, const int* roots, int count, uint8_t* ids);
// Attach a formula (13): root 0..32767 (else error 69). Detach (17).
int att_frm(FilDesc* d, int h, CodeUnit* u, int root);
int det_frm(FilDesc* d, int h, int number);
// Update with assignments (18): *updated the count; a positive status (1:
// a record was locked) is returned as it is, never taken for success.
int upd_frm(FilDesc* d, int h, int openmode, CodeUnit* u, int root, int32_t* updated);

// ---- the same by open-table slot (fsr_slots.cpp) ------------------------
//
// The slot's descriptor and server handle; a slot that is not open is
// error 20. The open-mode word is the open flags kept in the descriptor.
int rd_reco1(int slot, int key, int hint, int parts, int mode, const uint8_t* kv, int flags,
             int keep);
int rd_recrng(int slot, int key, int hint, int parts, const uint8_t* lo, const uint8_t* hi,
              int mode, int32_t number, int keep);
// Look: without a key value for a mode above 4, the current record's.
int lk_reco(int slot, int key, int hint, int parts, int mode, const uint8_t* kv, int flags,
            int keep);
int wr_reco(int slot);
int rw_reco(int slot, int key, int parts, int mode, const uint8_t* kv, int flags);
int dl_reco(int slot, int32_t* deleted);
int upd_reco(int slot, CodeUnit* u, int root, int32_t* updated);
int lck_fil(int slot);
int ulk_fil(int slot);
int gt_uniqid(int slot, int32_t* out);
int nbrecord(int slot, int formulas, int32_t* out);
int fil_rst(int slot);

// ---- packed selection images (fsr_unpack.cpp) ---------------------------
//
// With a column selection active (Columns), a read answers for each table
// either its record image or, when the selection names fields of it, the
// stored forms of those fields packed in the order of the selection list.

// Bytes of the packed image of table `slot`: the stored sizes of the field
// nodes of its server handle in the selection list of u from `head`.
// Returns the length (0: the selection names no field of it) or error 26
// "sb2cb" for a chain that leaves the unit or loops, or a node without a
// stored size.
int sel_imglen(int slot, const CodeUnit* u, int head);
// Unpacks the packed image img (len bytes) of table `slot` into its
// record: each field node of its server handle, in list order, takes the
// next value of its type and size code from the image and stores it at
// the node's offset. Returns 0; error 26 "sb2cb" when the slot has no
// record buffer or the chain is bad, 30 "sb2cb" when a value passes the
// image or the record; ld_val's and st_val's errors. On failure the
// record may hold the fields unpacked before.
int sb2cb(int slot, const CodeUnit* u, int head, const uint8_t* img, int32_t len);

// ---- SQL texts and commands (fsr_sql.cpp) -------------------------------

// The SQL text of a request: one text, or `count` elements of an array
// variable from storage position `first` (row-major from 0), one line
// each.
struct SqlSrc {
  const char16_t* text;
  VarDesc* var;
  int32_t first;
  int32_t count;
};
using SqlLines = std::vector<std::u16string>;
// The lines of a text source (an element by its text form). Returns 0, or
// 8 named by the variable for elements outside it, 50 named by it for an
// element over 255 characters, 50 "snd_sql" for a negative count, the
// loads' errors.
int sql_prep(const SqlSrc& src, SqlLines* lines);
// Sends the SQL text block of those lines on channel c (after a request
// message). Returns 0 or the write error.
int snd_sql(int c, const SqlLines& lines);
// Connection command 13 (execute) on channel c of table kind `kind`.
// Returns 0 or an error (sql_prep's, the send's, the server's).
int exe_sql(int c, int kind, const SqlSrc& src);
// Connection command 16 (describe): up to `room` answer words into out.
// Returns the answer's count of words; error 30 "dsc_sql" for a count
// above 1024; sql_prep's, the send's, the read's and the server's errors.
int dsc_sql(int c, int kind, const SqlSrc& src, uint16_t* out, int room);

// The table kind (1..6) of the server kind of channel c, 0 for server
// kind 0 or a channel without one, -1 for a channel that is not open.
int chn_tabkind(int c);

// The system variables of the client, as storage.
extern int32_t fsr_tmrlog;    // tmrlog: the transaction flag
extern int32_t fsr_stmmem;    // stmmem
extern int32_t fsr_lockwait;  // lockwait

}  // namespace tmr
