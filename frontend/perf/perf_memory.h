// perf_memory.h - the daemon's performance memory: the machine-wide block
// of daemon slots and each daemon's block of session slots.
//
// A daemon started with PERFCNT attaches to a free daemon slot (shattach)
// and creates the session block of its port (crshtmr); its launchers count
// refused classic logons in its slot (fndslot, majmxconnect); the counters
// library reads both blocks (gtshmem read-only, opshtmr). Layout and names:
// perf_layout.h.
//
// NOTES
// - A daemon slot is live while its daemon holds the slot's lock byte; a
//   daemon that dies (even by kill -9) frees its slot with its process.
// - Every mutex wait lasts at most 1000 ms; a mutex counts as held only
//   when the wait succeeded, and only a held mutex is released.
// - Process-wide state, one thread per process.
#pragma once

#include <cstdint>

#include "core/sys/sys.h"

namespace tmr {

constexpr int kPerfWaitMs = 1000;

// An open block: its descriptor, view and mutex.
struct PerfBlock {
  int fd = -1;
  uint8_t* view = nullptr;
  int size = 0;
  int writable = 0;
  SysMutex mutex;
};

// Closes what b holds (unmaps, closes the mutex and the descriptor). A held
// mutex must have been released.
void perf_block_close(PerfBlock* b);

// The daemon block of this process (gtshmem, opshtmr(.., 1, ..)).
PerfBlock* perf_daemon_block();

// Creates or opens the daemon block and maps it (read-only when asked or
// when this user may not write it); a new block is zeroed and its slots
// numbered and named under its mutex. Returns 0; the system error named
// "shm_open" or "gtshmem" (nothing kept open on failure).
int gtshmem(int read_only);

// Takes a free daemon slot for the daemon listening on `port` under
// `service`. Returns 0; error 26 "shattach" when all 10 slots are live;
// the errors of gtshmem.
int shattach(int port, const char* service);

// Gives this daemon's slot up (port and session count 0) and closes the
// daemon block.
void shdetach();

// Closes the daemon block of this process.
void shclose();

// Creates the session block of `port`, kept for the process's life.
// Returns 0; the system error EEXIST named "crshtmr" when a live daemon owns
// it (a block left by a dead daemon is taken over and zeroed); the errors
// of the object and its mutex.
int crshtmr(int port);

// Closes the session block of this process.
void shclose_ses();

// Releases the session block's mutex (block 0) or the daemon block's
// mutex (block 1) when `held` is not 0.
void shrelease(int block, int held);

// The instance name of a service name into dest (32 UTF-16 units): the
// text after the last "/" or "\", without a final ".exe" (any case),
// Latin-1 widened, at most 31 units and a zero.
void instname(const char* name, uint16_t dest[32]);

// Opens an existing block (block 1: the daemon block into
// perf_daemon_block(); block 0: the session block of `port` into *out),
// waits for its mutex (*held: 1 when held) and maps it, writable when this
// user may write it. Returns 0; error 26 "opshtmr" for another block; the
// system error named "opshtmr" (a missing block is error 20).
int opshtmr(int port, int* held, int block, PerfBlock* out);

// Finds the live daemon slot of `port` (the launcher's current slot).
// Returns 0, also when none is found; the errors of opshtmr.
int fndslot(int port);

// Adds one to the refused connections of the current slot, atomically.
// Returns 0; error 26 "majmxconnect" without a current slot.
int majmxconnect();

// Test support: the slot index this daemon took (-1 none), and a slot's
// bytes in the daemon block view (null when not mapped).
int perf_own_slot();
const uint8_t* perf_daemon_slot(int index);

}  // namespace tmr
