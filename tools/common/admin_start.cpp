// admin_start.cpp - the tools' memory, reserve and fatal end.
#include "tools/common/common.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

// Zones come first; the message-file name and the reserve depend on them.
int adm_memory(int limit_kb, const char* lang, int slots) {
  int r = Ini_malloc(limit_kb, kZoneBackSystem);
  if (r < 0) return r;
  FileRef ref;
  r = fn_build(ref, "!lan", lang, "", nullptr, "", nullptr);
  if (r < 0) return r;
  char path[kFileNameMax + 1];
  r = tmf_path(ref, path);
  if (r < 0) return r;
  // A positive tmf_path result selects the message file; otherwise the reserve is taken on the
  // installation root.
  tmf_resv(r > 0 ? path : vol_root());
  return tmf_init(slots);
}

const char* adm_rootnote() {
  // Computed once, so later changes to the environment do not alter the note.
  static const std::string note = vol_rootnote();
  return note.c_str();
}

void adm_errexit(const char* label) {
  std::fflush(stdout);
  std::fputs("\r\n", stderr);
  char name[256];
  errnam(name);
  if (name[0] != '\0') std::fprintf(stderr, "%s :", name);
  std::fprintf(stderr, " %s", label != nullptr ? label : "");
  if (err_syscode() != 0) std::fprintf(stderr, "(%d)", static_cast<int>(err_syscode()));
  std::fputs(adm_rootnote(), stderr);
  std::fputs("\r\n", stderr);
  sys_exit(1);
}

char* adm_errtext(int number, char out[256]) {
  const char* t = get_mess(0, kMessChapterError, number);
  if (t[0] != '\0') {
    std::snprintf(out, 256, "%s", t);
  } else {
    std::snprintf(out, 256, "Erreur %d", number);
  }
  return out;
}

int adm_status(int r) {
  if (r >= 0) return 0;
  // For example, -73 gives 73, -300 gives 1, and 0 or more gives 0.
  return -r <= 255 ? -r : 1;
}

int adm_fail(const char* program, int r) {
  char line[512];
  errline(line, sizeof line);
  // When no error line is recorded, "Erreur <n>" is written with the number made positive.
  if (line[0] == '\0') std::snprintf(line, sizeof line, "Erreur %d", r < 0 ? -r : r);
  std::fprintf(stderr, "%s: %s%s\n", program, line, adm_rootnote());
  std::fflush(stderr);
  // Clears the error state so a later call does not report this error again.
  raz_err();
  return adm_status(r);
}

}  // namespace tmr
