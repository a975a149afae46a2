// system_library.h - system libraries a program maps only when a feature
// first needs them (Kerberos and GSSAPI for secured connections, Expat for
// XML), so that a session that never uses the feature starts without them.
//
// NOTES
// - A library is named by its file name as the system installs it (its
//   soname, e.g. "libexpat.so.1"), searched the usual way, and stays loaded
//   until the process ends: what it handed out (contexts, credentials,
//   parsers) may live as long.
// - These libraries are not the 4GL's loadlib table (library.h): they take
//   none of its entries.
#pragma once

namespace tmr {

// The handle of library `file`, loaded on the first call (a failed load is
// tried again at the next call). Null when it cannot be loaded, with error
// 20 named `who`.
void* sys_lib_open(const char* file, const char* who);

// The address of symbol `name` of the library `lib` (a handle of
// sys_lib_open). Null when it is missing, with error 20 named `who`.
void* sys_lib_symbol(void* lib, const char* name, const char* who);

}  // namespace tmr
