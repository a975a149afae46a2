// library.h - libraries loaded at run time.
//
// A table of 5 entries holds the loaded libraries; an entry number is 1..5.
//
// NOTES
// - Libraries are loaded with dlopen (a name without "/" is searched the
//   usual way: LD_LIBRARY_PATH, the cache, the system directories),
//   functions found with dlsym, libraries released with dlclose.
#pragma once

namespace tmr {

constexpr int kLibCount = 5;

// Loads library `name` into the first free entry and returns its number
// (1..5) in *entry. Returns 0; error 26 named "loadlib" when no entry is
// free; the mapped system error named "loadlib" when it cannot be loaded
// (not found: error 20). *entry is 0 on failure.
int loadlib(const char* name, int* entry);

// Finds function `func` of the library of `entry` and returns its address
// in *addr. Returns 0; error 26 named "loadproc" for an empty or invalid
// entry; the mapped system error named "loadproc" (error 20) when the
// function is missing. *addr is null on failure.
int loadproc(int entry, const char* func, void** addr);

// Releases the library of `entry` and frees the entry. An empty entry does
// nothing (0); an invalid number is error 26 named "freelib"; a failure to
// unload is the mapped system error named "freelib" (the entry is freed).
int freelib(int entry);

}  // namespace tmr
