// query.h - the daemon query (server kind 9): a client asks the
// daemon for one environment variable as its launched programs see it.
//
//   client -> launcher   9, then the credential block 27 (8 "tmrdwhat") x 3
//   launcher -> client   the launcher's answer (core/connect/connect.h)
//   client -> server     L (1 byte: name length + 1, 0 for TMRDIR), name, 0
//   server -> client     value length + 1 (4 bytes, big-endian; 0 when not
//                        set), the value, 0
//
// NOTES
// - The server answers only the variables of the allow-list TMRWHATVARS
//   (names separated by blanks or commas; "TMRDIR" when unset); any other
//   reads as not set.
// - The client refuses an answer above kWhatValueMax bytes.
#pragma once

#include <cstdint>
#include <string>

namespace tmr {

constexpr int kWhatKind = 9;
constexpr int kWhatNameMax = 254;       // L = length + 1 fits one byte
constexpr int32_t kWhatValueMax = 65536;

// A reader of exactly n bytes: 0 or a negative error.
using WhatRead = int (*)(void* ctx, void* p, int n);

// The client's request: first byte, credential block, variable part
// (an empty name asks for the default). Returns the bytes.
std::string wht_request(const char* name);

// Server side: reads L and the name (its zero checked) into name (256
// bytes; empty for the default). Returns 0; error 30 "wht_server" when the
// name has no zero at its end; the read error.
int wht_read_name(WhatRead rd, void* ctx, char name[256]);

// Server side: the answer for `name` (the default TMRDIR when empty) from
// this process's environment and the allow-list.
std::string wht_answer(const char* name);

// Client side, after the launcher's answer (read with r_cnx_answer,
// core/connect/connect.h): reads the value. Returns 0 with *value (and
// *set 0 when the variable is not set); error 30 "wht_answer" for a
// length above the cap or a value without its zero; the read error.
int wht_read_value(WhatRead rd, void* ctx, std::string* value, int* set);

}  // namespace tmr
