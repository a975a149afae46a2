// restructure.h - the table restructuring engine of tabsync: the table
// requests it sends through the table client (drop, exists, create,
// rename, grant, index, sequence, copy, duplicate check, alter), the
// formulas they carry, the configuration file FIL/<table>.cfg, and
// tab_rebuild, which brings a database table in line with a new
// description while keeping its rows.
//
//   new description (source) --+
//                              +--> tab_rebuild --> requests on the table's
//   old description (.fde)  ---+      |              connection (fsrcon)
//                                     v
//          rebuild:  create W (temporary name when the table exists)
//                    copy the rows OLD -> W (converted, checked, counted)
//                    duplicate check of W's unique keys
//                    rename OLD -> backup, W -> real name, drop backup
//          in place: alter (added fields), duplicate check, drop/create
//                    the keys that changed, grants
//          then:     FIL/<table>.fde written, keys created
//
// NOTES
// - Every request goes through the table client on the connection of the
//   description's kind (RsDesc.d.conn, set by rs_connect): local tables
//   (kinds 0, 1) reach their in-process drivers exactly as SQL tables
//   reach their servers.
// - The engine only ever drops a table that this run created (the work
//   table W) before the swap; the old table is renamed to a backup name
//   first and dropped only once W carries the real name. A failure at any
//   step names in the error text the table holding the rows.
// - Temporary names: "F_" + the table's base name + six random letters or
//   digits ("%", ".", "-" mapped to "_"), checked with the exists request
//   until one is free.
// - The local drivers keep no column definitions: a table of kind 0 or 1
//   whose fields were only added is rebuilt (rows copied) instead of
//   altered, since its stored records follow the field layout.
// - Rows are copied field by field between same-named fields; every value
//   is read back after the conversion and compared with the source: a
//   value that would change (cut text, number out of range, text that is
//   no number) refuses the run, naming the table and the field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"

