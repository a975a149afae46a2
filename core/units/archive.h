// archive.h - reading the process archive of a folder.
//
// The compiled processes of an application folder are kept in an archive:
// a data file holding every compiled unit and an index file mapping unit
// names to the position of their entry (layout: atx_format.h). This module
// finds the archive of a folder, opens it, keeps up to 255 archives open
// for the whole process, looks unit names up, and reads a unit's entry
// header and sections into a CodeUnit.
//
//   atx_get(archive name)             remembered?  -> its slot
//        |                            otherwise    -> atx_ini, remembered
//   atx_ini(name, folder)  slot 1..255: atx_opdat (unless TMRNOAR is set),
//        |                 atx_opind, ini_avlatx (the name tree)
//   atx_pos / atx_ld / atx_hda         by the index file (ind_fnd)
//   atx_fnd                            by the name tree, no file read
//
// Slots and remembered archives live until the end of the process; nothing
// closes an archive. A slot is in use while one of its files is open.
//
// Everything read from the files is checked against what was read: a
// damaged entry, section or unit fails with error 19 (named by the data
// file's full name), never with a read outside a buffer.
//
// NOTES
// - Archives on another host are reached through that host's file server
//   (`ratx_*`, archive_remote.cpp); atx_get connects to it.
// - With the environment variable TMRNOAR set (any value), atx_ini opens
//   only the index file; a unit then cannot be read (error 107).
// - The remembered-archives table keeps whole folder names (12 characters),
//   so a folder of 11 or 12 characters finds its archive again.
#pragma once

#include <cstdint>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

struct CodeUnit;  // code_unit.h

constexpr int kAtxSlots = 256;       // slots 1..255 (0 unused)
constexpr int kAtxRemembered = 255;  // remembered archives
constexpr int kAtxNameMax = 12;      // characters of a unit name

// A unit name as the index holds it, terminated.
using AtxName = char[kAtxNameMax + 1];

// The header of one archived unit (an entry header, atx_format.h).
struct AtxHead {
  int16_t lines;        // header lines: 0 (no header at the position) or 1
  int16_t version[4];   // the first is -1 for an unexpanded version
  int16_t format;       // format version (1 for an upper-case type letter)
  uint16_t entry;       // entry word
  char type;            // type letter ('?' when there is no header)
  char subtype;         // sub-type letter
  char text[5];         // trailer text, up to 4 characters
  char line2[256];      // the second text line (the source's title)
  char title[256];      // the header line's title (prcomp: the unit name)
  uint32_t w1;          // previous entry header of the chain (0: none)
  uint32_t w2;          // next entry header of the chain (0: none)
  uint32_t pos[12];     // [0] the header's own position, [1..11] sections
  uint32_t v1;          // the time of writing, seconds since 1970
  uint32_t v2;          // 0
  uint32_t v3;          // the entry size
};

// A node of a slot's name tree (AVL), numbered from 1 in its array; 0 is
// no node.
struct AtxNode {
  int32_t smaller;   // subtree of smaller names
  int32_t larger;    // subtree of larger (and equal) names
  int8_t balance;    // height of larger minus height of smaller: -1, 0, +1
  AtxName name;
};

// One open archive.
struct AtxSlot {
  int dat;                 // local file number of the data file, 0: none
  char dat_name[kAtxNameMax + 1];  // "archive"
  int ind;                 // local file number of the index file, 0: none
  char ind_name[kAtxNameMax + 1];  // "atx"
  char last[256];          // the name last looked up (for error texts)
  int found;               // the position atx_pos found for `last`, taken
                           // by the next atx_ld of that name; 0: none
  uint8_t dat_created;     // the data file was created by this open
  uint8_t ind_created;     // the index file was created by this open
  FileRef dat_ref;
  FileRef ind_ref;
  AtxNode* nodes;          // the name tree's nodes 1..node_count, or null
  int node_count;
  int root;                // root node, 0 for an empty tree
  LocStamp tree_stamp;     // the index's stamp when the tree was built
                           // (size -1: no tree built from it)
};

// A remembered archive.
struct AtxConnect {
  char folder[kAtxNameMax + 1];  // "" ends the table
  int conn;                      // file-server channel, 0 for local
  int slot;                      // archive slot, local or on the server
};

// ---- archives of folders (archive_open.cpp) ----

// The archive of a folder. `archive` names the data file ("archive" with
// suffix "atx" in the folder); its server part, when not empty, names the
// host whose file server holds it. Looks for a remembered archive of this
// connection and folder (exact comparison); otherwise opens it (atx_ini)
// (atx_ini, or ratx_ini on the server's file server, connected with
// consrv for kind 6) and remembers it in the first free entry (when every
// entry is taken it is returned without being remembered). Gives the
// connection in *conn (0 for local). Returns the slot.
// Errors: 26 "atx_get" for a name without folder; those of consrv,
// atx_ini and ratx_ini. *conn is 0 on failure.
int atx_get(const FileRef& archive, int* conn);

