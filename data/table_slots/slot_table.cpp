// slot_table.cpp - the 255 open-table slots, the table number word and the
// saved record beside each, MAXFILE and the small accessors by slot.
#include <cstring>

#include "core/mem/mem.h"
#include "data/table_slots/slot_state.h"
#include "data/table_slots/table_slots.h"
#include "lang/vars/vars.h"

namespace tmr {

// One SlotState for the whole process, built on the first call; every accessor below reaches the
// arrays through it. The arrays have kSlots + 1 entries so that slots 1..255 index them directly
// and entry 0 stays unused.
SlotState& slots() {
  static SlotState s;
  return s;
}

namespace {

// Only 1..kSlots passes, so slot 0 and anything above 255 are turned away before an array is
// indexed.
bool valid(int slot) { return slot >= 1 && slot <= kSlots; }

}  // namespace

// Hands out the address of top rather than its value, so a caller holding the pointer sees each
// later open or clear without calling again.
const int* slots_top() { return &slots().top; }

int gt_maxfile() { return slots().max_file(); }

// A count outside 1..255 sets the error and leaves the current limit in place; a stored value is
// never 0, so max_file stops falling back to the default.
int st_maxfile(int n) {
  if (n < 1 || n > kSlots) return seterr(E_BOUNDS, "tmrmto");
  slots().maxfile = n;
  return 0;
}

// Quiet check: an invalid or free slot yields 0 without setting an error, unlike gt_fil.
ZoneHandle fil_zon(int slot) {
  if (!valid(slot) || slots().desc[slot] == nullptr) return 0;
  return slots().desc[slot]->zone;
}

FilDesc* gt_fil(int slot) {
  if (!valid(slot) || slots().desc[slot] == nullptr) {
    seterr(E_NOTFOUND, "");
    return nullptr;
  }
  return slots().desc[slot];
}

// The error stays set by gt_fil; only its negated code is returned here.
int ck_fil(int slot) { return gt_fil(slot) == nullptr ? -E_NOTFOUND : 0; }

// Keys are counted from 1 to nbind, so key 0 (record order) fails this check with E_NOKEY.
int ck_key(int slot, int key) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  if (key < 1 || key > d->nbind) return seterr(E_NOKEY, "");
  return 0;
}

int ck_fld(int slot, int field) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  if (field < 1 || field > d->nfields) return seterr(E_NOKEY, "");
  return 0;
}

// The slot is checked only against 255, not against MAXFILE; the upper bound is tested first so it
// reports under its own name.
int set_cdf(int slot, FilDesc* d) {
  if (slot > kSlots) return seterr(E_INVALID, "set_cdf(MAXFILE)");
  if (slot < 1) return seterr(E_INVALID, "set_cdf");
  FilDesc*& cur = slots().desc[slot];
  // A descriptor goes only into a free slot and null only into an open one; installing over an
  // open slot or clearing a free one is refused.
  if ((d != nullptr) == (cur != nullptr)) return seterr(E_INVALID, "set_cdf");
  cur = d;
  if (d != nullptr) {
    // top follows the change: an open raises it, a clear walks it down past free slots. For
    // example, with top 5, slot 4 free and slot 3 open, clearing 5 leaves top at 3.
    slots().opened(slot);
  } else {
    slots().emptied();
  }
  return 0;
}

int gt_recbuf(int slot, uint8_t** buf, int32_t* len) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  // The descriptor's base is used only when it is in 1..255 and open; otherwise the slot serves as
  // its own base. The buffer and length come from that base, and its number is returned.
  int base = d->base >= 1 && d->base <= kSlots && slots().desc[d->base] != nullptr
                 ? d->base
                 : slot;
  FilDesc* b = slots().desc[base];
  *buf = b->recbuf;
  *len = b->reclen;
  return base;
}

const char* gt_filabr(int slot) {
  return valid(slot) && slots().desc[slot] != nullptr ? slots().desc[slot]->abbr : "";
}

int gt_filnam(int slot, char out[256]) {
  // out is emptied first, so a failing call leaves an empty string.
  out[0] = '\0';
  if (ck_fil(slot) < 0) return -E_NOTFOUND;
  std::memcpy(out, slots().names[slot].name, 255);
  out[255] = '\0';
  return 0;
}

int gt_fldnam(int slot, int field, char out[13]) {
  out[0] = '\0';
  int r = ck_fld(slot, field);
  if (r < 0) return r;
  // fields is 0-based while field numbers start at 1; the 12-byte name need not be terminated,
  // hence the explicit terminator.
  std::memcpy(out, slots().desc[slot]->fields[field - 1].name, 12);
  out[12] = '\0';
  return 0;
}

int gt_filprop(int slot, int prop) {
  if (!valid(slot) || slots().desc[slot] == nullptr) return 0;
  const FilDesc* d = slots().desc[slot];
  // Property 7, 0 and any number above 11 fall to the default and give 0.
  switch (prop) {
    case 1: return d->fcla;
    case 2: return d->nfields;
    case 3: return d->nbind;
    case 4: return d->kind;
    case 5: return d->gcla;
    case 6: return d->lnkno != 0 ? 1 : 0;
    case 8: return slots().filnum[slot];
    case 9: return slots().names[slot].level;
    case 10: return d->conn;
    case 11: return d->base;
    default: return 0;
  }
}

int gt_filcla(int slot) { return gt_filprop(slot, 1); }
int gt_filgcl(int slot) { return gt_filprop(slot, 5); }

// Scans all 255 slots rather than stopping at top and returns the lowest match, skipping Link
// slots (nonzero lnkno).
int cla_slot(int cla) {
  for (int s = 1; s <= kSlots; ++s) {
    const FilDesc* d = slots().desc[s];
    if (d != nullptr && d->lnkno == 0 && (d->fcla == cla || d->gcla == cla))
      return s;
  }
  return 0;
}

int zon_slot(ZoneHandle zone) {
  for (int s = 1; s <= kSlots; ++s)
    if (slots().desc[s] != nullptr && slots().desc[s]->zone == zone) return s;
  return 0;
}

int fld_bynam(const FilDesc* d, const char* name) {
  for (int i = 0; i < d->nfields; ++i)
    if (std::strncmp(d->fields[i].name, name, 12) == 0) return i + 1;
  return 0;
}

int set_recbuf(int slot, uint8_t* buf) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -E_NOTFOUND;
  d->recbuf = buf;
  return 0;
}

int gt_filnum(int slot) { return valid(slot) ? slots().filnum[slot] : 0; }

void st_filnum(int slot, int word) {
  if (valid(slot)) slots().filnum[slot] = static_cast<int16_t>(word);
}

// Returns the address of the slot's pointer so that the caller can both read and replace it.
uint8_t** fil_saved(int slot) { return valid(slot) ? &slots().saved[slot] : nullptr; }

int raz_fil(int slot) {
  FilDesc* d = gt_fil(slot);
  if (d == nullptr) return -err_last();
  if (d->fcla > 0) raz_class(d->fcla);
  // The joined tables are walked only for a Link; any entry that is not an open slot is passed
  // over.
  for (int i = 0; d->lnkno != 0 && i < d->nlinked; ++i) {
    FilDesc* l = gt_fil(d->linked[i]);
    if (l != nullptr && l->fcla > 0) raz_class(l->fcla);
  }
  return 0;
}

}  // namespace tmr
