// section.cpp - reading sections of a compiled file and loading a unit.
//
// NOTES
// - The loader copies the file's path before anything can free the zone or
//   close the file, since the slot's name goes with the slot.
// - The unit lives in its own zone, and an allocation that cannot be had
//   frees that zone (the unit and the open file with it). The loader keeps
//   the zone's handle and checks it after every step that allocates; once
//   it is gone, neither the unit nor the file is touched again, and the
//   allocation's error is the load's.
#include "core/units/section.h"

#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/units/unit_header.h"
#include "core/units/unit_pool.h"

namespace tmr {

namespace {

const char* path_of(int slot) {
  const char* p = tmf_name(slot);
  return p != nullptr ? p : "";
}

// rd_sec without freeing the zone on failure.
int read_section(int slot, uint8_t** buf, int* length, ZoneHandle zone) {
  uint8_t head[kSectionHead];
  int got = tmf_fread(slot, head, kSectionHead);
  if (got < 0) return got;
  if (got < kSectionHead) return seterr(E_FORMAT, path_of(slot));
  int count = sec_head_get(head, length);
  if (count == 0) return 0;
  int r = sec_body_room(zone, buf, *length);
  if (r < 0) return r;
  got = tmf_fread(slot, *buf, *length);
  if (got < 0) return got;
  if (got < *length) return seterr(E_FORMAT, path_of(slot));
  return count;
}

// Reads the sections of pools first..last into the unit. A reader's own
// refusal (26) is a damaged file: error 19 named by the path.
// Stops with the failed allocation's error as soon as `zone` is gone.
int read_pools(int slot, CodeUnit* u, ZoneHandle zone, int first, int last,
               char sub, uint8_t** work, const char* path) {
  for (int id = first; id <= last; ++id) {
    int length = 0;
    int count = read_section(slot, work, &length, zone);
    if (count < 0) return count;
    int r = pool_reader(id)(u, *work, length, count, sub);
    if (tmg_index(zone) == 0) return r < 0 ? r : -err_last();
    if (r == -E_INVALID) return seterr(E_FORMAT, path);
    if (r < 0) return r;
  }
  return 0;
}

// Steps after the header: the sections, the header-line count in ist's
// slot 0 and the check.
int load_body(int slot, CodeUnit* u, ZoneHandle zone, int min_format,
              const UnitHeader& h, int lines, const char* path) {
  uint8_t* work = nullptr;
  int r = read_pools(slot, u, zone, kPoolExp, kPoolCid, h.subtype, &work, path);
  if (r >= 0 && min_format >= 8)
    r = read_pools(slot, u, zone, kPoolIns, kPoolIst, h.subtype, &work, path);
  if (tmg_index(zone) == 0) return r;
  if (work != nullptr) tmg_memfree(zone, work);
  if (r < 0) return r;
  if (min_format >= 8) {
    if (u->ist.buf == nullptr && (r = gc_ext(&u->ist, 0)) < 0) return r;
    gtist(u, 0)->line = static_cast<uint16_t>(lines);
  }
  return unit_chk(u, E_FORMAT, path);
}

}  // namespace

int sec_head_put(uint8_t head[kSectionHead], int length, int count, const char* who) {
  if (length < 0 || length > kSectionMax || count < 0 || count > kSectionMax)
    return seterr(E_NOMEM, who);
  wire_put16(head, length);
  wire_put16(head + 2, count);
  return 0;
}

int sec_head_get(const uint8_t head[kSectionHead], int* length) {
  *length = wire_get16u(head);
  return wire_get16u(head + 2);
}

int sec_body_room(ZoneHandle zone, uint8_t** buf, int length) {
  size_t size = length > 0 ? static_cast<size_t>(length) : 1;
  void* p = *buf == nullptr ? tmg_malloc(zone, size) : tmg_realloc(zone, *buf, size);
  if (p == nullptr) return -err_last();
  *buf = static_cast<uint8_t*>(p);
  return 0;
}

int rd_sec(int slot, uint8_t** buf, int* length, ZoneHandle zone) {
  int r = read_section(slot, buf, length, zone);
  if (r < 0) tmg_free(zone);
  return r;
}

int ld_ctx(CodeUnit* u, const FileRef& ref, int min_format, char type) {
  ZoneHandle zone = u->zone;
  int slot = tmf_open(zone, ref, "r");
  if (slot < 0) return slot;
  char path[kFileNameMax + 1];
  std::strncpy(path, path_of(slot), kFileNameMax);
  path[kFileNameMax] = 0;
  std::memcpy(u->name, path, sizeof path);
  UnitHeader h;
  int r = rd_hdr(slot, &h);
  if (r >= 0) {
    u->entry = h.entry;
    u->type = h.type;
    if (h.format < min_format || h.type != type)
      r = seterr(E_FORMAT, path);
    else
      r = load_body(slot, u, zone, min_format, h, r, path);
  }
  if (r < 0) {
    if (tmg_index(zone) != 0) {
      tmf_close(slot);
      tmg_free(zone);
    } else {
      // Gone with its file and the unit: the allocation's error becomes
      // this load's, named by the file as any other failed load.
      raz_err();
      seterr(-r, path);
    }
    set_err_last(static_cast<int16_t>(-r));  // the load's error stays the last
    return r;
  }
  return tmf_close(slot);
}

}  // namespace tmr
