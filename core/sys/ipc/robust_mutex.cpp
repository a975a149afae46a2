// robust_mutex.cpp - process-shared robust mutexes in named objects.
//
// Object layout (this machine's own, never on disk or on the wire):
//
//   offset 0   uint32 ready: kReady once the mutex is initialised
//   offset 8   pthread_mutex_t (process-shared, robust)
//
// NOTES
// - Timed waits use CLOCK_MONOTONIC (pthread_mutex_clocklock): a change of
//   the wall clock does not stretch or cut a wait.
#include "core/sys/ipc/robust_mutex.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <new>

#include "core/err/err.h"
#include "core/sys/ipc/shared_memory.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

constexpr uint32_t kReady = 0x4D545852;  // "RXTM"

struct MutexObject {
  std::atomic<uint32_t> ready;
  uint32_t pad;
  pthread_mutex_t mutex;
};

constexpr int kObjectSize = static_cast<int>(sizeof(MutexObject));

// Initialises the mutex of a writable object unless done already, under the
// object's lock byte 0 (waited for: a dead holder's lock is gone).
int init_once(int fd, MutexObject* obj) {
  if (obj->ready.load(std::memory_order_acquire) == kReady) return 0;
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 1;
  int r;
  while ((r = ::fcntl(fd, F_OFD_SETLKW, &fl)) < 0 && errno == EINTR) {
  }
  if (r != 0) return sys_fail(errno, "mutex_open");
  int result = 0;
  if (obj->ready.load(std::memory_order_acquire) != kReady) {
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_setpshared(&attr, PTHREAD_PROCESS_SHARED);
    pthread_mutexattr_setrobust(&attr, PTHREAD_MUTEX_ROBUST);
    int e = pthread_mutex_init(&obj->mutex, &attr);
    pthread_mutexattr_destroy(&attr);
    if (e != 0) {
      result = sys_fail(e, "mutex_open");
    } else {
      obj->ready.store(kReady, std::memory_order_release);
    }
  }
  fl.l_type = F_UNLCK;
  ::fcntl(fd, F_OFD_SETLK, &fl);
  return result;
}

}  // namespace

int sys_mutex_open(const char* name, int create, SysMutex* m) {
  *m = SysMutex{};
  int fd = sys_shm_open(name, kObjectSize, 1, create, 0, nullptr);
  int writable = 1;
  if (fd < 0 && !create && err_syscode() == EACCES) {
    fd = sys_shm_open(name, kObjectSize, 0, 0, 0, nullptr);
    writable = 0;
  }
  if (fd < 0) return fd;
  void* view = sys_shm_map(fd, kObjectSize, writable);
  if (view == nullptr) {
    ::close(fd);
    return -err_last();
  }
  if (writable) {
    if (int r = init_once(fd, static_cast<MutexObject*>(view)); r < 0) {
      sys_shm_unmap(view, kObjectSize);
      ::close(fd);
      return r;
    }
  }
  m->fd = fd;
  m->view = view;
  m->writable = writable;
  return 0;
}

int sys_mutex_wait(SysMutex* m, int timeout_ms) {
  if (m->fd < 0 || !m->writable) return 0;
  auto* obj = static_cast<MutexObject*>(m->view);
  if (obj->ready.load(std::memory_order_acquire) != kReady) return 0;
  struct timespec until;
  ::clock_gettime(CLOCK_MONOTONIC, &until);
  until.tv_sec += timeout_ms / 1000;
  until.tv_nsec += static_cast<long>(timeout_ms % 1000) * 1000000L;
  if (until.tv_nsec >= 1000000000L) {
    until.tv_sec += 1;
    until.tv_nsec -= 1000000000L;
  }
  int e;
  while ((e = pthread_mutex_clocklock(&obj->mutex, CLOCK_MONOTONIC, &until)) == EINTR) {
  }
  if (e == 0) return 1;
  if (e == EOWNERDEAD) {
    // The last holder died holding it: what it guarded is taken over as it
    // stands (the blocks it guards are always readable field by field).
    pthread_mutex_consistent(&obj->mutex);
    return 1;
  }
  if (e == ETIMEDOUT) return 0;
  return sys_fail(e, "mutex_wait");
}

void sys_mutex_release(SysMutex* m) {
  if (m->fd < 0 || !m->writable) return;
  pthread_mutex_unlock(&static_cast<MutexObject*>(m->view)->mutex);
}

void sys_mutex_close(SysMutex* m) {
  if (m->view != nullptr) sys_shm_unmap(m->view, kObjectSize);
  if (m->fd >= 0) ::close(m->fd);
  *m = SysMutex{};
}

}  // namespace tmr
