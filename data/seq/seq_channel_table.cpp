// seq_channel_table.cpp - the table of sequential channels: finding,
// closing and describing channels, the default channels.
//
// NOTES
// - Every channel zone has a release callback that empties its entry, so
//   that the table never keeps a record of a freed zone, whoever frees it.
#include <cstddef>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_internal.h"

namespace tmr {

namespace {

SeqChan* g_tab[kSeqChanCount + 1] = {};
int g_table = 0;

}  // namespace

int chn_table() { return g_table; }

int32_t chn_key(const char* name) {
  char k[kChanNameLen] = {};
  for (int i = 0; name != nullptr && i < kChanNameLen && name[i] != '\0'; i++) k[i] = name[i];
  int32_t key;
  std::memcpy(&key, k, sizeof key);
  return key;
}

void chn_install(int slot, SeqChan* c) { g_tab[slot] = c; }

int chn_release(ZoneHandle zone) {
  for (int i = 1; i <= kSeqChanCount; i++)
    if (g_tab[i] != nullptr && g_tab[i]->zone == zone) g_tab[i] = nullptr;
  return 0;
}

int ini_chan() {
  for (SeqChan*& e : g_tab) e = nullptr;
  if (g_table == 0) {
    int t = inislt(kSeqChanCount, reinterpret_cast<void**>(g_tab),
                   static_cast<int32_t>(offsetof(SeqChan, name)), 0,
                   static_cast<int32_t>(offsetof(SeqChan, zone)));
    if (t < 0) return t;
    g_table = t;
  }
  return chn_work_init();
}

int fnd_chan(const char* name) {
  if (g_table == 0) return 0;
  int slot = getslt(g_table, chn_key(name));
  return slot > 0 && chn_get(slot) != nullptr ? slot : 0;
}

SeqChan* chn_get(int slot) {
  if (g_table == 0 || slot < 1 || slot > kSeqChanCount) return nullptr;
  if (sltzone(g_table, slot) == 0) return nullptr;
  return g_tab[slot];
}

SeqChan* chn_find(const char* name) {
  SeqChan* c = chn_get(fnd_chan(name));
  if (c == nullptr) seterr(E_CHANNEL, name);
  return c;
}

int cl_iof(int slot) {
  SeqChan* c = chn_get(slot);
  if (c == nullptr) return seterr(E_INVALID, "cl_iof");
  if (c->remote != 0) return seterr(E_BOUNDS, "cl_iof");
  // The file is closed before its zone is freed so that a failure to write
  // its pending output is reported instead of being dropped.
  int rc = c->file > 0 ? tmf_close(c->file) : 0;
  ZoneHandle zone = c->zone;
  int fr = tmg_free(zone);
  if (fr < 0) return fr;
  g_tab[slot] = nullptr;
  return rc < 0 ? rc : 0;
}

int clo_chan(const char* name) {
  int slot = fnd_chan(name);
  if (slot == 0) return 0;
  int rc = cl_iof(slot);
  return rc < 0 ? rc : 1;
}

int32_t gt_chaprop(int slot, int prop) {
  const SeqChan* c = chn_get(slot);
  if (c == nullptr) return 0;
  switch (prop) {
    case kChanPropPos: return c->pos;
    case kChanPropFile: return c->file;
    case kChanPropRemote: return c->remote;
    default: return 0;
  }
}

char* gt_chanam(int slot, char out[4]) {
  out[0] = '\0';
  const SeqChan* c = chn_get(slot);
  if (c == nullptr) return out;
  std::memcpy(out, c->name, 3);
  out[3] = '\0';
  return out;
}

int cio_slot(int n) {
  if (n < 0) return 0;
  if (n > 1) return n - 1;
  int both = fnd_chan(kChanDftBoth);
  if (both != 0) return both;
  return fnd_chan(n == 0 ? kChanDftRead : kChanDftWrite);
}

const char* chn_dft_read() {
  return fnd_chan(kChanDftBoth) != 0 ? kChanDftBoth : kChanDftRead;
}

const char* chn_dft_write() {
  return fnd_chan(kChanDftBoth) != 0 ? kChanDftBoth : kChanDftWrite;
}

}  // namespace tmr
