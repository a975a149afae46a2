// fde_write.cpp - the description file FIL/<table>.fde written from a
// description (the layout of data/table_open/fde_format.h).
//
// NOTES
// - The file goes into a temporary file beside its target (the target's
//   full name with "~" and the process id appended) and is renamed over
//   the target only when complete and closed: a failed write never leaves
//   a truncated description file that the runtime could no longer open.
// - The bytes the reader does not read are written as zeros.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/units/units.h"
#include "devtools/table_desc/table_desc.h"

namespace tmr {

namespace {

constexpr int kFdeFormat = 3;  // format version of a description file

void put16(std::string& s, int v) {
  uint8_t b[2];
  wire_put16(b, static_cast<uint16_t>(v));
  s.append(reinterpret_cast<const char*>(b), 2);
}

void put32(std::string& s, int32_t v) {
  uint8_t b[4];
  wire_put32(b, static_cast<uint32_t>(v));
  s.append(reinterpret_cast<const char*>(b), 4);
}

void put_name(std::string& s, const char* name, size_t max) {
  s.append(name, strnlen(name, max));
  s += '\0';
}

int temp_ref(const FileRef& path, FileRef& tmp) {
  char name[2 * (kFileNameMax + 1)];
  int n = std::snprintf(name, sizeof name, "%s~%d", path.full, sys_pid());
  if (n < 0 || n > kFileNameMax) return seterr(E_BOUNDS, path.full);
  int rc = fn_build(tmp, "", name, "", "", "", nullptr);
  return rc < 0 ? rc : 0;
}

int write_all(int slot, const SrfDesc* s, int tag) {
  UnitHeader h;
  std::memset(&h, 0, sizeof h);
  h.version[0] = -1;
  h.format = kFdeFormat;
  h.entry = 0;
  h.type = 'f';
  h.subtype = tag != 0 ? 'K' : 'L';
  std::memcpy(h.text, s->d.abbr, strnlen(s->d.abbr, 4));
  std::memcpy(h.title, s->d.title, strnlen(s->d.title, kHeaderLineMax));
  int rc = wr_hdr(slot, &h);
  std::string sec[3];
  int counts[3];
  if (rc >= 0) rc = fde_sections(s, sec, counts);
  for (int i = 0; i < 3 && rc >= 0; ++i) {
    rc = write_section(slot, reinterpret_cast<const uint8_t*>(sec[i].data()),
                       static_cast<int>(sec[i].size()), counts[i]);
  }
  return rc < 0 ? rc : 0;
}

}  // namespace

int fde_sections(const SrfDesc* s, std::string sec[3], int counts[3]) {
  const FdeDesc& d = s->d;
  std::string& t = sec[0];
  t.clear();
  put32(t, d.reclen);
  put16(t, 0);
  if ((d.flags & kFdeViewFlag) != 0) t += "#V";
  put_name(t, d.path, kFdePathMax);
  put16(t, d.kind);
  counts[0] = 1;

  std::string& f = sec[1];
  f.clear();
  for (int i = 0; i < d.nfields; ++i) {
    const FdeField& x = d.fields[i];
    put_name(f, x.name, kFdeNameMax);
    put16(f, x.type);
    f += '\0';
    f += static_cast<char>(x.size);
    put16(f, x.dim);
    put16(f, x.extra);
  }
  counts[1] = d.nfields;

  std::string& k = sec[2];
  k.clear();
  for (int i = 0; i < d.nkeys; ++i) {
    const FdeKey& key = d.keys[i];
    put_name(k, key.name, kFdeNameMax);
    put16(k, key.flags);
    put16(k, key.nparts);
    for (int j = 0; j < key.nparts; ++j) {
      const FdePart& p = key.parts[j];
      put16(k, p.field);
      put16(k, p.index);
      put16(k, 0);
      put16(k, p.start);
      put16(k, p.end);
      put16(k, p.desc);
    }
  }
  counts[2] = d.nkeys;
  return 0;
}

int wr_fde(const SrfDesc* s, int tag) { return wr_fde_as(s, tag, "fde"); }

int wr_fde_as(const SrfDesc* s, int tag, const char* suffix) {
  if (s == nullptr || s->name[0] == '\0') return seterr(E_INVALID, "wr_fde");
  FileRef ref;
  int rc = fn_build(ref, "", s->name, suffix, "", "", nullptr);
  if (rc < 0) return rc;
  char target[kFileNameMax + 1];
  char temp[kFileNameMax + 1];
  rc = tmf_path(ref, target);
  if (rc < 0) return rc;
  FileRef tmp;
  rc = temp_ref(ref, tmp);
  if (rc < 0) return rc;
  rc = tmf_path(tmp, temp);
  if (rc < 0) return rc;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone <= 0) return zone < 0 ? zone : seterr(E_NOMEM, "wr_fde");
  int slot = tmf_open(zone, tmp, "w");
  if (slot < 0) return slot;  // the open has freed the zone
  rc = write_all(slot, s, tag);
  if (rc < 0) tmf_rmclose(slot);
  int closed = tmf_close(slot);
  tmg_free(zone);
  if (rc < 0) return rc;
  if (closed < 0) {
    tmf_remove(tmp);
    return closed;
  }
  rc = fn_rename(temp, target);
  if (rc < 0) tmf_remove(tmp);
  return rc < 0 ? rc : 0;
}

}  // namespace tmr
