// shared_memory.h - named shared memory between processes, and one-byte
// liveness locks on it.
//
// A named block is a POSIX shared-memory object: "/" + the name space +
// the block's name. The name space is the setting TMRSHMNS (environment
// variable, empty by default); programs that share blocks must run with the
// same value, and tests give each run a name space of its own.
//
// NOTES
// - Objects are created with mode 0644 (whatever the umask): the owner
//   writes, every local user may read.
// - An object outlives the processes that use it (until it is unlinked);
//   who owns a part of it is told by open-file-description locks on single
//   bytes, which the system drops with the last descriptor of their open,
//   so with the process (also after kill -9).
// - A lock byte may lie past the end of the object.
// - Descriptors are close-on-exec.
#pragma once

namespace tmr {

constexpr int kShmNameMax = 128;  // longest full object name, terminator included

// The full object name of `name` into out (kShmNameMax bytes). Returns 0;
// error 50 "shm_name" when it does not fit or the name space holds "/".
int sys_shm_name(const char* name, char out[kShmNameMax]);

// Opens the object `name`, creating it (mode 0644) when `create` is not 0
// and it does not exist; `exclusive` not 0 makes an existing object an
// error (EEXIST). A writable open of a smaller object extends it to `size`
// bytes (zeros). *created (may be null) is 1 when this call created it.
// Returns the descriptor; the system error named "shm_open" (a missing
// object without `create` is error 20); nothing stays open on failure.
int sys_shm_open(const char* name, int size, int writable, int create, int exclusive,
                 int* created);

// Maps `size` bytes of the object open on fd, shared, read-only or
// writable. Returns the address, or null with the system error recorded
// under "shm_map" (an object smaller than size is error 50).
void* sys_shm_map(int fd, int size, int writable);

// Unmaps a view of sys_shm_map (null does nothing).
void sys_shm_unmap(void* p, int size);

// Removes the object's name (present users keep it). Returns 0 or the
// system error named "shm_unlink" (a missing object is error 20).
int sys_shm_unlink(const char* name);

// Takes byte `off` of the object open on fd exclusively for this open
// file description, without waiting (fd must be open for writing). Returns
// 1 when taken (or already held by this open), 0 when another open holds
// it, or the system error named "byte_lock".
int sys_byte_lock(int fd, long off);

// Gives byte `off` back (nothing when not held).
void sys_byte_unlock(int fd, long off);

// Tells whether another open file description holds byte `off` of the
// object open on fd (any access mode). Returns 1 held, 0 free, or the
// system error named "byte_held".
int sys_byte_held(int fd, long off);

}  // namespace tmr
