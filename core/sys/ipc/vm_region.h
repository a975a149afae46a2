// vm_region.h - reserved address ranges, made accessible piece by piece.
//
// A range is reserved without access (no memory is committed for it), then
// parts of it are made readable and writable as they are needed. The own
// heap of the memory zones lives in one such range, so that its 32-bit
// offsets from the range's base stay valid for the process's lifetime.
#pragma once

#include <cstddef>

namespace tmr {

// Reserves `size` bytes of address space with no access; *base gets the
// page-aligned start. Returns 0, or the negative error mapped from errno
// (*base untouched).
int vm_reserve(size_t size, void** base);

// Makes [addr, addr + size) readable and writable (widened to whole pages;
// the range must lie in a reservation). Returns 0 or the negative error
// mapped from errno.
int vm_commit(void* addr, size_t size);

// Gives back a whole reservation made by vm_reserve. Returns 0 or the
// negative error mapped from errno.
int vm_release(void* base, size_t size);

// The system's page size in bytes.
size_t vm_page_size();

}  // namespace tmr
