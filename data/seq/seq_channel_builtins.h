// seq_channel_builtins.h - the built-ins of sequential files and channels:
// tmrnfs, tmrcio, tmrseek and tmrioa.
//
//   tmrnfs (70)   tmrnfs(n): the name of sequential file slot n ("" when
//                 none)
//   tmrcio (71)   tmrcio(channel): channel property 2
//   tmrseek (72)  tmrseek(channel): channel property 1
//   tmrioa (127)  tmrioa(channel): the channel's name
// A channel is a text (found by name) or an integer 0 or more (its slot).
// Each takes exactly one argument (error 5 named by the keyword); a slot
// below 0 fails with error 50.
//
// NOTES
// The language library does not link this room: seq_builtins_reg stores
// the four evaluators in the runtime's node table at start-up.
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

int tmrnfs_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int tmrcio_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int tmrseek_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int tmrioa_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

// Stores the four evaluators in the runtime's node table (node_set).
// Returns 0 or the first error.
int seq_builtins_reg();

}  // namespace tmr
