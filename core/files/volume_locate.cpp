// volume_locate.cpp - locating the session's folder (fldusr).
//
//   0. A folder name longer than 12 characters is refused (error 50).
//   1. Build the name of the folder's sessions file ".users" on the server;
//      a missing file is error 73 named by the folder.
//   2. Record the folder and its server as folder-table entry 0 and select
//      the server as the session's file server.
//   3. The volume whose path (after any "server@") leads to the file, with
//      "/" or the end right after it, becomes volume entry 0; its index is
//      the result, 1 when none does.
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/files/seq_file.h"
#include "core/files/volume.h"
#include "core/files/volume_internal.h"

namespace tmr {

namespace {

// Whether directory `prefix` holds `path`: a prefix followed by "/" or the
// end (so "/data/a" does not hold "/data/ab").
bool holds(const char* prefix, const char* path) {
  const char* at = std::strchr(prefix, '@');
  if (at != nullptr) prefix = at + 1;
  size_t n = std::strlen(prefix);
  if (n == 0 || std::strncmp(prefix, path, n) != 0) return false;
  return prefix[n - 1] == '/' || path[n] == '/' || path[n] == '\0';
}

}  // namespace

int fldusr(const char* folder, const char* server) {
  if (folder == nullptr) folder = "";
  size_t len = std::strlen(folder);
  if (len > static_cast<size_t>(kFolderNameMax)) {
    // Refused, never cut (a cut name is another folder); a very long name
    // is shown by its start so that the message still fits the line.
    std::string shown(folder, len > 64 ? 64 : len);
    if (len > 64) shown += "...";
    return seterr(E_BOUNDS, shown.c_str());
  }
  FileRef ref;
  int rc = fn_build(ref, "", ".users", "", folder, "", server ? server : "");
  if (rc < 0) return rc;
  char path[kFileNameMax + 1];
  rc = tmf_path(ref, path);
  if (rc < 0) return rc;
  if (rc == 0) return seterr(E_NOFOLDER, folder);
  const char* found_folder = ref.folder ? ref.folder : "";
  rc = fld_set(0, found_folder, ref.server);
  if (rc < 0) return rc;
  rc = tmf_conn(ref.server, found_folder);
  if (rc < 0) return rc;
  for (int i = 1; i < kVolumeCount; ++i) {
    if (vol_letter(i) != 0 && holds(vol_path(i), path)) {
      vol_select(i);
      return i;
    }
  }
  return 1;
}

}  // namespace tmr
