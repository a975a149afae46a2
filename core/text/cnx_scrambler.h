// cnx_scrambler.h - the scrambled password block of connection files.
//
// The connection files of an application folder ("tmrora", "tmrodbc",
// core/files/cnx_file_format.h) keep the database password as an 8-byte
// block: `cnxscr` turns a password of at most 8 bytes into the block, and
// `cnxunscr` (used by the data servers that read the files) turns the block
// back into the password. The block may hold any byte, line feeds and zeros
// included: readers take it by length, never as a line.
//
// Scrambling, on an 8-byte block B (the password padded with zeros):
//   1. every byte XOR mask M
//   2. nibble shuffle: the 16 nibbles of B are permuted
//   3. digit reversal: each half, read as a 32-bit big-endian number, is
//      rewritten by `cnxrdx` (its mixed-radix digits partly complemented;
//      the transform is its own inverse)
//   4. running sum: B[k] += B[k-1] for k = 1..7
//   5. byte shuffle: stored byte k = B[position[k]]
// Unscrambling undoes the steps in reverse order. The tables are in
// cnx_scrambler.cpp; every program that writes or reads connection files
// must use the same ones.
//
// NOTES
// - Scrambling keeps a password from being read at a glance; it is not
//   encryption. The files themselves are created readable by their owner
//   only.
#pragma once

#include <cstdint>

namespace tmr {

constexpr int kCnxBlock = 8;  // bytes of a password and of its stored block

// Scrambles `password` (its first 8 bytes at most, up to its terminator)
// into `stored`. No result.
void cnxscr(const char* password, uint8_t stored[kCnxBlock]);

// Turns the stored block back into the password: 8 bytes in `password`,
// zero-padded when the password is shorter (a password of 8 bytes has no
// terminator there). No result.
void cnxunscr(char password[kCnxBlock], const uint8_t stored[kCnxBlock]);

// The digit reversal of one half with radices r[0..3] and the scrambler's
// threshold; applying it twice gives `v` back.
uint32_t cnxrdx(uint32_t v, const uint32_t r[4]);

}  // namespace tmr
