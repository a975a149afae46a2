// channel_ring.h - the shared object of a ring channel: its layout, which
// both programs must agree on, and the private end each side keeps.
// Not for use outside core/wire (and its tests).
//
// The object (an anonymous shared object the requesting side makes and
// passes to the server as a descriptor):
//
//   0      RingHead: magic, capacity, the two directions' counters
//   4096   request bytes  [cap]   written by the requester, read by the server
//   4096 + cap  reply bytes [cap]  written by the server, read by the requester
//
// Each direction is a byte stream: the writer's count of bytes written
// (`prod.count`), the reader's count of bytes taken (`cons.count`), both
// 32-bit and wrapping; byte i of the stream lies at i mod cap. A side
// that finds nothing to take (or no room) spins a short while on the
// other's count, then sleeps on it (futex) after raising its `waiting`
// word, which the other looks at after each move of its count.
//
// NOTES
// - Each side keeps its own count privately and only reads the other's
//   from the object: a count that makes more than cap bytes pending is
//   garbage and breaks the channel (error 24 "ring"); indexes are masked,
//   so no value of the object makes a copy leave its area.
#pragma once

#include <atomic>
#include <cstdint>

#include "core/wire/channel.h"

namespace tmr {

constexpr uint32_t kRingMagic = 0x544d5231;  // "TMR1"
constexpr int kRingData = 4096;              // offset of the request bytes
constexpr int kRingCapMin = 64;
constexpr int kRingCapMax = 1 << 24;

struct alignas(64) RingWord {
  std::atomic<uint32_t> count;    // bytes written (prod) or taken (cons)
  std::atomic<uint32_t> waiting;  // 1 while this side sleeps on the other's count
};

struct RingDir {
  RingWord prod;
  RingWord cons;
};

struct RingHead {
  uint32_t magic;
  uint32_t cap;
  alignas(64) RingDir dir[2];  // 0 requests, 1 replies
};
static_assert(sizeof(RingHead) <= kRingData, "the head fits its page");
static_assert(std::atomic<uint32_t>::is_always_lock_free, "futex words");

// One side's end of the rings: private, in the channel's zone.
struct RingEnd {
  void* base;       // the mapping, null once closed
  int size;         // its length
  uint32_t mask;    // cap - 1
  RingDir* out;     // the direction this side writes
  RingDir* in;      // the direction it reads
  uint8_t* out_data;
  uint8_t* in_data;
  uint32_t out_head;  // our count of bytes written
  uint32_t in_tail;   // our count of bytes taken
  int watch;        // the peer's pipe end: any event on it is the peer's end
  int keep;         // our pipe end the peer watches
  int lifeline;     // 1: the peer's end runs the hang-up handler
  int gone;         // 1: the peer has gone, every later call fails
  int watch_ms;     // longest sleep between two looks at the watch
};

// The object's size for a capacity.
inline int ring_size(int cap) { return kRingData + 2 * cap; }

}  // namespace tmr
