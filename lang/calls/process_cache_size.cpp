// process_cache_size.cpp - `ini_pr`: unloading the unused processes,
// setting the cache size, reloading the archives' name trees, with its log.
//
// The log is appended to the file "ini_pr" (suffix "log") of directory
// "tmp_mch" of the application folder, when that file can be opened; each
// line is flushed at once. A log that cannot be opened is not an error.
//
// NOTES
// - The log is closed on every way out, the error ones included: a
//   sequential-file slot is not left taken until the next call.
#include <cstdarg>
#include <cstdio>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/calls/process_cache_state.h"

namespace tmr {

namespace {

// The log's sequential-file slot, 0 when not open.
class IniLog {
 public:
  IniLog() {
    FileRef ref;
    // The name is searched for through the folder table; when the table
    // holds only the session's folder the search can end nowhere else, so
    // the name is built in that folder at once and the open alone looks.
    const char* context = fld_name(1)[0] == '\0' ? fld_name(0) : "";
    if (fn_build(ref, "tmp_mch", "ini_pr", "log", context, "", nullptr) < 0) {
      raz_err();
      return;
    }
    int s = tmf_open(tmg_dzone(), ref, "a");
    if (s < 0) {
      raz_err();
      return;
    }
    slot_ = s;
    line("ini_pr : Debut\n");
  }
  ~IniLog() {
    if (slot_ > 0) tmf_close(slot_);
  }
  IniLog(const IniLog&) = delete;
  IniLog& operator=(const IniLog&) = delete;

  void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    if (slot_ <= 0) return;
    char buf[256];
    va_list ap;
    va_start(ap, format);
    int n = std::vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    if (n < 0) return;
    if (n >= static_cast<int>(sizeof buf)) n = sizeof buf - 1;
    tmf_fwrite(slot_, buf, n);
    tmf_fflush(slot_);
  }

 private:
  int slot_ = 0;
};

// Step 1: unloads every cached process not in use; returns how many are
// in use.
int unload_unused(ProcCache& c) {
  int count = 0;
  for (int i = 1; i <= c.top; ++i) {
    ProcEntry& e = c.entries[i];
    if (e.unit == nullptr) continue;
    if (tmg_index(e.zone) == 0) {
      e.unit = nullptr;
      e.zone = 0;
    } else if (tmg_iskept(e.zone)) {
      ++count;
    } else {
      tmg_free(e.zone);  // prg_rel empties the entry
    }
  }
  return count;
}

// Step 5: reloads the name tree of every remembered archive.
int reload_archives(IniLog& log) {
  static AtxConnect table[kAtxSlots];
  int n = get_Connect_atx(table);
  for (int i = 1; i < n && i < kAtxSlots; ++i) {
    if (table[i].folder[0] == '\0') break;
    int st;
    if (table[i].conn <= 0) {
      st = ini_avlatx(table[i].slot);
      log.line("ini_pr :  ini_avlatx( %d )  st =  %d\n", table[i].slot, st);
    } else {
      st = hf_ild(table[i].conn, table[i].slot);
      log.line("ini_pr :  hf_ild( %d, %d)  st =  %d\n", table[i].conn, table[i].slot, st);
    }
    if (st < 0) {
      log.line("ini_pr : sortie erreur  st =  %d\n", st);
      return st;
    }
  }
  return 0;
}

}  // namespace

int ini_pr(int n) {
  ProcCache& c = prc_settled();
  int count = unload_unused(c);
  if (count != c.inuse) return seterr(E_INVALID, "ini_pr");
  if (n > kProcEntries || n < count) return seterr(E_BOUNDS, "ini_pr");
  c.size = n;
  IniLog log;
  int st = reload_archives(log);
  if (st < 0) return st;
  log.line("ini_pr : sortie OK\n");
  return 0;
}

}  // namespace tmr
