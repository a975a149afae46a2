// channel_ring_fuzz.cpp - a ring channel's object written by a peer that
// writes anything: the input becomes the shared object (its head, the
// counts of both directions, the bytes), then the serving side attaches
// and reads and writes. Every call must end with bytes or an error, never
// read or write outside the object; the peer's pipe is closed and a sleep
// looks at it at once, so a wait ends at once with the peer's end.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/channel.h"
#include "core/wire/channel_ring.h"
#include "tests/support/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (size < 2 || size > 1 << 16) return 0;
  if (!testkit::fuzz_comms()) return 0;
  const uint8_t flags = data[0];
  const int cap = 64 << (data[1] % 4);
  const int objsize = ring_size(cap) + ((flags & 2) != 0 ? -(flags >> 2) : (flags >> 2));
  if (objsize <= 0) return 0;
  int fd = sys_memfd("fuzz", objsize);
  if (fd < 0) return 0;
  auto* base = static_cast<uint8_t*>(sys_shm_map(fd, objsize, 1));
  if (base == nullptr) {
    sys_close(fd);
    raz_err();
    return 0;
  }
  size_t n = size - 2 < static_cast<size_t>(objsize) ? size - 2 : static_cast<size_t>(objsize);
  std::memcpy(base, data + 2, n);
  if ((flags & 1) != 0 && objsize >= kRingData) {
    // A sound head, so that the counts and the bytes get read.
    auto* head = reinterpret_cast<RingHead*>(base);
    head->magic = kRingMagic;
    head->cap = static_cast<uint32_t>(cap);
  }
  int pipe_fds[2];
  if (sys_pipe(pipe_fds) < 0) {
    sys_shm_unmap(base, objsize);
    sys_close(fd);
    raz_err();
    return 0;
  }
  sys_close(pipe_fds[1]);  // the peer has gone: a wait ends at once
  ZoneHandle z = tmg_new(nullptr, nullptr);
  RingEnd* e = nullptr;
  if (z == 0) sys_close(fd);
  if (z != 0 && ring_attach(z, fd, &e) == 0) {
    e->watch = pipe_fds[0];
    e->watch_ms = 0;
    uint8_t buf[300];
    for (size_t i = 0; i < 6 && i < size; ++i) {
      int k = 1 + data[i] % 299;
      if (((flags >> (i % 8)) & 1) != 0)
        r_ring(reinterpret_cast<ChanHandle>(e), buf, k);
      else
        w_ring(reinterpret_cast<ChanHandle>(e), data, k < static_cast<int>(size) ? k : static_cast<int>(size));
      e->gone = 0;  // look again with the next call
    }
    e->watch = -1;
    ring_close(e);
  }
  sys_close(pipe_fds[0]);
  if (z != 0) tmg_free(z);
  sys_shm_unmap(base, objsize);
  raz_err();
  return 0;
}
