// prcomp_all.cpp - the pattern run: every source of the folder's "TRT"
// directory whose name matches, compiled into the archive one after the
// other, with the run log MCHTRA/prcomp_err.log.
//
// NOTES
// - A run log that cannot be opened is left out; the run goes on.
// - A failing source is reported on the console and in the log, then the
//   error state and the statement position are cleared, so that the next
//   failure is shown with its own routine's name and place.
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "devtools/compiler/compile_context.h"
#include "core/files/dir_walk.h"
#include "devtools/prcomp/prcomp.h"
#include "devtools/compiler/tool_startup.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr int kNameMax = 12;
constexpr const char* kDashes = "-----------------------------------------------------------\n";

void log_text(const PrcompRun* run, const char* text) {
  if (run->log != 0) tmf_fwrite(run->log, text, static_cast<int>(std::strlen(text)));
}

// The date text (the C library's form: "Sat Dec 12 15:23:58 2026\n").
std::string date_now() {
  std::tm tm{};
  char d[32];
  if (!sys_local_tm(sys_now(), &tm) || std::strftime(d, sizeof d, "%a %b %e %H:%M:%S %Y\n", &tm) == 0) return "\n";
  return d;
}

// "%.19s %s" of a date text.
std::string date_parts(const std::string& d) {
  return d.substr(0, 19) + " " + (d.size() > 19 ? d.substr(19) : "");
}

void log_banner(const PrcompRun* run, const char* title) {
  log_text(run, "\n");
  log_text(run, kDashes);
  log_text(run, title);
  log_text(run, kDashes);
  log_text(run, "\n");
}

// Opens the run log (mode "w+"). Returns 0 or the open error (27 for a
// log outside the installation).
int open_log(PrcompRun* run) {
  FileRef ref;
  char path[256];
  int r = fn_build(ref, "MCHTRA", "prcomp_err", "log", run->folder, "", nullptr);
  if (r >= 0) r = loc_guard(ref.full, path);  // MCHTRA may be a link out
  if (r < 0) return r;
  run->log_zone = tmg_new(nullptr, nullptr);
  if (run->log_zone == 0) return -err_last();
  r = tmf_open(run->log_zone, ref, "w+");
  if (r < 0) {
    run->log_zone = 0;  // freed with the failed open
    return r;
  }
  run->log = r;
  return 0;
}

// The filter: a base name of 1 to 12 characters, then the pattern.
int src_flt(WalkCtx* ctx, const char* name, int is_dir, int64_t mtime) {
  const char* dot = std::strchr(name, '.');
  size_t base = dot != nullptr ? static_cast<size_t>(dot - name) : std::strlen(name);
  if (base < 1 || base > kNameMax) return 0;
  return dir_filt(ctx, name, is_dir, mtime);
}

// The collector: the base name into the 13-byte entry.
int src_col(void* entry, const char* /*dir*/, const char* name, int /*is_dir*/,
            int64_t /*mtime*/, int /*pass*/) {
  char* out = static_cast<char*>(entry);
  size_t n = std::strcspn(name, ".");
  if (n > kNameMax) n = kNameMax;
  std::memcpy(out, name, n);
  out[n] = '\0';
  return 0;
}

// The local path of the folder's "TRT" directory, ending with "/".
int trt_dir(const char* folder, char out[kFileNameMax + 1]) {
  FileRef ref;
  int r = fn_build(ref, "TRT", "x", "", folder, "", nullptr);
  if (r < 0) return r;
  r = tmf_path(ref, out);
  if (r < 0) return r;
  char* slash = std::strrchr(out, '/');
  if (slash != nullptr) slash[1] = '\0';
  return 0;
}

// Lists the matching sources into w (counted first, then collected).
int list_sources(PrcompRun* run, WalkCtx* w, const char* const* patterns) {
  char dir[kFileNameMax + 1];
  int r = trt_dir(run->folder, dir);
  if (r < 0) return r;
  *w = WalkCtx{};
  w->zone = run->zone;
  w->patterns = patterns;
  w->esize = kSrcListEntry;
  w->filter = src_flt;
  r = dir_walk(dir, w);
  if (r < 0) return r;
  int n = w->count;
  if (n > 0) {
    w->count = n - 1;
    r = lst_grow(w);
    if (r < 0) return r;
  }
  w->count = 0;
  w->collector = src_col;
  return dir_walk(dir, w);
}

// One listed source; a failure is reported and counted.
int one(PrcompRun* run, int i, const char* name) {
  std::printf("Le fichier n\xc2\xb0%d %s\n", i, name);
  std::fflush(stdout);
  if (name[0] == '\0') return 0;
  int r = prcomp2(run->folder, name, &run->atx);
  if (r < 0) {
    ++run->failed;
    log_text(run, "- - - - - - - - - - - - - - - - - - -\n");
    char line[64];
    std::snprintf(line, sizeof line, "Traitement %s\n", name);
    log_text(run, line);
    err_prt(nullptr, 0);
    log_err(run, nullptr);
    raz_err();
    stmt_clrpos();
  } else if (run->gen != 0) {
    r = wr_tmrf(run->folder, name);
    if (r < 0) return r;
  }
  tool_source(nullptr);  // what fails after this source is not its fault
  run->atx.created = 1;
  return 0;
}

}  // namespace

int prcomp_all(PrcompRun* run, const char* pattern) {
  std::printf("Version FULL *.src\n");
  std::fflush(stdout);
  std::string start = date_now();
  // The run log is optional: without it (no MCHTRA folder) the run goes on
  // and reports on the console alone.
  int r = open_log(run);
  if (r < 0) raz_err();
  log_banner(run, "-                      LANCEMENT                          -\n");
  std::string head = "Lancement de la commande prcomp " + std::string(run->folder) + " " +
                     pattern + " \t : " + date_parts(start);
  log_text(run, head.c_str());

  std::string pat = std::string(pattern) + ".src";
  const char* patterns[] = {pat.c_str(), nullptr};
  WalkCtx w{};
  r = list_sources(run, &w, patterns);
  if (r < 0) return r;
  int n = w.count;
  std::printf("Il y a %d fichiers a parcourir\n", n);
  std::fflush(stdout);
  const char* list = static_cast<const char*>(w.list);
  for (int i = 0; i < n; ++i) {
    r = one(run, i, list + static_cast<size_t>(i) * kSrcListEntry);
    if (r < 0) return r;
  }

  log_banner(run, "-                      RECAPITULATIF                      -\n");
  std::string end = date_now();
  log_text(run, ("Debut\t" + date_parts(start)).c_str());
  log_text(run, ("Fin\t" + date_parts(end)).c_str());
  char line[64];
  std::snprintf(line, sizeof line, "Parcours de %d fichiers au total\n", n);
  log_text(run, line);
  return 0;
}

}  // namespace tmr
