// unit_writer.cpp - writing a compile context as a compiled-unit file.
//
// The unit goes into a temporary file beside its target (the target's
// logical name with "~" and the process id appended, so that two compilers
// writing one unit never share it), which is renamed over the target only
// when the header and every section are written and the file is closed.
// Any failure removes the temporary file and leaves the target untouched.
//
// NOTES
// - The file is opened in a zone of its own: a failed open frees the zone
//   that asked for it, which must not be the caller's compile context.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/units/unit_writer.h"

namespace tmr {

namespace {

// The header of a unit as the tools write it.
void fill_header(UnitHeader* h, const CodeUnit* u, char type, char subtype,
                 const char* title, const char* text) {
  std::memset(h, 0, sizeof *h);
  h->version[0] = -1;
  h->format = kUnitFormat;
  h->entry = u->entry;
  h->type = type;
  h->subtype = subtype;
  if (text != nullptr) std::strncpy(h->text, text, 4);
  if (title != nullptr) {
    size_t n = strnlen(title, kHeaderLineMax);
    const char* lf = static_cast<const char*>(std::memchr(title, '\n', n));
    if (lf != nullptr) n = static_cast<size_t>(lf - title);
    std::memcpy(h->title, title, n);
  }
}

// The temporary file of `path`: its logical name with "~pid" appended.
int temp_ref(const FileRef& path, FileRef& tmp) {
  char name[2 * (kFileNameMax + 1)];
  int n = std::snprintf(name, sizeof name, "%s~%d", path.full, sys_pid());
  if (n < 0 || n > kFileNameMax) return seterr(E_BOUNDS, path.full);
  int rc = fn_build(tmp, "", name, "", "", "", nullptr);
  return rc < 0 ? rc : 0;
}

// Writes the header and the sections on the open slot.
int write_unit(int slot, const CodeUnit* u, const UnitHeader* h) {
  int rc = wr_hdr(slot, h);
  if (rc < 0) return rc;
  return wr_secs(slot, u, h->format);
}

// Opens the temporary file, writes the unit and closes it. On failure the
// temporary file is removed.
int write_temp(const FileRef& tmp, const CodeUnit* u, const UnitHeader* h) {
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone <= 0) return zone < 0 ? zone : seterr(E_NOMEM, "wr_unit");
  int slot = tmf_open(zone, tmp, "w");
  if (slot < 0) return slot;  // the open has freed the zone
  int rc = write_unit(slot, u, h);
  if (rc < 0) tmf_rmclose(slot);
  int closed = tmf_close(slot);
  if (rc >= 0 && closed < 0) {
    rc = closed;
    tmf_remove(tmp);
  }
  tmg_free(zone);
  return rc;
}

}  // namespace

int wr_unit(const FileRef& path, const CodeUnit* u, char type, char subtype,
            const char* title, const char* text) {
  if (u == nullptr) return seterr(E_INVALID, "wr_unit");
  char target[kFileNameMax + 1];
  char temp[kFileNameMax + 1];
  int rc = tmf_path(path, target);
  if (rc < 0) return rc;
  FileRef tmp;
  rc = temp_ref(path, tmp);
  if (rc < 0) return rc;
  rc = tmf_path(tmp, temp);
  if (rc < 0) return rc;
  UnitHeader h;
  fill_header(&h, u, type, subtype, title, text);
  rc = write_temp(tmp, u, &h);
  if (rc < 0) return rc;
  rc = fn_rename(temp, target);
  if (rc < 0) tmf_remove(tmp);
  return rc < 0 ? rc : 0;
}

}  // namespace tmr
