// perf_launcher.cpp - the launcher's side of the performance memory: its
// daemon's slot and the refused-connection counter.
#include <atomic>
#include <cstdint>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "frontend/perf/perf_layout.h"
#include "frontend/perf/perf_memory.h"

namespace tmr {

namespace {
uint8_t* g_current = nullptr;  // the daemon slot found by fndslot
}  // namespace

int fndslot(int port) {
  PerfBlock* d = perf_daemon_block();
  int held = 0;
  if (d->view == nullptr) {
    if (int r = opshtmr(port, &held, 1, nullptr); r < 0) return r;
  } else {
    held = sys_mutex_wait(&d->mutex, kPerfWaitMs) == 1;
  }
  g_current = nullptr;
  for (int i = 0; i < kPerfDaemonSlots; ++i) {
    uint8_t* s = d->view + i * kPerfDaemonSlotSize;
    if (le_get32(s + kDsPort) != static_cast<uint32_t>(port)) continue;
    if (sys_byte_held(d->fd, i) == 1) {
      g_current = s;
      break;
    }
  }
  shrelease(1, held);
  return 0;
}

int majmxconnect() {
  PerfBlock* d = perf_daemon_block();
  if (g_current == nullptr || !d->writable) return seterr(E_INVALID, "majmxconnect");
  std::atomic_ref<uint32_t> refused(*reinterpret_cast<uint32_t*>(g_current + kDsRefused));
  refused.fetch_add(1, std::memory_order_relaxed);
  return 0;
}

}  // namespace tmr
