// robust_mutex.h - named mutexes shared between processes.
//
// A named mutex is a small shared-memory object of its own (shared_memory.h,
// same name space) holding a process-shared, robust pthread mutex. Waits
// have a time limit. When the holder dies, the next waiter gets the mutex
// (the owner's death is recovered: the mutex is made consistent again).
//
// NOTES
// - The object is initialised once, by whoever first finds it
//   uninitialised, under an open-file-description lock on its byte 0, so a
//   creator that dies half-way leaves it to the next opener.
// - An opener without write access (mode 0644, another user) cannot lock
//   it: sys_mutex_open still succeeds and every wait answers 0 (not held).
#pragma once

namespace tmr {

struct SysMutex {
  int fd = -1;          // the object, -1 when closed
  void* view = nullptr; // its mapping
  int writable = 0;     // 1 when the mutex can be taken
};

// Opens the mutex `name`, creating it when `create` is not 0 and it does
// not exist. Returns 0 with *m filled; error 20 named "shm_open" when it
// does not exist and `create` is 0; the system errors of the object
// (nothing stays open on failure).
int sys_mutex_open(const char* name, int create, SysMutex* m);

// Waits at most timeout_ms milliseconds for the mutex. Returns 1 when this
// process now holds it (also when its last holder died holding it), 0 when
// the time ran out or it cannot be taken (read-only open), or the system
// error named "mutex_wait".
int sys_mutex_wait(SysMutex* m, int timeout_ms);

// Releases the mutex held by this process.
void sys_mutex_release(SysMutex* m);

// Closes the mutex (*m back to closed). A held mutex must be released first.
void sys_mutex_close(SysMutex* m);

}  // namespace tmr