namespace tmr {

constexpr int kRsStorageMax = 255;
constexpr int kRsKeys = 16;        // keys of a table

// A description the engine works on.
struct RsDesc {
  FilDesc d;                          // name, path, kind, fields, keys, conn
  char storage[kRsStorageMax + 1];    // storage text (create, grant)
  bool present;                       // a description was read
  bool connected;                     // d.conn is the table's connection
};

// Connects the description's table server: the folder before the "!" of
// its path (gt_filapl), then fsrcon. Returns 0 or fsrcon's error.
int rs_connect(RsDesc* r);

// ---- configuration file FIL/<table>.cfg (rs_config.cpp) ----------------

struct CfgSection {
  std::string name;                   // "$" name
  std::vector<std::string> texts;     // its texts (UTF-8), in file order
};
struct CfgFile {
  std::vector<CfgSection> sections;
};

// Reads FIL/<table>.cfg of the session's folder: a header line, then
// lines of at most 261 bytes ("#" comments and empty lines skipped), each
// compiled by the expression parser's call-target form: "$"name opens a
// section, "{" "text" "}" is one text of it, End closes it. Returns 0.
// Errors: 20 for a missing file (the caller treats it as no file); open
// and read errors; the parser's 5; 5 named by "line L col C" for a text
// outside a section, two openings in a row, an opening after a text, or
// a file whose last line is no end.
int rd_cfg(const char* table, CfgFile* cfg);
// The same over n bytes held in memory (the file's whole content).
int cfg_parse(const char* data, size_t n, CfgFile* cfg);

// The texts of section `name` (prefixed by "ORACLE_" for kind 2,
// "MSSQL_" for kind 4, "DB2_" for kind 5, bare for kind 0; kinds 1, 3, 6
// have none), or null when the section is absent or empty.
const std::vector<std::string>* cfgnod(const CfgFile* cfg, const char* name, int kind);

// ---- requests (rs_requests.cpp) -----------------------------------------
//
// Connection requests take the description (its kind, connection, view
// flag, name); table requests the open-table slot. Each returns the
// answer's status (0..127) or a negative error.

// Drop (connection 6): 0 when done or when the table is absent (error 20
// cleared); error 27 named by the table when the server answers 1; other
// errors renamed by the table.
int tbl_drop(const RsDesc* r, const char* name);
// Exists (connection 7): the status (non-zero: the table exists).
int tbl_exists(const RsDesc* r, const char* name);
// Create (connection 9) of table `name` with the description's fields
// (or the view text), its storage text, `oldname` ("" when none), the
// option byte, the option list and the grant list.
int tbl_create(const RsDesc* r, const char* name, const char* oldname, int option,
               const std::vector<std::string>* options, const std::vector<std::string>& grants,
               const char16_t* viewtext);
// Rename (connection 12) of `from` to `to`; error 26 "tblmov" when the
// two descriptions' kinds differ (nothing sent).
int tblmov(const RsDesc* from_desc, const char* from, const RsDesc* to_desc, const char* to);
// Grants (connection 17).
int tbl_grant(const RsDesc* r, const std::vector<std::string>& grants);
// Table requests on an open slot.
int tbl_mkidx(int slot, const bool create[kRsKeys], int option,
              const CfgFile* cfg);
int tbl_reseq(int slot, int32_t value);
int tbl_dropidx(int slot, const FilDesc* old, const bool drop[kRsKeys]);
int tbl_copyrows(int src_slot, int dst_slot, int32_t* count);
int tbl_dupchk(int slot, const bool check[kRsKeys]);
int tbl_alter(int slot, int added);

// The grant list: the texts of the "SECURITY" section (or "LEVEL1" when
// it is absent or empty), then the parent folders in order.
std::vector<std::string> rs_grants(const CfgFile* cfg);
// The last non-empty name of the folder list.
const char* rs_lastfolder();

// ---- the engine (rs_rebuild.cpp, rs_copy.cpp) -----------------------------

// Progress callbacks of the row copy.
struct RsProgress {
  void (*start)(void* ctx, int32_t count, int32_t* step);
  void (*step)(void* ctx, int32_t done, int final);
  void (*done)(void* ctx);  // after the description file is written
  void (*end)(void* ctx);
  void* ctx;
};

// Options of one rebuild.
struct RsOptions {
  int readkey = 0;    // -k: key of the old table read when copying
  int forced = 0;     // -f
  int quick = 0;      // -x: rows copied by the server
  int tag = 0;        // -a: description file of sub-type 'K'
  int optval = 0;     // bit 0 NOLOGGING, bit 1 every index recreated
  const char16_t* viewtext = nullptr;  // the view's text
};

// 0 same fields (*added new fields at the end, none of them 380 or 381),
// 1 the table must be rebuilt, 2 rebuilt and a field changed its type.
// Error 26 "cmpfld" when a field table is missing.
int cmpfld(const FilDesc* n, const FilDesc* o, int* added);
// Keys to create among the new and to drop among the old ones.
void cmpkeys(const FilDesc* n, const FilDesc* o, bool create[kRsKeys],
             bool drop[kRsKeys]);
// A free temporary name for `name` into out: "F_" + base + 6 characters,
// checked with the exists request on the description's connection.
int rs_tmpname(const RsDesc* r, const char* name, char out[256]);

// Brings the table of `nw` in line: see the head of this file. `old` is
// the current description (present false when there is none); `src_name`
// names the table whose rows are copied (old's name). Writes the
// description file of `nw` (write_fde, tag, suffix "fde") once the table
// matches. A local table (kinds 0, 1) rebuilt under a work name is swapped
// through its journal (data/table_open: swp_*): the new description is
// written first with suffix "fdn", and a run stopped at any moment leaves
// the table whole under its name; a restructure found stopped is finished
// or undone (swp_settle) before anything else. Returns 0 or the first
// error; the error text names the table holding the rows when the swap
// did not complete.
using RsWriteFde = int (*)(void* ctx, int tag, const char* suffix);
int tab_rebuild(RsDesc* nw, RsDesc* old, const CfgFile* cfg, const RsProgress* prg,
                const RsOptions* opt, RsWriteFde write_fde, void* fde_ctx);

// Puts table `work` (on nw's connection) in the place of `real`: when
// old_exists, `real` (on old's connection) is first renamed to a free
// backup name, then `work` to `real`, then the backup is dropped. Returns
// 0 (backup: the name chosen, or given when not empty); on failure the
// error names the table holding the old rows (`real`,
// or the backup when the rename back failed too) and `work` is dropped;
// *complete tells whether `work` reached the real name (only the backup's
// drop then failed: the error names the backup).
int rs_swap(const RsDesc* old, const RsDesc* nw, const char* work, const char* real,
            bool old_exists, bool* complete, char backup[256]);
// What a stopped restructure of data server's table `real` left (its
// journal FIL/<real>.swp, d the connection of the journal's kind): a
// work table being made is dropped; a swap under way is finished when
// the old table is aside (the work table renamed to the name, the backup
// dropped, FIL/<real>.fdn over the description) or undone when it is not.
// Returns 0 (nothing, or undone), 1 when a swap was finished (the keys of
// the table are still to be made), or an error.
int rs_settle(const RsDesc* d, const char* real);
// Makes every key of d's table (option: the create option of tbl_mkidx).
// Returns 0 or the error named by the table with its cause.
int rs_mkkeys(const RsDesc* d, const CfgFile* cfg, int optval);

// Empties the table of nw: a new empty table is created under a temporary
// name, swapped in (rs_swap), and its keys are created. A failing create
// leaves the old table. Returns 0; error 4 "VIEW" for a view; the steps'
// errors named as rs_swap names them.
int tab_truncate(RsDesc* nw, const CfgFile* cfg, int optval);

// Opens description d in `slot` under the abbreviation `abbr` ("NEW" 1,
// "OLD" 2) in a new zone. Returns 0 or the open's error (the zone freed).
int tbl_open(const FilDesc* d, const char* abbr, int slot);
// Copies every row of slot src into slot dst (see the head of this file).
// Returns the value for tbl_reseq, or an error: 19 named by the source
// when a read fails; 92 named "<table>: N" when N rows were refused as
// duplicates; 10 named "<table>.<field>" for a value that cannot be kept;
// 26 named by the source when fewer rows were copied than it holds.
int tbl_copy(int dst, int src, const RsProgress* prg, int readkey, int quick);

}  // namespace tmr
