// trace.h - protocol traces.
//
// Two trace streams, number 1 and 2, in which the remote-session and
// remote-call code and the request reader write what they exchange. A trace
// is opened once (opntra) and stays open for the life of the process; every
// write is followed by a flush. Writing to a trace that is not open does
// nothing, and every failure is silent: a trace never changes what the
// traced code does.
//
// NOTES
// - File name: "tmqtra" + process id + "_0" with the suffix "tra". Trace 1
//   lies in the directory "tmp" of the system folder ("!tmp"); trace 2 in
//   the directory given to opntra, relative to the system folder. A path
//   that leaves the installation root and volumes (vol_inside) opens no
//   trace.
// - Files are created with mode 0600 and a symbolic link at their path is
//   refused (core/sys/fs/trace_file.h).
// - Passwords are never written: code that traces a credential writes it
//   with trapwd, which puts a mask in place of the secret.
#pragma once

#include <cstdint>
#include <cstdio>

namespace tmr {

// The mask written in place of a password.
constexpr const char* kTraceMask = "****";

// Opens trace `n` (1 or 2) when it is not open yet; `dir` is the directory
// of trace 2 (ignored for trace 1). Returns 0 in every case: a failure, or a
// number other than 1 or 2, leaves the trace closed without an error.
int opntra(const char* dir, int n);

// The stream of trace `n`, or null when it is not open (or `n` is not 1, 2).
std::FILE* tra_get(int n);

// Writes `text` (at most 255 characters) to trace `n`. Returns 0.
int tratxt(const char* text, int n);

// Writes the UCS-2 `text` (at most 255 characters, each as its low byte)
// to trace `n`. Returns 0.
int trawtx(const char16_t* text, int n);

// Writes a dump of `len` bytes on one line: each byte as "/0x" and two
// lower-case hexadecimal digits (0x41 gives /0x41, 0 gives /0x00), then a
// line feed.
void trahex(const void* bytes, int32_t len, int n);

// Writes "NODE PROTOCOLE Q5 : <node>" and a line feed.
void tranod(int node, int n);

// Writes "Erreur supp : <supp>" when `supp` is not 0, else "Erreur : <first
// error number>,<its name>", then a line feed.
void traerr(int supp, int n);

// Writes `label` followed by the mask "****" and a line feed, in place of a
// password: the secret itself is never passed to the trace.
void trapwd(const char* label, int n);

}  // namespace tmr
