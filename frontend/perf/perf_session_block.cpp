// perf_session_block.cpp - the session block of a daemon's port, and
// opening an existing block with its mutex.
//
// NOTES
// - The block outlives a daemon killed without warning (named objects stay
//   until unlinked), so ownership is the lock byte past its end: a block
//   whose owner byte nobody holds is left over and the next daemon on the
//   port takes it over; one whose owner is alive refuses a second daemon.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "frontend/perf/perf_layout.h"
#include "frontend/perf/perf_memory.h"

namespace tmr {

namespace {

PerfBlock g_session;

void zero_session_block(uint8_t* view, int port) {
  std::memset(view, 0, kPerfSessionBlockSize);
  for (int i = 0; i < kPerfSessionSlots; ++i) {
    uint8_t* s = view + i * kPerfSessionSlotSize;
    le_put32(s + kSsIndex, static_cast<uint32_t>(i));
    std::snprintf(reinterpret_cast<char*>(s + kSsLockName), kSsLockNameSize, kPerfSessionLockFmt, i,
                  port);
  }
}

}  // namespace

int crshtmr(int port) {
  if (g_session.fd >= 0) return seterr(E_INVALID, "crshtmr");
  char name[32], mutex[32];
  std::snprintf(name, sizeof name, kPerfSessionBlockFmt, port);
  std::snprintf(mutex, sizeof mutex, kPerfSessionMutexFmt, port);
  PerfBlock b;
  b.size = kPerfSessionBlockSize;
  b.writable = 1;
  b.fd = sys_shm_open(name, kPerfSessionBlockSize, 1, 1, 0, nullptr);
  if (b.fd < 0) return b.fd;
  int own = sys_byte_lock(b.fd, kPerfSessionOwnerByte);
  if (own <= 0) {
    perf_block_close(&b);
    return own < 0 ? own : sys_fail(EEXIST, "crshtmr");
  }
  if (int r = sys_mutex_open(mutex, 1, &b.mutex); r < 0) {
    perf_block_close(&b);
    return r;
  }
  int held = sys_mutex_wait(&b.mutex, kPerfWaitMs) == 1;
  b.view = static_cast<uint8_t*>(sys_shm_map(b.fd, kPerfSessionBlockSize, 1));
  int result = 0;
  if (b.view == nullptr) {
    result = -err_last();
  } else {
    zero_session_block(b.view, port);
  }
  if (held) sys_mutex_release(&b.mutex);
  if (result < 0) {
    perf_block_close(&b);
    return result;
  }
  g_session = b;
  return 0;
}

void shclose_ses() { perf_block_close(&g_session); }

void shrelease(int block, int held) {
  if (!held) return;
  if (block == 0) sys_mutex_release(&g_session.mutex);
  if (block == 1) sys_mutex_release(&perf_daemon_block()->mutex);
}

int opshtmr(int port, int* held, int block, PerfBlock* out) {
  *held = 0;
  char name[32], mutex[32];
  int size;
  if (block == 1) {
    std::snprintf(name, sizeof name, "%s", kPerfDaemonBlock);
    std::snprintf(mutex, sizeof mutex, "%s", kPerfDaemonMutex);
    size = kPerfDaemonBlockSize;
    out = perf_daemon_block();
  } else if (block == 0) {
    std::snprintf(name, sizeof name, kPerfSessionBlockFmt, port);
    std::snprintf(mutex, sizeof mutex, kPerfSessionMutexFmt, port);
    size = kPerfSessionBlockSize;
  } else {
    return seterr(E_INVALID, "opshtmr");
  }
  PerfBlock b;
  b.size = size;
  b.writable = 1;
  b.fd = sys_shm_open(name, size, 1, 0, 0, nullptr);
  if (b.fd < 0 && err_syscode() == EACCES) {
    b.writable = 0;
    b.fd = sys_shm_open(name, size, 0, 0, 0, nullptr);
  }
  if (b.fd < 0) return b.fd;
  if (int r = sys_mutex_open(mutex, 0, &b.mutex); r < 0) {
    perf_block_close(&b);
    return r;
  }
  b.view = static_cast<uint8_t*>(sys_shm_map(b.fd, size, b.writable));
  if (b.view == nullptr) {
    int r = -err_last();
    perf_block_close(&b);
    return r;
  }
  *held = sys_mutex_wait(&b.mutex, kPerfWaitMs) == 1;
  *out = b;
  return 0;
}

}  // namespace tmr
