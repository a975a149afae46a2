// tables.h - the table-server protocol and the server-side framework that
// every table server shares: the in-process drivers of the runtime and each
// data-server process.
//
// What is here (one header: the client, the drivers and the servers all
// include it):
//   1. protocol constants: table kinds, connection and table command
//      numbers, the command-to-slot map, the status byte, `KeyVal`,
//      `ReadMode` and `ModeBits`;
//   2. the host records the requests are built from (`FldDesc`, `FilKey`,
//      `FilDesc`) and the wire forms of their descriptors;
//   3. the client-side body encoders (`TabBody`, tab_*);
//   4. the request reader (`ReqCursor`, `ProtoNode`/`ProtoArc`, rq_*, cr_*)
//      and its generic argument decoders (rqu_*);
//   5. the driver operation table (`DrvOps`, one typed signature per slot,
//      `fsrreg`) and the dispatch (`tab_dsp`, `srv_cb`);
//   6. server-side tables, keys, links and range blocks (`FsrTable`).
//
// Byte layouts (all numbers big-endian):
//
//   TabReq     code byte (0 connection level, else the server table handle
//              1..255), 2-byte body length, body:
//                byte 0 table kind, byte 1 command, then its arguments;
//              data blocks of the command follow the message on the same
//              stream (record images, descriptor arrays, SQL text,
//              compiled-expression sections).
//   TabAns     status byte: bit 7 clear = result 0..127; bit 7 set = error
//              256 - status (the client then fetches the text with
//              connection command 10). Commands without answer: connection
//              8, 14, 15; table 9, 21.
//   Text       WireString: 2-byte UTF-8 byte count + 2, 2-byte character
//              count, UTF-8 bytes; at most 255 characters.
//   Key word   2 bytes = hint key x 256 + server key number.
//   KeyVal     500 bytes: part count, then one WireValue per part; sent
//              behind a 2-byte length that is 0 (nothing follows) or 500.
//   ReadMode   2 bytes: low 4 bits the mode 0..9; 0x10 packed selection;
//              0x20 no optimiser hint; 0x100 lock; 0x400 status only.
//   Field descriptor (36):
//     0-3 zero | 4-7 offset | 8-9 zero | 10-11 type | 12-13 dimension |
//     14-15 zero | 16-17 extra | 18-30 name (NUL-ended) | 31 size code |
//     32-35 zero
//   Key descriptor (96):
//     0-12 name (NUL-ended) | 13 flags | 14 parts 1..16 | 15 zero |
//     16-79 sixteen 4-byte part offsets (field offset + element size x
//     element index; unused 0) | 80-95 one direction byte per part
//   SQL text block: 2-byte line count n, then n WireStrings of at most
//     515 bytes (255 characters each); the server joins the lines.
//   Section sizes: seven 2-byte sizes of the compiled-expression pools
//     (core/units/unit_transfer.h) in the body; the non-empty pools follow
//     the message.
//   Read answer: status; for 0..2 without 0x400: the record image (or the
//     packed selection image) of the table read, 4 zero bytes, then the
//     image of each linked table in link order.
//
// NOTES
// - Operations of the driver table have a signature per slot (DrvSig<S>);
//   the table stores them in one untyped form and casts back to the slot's
//   own type before any call. An entry never registered holds the slot's
//   `nulfct` (does nothing, returns 0), so every command is answered.
// - The reader never reads or writes past a buffer: every count and length
//   from the body or the stream is checked against its destination.
// - Single-threaded: the cursor, the registry and the driver table are
//   process-wide.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "core/wire/wire.h"

