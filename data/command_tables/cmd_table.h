// cmd_table.h - the output of a system command as a read-only table.
//
// The command runs to its end when the table opens; its output is copied
// into a private temporary file (mkstemp 0600, unlinked at once) with one
// record per line:
//
//   output  "a  b\nc d"           temporary file  "a  b\n" "c d\n"
//   a line longer than 256 bytes  records of 256 bytes and the rest
//   a last line without LF        kept, as a record of its own
//
// A record is read into nfields fields of 255 bytes: field k holds the
// k-th blank-separated word (cut at 255 characters, zero-filled); the
// fields beyond the line's words are empty and the words beyond the last
// field are dropped.
//
// Positions: every record starts at a line start of the temporary file;
// `start` is the start of the record last read (kept whole, so a current
// read finds any record again), `pos` where the next record starts.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kCmdField = 255;  // bytes of a field
constexpr int kCmdPiece = 256;  // longest record of the temporary file

struct CmdTable {
  int fn;         // local file number of the temporary copy, 0 = closed
  int nfields;
  int64_t size;   // bytes of the copy
  int64_t pos;    // start of the next record
  int64_t start;  // start of the record last read (-1 none)
  bool eof;       // the last read met the end
};

// Runs `name` ("command", or "server@command") and copies its output.
// Returns 0. Errors: 25 named by the server for a command on another
// server (no file server on this machine); the command pipe's and the
// temporary file's errors. On failure nothing stays open.
int cmd_open(CmdTable* t, const char* name, int nfields);

// How a command runs: as words without a shell (the in-process tables),
// or as one /bin/sh -c word (the server's tables, whose commands are shell
// command lines).
enum CmdRun : int { kCmdWords = 0, kCmdShell = 1 };

// Runs `command` as it is (no server part: an @ is part of the command)
// and copies its output. Returns 0 or the errors of cmd_open.
int cmd_run(CmdTable* t, const char* command, int nfields, CmdRun how);

// Reads the record that `mode` gives (0 first, 1 last, 2 next, 3
// previous, 4 current) into rec (nfields x 255 bytes). Returns 0, 4 when
// there is no such record; error 4 "rd_sys" for another mode; read errors.
int cmd_read(CmdTable* t, int mode, uint8_t* rec);

// Closes (and so removes) the temporary copy. Returns 0.
int cmd_close(CmdTable* t);

}  // namespace tmr