// The same for a reader: a local archive whose data file does not exist
// is not created (nor its index); returns 0 then, an archive holding
// nothing. A remembered or remote archive is atx_get's.
int atx_find(const FileRef& archive, int* conn);

// Copies the remembered archives into table[1..n] (table holds kAtxSlots
// entries; entry 0 is left as it is) and returns n + 1.
int get_Connect_atx(AtxConnect* table);

// Opens the archive `name` (the data file's name, "archive") of local
// folder `folder` in the first free slot: the data file unless TMRNOAR is
// set (atx_opdat), then the index file (atx_opind), then the name tree
// (ini_avlatx). The slot's last-looked-up name becomes `name`. Returns the
// slot (1..255). Slots are kept in the default zone.
// Errors: 31 "atx_ini" when no slot is free; those of atx_opdat, atx_opind
// and ini_avlatx; memory errors. On failure nothing stays open and the
// slot stays free.
int atx_ini(const char* name, const char* folder);

// As atx_ini, but an archive whose files are already open in a slot (the
// same data and index files) answers that slot, its name tree brought up
// to date (ini_avlatx): a file server's client repeating an open costs a
// status call, not another slot and another reading of the index.
int atx_ini_once(const char* name, const char* folder);

// Opens the data file (`name`, suffix "atx", in `folder`) for reading and
// writing into s->dat, s->dat_ref and s->dat_name. A missing file is
// created with the 12 bytes of an empty archive (an existing empty file
// receives them too) and s->dat_created is set; the error of the failed
// first open is cleared. Returns 0.
// Errors: 50 for a name that does not fit; 27 named by the full name for
// a file whose path leaves the installation root and volumes (loc_guard:
// "..", an absolute path, a link out), nothing created; those of the local
// file layer (named by the path; 29 when its table is full). On failure
// s->dat is 0 and nothing stays open.
int atx_opdat(const char* name, const char* folder, AtxSlot* s);

// As atx_opdat for the index file ("atx", suffix "ind", in `folder`),
// into s->ind, s->ind_ref, s->ind_name, s->ind_created; a missing index is
// created empty.
int atx_opind(const char* folder, AtxSlot* s);

// ---- looking units up (archive_lookup.cpp) ----

// The position of unit `name`'s entry, by the index: the position (12 or
// more), or 0 when the unit is not in the archive. Sets the slot's
// last-looked-up name.
// Errors: 26 "atx_pos" for a slot not in use; those of ind_fnd.
int atx_pos(int slot, const char* name);

// 1 when `name` (first 12 characters) is in the slot's name tree, -1 when
// not. Reads no file: a unit added to the index after the tree was built is
// found only after ini_avlatx. Errors: 26 "atx_fnd" for a slot not in use.
int atx_fnd(int slot, const char* name);

// Reads the entry header of unit `name` into *h. Returns get_hda's result
// (1; 0 when the index leads to something that is not a header).
// Errors: 107 named by `name` when the unit is absent, when the data file
// is not open (TMRNOAR) or when the header cannot be read; 26 "atx_hda"
// for a slot not in use; the index's errors.
int atx_hda(int slot, const char* name, AtxHead* h);

// Rebuilds the slot's name tree from the index: every listed name
// (ind_lst, pattern "*") inserted in sorted order. An index whose stamp
// (loc_fstamp) is the one the tree was built from is not read again: the
// tree is already its names, so a repeated call costs one status call. The nodes live in the
// tree zone (kept, made once); when that zone is lost to a failed
// allocation every slot's tree reads as empty until it is rebuilt.
// Returns 0.
// Errors: 26 "ini_avlatx" for a slot not in use; the index's errors;
// memory errors. On failure the tree is empty.
int ini_avlatx(int slot);

// ---- loading a unit (archive_load.cpp) ----

// Loads unit `name` from the archive into `u`, whose zone is set (the unit
// may live in it) and not the default zone: the entry header (get_hda),
// which must be of type 't' and format 11 or more, then the sections exp,
// int, dcb, stu, ide, cla, cid, ins, lab, ist, est at the header's
// positions, each read with its pool reader and the header's sub-type
// letter; the first word of ist's slot 0 receives the number of header
// lines; then the unit is checked (unit_chk). The unit's entry word and
// type letter are the header's; its name is the data file's full name up
// to and including its last ".", followed by `name`. When the name's index
// position or its entry header changed while the unit was read (a writer
// replaced it), the unit is loaded again (at most 4 loads). The position
// the slot's last atx_pos found for the same name is taken instead of a
// first read of the index (the check after the load reads it in any
// case). Returns 0.
// Errors: 26 "atx_ld" for a slot not in use or a null unit; 107 named by
// `name` when the unit is absent or the data file is not open (TMRNOAR);
// 19 with an empty name for a wrong type or format; 19 named by the data
// file's full name for a damaged header, section or unit, or an entry that
// changed at every load; the index's, read and memory errors.
// On every failure the unit's zone is freed: the caller must neither use
// the unit nor free the zone again.
int atx_ld(int slot, const char* name, CodeUnit* u);