namespace tmr {

struct CodeUnit;

// =========================================================================
// 1. Protocol constants
// =========================================================================

// Table kinds = driver kinds = the first byte of every request body.
enum TabKind : int {
  TK_TEXT = 0,     // text-file tables (in process)
  TK_BINARY = 1,   // binary-file tables (in process)
  TK_ORACLE = 2,   // Oracle tables (stmora)
  TK_SYSCMD = 3,   // system-command tables (in process or stmsys)
  TK_ODBC = 4,     // SQL Server tables (stmodbc)
  TK_UDB = 5,      // no driver among the deliverables (stmudb)
  TK_VIRTUAL = 6,  // virtual tables over variables (in process)
};
constexpr int kTabKinds = 7;

// Server kind of the connection that serves table kind `kind` (0, 2, 3, 4,
// 8, 10, 12), or -1 for a kind outside 0..6.
int tab_srvkind(int kind);

// Connection-level commands (code byte 0).
enum TabConnCmd : int {
  TC_OPENDB = 1,
  TC_OPEN = 2,
  TC_BEGIN = 3,
  TC_COMMIT = 4,
  TC_ROLLBACK = 5,
  TC_DROP = 6,
  TC_EXISTS = 7,
  TC_DISCONNECT = 8,   // no answer
  TC_CREATE = 9,
  TC_ERRTEXT = 10,
  TC_FRMCLEAN = 11,
  TC_RENAME = 12,
  TC_EXECSQL = 13,
  TC_TRACE = 14,       // no answer
  TC_LOG = 15,         // no answer
  TC_DESCSQL = 16,
  TC_GRANTPRC = 17,
};

// Table-level commands (code byte = server table handle).
enum TabCmd : int {
  TT_READ = 1,
  TT_INSERT = 2,
  TT_UPDATE = 3,
  TT_DELETE = 4,
  TT_LOCKTAB = 5,
  TT_UNLOCKTAB = 6,
  TT_NEXTSEQ = 7,
  TT_COUNT = 8,
  TT_CLOSE = 9,        // no answer
  TT_RESET = 11,
  TT_KEYDCL = 12,
  TT_FRMATT = 13,
  TT_KEYSEL = 14,
  TT_LINK = 15,
  TT_KEYREL = 16,
  TT_FRMDET = 17,
  TT_WRITEF = 18,
  TT_SELECT = 19,
  TT_CREIDX = 20,
  TT_RESEQ = 22,
  TT_CRESEL = 23,
  TT_DELSEL = 24,
  TT_DROPIDX = 25,
  TT_UNLINK = 27,
  TT_COPY = 28,
  TT_DUPCHK = 29,
  TT_ALTER = 31,
  TT_COUNTIF = 32,
};
// Table commands 10, 21, 26 and 30 have no role; no client sends them.

// Operation slots of a driver (columns of DrvOps). Slots 0, 22, 32, 41 and
// 46 have no name and no role.
enum DrvSlot : int {
  DRV_CONNECT = 1,
  DRV_OPEN = 2,
  DRV_BEGIN = 3,
  DRV_COMMIT = 4,
  DRV_ROLLBACK = 5,
  DRV_DROP = 6,
  DRV_EXISTS = 7,
  DRV_DISCONNECT = 8,
  DRV_CREATE = 9,
  DRV_ERRTEXT = 10,
  DRV_FRMCLEAN = 11,
  DRV_RENAME = 12,
  DRV_READ = 13,
  DRV_INSERT = 14,
  DRV_UPDATE = 15,
  DRV_DELETE = 16,
  DRV_LOCKTAB = 17,
  DRV_UNLOCKTAB = 18,
  DRV_NEXTSEQ = 19,
  DRV_COUNT = 20,
  DRV_CLOSE = 21,
  DRV_RESET = 23,
  DRV_KEYDCL = 24,
  DRV_FRMATT = 25,
  DRV_KEYSEL = 26,
  DRV_LINK = 27,
  DRV_KEYREL = 28,
  DRV_FRMDET = 29,
  DRV_WRITEF = 30,
  DRV_SELECT = 31,
  DRV_CREIDX = 33,
  DRV_RESEQ = 34,
  DRV_EXECSQL = 35,
  DRV_TRACE = 36,
  DRV_LOG = 37,
  DRV_CRESEL = 38,
  DRV_DELSEL = 39,
  DRV_DROPIDX = 40,
  DRV_UNLINK = 42,
  DRV_COPY = 43,
  DRV_DUPCHK = 44,
  DRV_DESCSQL = 45,
  DRV_ALTER = 47,
  DRV_COUNTIF = 48,
  DRV_GRANTPRC = 49,
};
constexpr int kDrvSlots = 50;

// Command-to-slot map. Connection level: 1..12 -> 1..12, 13 -> 35,
// 14 -> 36, 15 -> 37, 16 -> 45, 17 -> 49, 18 and 19 -> 0. Table level:
// 1..19 -> 13..31, 20 -> 33, 21 -> 32, 22 -> 34, 23..29 -> 38..44,
// 30..32 -> 46..48. Returns the slot, or -1 for a byte that is no command
// of that level.
int tab_connslot(int cmd);
int tab_tableslot(int cmd);

// Status byte.
constexpr int kTabFound = 0;      // done / record found
constexpr int kTabLocked = 1;     // found, locked by another session
constexpr int kTabNear = 2;       // a record whose key is not the one asked
constexpr int kTabDup = 3;        // insert: duplicate key
constexpr int kTabNotFound = 4;   // not found / end of table
constexpr int kTabKeyDiffers = 5; // inside a server: a key that differs (the client sees 4)
constexpr int kTabErrBit = 0x80;  // bit 7: error 256 - status
// Error number of a failure status (bit 7 set): 256 - status (0x80 -> 128,
// 0xFF -> 1); 0 for a status without bit 7.
int tab_errnum(int status);

// Data-access statistics: the results of the table requests a program
// makes, counted by fsrstat while the statistics are on (a tool switches
// them on; the table client counts each status it reads, fsrsta).
constexpr int kFsrStatuses = 8;  // statuses 0..6 one by one, then 7 and above
struct FsrStats {
  int64_t requests;              // results counted
  int64_t status[kFsrStatuses];  // by status (kTabFound ...): the last one counts 7..127
  int64_t errors;                // negative results (error statuses, broken channels)
};
// Switches the statistics on or off; they are off when a program starts.
// The counts stay as they are.
void fsrstat_set(bool on);
bool fsrstat_on();
// Counts one result (a status 0..127 or a negative error) when the
// statistics are on; does nothing when they are off.
void fsrstat(int result);
// The counts so far, and their clearing (to 0).
const FsrStats& fsrstat_block();
void fsrstat_clear();

// KeyVal.
constexpr int kKeyValSize = 500;
constexpr int kKeyParts = 16;     // parts of a key at most
// Key 0 (record order): one part, type byte 46 (302), size 4, the record
// number big-endian: writes 01 2E 04 nn nn nn nn into kv (the rest of the
// 500 bytes zeroed). Returns 7.
int kv_key0(uint8_t kv[kKeyValSize], int32_t recno);

// ReadMode.
constexpr int kModeMask = 0x0F;
constexpr int kModeSel = 0x10;     // packed selection image wanted
constexpr int kModeNoHint = 0x20;  // no optimiser hint
constexpr int kModeLock = 0x100;   // lock the record read
constexpr int kModeExist = 0x400;  // existence test: the status only
enum ReadModeNo : int {
  RM_FIRST = 0, RM_LAST = 1, RM_NEXT = 2, RM_PREV = 3, RM_CURRENT = 4,
  RM_EQ = 5, RM_GT = 6, RM_GE = 7, RM_LT = 8, RM_LE = 9,
};
constexpr int kReadModes = 10;
// ModeBits: 1 keys below accepted (backwards), 2 keys above, 4 equal key,
// 8 a key value is required.
constexpr int kMbBelow = 1, kMbAbove = 2, kMbEqual = 4, kMbNeedKey = 8;
extern const uint8_t ModeBits[kReadModes];
// ModeBits of a mode word's low 4 bits; 0 for modes 10..15.
int mode_bits(int mode_word);
// The 2-byte mode word: mode + flags.
inline int rd_mode(int mode, int flags) { return (mode & kModeMask) | flags; }

// Read answer: bytes of zeros after the first image.
constexpr int kTabTrailer = 4;
// Tables of one read answer at most (the table read and its linked ones).
constexpr int kAnsTables = 9;

// Open flags with a meaning in the protocol.
constexpr int kOpenSql = 0x10;   // an SQL text block follows the descriptors

// Descriptor wire sizes.
constexpr int kFldWire = 36;
constexpr int kKeyWire = 96;
// Longest WireString of an SQL line, and characters per line.
constexpr int kSqlLineWire = 515;
constexpr int kSqlLineChars = 255;
// Area per line that the server gives rd_sql (characters x 2).
constexpr int kSqlLineArea = 510;

// Compiled-expression sections in a body (core/units/unit_transfer.h).
constexpr int kSecCount = 7;
constexpr int kSecTable = 14;

// Largest root node of the commands that carry node numbers in one byte
// (12, 15, 18, 23).
constexpr int kRootByteMax = 255;

// =========================================================================
// 2. Host records of an open table (client side)
// =========================================================================

// One field of a table (its 36-byte wire form above).
struct FldDesc {
  int32_t reserved1;    // zero
  int32_t offset;       // byte offset in the record
  int16_t reserved2;    // zero
  int16_t type;         // ValueType storage type
  int16_t dim;          // number of elements (1 for a plain field)
  int16_t first;        // tables over variables: first index
  int16_t extra;        // extra word of the description file
  char name[13];        // NUL-ended
  uint8_t size;         // size code of the storage type
  uint8_t dims;         // tables over variables: 0 or 1
};

// One key of a table (its 96-byte wire form above).
struct FilKey {
  uint8_t flags;            // key flags (keyuniq)
  char name[13];            // key name
  uint8_t desc;             // 1 inverts the order of every part
  int16_t srvkey;           // number of the key on the server
  int16_t nparts;           // parts 1..16
  int16_t rdlen;            // parts a read uses without values
  int16_t node[kKeyParts];  // per part: expression node (0 = a field)
  int16_t field[kKeyParts]; // per part: 1-based field number, 0 = expression
  int16_t elem[kKeyParts];  // per part: element of an array field
  uint8_t sub_from[kKeyParts];  // first character used (0 = start)
  uint8_t sub_to[kKeyParts];    // last character used (0 = end)
  uint8_t desc_part[kKeyParts]; // 1 = descending part
  int16_t reserved[kKeyParts];  // zero
  int16_t ptype[kKeyParts];     // storage type of the part
  int16_t psize[kKeyParts];     // size code after the substring bounds
};

// The open-table descriptor of a slot (data/table_slots owns the slots).
constexpr int kFilKeyUnits = 33;   // entry 0 the description's, 1.. dynamic
constexpr int kFilKeyState = 67;
// FilDesc.flags: a view (the descriptor flag of its description file).
constexpr int kFdeViewFlag = 0x40;
// FilDesc.sellen bit: the whole record of that slot travels.
constexpr int kSelWhole = 0x8000;
struct FilDesc {
  ZoneHandle zone;          // holds the descriptor and all the table's data
  char abbr[5];             // 4 significant characters
  int16_t fcla;             // field class (kind F)
  int16_t gcla;             // table-variable class (kind G)
  int16_t base;             // the slot itself, or the base of a Link
  int16_t flags;            // 0x40 view, 0x20 open flag 0x20, 0x10 temporary
  int16_t nlinked;          // tables joined by a Link descriptor
  uint8_t linked[255];      // their slots, zero-ended
  uint8_t links[8];         // Link descriptors made on this table
  uint8_t lnkno;            // server link number (non-zero: a Link)
  char name[256];           // description path without suffix / command
  char path[256];           // folder "!" name on the server, or the name
  char title[257];          // title of the description
  uint8_t kind;             // TabKind
  int16_t conn;             // channel of the server connection
  int32_t reclen;           // bytes of one record
  uint8_t* recbuf;          // the record buffer (field class's data)
  FilKey* keyptr[kKeyParts + 1];  // keys by number (entry 0 unused)
  int16_t kunit_idx[18];    // per key: index into kunit (0 description)
  uint8_t nbind;            // keys in use
  uint8_t currind;          // key of the last read
  uint8_t currlen;          // key parts of the last read (0 = all)
  int16_t fil_key, fil_where;   // File: dynamic key and Where condition
  int16_t flt_key, flt_where;   // Filter: dynamic key and Where condition
  int16_t kstate[kFilKeyState]; // 0 declaration answer, 33 key count, 34..
  CodeUnit* kunit[kFilKeyUnits];  // compiled key units (0 the description's)
  FilKey* kunit_keys[kFilKeyUnits];  // their FilKey arrays
  int16_t nkeys;            // keys read from the description file
  FilKey* keys;
  int16_t nfields;
  FldDesc* fields;
  int16_t nsrcvars;         // virtual tables: source variables
  void* srcvars;            // virtual tables: the evaluated references
  char16_t* sqltext;        // SQL result tables: the text
  void* sqlvar;             // SQL text in an array variable: descriptor,
  int32_t sqlvar_first;     //   first element
  int16_t sqlvar_count;     //   and element count
  CodeUnit* selunit;        // column selection unit
  int32_t selroot;          // its root; 0 = no selection
  int16_t sellen[256];      // bytes selected per slot (0 = the largest)
  int16_t selext;           // extended Columns form
};

// Wire forms of the descriptors. put_* write exactly kFldWire / kKeyWire
// bytes (reserved bytes zero). pk_keys computes each part offset from the
// fields: field offset + element size x element index (the element size
// is valsiz(type, size) of the field); a part without field (expression)
// sends offset 0. Return 0; error 21 "pk_keys" for a part whose field
// number is outside 1..nfields or a part count outside 1..16 (the output
// then unspecified).
void put_fld36(uint8_t out[kFldWire], const FldDesc* f);
int put_key96(uint8_t out[kKeyWire], const FilKey* k, const FldDesc* fields,
              int nfields);
// Reads a field descriptor from its wire form (first index and dims 0).
void get_fld36(FldDesc* f, const uint8_t in[kFldWire]);

// Server-side form of a key descriptor: the wire record with the part
// offsets as host integers. Exactly 96 bytes.
struct SrvKeyDesc {
  char name[13];
  uint8_t flags;
  uint8_t nparts;
  uint8_t zero;
  int32_t off[kKeyParts];
  uint8_t dir[kKeyParts];
};
static_assert(sizeof(SrvKeyDesc) == kKeyWire, "the key record is 96 bytes");
void get_key96(SrvKeyDesc* k, const uint8_t in[kKeyWire]);

// =========================================================================
// 3. Client-side body encoders
// =========================================================================
//
// Each builds one request body into a TabBody and returns the body length,
// or a negative error (the body then unusable): 50 "tab_body" when the body
// would pass its room; 50 with the encoder's name for a text over 255
// characters or a node number that one byte cannot carry (a root above
// 255 is refused, never sent truncated); 26 with the encoder's name for a
// key value length other than 0 or 500.

constexpr int kTabBodyRoom = 4096;
struct TabBody {
  uint8_t b[kTabBodyRoom];
  int n;
};

// Begins a body: kind, command. Returns 2.
int tab_begin(TabBody* tb, int kind, int cmd);
// Appends to a body. Return the new length or error 50 "tab_body".
int tab_b(TabBody* tb, int byte);
int tab_w(TabBody* tb, int word);
int tab_l(TabBody* tb, int32_t number);
int tab_s(TabBody* tb, const char* text);       // 8-bit text
int tab_ws(TabBody* tb, const char16_t* text);  // UCS-2 text
int tab_raw(TabBody* tb, const void* bytes, int n);
// Length field and key value: kv null -> the word 0; else 500 and the 500
// bytes.
int tab_kv(TabBody* tb, const uint8_t* kv);
// The 14-byte size table (from sec_siz).
int tab_sizes(TabBody* tb, const uint8_t sizes[kSecTable]);

// Connection level.
int tab_opendb(TabBody* tb, int kind, int chan, int32_t stmmem,
               const char* folder);
int tab_open(TabBody* tb, int kind, int flags, const char* name,
             const char* abbr, const char* path, int nfields, int nkeys,
             int32_t reclen);
// Any command without arguments (3, 4, 5, 8, 10, 11, 13, 16 at connection
// level; 2..9, 11 at table level).
int tab_cmd(TabBody* tb, int kind, int cmd);
int tab_drop(TabBody* tb, int kind, int b, const char* name);
int tab_exists(TabBody* tb, int kind, const char* name, const char* path);
// Commands 9 and 17.
int tab_create(TabBody* tb, int kind, int cmd, const char* s1,
               const char* s2, const char* s3, int a, int b, int c, int d,
               int e, const uint8_t sizes[kSecTable]);
int tab_rename(TabBody* tb, int kind, int b, const char* oldname,
               const char* newname, const char* s);
// Commands 14 and 15 (trace and log directory).
int tab_dir(TabBody* tb, int kind, int cmd, const char* dir);

// Table level.
int tab_read(TabBody* tb, int kind, int keyword, int parts, int mode,
             const uint8_t* kv, int link, const char* origin);
int tab_range(TabBody* tb, int kind, int keyword, int parts, int mode,
              const uint8_t* kv_start, const uint8_t* kv_end, int link,
              int32_t number, const char* origin);
// roots[0..n-1]: n at most 16, each 1..255.
int tab_keydcl(TabBody* tb, int kind, const uint8_t sizes[kSecTable], int n,
               int link, const int* roots);
int tab_frmatt(TabBody* tb, int kind, const uint8_t sizes[kSecTable],
               int root, int link);
int tab_keysel(TabBody* tb, int kind, int unit_slot, int link);
// n at most 8 triples; roots 0..255.
int tab_link(TabBody* tb, int kind, int n, const uint8_t sizes[kSecTable],
             const int* handles, const int* keys, const int* roots);
// Commands with one byte (16, 17, 24, 27).
int tab_byte(TabBody* tb, int kind, int cmd, int b);
int tab_writef(TabBody* tb, int kind, int root,
               const uint8_t sizes[kSecTable]);
int tab_creidx(TabBody* tb, int kind, int x, int y, const int* nums, int n,
               const uint8_t sizes[kSecTable]);
int tab_reseq(TabBody* tb, int kind, const char* s, int32_t l1, int32_t l2);
int tab_cresel(TabBody* tb, int kind, const uint8_t sizes[kSecTable],
               int head, int every, int link);
// Commands 25 and 29.
int tab_dropidx(TabBody* tb, int kind, int cmd, int b1, int b2,
                const uint8_t sizes[kSecTable]);
// Commands with one 32-bit number (28, 32).
int tab_long(TabBody* tb, int kind, int cmd, int32_t number);
int tab_alter(TabBody* tb, int kind, int number,
              const uint8_t sizes[kSecTable]);

// Stream blocks (request stream, after the message; nothing is flushed to
// an in-process server here - the caller runs it with run_srv).
// The n field descriptors, then the k key descriptors (pk_keys). Returns 0,
// put_key96's error, write errors.
int snd_descs(int chan, const FldDesc* fields, int nfields,
              const FilKey* const* keys, int nkeys);
// SQL text block of n lines: count, then each line as a WireString of at
// most 515 bytes. Returns 0 or the write error; 50 "snd_sqlblk" for n
// outside 0..32767.
int snd_sqlblk(int chan, const char16_t* const* lines, int n);

// =========================================================================
// 4. Request reader
// =========================================================================

// Generic handler of a node (cast back to its own type by its decoder).
using ProtoFn = void (*)();
// Decoder: reads the node's arguments, calls the handler, writes the
// answer. Returns the handler's result (not negative) or an error.
using ProtoDecoder = int (*)(int ctx, int cmd, ProtoFn handler);
// On-leave function of a node: (ctx, cmd).
using ProtoLeave = int (*)(int ctx, int cmd);
// Handler called without decoder: (ctx, cmd).
using ProtoPlain = int (*)(int ctx, int cmd);

struct ProtoNode {
  ProtoLeave leave;     // or null
  ProtoDecoder decode;  // or null
  int16_t cont;         // continuation node; -1 stops
  int16_t arcs;         // arc base; -1 none
};
struct ProtoArc {
  int16_t target;
  int16_t owner;
};
// The node tables of one protocol, with their sizes (the reader never
// indexes outside them).
struct ProtoTables {
  const ProtoNode* nodes;
  int nnodes;
  const ProtoArc* arcs;
  int narcs;
};

// The cursor (one per process; saved and restored by rq_exec).
struct ReqCursor {
  const uint8_t* pos;
  const uint8_t* end;
  int reply;            // reply channel of the decoders
};
ReqCursor* rq_cursor();

// Runs every request of buf (len bytes) from node `start`: while the byte
// at the cursor is not 0, the cursor before the end and the last result
// not negative, rq_node. Cursor and reply channel are saved and restored.
// Returns the last negative result, else 0.
int rq_exec(const ProtoTables* t, const ProtoFn* handlers, int reply,
            int ctx, int start, const uint8_t* buf, int len);
// Decodes one request: the continuation node, or a negative number (-1
// from a node whose continuation is -1; error 26 "rq_node" for a command
// byte without an arc, which also ends the body).
int rq_node(const ProtoTables* t, const ProtoFn* handlers, int ctx,
            int start);

// Readers on the cursor; a short body gives zeros and leaves the cursor.
int rq_byte();
int rq_short();
int32_t rq_long();
// n bytes into dst: what lies beyond the body is given as zeros; returns
// the bytes really taken.
int rq_bytes(void* dst, int n);
// A WireString into dst (size bytes, size >= 1) as 8-bit text: at most
// min(255, size - 1) characters, terminated; a byte count field of 0, 1
// or 2 is the empty text. Returns the characters stored, or error 50
// "rq_str" for bad UTF-8 or counts that pass the body (dst then empty;
// the cursor moves past what the count names, or to the end).
int rq_str(char* dst, int size);
// The same into UCS-2 (size characters).
int rq_wstr(char16_t* dst, int size);
// A WireValue (fixed form) into v: type byte 0 -> empty value, 2 bytes;
// not whole in the body -> nothing read, v unchanged, returns 0. Else
// unpacked, the cursor moving by 2 + the field's size; an unpacking error
// is returned after skipping the field.
int rq_val(TypedValue* v);
// Drops the rest of the body.
void rq_skip();
// Bytes left in the body.
int rq_left();
// Readers on an explicit cursor (*pos advanced, never past end).
int cr_short(const uint8_t** pos, const uint8_t* end);
int cr_bytes(const uint8_t** pos, const uint8_t* end, void* dst, int n);
int cr_wstr(const uint8_t** pos, const uint8_t* end, char16_t* dst,
            int size);

// Shared argument decoders (the handler's signature follows the name:
// b byte, s text, l 4-byte number, L out number, S out text, n silent).
int rqu_v(int ctx, int cmd, ProtoFn h);     // (ctx)
int rqu_b(int ctx, int cmd, ProtoFn h);     // (ctx, b)
int rqu_bb(int ctx, int cmd, ProtoFn h);    // (ctx, b, b)
int rqu_bs(int ctx, int cmd, ProtoFn h);    // (ctx, b, s)
int rqu_ss(int ctx, int cmd, ProtoFn h);    // (ctx, s, s)
int rqu_bsss(int ctx, int cmd, ProtoFn h);  // (ctx, b, s, s, s)
int rqu_sll(int ctx, int cmd, ProtoFn h);   // (ctx, s, l, l)
int rqu_bll(int ctx, int cmd, ProtoFn h);   // (ctx, b, l, l)
int rqu_lL(int ctx, int cmd, ProtoFn h);    // (ctx, l, &out) -> out
int rqu_L(int ctx, int cmd, ProtoFn h);     // (ctx, &out) -> out
int rqu_S(int ctx, int cmd, ProtoFn h);     // (ctx, area256) -> text
int rqu_sn(int ctx, int cmd, ProtoFn h);    // (ctx, s), no answer
int rqu_bn(int ctx, int cmd, ProtoFn h);    // (ctx, b), no answer

// =========================================================================
// 5. Driver operation table and dispatch
// =========================================================================

struct FsrTable;

// Tables of a read answer, filled by the read operation: the table read
// first, then its linked tables in link order (at most 9).
struct DrvAnsList {
  int n;
  FsrTable* t[kAnsTables];
};

// The open block handed to the open operation.
struct DrvOpenBlock {
  ZoneHandle zone;       // new zone for the table; the driver's on success
  char name[256];        // table number in decimal, or its name
  char abbr[256];
  char path[256];        // the path after its first '!'
  int flags;
  int nfields;
  FldDesc* fields;       // nfields + 1 entries (a zeroed spare last)
  int32_t reclen;
  char16_t* sql;         // with flag 0x10, else null
  int nkeys;
  SrvKeyDesc* keys;      // 16 entries, unused ones zero
};

// Largest count of words of a describe-SQL answer.
constexpr int kDscMax = 1024;

// Operation signatures by decoder.
using OpCmd = int (*)(int h, int cmd);                     // 0, 21, 32
using OpV = int (*)(int h);
using OpB = int (*)(int h, int b);
using OpBB = int (*)(int h, int b1, int b2);
using OpBS = int (*)(int h, int b, const char* s);
using OpSS = int (*)(int h, const char* a, const char* b);
using OpBSSS = int (*)(int h, int b, const char* a, const char* s2,
                       const char* s3);
using OpSLL = int (*)(int h, const char* s, int32_t x, int32_t y);
using OpBLL = int (*)(int h, int b, int32_t x, int32_t y);
using OpLL = int (*)(int h, int32_t x, int32_t* out);
using OpL = int (*)(int h, int32_t* out);
using OpS = int (*)(int h, char* area256);
using OpSN = int (*)(int h, const char* s);
using OpBLS = int (*)(int h, int b, int32_t l, const char* s);
using OpOpen = int (*)(int h, DrvOpenBlock* blk);
// 9 and 49: s1, s3, unit, c, d, e, a, s2, b.
using OpTbl = int (*)(const char* s1, const char* s3, CodeUnit* u, int c,
                      int d, int e, int a, const char* s2, int b);
// 13: kv null when none was sent.
using OpRead = int (*)(int h, int keyword, int parts, int mode,
                       const uint8_t* kv, DrvAnsList* ans, int link,
                       const char* origin);
using OpRange = int (*)(int h, int keyword, int parts, const uint8_t* kv1,
                        const uint8_t* kv2, int mode, int link,
                        DrvAnsList* ans, int32_t number, const char* origin);
// 24: roots[n], out receives n key numbers (16 bytes).
using OpKeys = int (*)(int h, CodeUnit* u, const uint8_t* roots, int n,
                       int link, uint8_t* out16);
using OpAtt = int (*)(int h, CodeUnit* u, int root, int link);
using OpLink = int (*)(int h, CodeUnit* u, int n, const uint8_t* handles,
                       const uint8_t* keys, const uint8_t* roots);
using OpUpd = int (*)(int h, CodeUnit* u, int root, int32_t* out);
using OpCrix = int (*)(int h, CodeUnit* u, int y, const int16_t* nums, int n,
                       int x);
using OpSql = int (*)(ZoneHandle zone, const char16_t* text);
using OpSel = int (*)(int h, CodeUnit* u, int head, int every, int link);
using OpIx = int (*)(int h, CodeUnit* u, int y, int x);
// 45: returns the count of words stored in out (at most kDscMax).
using OpDsc = int (*)(ZoneHandle zone, const char16_t* text, uint16_t* out);
using OpAlt = int (*)(int h, CodeUnit* u, int number);

// The signature of slot S: DrvSig<S>::type.
template <int S> struct DrvSig;
#define TMR_DRVSIG(S, T) template <> struct DrvSig<S> { using type = T; }
TMR_DRVSIG(0, OpCmd);   TMR_DRVSIG(1, OpBLS);   TMR_DRVSIG(2, OpOpen);
TMR_DRVSIG(3, OpV);     TMR_DRVSIG(4, OpV);     TMR_DRVSIG(5, OpV);
TMR_DRVSIG(6, OpBS);    TMR_DRVSIG(7, OpSS);    TMR_DRVSIG(8, OpV);
TMR_DRVSIG(9, OpTbl);   TMR_DRVSIG(10, OpS);    TMR_DRVSIG(11, OpV);
TMR_DRVSIG(12, OpBSSS); TMR_DRVSIG(13, OpRead); TMR_DRVSIG(14, OpV);
TMR_DRVSIG(15, OpV);    TMR_DRVSIG(16, OpL);    TMR_DRVSIG(17, OpV);
TMR_DRVSIG(18, OpV);    TMR_DRVSIG(19, OpL);    TMR_DRVSIG(20, OpL);
TMR_DRVSIG(21, OpCmd);  TMR_DRVSIG(22, OpL);    TMR_DRVSIG(23, OpV);
TMR_DRVSIG(24, OpKeys); TMR_DRVSIG(25, OpAtt);  TMR_DRVSIG(26, OpBB);
TMR_DRVSIG(27, OpLink); TMR_DRVSIG(28, OpB);    TMR_DRVSIG(29, OpB);
TMR_DRVSIG(30, OpUpd);  TMR_DRVSIG(31, OpRange); TMR_DRVSIG(32, OpCmd);
TMR_DRVSIG(33, OpCrix); TMR_DRVSIG(34, OpSLL);  TMR_DRVSIG(35, OpSql);
TMR_DRVSIG(36, OpSN);   TMR_DRVSIG(37, OpSN);   TMR_DRVSIG(38, OpSel);
TMR_DRVSIG(39, OpB);    TMR_DRVSIG(40, OpIx);   TMR_DRVSIG(41, OpSS);
TMR_DRVSIG(42, OpB);    TMR_DRVSIG(43, OpLL);   TMR_DRVSIG(44, OpIx);
TMR_DRVSIG(45, OpDsc);  TMR_DRVSIG(46, OpBLL);  TMR_DRVSIG(47, OpAlt);
TMR_DRVSIG(48, OpLL);   TMR_DRVSIG(49, OpTbl);
#undef TMR_DRVSIG

// Untyped form of an operation in the table.
using DrvFn = ProtoFn;

// A driver's list of 50 operations, built before fsrreg:
//   DrvFn ops[kDrvSlots] = {};
//   drv_put<DRV_READ>(ops, my_read);
template <int S>
inline void drv_put(DrvFn* ops, typename DrvSig<S>::type fn) {
  static_assert(S >= 0 && S < kDrvSlots, "slot 0..49");
  ops[S] = reinterpret_cast<DrvFn>(fn);
}

// The do-nothing operation of slot s (answers 0), in the untyped form; null
// for a slot outside 0..49.
DrvFn nulfct(int slot);

// For a driver whose tables cannot change their records: the slots update
// (15), delete (16) and update with assignments (30), and insert (14) when
// `insert`, answer error 4 named by the statement that reaches them
// ("Rewrite", "Delete", "Update", "Write") instead of doing nothing, so a
// change that is not made is never reported as made. Entries already set
// are kept.
void drv_no_changes(DrvFn* ops, bool insert);

// DrvOps: 7 kinds x 50 slots.
struct DrvOps {
  DrvFn op[kTabKinds][kDrvSlots];
};
// Copies the 50 operations into row `kind`; null entries become nulfct.
// A kind outside 0..6 is ignored. Returns 0.
int fsrreg(int kind, const DrvFn ops[kDrvSlots]);
// Row `kind` (nulfct everywhere before registration); null outside 0..6.
const DrvFn* drv_row(int kind);
// Restores every row to nulfct (test set-up).
void drv_clear();

// The operation of slot S of a kind, typed (nulfct when none).
template <int S>
inline typename DrvSig<S>::type drv_get(int kind) {
  const DrvFn* row = drv_row(kind);
  return row == nullptr
             ? reinterpret_cast<typename DrvSig<S>::type>(nulfct(S))
             : reinterpret_cast<typename DrvSig<S>::type>(row[S]);
}

// Static node tables of the table server: 51 nodes, 53 arcs.
constexpr int kReqNodes = 51;
constexpr int kReqArcs = 53;
extern const ProtoTables ReqNodes;

// The reply channel of the table server: the channel decoders write their
// answers to and read stream blocks from. tab_setchn returns the previous.
int tab_setchn(int chan);
int tab_chn();

// Dispatches one received message: kind = first body byte (signed); a
// kind outside 0..6 is answered with error 26 as its status byte and
// ends. ctx = code; start node 0 for code 0, else 50; the rest of the body
// runs through rq_exec on the kind's row. Returns the negative result of
// rq_exec (-1 after a disconnect), else 0.
int tab_dsp(int code, const uint8_t* body, int len);

// A read of an in-process table served by a direct call instead of a
// request on its channel: the same decoded arguments (numbers cut to the
// widths the request carries them in, a key value of 500 bytes or null),
// the same operation of kind `kind`, the same answer: the result (whose
// status byte is r & 0xff) is returned, and for a record found each image
// of the answer is handed to take(ctx, i, image, length) in the order the
// reply stream carries them (i = 0 the table read, then its linked
// tables), instead of being written. The caller sends no request and
// reads no answer; the purge-consent flag is cleared meanwhile, as while
// srv_cb dispatches. Error 26 "tab_dsp" for a kind outside 0..6.
using TabImageFn = void (*)(void* ctx, int i, const uint8_t* img, int32_t len);
int tab_rdnow(int kind, int h, int keyword, int parts, int mode, const uint8_t* kv, int link,
              const char* origin, TabImageFn take, void* ctx);

// After-send callback of the in-process channels: reads one message from
// the server channel (tab_chn) into a body area of 32767 bytes, clears the
// purge-consent flag, dispatches, restores the flag. Returns the dispatch
// result or the read error.
int srv_cb();
// The purge-consent flag (purge-consent callback of the zones of open
// tables): 1, except 0 while srv_cb dispatches.
int purge_ok(ZoneHandle zone);

// Seven 2-byte sizes from the body: counts[i] = size / element size (12,
// 4, 20, 2, 1, 4, 16), 0 for 0; *largest = the largest size. Returns 0, or
// error 30 "rd_sizes" for a size that is not a whole number of elements.
int rd_sizes(int counts[kSecCount], int* largest);
// Reads `count` SQL lines from the stream of channel c into area (room
// characters, room >= 1), appending each line's UCS-2 conversion; the text
// ends with a zero character. Returns the length in characters, or error
// 50 "rd_sql" for a line over 255 characters or a text that would pass the
// area (the rest of the block is read and dropped, so the stream stays in
// step); the read error.
int rd_sql(int c, int count, char16_t* area, int room);

// =========================================================================
// 6. Server-side tables and keys
// =========================================================================

constexpr int kFsrTables = 255;    // registry ids 1..255
constexpr int kFsrKeys = 16;       // keys 1..16
constexpr int kFsrUnits = 32;      // key-unit slots 1..32
constexpr int kFsrLinks = 9;       // link entries 0..8
constexpr int kFsrLinked = 8;      // linked tables named by a link
constexpr int kFsrFormulas = 4;    // formula slots 1..4
constexpr int kFsrOptWords = 8;    // option words 0..7

// Option words by number.
constexpr int kOptKey = 0;         // the driver's current key
constexpr int kOptRange = 1;       // range state: -1 none, else the mode

struct FsrLink {
  CodeUnit* unit;        // field-list unit (in the table's zone), or null
  int32_t total;         // selected length
  uint16_t head;         // head node of the field list
  uint8_t sel;           // selection flag (bit 7 of the flags given)
  uint8_t whole;         // the link as a whole selects
  uint8_t from[kFsrLinked];  // per linked table: this table selects from it
  uint8_t* buf;          // the link's buffer (or null)
};

struct FsrFormula {
  CodeUnit* unit;        // null: the slot is free
  uint16_t cond;         // condition node (0 = always passes)
  uint8_t link;          // link number the formula belongs to
};

struct FsrTable {
  ZoneHandle zone;
  int id;                          // 1..255
  int32_t reclen;
  uint8_t* rec;                    // record buffer
  int32_t imglen;                  // packed image length (<= 0 none)
  uint8_t* img;                    // packed image
  int8_t counter;                  // records read since the first
  int32_t opt[kFsrOptWords];
  uint8_t range[2][kKeyValSize + 1];
  // Keys by number; entry 0 is the record order and never declared.
  int16_t kparent[kFsrKeys + 1];   // -1 none
  uint8_t kunit[kFsrKeys + 1];     // key-unit slot (0 = own key)
  uint16_t kfirst[kFsrKeys + 1];   // first part node
  uint8_t kparts[kFsrKeys + 1];    // 0 = key free
  uint8_t kdir[kFsrKeys + 1];      // direction flag
  int16_t klen[kFsrKeys + 1];      // declared length word
  // Key units by slot 1..32.
  CodeUnit* units[kFsrUnits + 1];
  int16_t uword[kFsrUnits + 1];
  uint8_t ucount[kFsrUnits + 1];   // 0 = slot free
  FsrLink links[kFsrLinks];
  FsrFormula frm[kFsrFormulas + 1];  // 1..4
};

// Registry. tblreg clears the table (keeping zone, record length and
// buffer), enters it at the first free id and returns the id; error 29
// "tblreg" when all 255 are taken. tblunr: 0, error 20 "tblunr" when not
// registered.
int tblreg(FsrTable* t);
int tblunr(FsrTable* t);
// The registered table with that id, or null.
FsrTable* tbl_ptr(int id);
// 0 when id names a registered table whose zone is valid and kept, else
// error 20 "tbl_ok".
int tbl_ok(int id);
// Option words; an index outside 0..7 gives 0 / does nothing (tblset then
// returns error 26 "tblset").
int32_t tblget(const FsrTable* t, int n);
int tblset(FsrTable* t, int32_t value, int n);

// Range blocks: copies min(500, length) bytes of each key value (null = no
// value: zeros) and zeroes the rest, stores `parts` in the byte after
// each, sets option word 1 to value. Error 26 "fsrocf" when word 1 is not
// negative (a range already set).
int fsrocf(FsrTable* t, int32_t value, int parts, const uint8_t* kv1,
           const uint8_t* kv2, int mode, int link);

// Server expression nodes (ExprNode words code, vtype, oper, first,
// second, next; the codes are those of core/units/code_forms.h):
//   336 field reference  vtype = storage type, oper = table id (its low
//                        byte: the server handle), first = byte offset in
//                        the record, second = size code, next
//   335 key comparison   vtype = table id, oper = read mode (low 4 bits),
//                        first = head of the key-value expression chain,
//                        second = key node (114)
//   114 key part         oper = key number, first = number of parts (0 =
//                        all); as the root of a declared key: vtype = flags
//                        (1 descending, 8 a length is given), second = the
//                        declared length word
//   332 descending item  first = the part's expression
//   322 link mark        oper = a linked table id, 0 = the link as a whole
//   350 process call     vtype = table id, oper = read mode, first = the
//                        comparison value, second = head of the call chain
//                        (label, process name, then the arguments)

// Field reference (336): loads the field of node `node` of u from the
// record of the registered table it names into v. Error 26 "evafsr" for a
// node outside the unit, a table id not registered or a field (offset +
// stored size) outside the record; ld_val's errors.
int fsr_field(TypedValue* v, CodeUnit* u, int node);
// The stored bytes of the field of a 336 node: *at points into the
// record, the result is the stored size; errors as fsr_field.
int fsr_fieldat(CodeUnit* u, int node, const uint8_t** at);

// Checks a unit uploaded to the server once, before evaluation: every
// child, argument and next node number inside the unit, no loop through
// children or next words, no walk longer than kFsrDepthMax nodes. Returns 0
// or error 26 "fsr_unit_chk".
constexpr int kFsrDepthMax = 256;
int fsr_unit_chk(const CodeUnit* u);

// Evaluator of server expressions, installed by the server formulas
// (ini_fsr): evaluates node `node` of u into v. Until installed, every
// evaluation fails with error 4 "fsr_eval".
using FsrEvalFn = int (*)(TypedValue* v, CodeUnit* u, int node);
void fsr_set_eval(FsrEvalFn fn);
int fsr_eval(TypedValue* v, CodeUnit* u, int node);

// Keys.
int keydcl(FsrTable* t, CodeUnit* u, const uint8_t* roots, int count,
           int word, uint8_t* out);
int keyrel(FsrTable* t, int slot, uint8_t* out);
// Root key of key k (following parents), its unit and first part node.
// Returns the root key number, error 21 "keyroot" for a key outside 1..16
// or a parent chain that loops.
int keyroot(const FsrTable* t, int k, CodeUnit** u, int* first);
// KeyVal of the first n parts of key k from the current record into
// kv[500]. Returns the bytes used, or an error (50 "keyval" when a part
// does not fit the 500 bytes).
int keyval(uint8_t* kv, FsrTable* t, int k, int n);
// Sign of (current record's key - key value) over its first n parts (0 =
// the key's part count); key 0 compares the record counter with the key
// value's 4-byte record number. Returns -1, 0, 1 or an error.
int keycmp(FsrTable* t, int k, const uint8_t* kv, int n);

// Links and packed images.
int fsrfld(FsrTable* t, CodeUnit* u, int head, int flags, int link,
           const uint8_t* linked, int fill);
int lnkrel(FsrTable* t, int link);
int fldbuf(int id, FsrTable* t, CodeUnit* u, int head, int32_t length);

}  // namespace tmr
