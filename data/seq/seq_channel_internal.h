// seq_channel_internal.h - what the files of the sequential channels share
// (not for other modules).
#pragma once

#include <cstdint>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "lang/vars/vars.h"
#include "data/seq/seq_channel.h"

namespace tmr {

// ---- table (seq_channel_table.cpp) ----

// The slot-table number of the channel table (0 before ini_chan).
int chn_table();
// The 32-bit key of a channel name: its first 4 bytes, zero-padded.
int32_t chn_key(const char* name);
// Puts the record of a newly opened channel into entry `slot`.
void chn_install(int slot, SeqChan* c);
// Release callback of every channel zone: empties the entry of the zone.
int chn_release(ZoneHandle zone);

// ---- work buffer (seq_channel_io.cpp) ----

// Forgets the conversion work buffer (the set-up of the channels): the
// next text written makes it. Returns 0.
int chn_work_init();

// The conversion work buffer (kChanWorkSize bytes in a zone of its own),
// made at its first use and again when its zone has gone: a session that
// writes no text to a channel keeps no block for it. Null when it could not
// be made (the memory error recorded).
char* chn_work();

// ---- session defaults (seq_channel_session.cpp) ----

// The encoding, field separator and record separator that apply to c.
int chn_enc(const SeqChan* c);
char chn_fs(const SeqChan* c);
void chn_rs(const SeqChan* c, char out[2]);
// Stores the session code (Setcod).
void set_ses_code(int32_t code);

// ---- statements (seq_channel_exec_*.cpp) ----


// The statement keyword of an opcode (for error names).
const char* exe_kw(int opcode);

// The elements a variable reference of Rdseq, Getseq or Putseq names: all
// its indexes give one element; the last index left out gives every
// element of the last dimension from its lower bound.
struct ElemRange {
  VarDesc* d;
  int16_t idx[4];  // the element's indexes (the last one moves)
  int n;           // index count (the variable's dimension count)
  int count;       // elements
};

// Decodes variable node `node` (309 or 310) into r; an unknown name is
// declared with `type` (0: error 6). Returns 0; 55 named by the variable
// for another index count; the errors of the indexes and the resolution.
int exe_elems(CodeUnit* u, int node, int type, ElemRange* r);

// Element k (0..count-1) of the range: sets r->idx.
void exe_elem_at(ElemRange* r, int k);

}  // namespace tmr
