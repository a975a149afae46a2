// fde_read.cpp - reading FIL/<name>.fde into an open-table descriptor.
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "data/table_client/table_client.h"
#include "data/table_open/fde_format.h"
#include "data/table_open/table_open.h"

namespace tmr {

namespace {

// Files larger than 1 << 20 bytes are refused with E_FORMAT while being read.
constexpr int kFdeFileMax = 1 << 20;  // a description file is far smaller

// Reads the whole file of `ref` into out. Returns 0 or the error.
int read_file(const FileRef& ref, std::string* out) {
  // The open gets a zone of its own, which is freed once the file is closed.
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -E_NOMEM;
  int slot = tmf_open(z, ref, "r");
  if (slot < 0) return slot;  // the open has freed the zone
  char buf[4096];
  int r = 0;
  for (;;) {
    r = tmf_fread(slot, buf, sizeof buf);
    // Stops at 0, the end of the file, or at a negative read error, which becomes the result.
    if (r <= 0) break;
    out->append(buf, static_cast<size_t>(r));
    // Checked after each append, so up to one buffer beyond the limit is read before the refusal.
    if (out->size() > kFdeFileMax) {
      r = seterr(E_FORMAT, ref.full);
      break;
    }
  }
  tmf_close(slot);
  tmg_free(z);
  return r < 0 ? r : 0;
}

}  // namespace

int fde_ref(const char* name, FileRef& ref) {
  // Builds FIL/<name>.fde, passing hsd_value() only when it is not empty.
  return fn_build(ref, "FIL", name, "fde", "", "", hsd_value()[0] ? hsd_value() : nullptr);
}

// Copies a parsed description into d, in arrays from zone that are each one entry longer than
// needed and zeroed, so a zero entry follows the last field and the last key.
int fil_fromfde(FilDesc* d, const FdeDesc& fd, ZoneHandle zone) {
  std::memset(d, 0, sizeof *d);
  d->zone = zone;
  std::memcpy(d->title, fd.title, sizeof fd.title);
  d->reclen = fd.reclen;
  std::memcpy(d->abbr, fd.abbr, sizeof d->abbr);
  d->flags = static_cast<int16_t>(fd.flags);
  std::snprintf(d->path, sizeof d->path, "%s", fd.path);
  d->kind = fd.kind;
  auto* f = static_cast<FldDesc*>(tmg_malloc(zone, sizeof(FldDesc) * (fd.nfields + 1)));
  auto* k = static_cast<FilKey*>(tmg_malloc(zone, sizeof(FilKey) * (fd.nkeys + 1)));
  // Counts and array pointers are set only at the end, so on failure d keeps the zeros of the
  // memset.
  if (f == nullptr || k == nullptr) return -E_NOMEM;
  std::memset(f, 0, sizeof(FldDesc) * (fd.nfields + 1));
  std::memset(k, 0, sizeof(FilKey) * (fd.nkeys + 1));
  for (int i = 0; i < fd.nfields; i++) {
    const FdeField& s = fd.fields[i];
    f[i].offset = s.offset;
    f[i].type = static_cast<int16_t>(s.type);
    f[i].dim = static_cast<int16_t>(s.dim);
    f[i].extra = static_cast<int16_t>(s.extra);
    std::memcpy(f[i].name, s.name, sizeof f[i].name);
    f[i].size = s.size;
  }
  for (int i = 0; i < fd.nkeys; i++) {
    const FdeKey& s = fd.keys[i];
    FilKey& t = k[i];
    t.flags = s.flags;
    std::memcpy(t.name, s.name, sizeof t.name);
    // Default server key number, 1-based; ld_keyexp replaces it with the id the server returns
    // when that id is not 0.
    t.srvkey = static_cast<int16_t>(i + 1);
    t.nparts = static_cast<int16_t>(s.nparts);
    for (int j = 0; j < s.nparts; j++) {
      const FdePart& p = s.parts[j];
      t.field[j] = static_cast<int16_t>(p.field);
      t.elem[j] = static_cast<int16_t>(p.index);
      t.sub_from[j] = p.start;
      t.sub_to[j] = p.end;
      t.desc_part[j] = p.desc;
      t.ptype[j] = static_cast<int16_t>(p.type);
      t.psize[j] = static_cast<int16_t>(p.size);
    }
  }
  d->nfields = static_cast<int16_t>(fd.nfields);
  d->fields = f;
  d->nkeys = static_cast<int16_t>(fd.nkeys);
  d->keys = k;
  return 0;
}

int rd_fdex(FilDesc* d, const char* name, ZoneHandle zone, char* subtype) {
  FileRef ref;
  // A restructure stopped once complete is finished by the first open.
  int r = hsd_value()[0] != '\0' ? 0 : swp_finish(name);
  if (r >= 0) r = fde_ref(name, ref);
  if (r < 0) return r;
  char path[256];
  // When no path is found, the full reference names the file in the parser's errors.
  if (tmf_path(ref, path) < 0) std::snprintf(path, sizeof path, "%s", ref.full);
  std::string bytes;
  r = read_file(ref, &bytes);
  if (r < 0) return r;
  FdeDesc fd;
  r = fde_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), zone, path, &fd);
  if (r < 0) return r;
  r = fil_fromfde(d, fd, zone);
  if (r < 0) return r;
  fn_nosfx(ref, d->name, sizeof d->name);
  if (subtype != nullptr) *subtype = fd.subtype;
  return 0;
}

int rd_fde(FilDesc* d, const char* name, ZoneHandle zone) { return rd_fdex(d, name, zone, nullptr); }

}  // namespace tmr
