// sessions_file.h - the sessions files ("users files"): who is working where.
//
// A session makes itself known by claiming a record of a sessions file: it
// locks the record's byte range and writes a new session number into the
// record's counter. The lock is released by the operating system when the
// process ends, so a session is alive exactly while its record is locked.
// Up to 4 files are open at once, numbered 1 to 4:
//   1  the installation's sessions file (585-byte records, one range of
//      records per session kind; name, modulus and ranges in
//      sessions_file_format.h);
//   2  the ".users" file of the session's application folder (4-byte
//      records, 2048 session numbers per record position);
//   3, 4 (and 2 when free)  ".users" files of other folders.
//
// Results: 0 or a positive value on success, a negative error number on
// failure. Operations on a file number outside 1..4 or on a file that is not
// open fail with error 26 named by the operation (usrrec, usrliv return 0).
// A session counter that belongs to no record of the file, or a record that
// is cut short, is error 19 named by the file's path.
//
// The connection layer records every server it starts (and the runtime its
// own process) with `usrlog`, which appends to this session's record of
// file 1 or queues the entry until the record exists.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/files/file_name.h"
#include "core/files/sessions_file_format.h"

namespace tmr {

// Records of the range claimed in a folder file (system variable `tmrmua`,
// 2047 at start-up; the start-up refuses 0).
extern int32_t tmrmua;

constexpr int kUsersFiles = 4;

// Resets the state of the four files: closes any open one, no range
// computed, modulus 2048, record size 4 for files 2 to 4, no record held,
// no pending entry. Run at start-up (the layout itself is fixed, see
// sessions_file_format.h).
void usrlay();

// With get not 0 returns the session kind; otherwise sets it (3: batch task)
// and returns 0.
int usrtyp(int get, int kind);

// Opens the existing sessions file `ref` for reading and writing as file n
// (1..4), closing the file that held that number; n 0 takes the first free
// number. `modulus` is the number of record positions the session numbers
// cycle through (at least 1). For file 1 `kind_counts` gives the records of
// kinds 1..5 (kUsersKinds entries; null: none). Returns the file number,
// or: error 26 "iniusr(2)" when n is 0 and the file is already open, 26
// "iniusr(1)" when n is 0 and all four are in use, 26 "iniusr" for a bad n
// or modulus, or the open's error (the former holder of n is closed all the
// same).
int iniusr(const FileRef& ref, const int32_t* kind_counts, int32_t modulus, int n);

// Opens the installation's sessions file (kInstallUsersName in the system
// folder) as file 1 with the installation's modulus and record ranges.
// Returns 1 or the error of iniusr.
int usr_open_install();

// The number of the open file whose path is that of `ref`, else the
// negated first free number, or 0 when all four are in use.
int usrfnd(const FileRef& ref);

// Computes the range of file n for the current session kind, when not done
// yet: file 1 the range of the mapped kind (kinds of 9 or more are taken
// modulo 8; otherwise kind 4 is kind 1), files 2 to 4 records 1..tmrmua.
// A range is cut to the records that the modulus can number. Returns the
// range's first record, or error 26 "usrrng".
int usrrng(int n);

// Claims one free record of the range of file n. Returns the new session
// number, 0 when every record of the range is held by another process, or
// an error: 26 "addusr" when the file is not open or this session already
// holds a record in it; 19 for a damaged counter (the record is released).
int addusr(int n);

// Claims the whole range of file n in one lock. Returns the session number
// (that of the range's first record), 0 when the range is not free, or an
// error as for addusr (named "monusr").
int monusr(int n);

// Advances the counter of record `record` of file n (whose lock this
// session holds) and returns the new session number: the record number for
// a never-used record, else the counter plus the modulus (restarting at the
// record number when that overflows). Errors: 19 named by the path when the
// counter belongs to another record or the record is cut short; 26 "getnid"
// when it cannot be written.
int getnid(int n, int32_t record);

// Releases the records held in file n. Returns 0, or 26 "subusr" when the
// file is not open or no record is held.
int subusr(int n);

// This session's number in file n; 0 when it holds no record there or n is
// not 1..4.
int32_t usrrec(int n);

// 1 when the session numbered `number` in file n is alive (its record is
// locked and still carries that number), else 0 (also when the file is not
// open or a test fails; the error state is then cleared).
int usrliv(int n, int32_t number);

// Writes one field of this session's record of file n (585-byte records):
// a 'c' field from `text`, an 'n' field from `number`. Returns 0, or 26
// "usrsti" for no record held, an unknown or unstored field, a missing text,
// the number -1, or a failed write (the record stays claimed).
int usrsti(int n, int bit, int32_t number, const char* text);

// Appends (number, text cut to 39 characters) to the process list of this
// session's record of file n. Returns 0, or 26 "usrapr" when no record is
// held, 10 entries were already written by this process, or a write fails.
int usrapr(int n, int32_t number, const char* text);

// Queues (number, text) until the session has a record in file 1; at most
// 10 entries, later ones are dropped. Returns 0.
int usrpnd(int32_t number, const char* text);

// Appends the queued entries to this session's record of file n (usrapr)
// and empties the queue. Returns 0 or the first error.
int usrflu(int n);

// Queues the entries of a list "number:text:number:text..." (each text at
// most 39 characters). Returns 0, 26 "usrchp" without a text, or 26
// "usrpq5" for a malformed list (entries before the fault stay queued).
int usrchp(const char* list);

// Appends (pid, text) to this session's record of file 1 when it has one,
// else queues it. Never fails: an error is cleared. The connection layer
// calls it for every server started, with the text "%s(%s)" of the
// server's program name and host.
int usrlog(int32_t pid, const char* text);

// The kind letter, offset and size of field `bit` (offset -1 for a field
// that is not stored). Returns 0, or 26 "gttyos" for an unknown bit.
int gttyos(int bit, char* kind, int* offset, int* size);

// 1 when this session holds the whole range of file n; otherwise 0 for
// files 1 and 3, and the live sessions of file n (getnbu) for files 2 and
// 4. Error 26 "nbrusr" when the file is not open.
int nbrusr(int n);

// The number of live sessions among the first records of file n (as many
// as its range has), this session's records counted as live without a
// test. Error 26 "getnbu" when the file is not open, or a test's error.
int getnbu(int n);

// The number of records of the range of file n (0 until the range has been
// computed). Error 26 "ismusr" when the file is not open.
int ismusr(int n);

// Opens another folder's sessions file `ref` when it is not open yet
// (4-byte records, modulus 2048, whatever number it gets) and claims a
// record in it. Returns its
// number, also when it was already open or no record was free; 31 "iniusr"
// when no file number is free, or the open's error.
int opnusr(const FileRef& ref);

// Releases the records of file n, closes it and frees its zone. Returns 0,
// or 26 "clousr" when it is not open.
int clousr(int n);

// Releases the records of every open file, closes them and resets their
// state; clears the error state. Returns 0.
int endusr();

// Reads record `record` (1-based) of file n into out (`cap` bytes, at least
// the file's record size); the bytes of a last record that the file does
// not reach read as zeros (fields never written). Returns the record size,
// 0 when the file ends before the record, or an error: 26 "usrget" for a
// bad file, record or buffer, or the read's error.
int usrget(int n, int32_t record, uint8_t* out, size_t cap);

// --- Readers of record images (any bytes: every length is checked) ---

// The session counter at the start of the image of `len` bytes. Returns 0
// (with *counter 0 when len is 0: a record never written), or 19 "usrrd"
// when the image is shorter than the counter.
int usr_read_counter(const uint8_t* rec, size_t len, int32_t* counter);

// Field `bit` of an installation record image of `len` bytes: a number
// into *number, or a counted text into text (cut to cap - 1 characters and
// terminated; an all-zero field reads as an empty text). Returns the field
// kind ('n' or 'c'), or: 26 "usrrd" for an unknown, unstored or list field
// or a null output; 19 "usrrd" when the image is shorter than the field or
// the text's count passes the field.
int usr_read_field(const uint8_t* rec, size_t len, int bit, int32_t* number, char* text,
                   size_t cap);

// Entry `index` (1..10) of the process list of an installation record
// image: its process id and text (cut to cap - 1 characters). Returns 1,
// 0 when the list has fewer entries, or: 19 "usrrd" for an image shorter
// than the list or a count above 10; 26 "usrrd" for a bad index or output.
int usr_read_proc(const uint8_t* rec, size_t len, int index, int32_t* pid, char* text,
                  size_t cap);

}  // namespace tmr