// ---- the index file (archive_index.cpp) ----

// The position of the first index entry (of local file `fn`) whose 12 name
// bytes hold `name` (its first 12 characters, NUL-padded): that position
// when it is 12 or more, 0 when it is below (a unit compiled without the
// archive) or when no entry matches. A last entry cut short is not read.
// Errors: 26 "ind_fnd" for a null or empty name; 19 named by the index's
// name for a position above 2^31 - 1; 65 named by the index's name for an
// index of more than kIndMaxEntries entries; read errors.
int ind_fnd(int fn, const char* name);

// Lists the names of the index entries that are in the archive (name not
// empty, position 12 or more) and match `pattern` (patcmp: "*" any run,
// "?" any character, "!" a letter, "#" a digit), sorted in unsigned byte
// order, into an array allocated in `zone` and given in *names: the names,
// then an empty name. Returns the number of names. The array's room grows
// with the names kept, whatever the file's size.
// Errors: 65 named by the index's name for an index of more than
// kIndMaxEntries entries; read errors; memory errors (*names is then null).
int ind_lst(int fn, ZoneHandle zone, AtxName** names, const char* pattern);

// The number of whole entries of the index (its size / 18), or error.
int ind_cnt(int fn);

// ---- entry headers and sections (archive_entry.cpp) ----

// Reads the entry header at `position` of data file `fn` into *h (cleared
// first). Returns 1; 0 when the byte at the position is not "#" (then type
// '?', sub-type 'L', first version -1, and the file is left at the
// position).
// Errors: 19 named by the file's name for a position at the end of the
// file, a header line that does not read as one (hdr_line), a line or a
// binary part cut short by the end of the file, a value not followed by a
// line feed; read errors; 26 "get_hda" for a negative position.
int get_hda(int fn, AtxHead* h, int64_t position);

// Reads one section at the current position of data file `fn`: gives the
// body length in *length; a count of 0 reads no body and returns 0;
// otherwise reallocates *buf (or allocates it when null) in `zone` to the
// length (at least 1 byte), reads the body and returns the count.
// Errors: 19 named by the file's name for a head or body cut short; read
// and memory errors. Any failure frees `zone`.
int atx_rdsec(int fn, uint8_t** buf, int* length, ZoneHandle zone);

// ---- name tree (archive_tree.cpp) ----

// Inserts node `node` of `nodes` (its name set) into the AVL tree whose
// root is *root: standard insertion with single and double rotations,
// names compared on 12 bytes as unsigned characters, an equal name going
// to the larger side. Returns 0.
int avl_ins(AtxNode* nodes, int* root, int node);

// 1 when `name` (first 12 characters) is in the tree, -1 when not.
int avl_fnd(const AtxNode* nodes, int root, const char* name);

// ---- archives on another host (archive_remote.cpp) ----
//
// The file server's archive requests (archive_remote.cpp holds the
// header reply's layout), on the file server's channel `conn` and archive
// slot `rslot` of the server; each fails with the server's error (256 -
// status, named by its text, remote_file.h) or the channel's. ratx_ini
// returns the remote slot; ratx_ld receives the unit (rcv_unit; the zone is
// freed on failure); ratx_pos and ratx_fnd answer 1 when the unit is in
// the archive (0 and -1 when not); ratx_hda the header's lines.
int ratx_ini(int conn, const char* name, const char* folder);
int ratx_ld(int conn, int rslot, ZoneHandle zone, const char* name,
            CodeUnit** unit);
int ratx_pos(int conn, int rslot, const char* name);
int ratx_hda(int conn, int rslot, ZoneHandle zone, const char* name,
             AtxHead* h);
int ratx_fnd(int conn, int rslot, ZoneHandle zone, const char* name);
int hf_ild(int conn, int rslot);

// The header reply: the server's side writes status 0 and the header on
// channel `chan`'s reply stream (error 13 "snd_hda" for a 16-bit field out
// of range, nothing written); the client's side reads it (error 30
// "rcv_hda" for a line count other than 0..2).
int snd_hda(int chan, const AtxHead* h);
int rcv_hda(int conn, AtxHead* h, ZoneHandle zone);

// ---- test support ----

// Closes every slot's files, frees the slots and the tree zone and forgets
// every remembered archive, as at start-up. Errors are dropped.
void atx_test_reset();

}  // namespace tmr
