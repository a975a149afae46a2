// seq_channel_exec.h - the statements of sequential channels and the small
// session statements run by the same family of executors.
//
// Each is an executor of the executor table (lang/exec/exec_table.h): it runs
// instruction i of unit u and returns the next index, or a negative error.
// Operands, as the compiler lays them out (op1, op2, op3):
//   Openi / Openo / Openio   file name expr, position expr, channel class ref
//   Opsock                   host expr, port expr, channel class ref
//   Rdseq                    -, variable nodes, channel class ref
//   Wrseq                    -, items (an empty item is a node of code 0),
//                            channel class ref
//   Getseq / Putseq          count expr, variable (or expression) nodes,
//                            channel class ref
//   Seek                     First 28 / Last 29 / Curr 35 / 0, offset
//                            expr, channel class ref
//   Iomode                   value expr, channel class ref, system
//                            variable number (93 tmrium, 94 tmrifs, 95
//                            tmrirs)
//   Sleep, Setfct, Setgus, Setmdu, Setcod    value expr
// A channel is named by a class reference whose name is a plain
// identifier (its first 4 characters); a kind letter or a qualified name
// is refused with error 7 named by its display text. Without one, the
// statement uses the default channel.
//
// Error names: a statement whose instruction lacks its required operands
// fails with error 26 named "openio_i", "rdseq_i", "wrseq_i", "putseq_i",
// "Opsock", "stinfops_i" or the statement's keyword; an operand of the
// wrong type with error 10 named by the keyword.
#pragma once

#include "core/units/units.h"

namespace tmr {

// Openi (47), Openo (48), Openio (81): closes the channel (the named one;
// without a name "   " when it is open, else the mode's default), then,
// for a non-empty file name, opens it. Position: default -1 for Openo, 0
// for the others.
int openio_i(CodeUnit* u, int i);

// Opsock (124): closes the named channel, then opens it on a TCP
// connection when a host is given and the port is not 0.
int opsock_i(CodeUnit* u, int i);

// Rdseq (50): text fields into variables; fstat 1 when the end of the file
// was met.
int rdseq_i(CodeUnit* u, int i);

// Wrseq (49): expressions as text fields; a list ending with an empty item
// writes the field separator instead of the record separator.
int wrseq_i(CodeUnit* u, int i);

// Getseq (86): at most `count` stored values into variable elements.
int getseq_i(CodeUnit* u, int i);

// Putseq (87): at most `count` stored values of variables and expressions.
int putseq_i(CodeUnit* u, int i);

// Seek (89).
int seek_i(CodeUnit* u, int i);

// Iomode (192): sets the channel's encoding or separators. A channel that
// is not open records error 24 named by its name and goes on.
int iomode_i(CodeUnit* u, int i);

// Sleep (106): suspends the session for that many seconds (none for a
// count of 0 or less).
int sleep_i(CodeUnit* u, int i);

// Setcod (134): stores the integer as the session code (error 50 when it
// does not fit 32 bits).
int setcod_i(CodeUnit* u, int i);

// Setfct (62), Setgus (200), Setmdu (157): writes a field of the session's
// record in the installation's sessions file when it holds one.
int stinfops_i(CodeUnit* u, int i);

// The channel name of class reference `clref` of the unit into out (5
// bytes). Returns 1 with a name, 0 when clref is 0 (out empty), or error 7
// named by the reference's display text for a kind letter or a qualified
// name (26 named `op` for a reference outside the pools).
int exe_chan_name(CodeUnit* u, int clref, char out[5], const char* op);

// Stores the executors above in the executor table (exec_reg). Run once
// at start-up, after the executor table is made. Returns 0 or the first
// error of exec_reg.
int seq_exec_reg();

}  // namespace tmr
