// scrambler.h - password scrambler.
//
// Passwords that must be written down (start-up options, application files)
// are kept scrambled, in a printable form behind the prefix "CRYPT:" (added
// and recognised by the callers). Every program scrambles with the same key
// phrase, so a password scrambled by one is understood by the others.
//
// NOTES
// - Each clear character gives a group of two or three letters and digits
//   (no blank, quote or other character a command line would interpret);
//   the group depends on the character, its position and the key phrase.
//   The algorithm is in scrambler.cpp and docs/platform.md.
// - The key phrase is a setting: the environment variable TMRSCRKEY, "q7
//   pense au matin" when it is unset or empty. Programs that exchange
//   scrambled passwords must run with the same value.
// - Scrambling hides a password from a casual reader; it is not encryption.
#pragma once

#include <cstddef>

namespace tmr {

constexpr const char* kPwDefaultKey = "q7 pense au matin";
constexpr const char* kPwKeyVariable = "TMRSCRKEY";
constexpr size_t kPwSize = 512;  // output buffers: 511 characters + terminator

// The key phrase in force: TMRSCRKEY when set and not empty, else the
// default phrase.
const char* pw_key();

// Scrambles `clear` with `key` (null or empty: pw_key()) into `out`.
// Returns 0; error 50 "pwcode" when the scrambled text would pass 511
// characters (`out` is then empty: a password is never cut).
int pwcode(const char* clear, const char* key, char out[kPwSize]);

// Unscrambles `text` with `key` (null or empty: pw_key()) into `out`.
// Returns 0 with the clear text, or -1 with `text` copied unchanged when it
// is not a well-formed scrambled text; error 50 "pwdecode" (`out` empty)
// when `text` is longer than 511 characters.
int pwdecode(const char* text, const char* key, char out[kPwSize]);

}  // namespace tmr
