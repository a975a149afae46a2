// file_name_build.cpp - building a full name from a name and defaults.
//
//   1. A default directory starting with "!" loses it and makes the context
//      "!" (the system folder); a name starting with "!" loses it and makes
//      the context "sys".
//   2. Parse the name; a missing directory takes the default directory.
//   3. A missing server takes the context's server, else the default
//      server; for a relative name a missing volume takes the context's
//      volume, else the default volume's first letter, and a missing folder
//      the context's folder (12 characters at most); a missing suffix takes
//      the default suffix.
//   4. A folder without server takes its server from the folder table.
//   5. The directory goes through the aliases.
//   6. An empty folder is searched for in the folder table (result 1 when
//      found, else the session's folder and result 0); otherwise result 2.
//   7. A name still without server takes the session's server.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/file_name_parts.h"
#include "core/files/seq_file.h"
#include "core/files/volume.h"

namespace tmr {

namespace {

struct Context {
  std::optional<std::string> server;
  std::optional<std::string> volume;
  std::string folder;
};

Context split_context(const char* text) {
  Context c;
  std::string rest = text;
  size_t at = rest.find('@');
  if (at != std::string::npos) {
    c.server = rest.substr(0, at);
    rest.erase(0, at + 1);
  }
  size_t pct = rest.find('%');
  if (pct != std::string::npos) {
    c.volume = rest.substr(0, pct);
    rest.erase(0, pct + 1);
  }
  c.folder = rest;
  return c;
}

// The server of a folder of the folder table, when it is there.
std::optional<std::string> folder_server(const std::string& folder) {
  for (int i = 0; i < kFolderCount && fld_name(i)[0] != '\0'; ++i) {
    if (folder == fld_name(i)) return std::string(fld_server(i));
  }
  return std::nullopt;
}

// Step 6 for an empty folder: 1 when a folder of the table holds the file,
// 0 when none does (the session's folder is taken), or error.
int search_folder(NameParts& p, const char* what) {
  for (int i = 0; i < kFolderCount && fld_name(i)[0] != '\0'; ++i) {
    if (p.server && *p.server != fld_server(i)) continue;
    NameParts c = p;
    c.folder = fld_name(i);
    if (!c.server) c.server = fld_server(i);
    FileRef probe;
    int rc = fn_make(probe, c, what);
    if (rc < 0) return rc;
    char path[kFileNameMax + 1];
    rc = tmf_path(probe, path);
    if (rc < 0) return rc;
    if (rc == 1) {
      p = c;
      return 1;
    }
  }
  p.folder = fld_name(0);
  if (!p.server) p.server = fld_server(0);
  return 0;
}

}  // namespace

int fn_build(FileRef& ref, const char* default_dir, const char* name,
             const char* default_suffix, const char* context,
             const char* default_volume, const char* default_server) {
  if (default_dir == nullptr) default_dir = "";
  if (name == nullptr) name = "";
  if (default_suffix == nullptr) default_suffix = "";
  if (context == nullptr) context = "";
  if (default_volume == nullptr) default_volume = "";
  const char* what = name;
  if (default_dir[0] == '!') {
    ++default_dir;
    context = "!";
  }
  if (name[0] == '!') {
    ++name;
    context = "sys";
  }
  NameParts p = fn_split(name);
  if (!p.directory && default_dir[0] != '\0') p.directory = default_dir;
  bool absolute = fn_absolute_dir(p.directory);
  Context ctx = split_context(context);
  if (!p.server) {
    if (ctx.server) {
      p.server = ctx.server;
    } else if (default_server != nullptr) {
      p.server = default_server;
    }
  }
  if (!absolute && !p.volume) {
    if (ctx.volume) {
      p.volume = ctx.volume;
    } else if (default_volume[0] != '\0') {
      p.volume = std::string(1, default_volume[0]);
    }
  }
  if (!absolute && !p.folder) {
    if (ctx.folder.size() > kFolderNameMax) {
      int e = seterr(E_BOUNDS, what);
      fn_clear(ref);
      return e;
    }
    p.folder = ctx.folder;
  }
  if (!p.suffix && default_suffix[0] != '\0') p.suffix = default_suffix;
  if (p.folder && !p.server) p.server = folder_server(*p.folder);
  if (p.directory) {
    if (p.directory->size() > kFileNameMax) {
      int e = seterr(E_BOUNDS, what);
      fn_clear(ref);
      return e;
    }
    char mapped[kFileNameMax + 1];
    dir_map(p.directory->c_str(), mapped);
    p.directory = mapped;
  }
  int result = 2;
  if (p.folder && p.folder->empty()) {
    result = search_folder(p, what);
    if (result < 0) {
      fn_clear(ref);
      return result;
    }
  }
  if (!p.server) p.server = fld_server(0);
  int rc = fn_make(ref, p, what);
  return rc < 0 ? rc : result;
}

}  // namespace tmr
