// vm_region.cpp - reserved address ranges through mmap and mprotect.
//
// NOTES
// - A reservation is an anonymous private mapping with PROT_NONE and
//   MAP_NORESERVE: it takes address space only. Committing turns pages to
//   read/write; the kernel backs them with zeroed memory on first touch.
#include "core/sys/ipc/vm_region.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "core/err/err.h"

namespace tmr {

int vm_reserve(size_t size, void** base) {
  void* p = mmap(nullptr, size, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (p == MAP_FAILED) return errsys(errno);
  *base = p;
  return 0;
}

int vm_commit(void* addr, size_t size) {
  uintptr_t page = vm_page_size();
  uintptr_t start = reinterpret_cast<uintptr_t>(addr) & ~(page - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(addr) + size + page - 1) & ~(page - 1);
  if (mprotect(reinterpret_cast<void*>(start), end - start, PROT_READ | PROT_WRITE) != 0) {
    return errsys(errno);
  }
  return 0;
}

int vm_release(void* base, size_t size) {
  if (munmap(base, size) != 0) return errsys(errno);
  return 0;
}

size_t vm_page_size() {
  static const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace tmr
