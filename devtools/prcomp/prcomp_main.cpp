// prcomp_main.cpp - the process compiler's main sequence: start-up,
// settings, the archive, one named source or the pattern run, the
// "timestamp" file and the end.
//
// NOTES
// - A pattern run in which a source failed ends with a non-zero status (1),
//   after the whole run and its summary: a caller sees that something did
//   not compile without reading the log.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "devtools/prcomp/prcomp.h"
#include "devtools/compiler/tool_startup.h"

namespace tmr {

namespace {

constexpr int kNameMax = 12;

// Archive off and a name not yet in the index: the index learns the name
// with position 1 (arch_put keeps only the index without a data file).
int index_only(AtxCtx* ctx, const char* name) {
  std::strncpy(ctx->name, name, sizeof ctx->name - 1);
  ctx->name[sizeof ctx->name - 1] = '\0';
  return arch_put(ctx, nullptr, nullptr);
}

// Step 6: one named source.
int one_source(PrcompRun* run, const char* name) {
  if (run->noar == 0) {
    int r = prcomp2(run->folder, name, &run->atx);
    if (r < 0) {
      atx_tra(&run->atx, "%d | Resultat du prcomp %d \n", sys_pid(), r);
      atx_tra_close(&run->atx);
      err_exit(nullptr);
    }
  }
  if (run->gen != 0 && wr_tmrf(run->folder, name) < 0) err_exit(nullptr);
  if (run->noar != 0 && index_only(&run->atx, name) < 0) err_exit(nullptr);
  return 0;
}

// Step 9: the folder's "timestamp" file, created empty.
int touch_timestamp(const char* folder) {
  FileRef ref;
  int r = fn_build(ref, "", "timestamp", "", folder, "", nullptr);
  if (r < 0) return r;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -err_last();
  int slot = tmf_open(z, ref, "w");
  if (slot < 0) return slot;
  r = tmf_close(slot);
  tmg_free(z);
  return r;
}

// The folder and the process name come from the command line: the files
// they name (the folder's timestamp, TRT/<name>.src and .tmr) must lie in
// the installation. 0 or error 27 named by the first that leaves it.
int names_inside(const char* folder, const char* name) {
  int r = fn_guard("", "timestamp", "", folder);
  if (std::strchr(name, '*') != nullptr) return r;
  if (r >= 0) r = fn_guard("TRT", name, "src", folder);
  if (r >= 0) r = fn_guard("TRT", name, "tmr", folder);
  return r;
}

// Step 10: the count of failures in the run log.
void log_failures(const PrcompRun* run) {
  if (run->log == 0) return;
  char line[64];
  if (run->failed == 0) {
    std::snprintf(line, sizeof line, "Il n'y a eu aucune erreur\n");
  } else if (run->failed == 1) {
    std::snprintf(line, sizeof line, "Il y a eu une erreur\n");
  } else {
    std::snprintf(line, sizeof line, "Il y a eu %d erreurs\n", run->failed);
  }
  tmf_fwrite(run->log, line, static_cast<int>(std::strlen(line)));
}

// Step 11: everything closed; the first error kept.
int finish(PrcompRun* run, int r) {
  int c = arch_close(&run->atx);
  if (run->log != 0) {
    int l = tmf_close(run->log);
    if (c >= 0) c = l;
    run->log = 0;
  }
  if (run->log_zone != 0) tmg_free(run->log_zone);
  if (run->zone != 0) tmg_free(run->zone);
  return r < 0 ? r : c;
}

}  // namespace

int prcomp_main(int argc, char** argv) {
  // No option but the usage: a first word "-..." is never a folder.
  const char* program = argc > 0 ? argv[0] : "prcomp";
  if (opt_help(argc, argv)) {
    std::printf(kPrcompUsage, program);
    std::fflush(stdout);
    return 0;
  }
  if (argc > 1 && argv[1][0] == '-' && argv[1][1] != '\0') {
    opt_reset();
    opt_refused(program, argc, argv, "");
    std::fprintf(stderr, kPrcompUsage, program);
    return 1;
  }
  if (tool_init(argc, argv, 3, kPrcompUsage) < 0) err_exit(nullptr);
  const char* arg = argv[2];
  if (std::strlen(arg) > kNameMax) {
    seterr(E_PROCNAME, arg);
    err_exit(nullptr);
  }
  static PrcompRun run;
  run.zone = tmg_new(nullptr, nullptr);
  if (run.zone == 0) err_exit(nullptr);
  const char* gen = sys_getenv("TMRGEN");
  run.noar = sys_getenv("TMRNOAR") != nullptr ? 1 : 0;
  run.gen = (gen != nullptr && std::strcmp(gen, "TRUE") == 0) || run.noar != 0 ? 1 : 0;
  std::strncpy(run.folder, argv[1], kNameMax);
  run.folder[kNameMax] = '\0';

  if (names_inside(run.folder, arg) < 0) err_exit(nullptr);
  int r = arch_open(&run.atx, run.folder, run.noar == 0 ? 1 : 0);
  if (r < 0) err_exit(nullptr);
  if (std::strchr(arg, '*') == nullptr) {
    r = one_source(&run, arg);
  } else if (run.noar == 0) {
    r = prcomp_all(&run, arg);
    if (r < 0) err_exit(nullptr);
  } else {
    seterr(E_NOARCHIVE, "*");
    err_exit(nullptr);
  }
  r = touch_timestamp(run.folder);
  log_failures(&run);
  r = finish(&run, r);
  if (r < 0) err_exit(nullptr);
  return run.failed > 0 ? 1 : 0;
}

}  // namespace tmr
