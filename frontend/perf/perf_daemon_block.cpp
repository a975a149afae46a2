// perf_daemon_block.cpp - the machine-wide block of daemon slots: making
// it, attaching a daemon to a slot and detaching it.
//
// NOTES
// - A daemon holds its slot's lock byte through an open of the block of
//   its own (g_own_fd), not through the view's descriptor, so that probes
//   through the view see its own slot busy as every other process does.
// - The claim of a slot is the lock itself (taken without waiting), so two
//   daemons never take one slot, even when the mutex wait timed out.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "frontend/perf/perf_layout.h"
#include "frontend/perf/perf_memory.h"

namespace tmr {

namespace {

PerfBlock g_daemon;
int g_own_fd = -1;    // the open holding this daemon's slot lock
int g_own_slot = -1;  // its index

uint8_t* slot_at(uint8_t* view, int i) { return view + i * kPerfDaemonSlotSize; }

// Zeroes a block that nobody has set up (slot 0 has no lock name yet) and
// numbers and names its slots. Called with the block writable.
void setup_daemon_block(uint8_t* view) {
  if (view[kDsLockName] != 0) return;
  std::memset(view, 0, kPerfDaemonBlockSize);
  for (int i = kPerfDaemonSlots - 1; i >= 0; --i) {
    uint8_t* s = slot_at(view, i);
    le_put32(s + kDsIndex, static_cast<uint32_t>(i));
    std::snprintf(reinterpret_cast<char*>(s + kDsLockName), kDsLockNameSize, kPerfDaemonLockFmt, i);
  }
}

}  // namespace

void perf_block_close(PerfBlock* b) {
  if (b->view != nullptr) sys_shm_unmap(b->view, b->size);
  sys_mutex_close(&b->mutex);
  if (b->fd >= 0) sys_close(b->fd);
  *b = PerfBlock{};
}

PerfBlock* perf_daemon_block() { return &g_daemon; }

int gtshmem(int read_only) {
  if (g_daemon.view != nullptr) return 0;
  int fd = sys_shm_open(kPerfDaemonBlock, kPerfDaemonBlockSize, 1, 1, 0, nullptr);
  int writable = 1;
  if (fd < 0 && read_only && err_syscode() == EACCES) {
    fd = sys_shm_open(kPerfDaemonBlock, kPerfDaemonBlockSize, 0, 0, 0, nullptr);
    writable = 0;
  }
  if (fd < 0) return fd;
  PerfBlock b;
  b.fd = fd;
  b.size = kPerfDaemonBlockSize;
  if (int r = sys_mutex_open(kPerfDaemonMutex, 1, &b.mutex); r < 0 && writable) {
    perf_block_close(&b);
    return r;
  }
  int held = sys_mutex_wait(&b.mutex, kPerfWaitMs) == 1;
  int result = 0;
  if (writable) {
    auto* w = static_cast<uint8_t*>(sys_shm_map(fd, kPerfDaemonBlockSize, 1));
    if (w == nullptr) {
      result = -err_last();
    } else {
      setup_daemon_block(w);
      sys_shm_unmap(w, kPerfDaemonBlockSize);
    }
  }
  if (result == 0) {
    b.writable = writable && !read_only;
    b.view = static_cast<uint8_t*>(sys_shm_map(fd, kPerfDaemonBlockSize, b.writable));
    if (b.view == nullptr) result = -err_last();
  }
  if (held) sys_mutex_release(&b.mutex);
  if (result < 0) {
    perf_block_close(&b);
    return result;
  }
  g_daemon = b;
  return 0;
}

void instname(const char* name, uint16_t dest[32]) {
  const char* start = name;
  for (const char* p = name; *p != 0; ++p)
    if (*p == '/' || *p == '\\') start = p + 1;
  size_t n = std::strlen(start);
  if (n >= 4 && start[n - 4] == '.' && (start[n - 3] | 0x20) == 'e' && (start[n - 2] | 0x20) == 'x' &&
      (start[n - 1] | 0x20) == 'e')
    n -= 4;
  if (n > 31) n = 31;
  for (size_t i = 0; i < n; ++i) dest[i] = static_cast<unsigned char>(start[i]);
  dest[n] = 0;
}

void shrelease(int block, int held);

int shattach(int port, const char* service) {
  if (int r = gtshmem(0); r < 0) return r;
  if (!g_daemon.writable) return seterr(E_ACCESS, "shattach");
  int held = sys_mutex_wait(&g_daemon.mutex, kPerfWaitMs) == 1;
  int result = 0;
  if (g_own_fd < 0) {
    g_own_fd = sys_shm_open(kPerfDaemonBlock, kPerfDaemonBlockSize, 1, 0, 0, nullptr);
    if (g_own_fd < 0) result = g_own_fd;
  }
  int taken = -1;
  for (int i = 0; result == 0 && i < kPerfDaemonSlots && g_own_slot < 0; ++i) {
    int r = sys_byte_lock(g_own_fd, i);
    if (r < 0) result = r;
    if (r == 1) taken = i;
    if (r == 1) break;
  }
  if (g_own_slot >= 0) taken = g_own_slot;
  if (result == 0 && taken < 0) result = seterr(E_INVALID, "shattach");
  if (result == 0) {
    g_own_slot = taken;
    uint8_t* s = slot_at(g_daemon.view, taken);
    uint16_t wide[kDsInstanceUnits] = {};
    instname(service != nullptr ? service : "", wide);
    for (int k = 0; k < kDsInstanceUnits; ++k) le_put16(s + kDsInstance + 2 * k, wide[k]);
    le_put32(s + kDsPort, static_cast<uint32_t>(port));
    s[kDsInUse] = 1;
    le_put32(s + kDsSessions, 0);
    le_put32(s + kDsRefused, 0);
    le_put32(s + kDsStartTick, static_cast<uint32_t>(sys_mono_ms()));
  }
  if (result < 0 && g_own_slot < 0 && g_own_fd >= 0) {
    sys_close(g_own_fd);
    g_own_fd = -1;
  }
  shrelease(1, held);
  return result;
}

void shdetach() {
  if (g_own_slot >= 0 && g_daemon.view != nullptr && g_daemon.writable) {
    uint8_t* s = slot_at(g_daemon.view, g_own_slot);
    le_put32(s + kDsPort, 0);
    le_put32(s + kDsSessions, 0);
  }
  if (g_own_fd >= 0) sys_close(g_own_fd);  // the slot's lock goes with it
  g_own_fd = -1;
  g_own_slot = -1;
  shclose();
}

void shclose() { perf_block_close(&g_daemon); }

int perf_own_slot() { return g_own_slot; }

const uint8_t* perf_daemon_slot(int index) {
  if (g_daemon.view == nullptr || index < 0 || index >= kPerfDaemonSlots) return nullptr;
  return slot_at(g_daemon.view, index);
}

}  // namespace tmr
