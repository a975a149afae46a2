// volume_folder.cpp - the folder table: the session's folder (entry 0) and
// its parent folders (entries 1 to 8), each with the server holding it.
//
// NOTES
// Searches stop at the first empty name. Names are at most 12 characters,
// servers at most 255; a longer text is refused, never cut, so that a table
// entry never names another folder than the one asked for.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/files/volume.h"

namespace tmr {

namespace {

struct FolderEntry {
  char name[kFolderNameMax + 1];
  char server[kFileNameMax + 1];
};

FolderEntry g_folders[kFolderCount];

}  // namespace

int fld_set(int index, const char* name, const char* server) {
  if (name == nullptr) name = "";
  if (server == nullptr) server = "";
  if (index < 0 || index >= kFolderCount || std::strlen(name) > kFolderNameMax ||
      std::strlen(server) > kFileNameMax) {
    return seterr(E_BOUNDS, "fld_set");
  }
  std::strcpy(g_folders[index].name, name);
  std::strcpy(g_folders[index].server, server);
  return 0;
}

const char* fld_name(int index) {
  if (index < 0 || index >= kFolderCount) return "";
  return g_folders[index].name;
}

const char* fld_server(int index) {
  if (index < 0 || index >= kFolderCount) return "";
  return g_folders[index].server;
}

}  // namespace tmr
