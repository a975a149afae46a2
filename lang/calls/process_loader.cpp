// process_loader.cpp - the archive loader and the files-only loader of
// compiled processes, and the choice of the active one.
//
//   archive:    "SRV@FOLDER.NAME" -> archive "archive.atx" of FOLDER on SRV
//               "NAME"            -> archive of folder-table entry 0, 1, ...
//                                    (until one holds NAME)
//               "!NAME"           -> archive of the system folder "sys"
//               atx_get -> atx_pos (> 0, else 107) -> atx_ld; named as asked
//   files only: TRT/NAME.tmr built in the application folder (or the name's
//               own folder) -> ld_ctx (format 11 or more, type 't')
//
// NOTES
// - A folder without archive holds no process: the loader never creates
//   one (atx_find).
// - When no folder of the table holds the process, error 107 is named by
//   the process name as requested; an archive that cannot be had is
//   skipped in that search (the next folder is tried) but its error is
//   returned when it was the only folder.
#include <cstring>
#include <string>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/process_loader.h"

namespace tmr {

namespace {

int g_loader = kLoaderArchive;

// The slot of the archive of `folder` on `server`, and its connection.
int archive_of(const char* server, const char* folder, int* conn) {
  std::string text;
  if (server != nullptr && server[0] != '\0') {
    text += server;
    text += '@';
  }
  text += folder;
  text += ".archive$atx";
  FileRef ref;
  if (fn_parse(ref, text.c_str()) == nullptr) return -err_last();
  return atx_find(ref, conn);
}

// The position of unit `unit` in the archive, 0 when absent.
int position(int slot, int conn, const char* unit) {
  return conn > 0 ? ratx_pos(conn, slot, unit) : atx_pos(slot, unit);
}

// Reads the unit from the archive into u (whose zone it frees on failure).
int read_from(int slot, int conn, const char* unit, CodeUnit* u) {
  if (conn <= 0) return atx_ld(slot, unit, u);
  CodeUnit* got = u;
  return ratx_ld(conn, slot, u->zone, unit, &got);
}

}  // namespace

void set_prg_loader(int kind) { g_loader = kind == kLoaderFiles ? kLoaderFiles : kLoaderArchive; }
ProcReader prg_reader() { return g_loader == kLoaderFiles ? rd_prg_trt : rd_prg_atx; }

int prg_load(const char* name, CodeUnit** out) { return prc_get(name, prg_reader(), out); }

int prg_loadm(const char* name, ProcMemo* memo, CodeUnit** out) {
  return prc_getm(name, prg_reader(), memo, out);
}

int rd_prg_atx(const char* name, CodeUnit* u) {
  FileRef ref;
  // "!NAME": a process of the system folder (the debugger's, by default).
  const std::string parsed = name[0] == '!' ? std::string("sys.") + (name + 1) : std::string(name);
  if (fn_parse(ref, parsed.c_str()) == nullptr) {
    int e = -err_last();
    tmg_free(u->zone);
    return e;
  }
  const char* unit = ref.name;
  int slot = 0;
  int conn = 0;
  if (ref.folder != nullptr && ref.folder[0] != '\0') {
    slot = archive_of(ref.server, ref.folder, &conn);
    int pos = slot > 0 ? position(slot, conn, unit) : slot;
    if (pos == 0) pos = seterr(E_NOTINARCHIVE, name);
    if (pos < 0) {
      tmg_free(u->zone);
      return pos;
    }
  } else {
    int first_error = 0;
    int folders = 0;
    slot = 0;
    for (int i = 0; i < kFolderCount && fld_name(i)[0] != '\0'; ++i) {
      ++folders;
      int c = 0;
      int s = archive_of(fld_server(i), fld_name(i), &c);
      int pos = s > 0 ? position(s, c, unit) : s;
      if (pos > 0) {
        slot = s;
        conn = c;
        break;
      }
      if (pos < 0 && first_error == 0) first_error = pos;
    }
    if (slot == 0) {
      int e;
      if (folders == 0) {
        e = seterr(E_INVALID, "rd_prg_atx");
      } else if (folders == 1 && first_error < 0) {
        e = first_error;
      } else {
        raz_err();
        e = seterr(E_NOTINARCHIVE, name);
      }
      tmg_free(u->zone);
      return e;
    }
    if (first_error < 0) raz_err();  // an earlier folder's failure is not this load's
  }
  int r = read_from(slot, conn, unit, u);
  if (r < 0) return r;  // the archive layer freed the zone
  std::strncpy(u->name, name, sizeof u->name - 1);
  u->name[sizeof u->name - 1] = 0;
  return 0;
}

int rd_prg_trt(const char* name, CodeUnit* u) {
  FileRef ref;
  int r = fn_build(ref, "TRT", name, "tmr", "", "", nullptr);
  if (r < 0) {
    tmg_free(u->zone);
    return r;
  }
  return ld_ctx(u, ref, 11, 't');
}

}  // namespace tmr
