// archive_load.cpp - loading a compiled unit from an archive entry.
//
//   index (ind_fnd) -> entry header (get_hda): type 't', format >= 11
//     -> sections at the header's positions 1..11: exp, int, dcb, stu, ide,
//        cla, cid, ins, lab, ist, est (position 0, the header's own, is
//        not read) -> the unit check (unit_chk) -> the unit's name
//
// NOTES
// - Every section position must lie inside the data file, and every
//   section's head and body must be there whole; the pool readers decode
//   only the bytes read, and the unit check validates every reference once,
//   so a damaged entry fails with error 19 instead of yielding a unit that
//   points outside its pools.
// - The unit may live in its own zone: after a failure the zone is freed
//   and the unit is not touched again.
// - The entry is read by position through a window (one read covers a
//   small unit's header or all its sections); the window is dropped
//   before the check below, which reads the index and header again.
// - Readers take no lock. A unit whose index position or entry header
//   changed while it was read (a writer replaced it) is loaded again, up to
//   kAtxLoadTries times; a unit that never reads the same twice is refused
//   (error 19) rather than given torn. The first position may be the one
//   atx_pos found just before (the loader asks it, then loads): an older
//   position is as good as a fresh one, since only the index read after
//   the load decides.
#include <cstring>

#include "core/units/archive_internal.h"
#include "core/units/atx_format.h"
#include "core/units/section.h"
#include "core/units/code_unit.h"
#include "core/mem/mem.h"
#include "core/units/unit_pool.h"

namespace tmr {

namespace {

// Reads section `id` at `pos` into its pool.
int load_section(AtxSource& src, int64_t size, CodeUnit* u, int id,
                 uint32_t pos, char sub, uint8_t** work) {
  if (pos < kAtxFirstEntry || int64_t{pos} + kSectionHead > size)
    return seterr(E_FORMAT, src.name());
  int r = src.seek(pos);
  if (r < 0) return r;
  int length = 0;
  int count = sec_read(src, work, &length, u->zone);
  if (count < 0) return count;
  r = pool_reader(id)(u, *work, length, count, sub);
  if (r == -E_INVALID) return seterr(E_FORMAT, src.name());
  return r;
}

// The header-line count in the first word of ist's slot 0.
int mark_lines(CodeUnit* u, int lines) {
  if (u->ist.buf == nullptr) {
    int r = gc_ext(&u->ist, 0);
    if (r < 0) return r;
  }
  gtist(u, 0)->line = static_cast<uint16_t>(lines);
  return 0;
}

int load_sections(AtxSource& src, CodeUnit* u, const AtxHead& h, int lines) {
  ZoneHandle zone = u->zone;  // a failed allocation may free it, and u with it
  int64_t size = src.size();
  if (size < 0) return static_cast<int>(size);
  uint8_t* work = nullptr;
  int r = 0;
  for (int id = kPoolExp; id < kPoolCount && r >= 0; ++id) {
    r = load_section(src, size, u, id, h.pos[id + 1], h.subtype, &work);
    if (r >= 0 && id == kPoolIst) r = mark_lines(u, lines);
  }
  if (work != nullptr && tmg_index(zone) != 0) tmg_memfree(zone, work);
  return r;
}

// True when the entry at `pos` still reads as it did (`status`, `h`): the
// same header status, and the same header when there is one.
bool same_entry(AtxSource& src, int64_t pos, int status, const AtxHead& h) {
  AtxHead again;
  int r = hda_read(src, &again, pos);
  if ((r >= 0) != (status >= 0)) return false;
  return r < 0 || std::memcmp(&again, &h, sizeof h) == 0;
}

// Empties the pools of a unit before it is loaded again.
void restart(CodeUnit* u) {
  ZoneHandle zone = u->zone;
  fre_ctx(u);
  u->zone = zone;
}

AtxLoadHook g_hook;

void set_last(AtxSlot* s, const char* name) {
  std::strncpy(s->last, name != nullptr ? name : "", sizeof s->last - 1);
  s->last[sizeof s->last - 1] = 0;
}

}  // namespace

void atx_unit_name(char out[256], const char* data_name, const char* unit) {
  const char* dot = std::strrchr(data_name, '.');
  size_t n = dot != nullptr ? static_cast<size_t>(dot - data_name) + 1 : 0;
  if (n > 255) n = 255;
  std::memcpy(out, data_name, n);
  size_t u = unit != nullptr ? strnlen(unit, kAtxNameMax) : 0;
  if (n + u > 255) u = 255 - n;
  std::memcpy(out + n, unit, u);
  out[n + u] = 0;
}

int entry_load(AtxSource& src, int64_t position, CodeUnit* u, AtxHead* head,
               int* status) {
  AtxHead& h = *head;
  int lines = hda_read(src, &h, position);
  *status = lines;
  if (lines < 0) return lines;
  ini_ctx(u);
  u->name[0] = 0;
  u->entry = h.entry;
  u->type = h.type;
  if (h.format < kAtxMinFormat || h.type != kAtxType) return seterr(E_FORMAT, "");
  int r = load_sections(src, u, h, lines);
  if (r < 0) return r;
  return unit_chk(u, E_FORMAT, src.name());
}

void atx_set_load_hook(AtxLoadHook hook) { g_hook = hook; }

int atx_ld(int slot, const char* name, CodeUnit* u) {
  if (u == nullptr) return seterr(E_INVALID, "atx_ld");
  ZoneHandle zone = u->zone;
  auto fail = [zone](int r) {
    if (zone != tmg_dzone() && tmg_index(zone) != 0) {
      tmg_free(zone);
      set_err_last(static_cast<int16_t>(-r));  // the load's error stays the last
    }
    return r;
  };
  AtxSlot* s = atx_slot(slot);
  if (s == nullptr) return fail(seterr(E_INVALID, "atx_ld"));
  // A position atx_pos just found for this name is not asked again: the
  // check after the read reads the index in any case.
  int pos = s->found > 0 && name != nullptr && std::strcmp(s->last, name) == 0 ? s->found : 0;
  set_last(s, name);
  s->found = 0;
  AtxWindowSource src(s->dat, s->dat_ref.full);
  if (pos == 0) pos = ind_fnd(s->ind, name);
  for (int attempt = 1;; ++attempt) {
    if (pos < 0) return fail(pos);
    if (pos == 0 || s->dat == 0) return fail(seterr(E_NOTINARCHIVE, name));
    AtxHead h;
    int status = 0;
    int r = entry_load(src, pos, u, &h, &status);
    if (g_hook != nullptr) g_hook(attempt);
    if (tmg_index(zone) == 0) return r;  // freed by a failed allocation
    // A writer frees only an entry it took out of the index: the same
    // position and header after the read mean nothing was freed meanwhile.
    // The header is read again from the file, not from the window.
    src.drop();
    int again = ind_fnd(s->ind, name);
    if (again == pos && same_entry(src, pos, status, h)) {
      if (r < 0) return fail(r);
      break;
    }
    if (attempt == kAtxLoadTries) return fail(seterr(E_FORMAT, src.name()));
    if (r < 0) raz_err();  // the torn read's error is not the load's
    restart(u);
    pos = again;
  }
  atx_unit_name(u->name, s->dat_ref.full, name);
  return 0;
}

}  // namespace tmr
