// channel_ring.cpp - ring channels: a ring of shared memory per direction
// between a session and a server started on its machine, woken through a
// futex, the pipes of the start kept to watch the peer.
//
// NOTES
// - A side with nothing to take (or no room) spins on the other's count
//   for kSpinNs, then sleeps on it; the other wakes it only when its
//   `waiting` word is up, so a stream that flows costs no system call.
//   Both the count's store and the look at `waiting` are sequentially
//   consistent, on both sides: either the sleeper sees the new count, or
//   the mover sees the sleeper (and the futex wait itself refuses a word
//   that has moved).
// - Each time a sleep runs its full kWatchMs with the count unmoved, the
//   side looks at its watch descriptor: the peer's end of the pipe the
//   launcher started it on. The system closes it when the peer ends, kill
//   -9 included, so the peer's end is seen as it is on the pipes, within
//   kWatchMs. A sleep that is woken costs no look (no system call besides
//   the futex's): a peer that wakes us is there.
// - Messages larger than a ring pass in pieces: the writer waits for room.
#include <cstring>
#include <new>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/channel.h"
#include "core/wire/channel_ring.h"
#include "core/wire/channel_state.h"

namespace tmr {

namespace {

constexpr int64_t kSpinNs = 10000;  // spin before sleeping
constexpr int kWatchMs = 200;       // a side's longest sleep between two looks at the peer

RingEnd* end_of(ChanHandle h) { return reinterpret_cast<RingEnd*>(h); }

// The peer has gone: every later call fails; a lifeline ends the process.
int peer_gone(RingEnd* e, const char* routine) {
  e->gone = 1;
  if (e->lifeline) sig_hnd(kSigHup);
  return seterr(E_CHANNEL, routine);
}

int garbage(RingEnd* e) {
  e->gone = 1;
  return seterr(E_CHANNEL, "ring");
}

// Waits until `word` leaves `seen` (raising *waiting while asleep). 0, or
// the error of the peer's end named `routine`.
int wait_move(RingEnd* e, std::atomic<uint32_t>& word, uint32_t seen, std::atomic<uint32_t>& waiting,
              const char* routine) {
  int64_t deadline = 0;
  for (int i = 0;; ++i) {
    if (word.load(std::memory_order_acquire) != seen) return 0;
    if ((i & 63) == 63) {
      int64_t now = sys_mono_ns();
      if (deadline == 0) deadline = now + kSpinNs;
      else if (now >= deadline) break;
    }
    sys_spin_pause();
  }
  for (;;) {
    waiting.store(1, std::memory_order_seq_cst);
    if (word.load(std::memory_order_seq_cst) != seen) {
      waiting.store(0, std::memory_order_relaxed);
      return 0;
    }
    int slept_out = sys_word_wait(&word, seen, e->watch_ms);
    waiting.store(0, std::memory_order_relaxed);
    if (word.load(std::memory_order_acquire) != seen) return 0;
    if (slept_out && sys_fd_watch(e->watch)) return peer_gone(e, routine);
  }
}

// Tells a sleeping peer that `word` moved.
void wake(std::atomic<uint32_t>& word, std::atomic<uint32_t>& waiting) {
  if (waiting.load(std::memory_order_seq_cst) != 0) sys_word_wake(&word);
}

int make_end(ZoneHandle zone, void* base, int size, uint32_t cap, int requester, RingEnd** out) {
  auto* e = static_cast<RingEnd*>(tmg_malloc(zone, sizeof(RingEnd)));
  if (e == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "ring");
  auto* head = static_cast<RingHead*>(base);
  auto* bytes = static_cast<uint8_t*>(base);
  e->base = base;
  e->size = size;
  e->mask = cap - 1;
  e->out = &head->dir[requester ? 0 : 1];
  e->in = &head->dir[requester ? 1 : 0];
  e->out_data = bytes + kRingData + (requester ? 0 : cap);
  e->in_data = bytes + kRingData + (requester ? cap : 0);
  e->out_head = e->out->prod.count.load(std::memory_order_relaxed);
  e->in_tail = e->in->cons.count.load(std::memory_order_relaxed);
  e->watch = e->keep = -1;
  e->lifeline = 0;
  e->gone = 0;
  e->watch_ms = kWatchMs;
  *out = e;
  return 0;
}

}  // namespace

int ring_make(ZoneHandle zone, int cap, RingEnd** end) {
  if (cap < kRingCapMin || cap > kRingCapMax || (cap & (cap - 1)) != 0) return seterr(E_INVALID, "ring_make");
  int size = ring_size(cap);
  int fd = sys_memfd("tmrchan", size);
  if (fd < 0) return fd;
  void* base = sys_shm_map(fd, size, 1);
  if (base == nullptr) {
    int r = err_last() != 0 ? -err_last() : seterr(E_SYSTEM, "ring_make");
    sys_close(fd);
    return r;
  }
  auto* head = new (base) RingHead{};
  head->magic = kRingMagic;
  head->cap = static_cast<uint32_t>(cap);
  int r = make_end(zone, base, size, static_cast<uint32_t>(cap), 1, end);
  if (r < 0) {
    sys_shm_unmap(base, size);
    sys_close(fd);
    return r;
  }
  return fd;
}

int ring_attach(ZoneHandle zone, int fd, RingEnd** end) {
  int64_t size = sys_fd_size(fd);
  if (size < 0) {
    sys_close(fd);
    return static_cast<int>(size);
  }
  if (size < ring_size(kRingCapMin) || size > ring_size(kRingCapMax)) {
    sys_close(fd);
    return seterr(E_CHANNEL, "ring");
  }
  void* base = sys_shm_map(fd, static_cast<int>(size), 1);
  sys_close(fd);
  if (base == nullptr) return err_last() != 0 ? -err_last() : seterr(E_SYSTEM, "ring");
  const auto* head = static_cast<const RingHead*>(base);
  // Read once: the peer may change the head while it is looked at.
  uint32_t magic = reinterpret_cast<const volatile uint32_t&>(head->magic);
  uint32_t cap = reinterpret_cast<const volatile uint32_t&>(head->cap);
  if (magic != kRingMagic || cap < kRingCapMin || cap > kRingCapMax || (cap & (cap - 1)) != 0 ||
      ring_size(static_cast<int>(cap)) > size) {
    sys_shm_unmap(base, static_cast<int>(size));
    return seterr(E_CHANNEL, "ring");
  }
  int r = make_end(zone, base, static_cast<int>(size), cap, 0, end);
  if (r < 0) sys_shm_unmap(base, static_cast<int>(size));
  return r;
}

int chn_ring(int c, RingEnd* end, int watch, int keep, int lifeline) {
  ComChannel* ch = chn_open(c, "chn_ring");
  if (ch == nullptr) return -E_INVALID;
  end->watch = watch;
  end->keep = keep;
  end->lifeline = lifeline ? 1 : 0;
  ch->kind = kChanRing;
  ch->write = w_ring;
  ch->read = r_ring;
  ch->reply_w = ch->reply_r = ch->req_w = ch->req_r = reinterpret_cast<ChanHandle>(end);
  return 0;
}

void ring_close(RingEnd* e) {
  if (e == nullptr) return;
  if (e->base != nullptr) sys_shm_unmap(e->base, e->size);
  e->base = nullptr;
  if (e->watch >= 0) sys_close(e->watch);
  if (e->keep >= 0 && e->keep != e->watch) sys_close(e->keep);
  e->watch = e->keep = -1;
  e->gone = 1;
}

int w_ring(ChanHandle h, const void* bytes, int n) {
  RingEnd* e = end_of(h);
  if (e->gone) return seterr(E_CHANNEL, "w_fd");
  const auto* from = static_cast<const uint8_t*>(bytes);
  const uint32_t cap = e->mask + 1;
  RingDir* d = e->out;
  while (n > 0) {
    uint32_t tail = d->cons.count.load(std::memory_order_acquire);
    uint32_t used = e->out_head - tail;
    if (used > cap) return garbage(e);
    if (used == cap) {
      if (int r = wait_move(e, d->cons.count, tail, d->prod.waiting, "w_fd"); r < 0) return r;
      continue;
    }
    uint32_t k = cap - used;
    if (k > static_cast<uint32_t>(n)) k = static_cast<uint32_t>(n);
    uint32_t at = e->out_head & e->mask;
    uint32_t first = cap - at < k ? cap - at : k;
    std::memcpy(e->out_data + at, from, first);
    if (first < k) std::memcpy(e->out_data, from + first, k - first);
    e->out_head += k;
    d->prod.count.store(e->out_head, std::memory_order_seq_cst);
    wake(d->prod.count, d->cons.waiting);
    from += k;
    n -= static_cast<int>(k);
  }
  return 0;
}

int r_ring(ChanHandle h, void* bytes, int n) {
  RingEnd* e = end_of(h);
  if (e->gone) return seterr(E_CHANNEL, "r_fd");
  auto* to = static_cast<uint8_t*>(bytes);
  const uint32_t cap = e->mask + 1;
  RingDir* d = e->in;
  while (n > 0) {
    uint32_t head = d->prod.count.load(std::memory_order_acquire);
    uint32_t avail = head - e->in_tail;
    if (avail > cap) return garbage(e);
    if (avail == 0) {
      if (int r = wait_move(e, d->prod.count, head, d->cons.waiting, "r_fd"); r < 0) return r;
      continue;
    }
    uint32_t k = avail < static_cast<uint32_t>(n) ? avail : static_cast<uint32_t>(n);
    uint32_t at = e->in_tail & e->mask;
    uint32_t first = cap - at < k ? cap - at : k;
    std::memcpy(to, e->in_data + at, first);
    if (first < k) std::memcpy(to + first, e->in_data, k - first);
    e->in_tail += k;
    d->cons.count.store(e->in_tail, std::memory_order_seq_cst);
    wake(d->cons.count, d->prod.waiting);
    to += k;
    n -= static_cast<int>(k);
  }
  return 0;
}

}  // namespace tmr
