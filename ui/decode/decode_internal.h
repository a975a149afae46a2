// decode_internal.h - what the in-process client's files share.
#pragma once

#include "ui/decode/decode.h"

namespace tmr {

// The field letters of a node's decoder (client_nodes.cpp), null
// when the node has no decoder.
const char* cli_fields(int node);

// True for the nodes that messages end at (the leaves of the message
// table).
bool cli_is_leaf(int node);

// Reads (skips) the fields described by `fields` from the cursor.
void cr_fields(CliCursor* c, const char* fields);

// Empties the reply stream of channel `chan` (a memory channel), leaving
// the error state as it was.
void dfc_drain_reply(int chan);

// Asks cli_recv to read and drop the argument blocks of a client call
// (status blocks up to an empty one) before the next message.
void dfc_drain_args();

}  // namespace tmr

namespace tmr {

// What some decoders derive for the callback from the fields just read
// (node_answers.cpp).
void cli_extra(int node, CliFields* f);

// 17/10: starts tmrd -o from the installation's bin folder and writes its
// port report (length byte, bytes) on the reply stream of `chan`, or the
// length 0 when there is none (server_relay.cpp). Returns 0 or the error
// of the write; the caller keeps the session's error state.
int cli_server_relay(int chan);

// Writes the answer of the nodes that answer (result r of the callback) on
// the cursor's channel. Returns 0 or the write error.
int cli_answer(CliCursor* cur, int node, int r);

}  // namespace tmr
