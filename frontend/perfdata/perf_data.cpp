// perf_data.cpp - the counters library's open, collection and close.
//
// NOTES
// - A collection first takes a snapshot of the live daemon slots and of
//   each one's live session slots (the walk under each block's mutex),
//   then sizes the answer from that snapshot (the real instance names and
//   slot counts, never less than the fixed reserve per instance), and
//   only then writes it: nothing is ever written past the checked size.
// - The daemon object's total length is the space reserved for it when the
//   session object follows, as readers of the answer expect.
#include "frontend/perfdata/perf_data.h"

#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "frontend/evtlog/evtlog.h"
#include "frontend/perf/perf.h"
#include "frontend/perfdata/perf_data_format.h"

namespace tmr {

namespace {

// One counter as `build_def` needs it: the relative title index (added to First Counter and to
// First Help), the counter type, and the default scale written into its definition.
struct CounterDef {
  int rel;  // relative title index
  uint32_t type;
  int32_t scale;
};

// The order here must match the writes in `pd_collect`. Counter k's value sits at offset 4*(k+1)
// in the counter block, so the first six (raw) take offsets 4..24 and the two rates take 28 and
// 32.
constexpr CounterDef kDaemonCounters[] = {
    {2, kPdRawCount, 1}, {4, kPdRawCount, 1}, {6, kPdRawCount, 0}, {8, kPdRawCount, -2},
    {10, kPdRawCount, 0}, {12, kPdRawCount, 0}, {14, kPdRate, 0}, {16, kPdRate, 0},
};
constexpr CounterDef kSessionCounters[] = {
    {20, kPdRawCount, -2}, {22, kPdRawCount, -4}, {28, kPdRate, 0},
    {30, kPdRate, -2},     {32, kPdRawCount, 0},  {34, kPdRawCount, 0},
};
// These pin the literal counts 8 and 6 that `pd_open` passes to `build_def`, and the sizes
// kPdDaemonDef and kPdSessionDef.
static_assert(sizeof kDaemonCounters / sizeof kDaemonCounters[0] == 8);
static_assert(sizeof kSessionCounters / sizeof kSessionCounters[0] == 6);
// The objects' own relative indices. With First Counter 1000 the daemon object is 1000 and the
// session object is 1018.
constexpr int kDaemonRel = 0;
constexpr int kSessionRel = 18;

struct SessionSnap {
  uint32_t pid;
  uint32_t c[4];
};
// A copy of one live daemon slot. Its live sessions are g_sessions[first_session ..
// first_session+live_sessions), and sum2/sum3 add up their c[2] and c[3] (32-bit, wrapping).
struct DaemonSnap {
  uint16_t name[kDsInstanceUnits];
  uint32_t sessions_field;
  uint32_t refused;
  uint32_t start_tick;
  int first_session;  // index into g_sessions
  int live_sessions;
  uint32_t sum2, sum3;
};

// Nested open count. `pd_collect` answers nothing while it is 0, and `pd_close` acts only when it
// drops to 0.
int g_open_count = 0;
uint32_t g_first_counter = 0;
uint32_t g_first_help = 0;
uint8_t g_daemon_def[kPdDaemonDef];
uint8_t g_session_def[kPdSessionDef];
// Snapshot storage, overwritten by each collection. Sessions of all daemons lie end to end, and
// the array is sized for every slot of every daemon, so it cannot overflow.
DaemonSnap g_daemons[kPerfDaemonSlots];
SessionSnap g_sessions[kPerfDaemonSlots * kPerfSessionSlots];

// The memset leaves zero in every field not written here. Instance count and total length are
// filled in per collection. Counter definitions follow the 64-byte header, counter k at 64 + 40*k.
void build_def(uint8_t* def, int def_len, int rel, const CounterDef* counters, int n) {
  std::memset(def, 0, static_cast<size_t>(def_len));
  le_put32(def + kPoDefLength, static_cast<uint32_t>(def_len));
  le_put32(def + kPoHeaderLength, kPdObjectHeader);
  le_put32(def + kPoNameIndex, g_first_counter + static_cast<uint32_t>(rel));
  le_put32(def + kPoHelpIndex, g_first_help + static_cast<uint32_t>(rel));
  le_put32(def + kPoDetail, kPdDetailNovice);
  le_put32(def + kPoCounters, static_cast<uint32_t>(n));
  le_put32(def + kPoDefault, 0xFFFFFFFFu);
  for (int k = 0; k < n; ++k) {
    uint8_t* c = def + kPdObjectHeader + k * kPdCounterDef;
    le_put32(c + kPcLength, kPdCounterDef);
    le_put32(c + kPcNameIndex, g_first_counter + static_cast<uint32_t>(counters[k].rel));
    le_put32(c + kPcHelpIndex, g_first_help + static_cast<uint32_t>(counters[k].rel));
    le_put32(c + kPcScale, static_cast<uint32_t>(counters[k].scale));
    le_put32(c + kPcDetail, kPdDetailNovice);
    le_put32(c + kPcType, counters[k].type);
    le_put32(c + kPcSize, 4);
    le_put32(c + kPcOffset, static_cast<uint32_t>(4 * (k + 1)));
  }
}

// The count stops at the first zero or at kDsInstanceUnits-1 units, so a name with no terminator
// still ends.
int name_units(const uint16_t* name) {
  int n = 0;
  while (n < kDsInstanceUnits - 1 && name[n] != 0) ++n;
  return n;
}

// Bytes of an instance definition with its name (units without the zero).
int instance_bytes(int units) {
  // The name bytes count the terminating zero and are rounded up to 4. "tmrdsrv" (7 units) gives
  // 16 name bytes, so 24+16 = 40; an empty name gives 24.
  int name_bytes = units == 0 ? 0 : (units + 1) * 2;
  return kPdInstanceDef + ((name_bytes + 3) & ~3);
}

// Writes an instance definition and its name at p; returns the place of the
// counter block.
uint8_t* instdef(uint8_t* p, uint32_t unique_id, const uint16_t* name, int units) {
  // The memset supplies the name's terminator, its padding and the zero parent fields. The name
  // length is 0 for an empty name, matching `instance_bytes`.
  int len = instance_bytes(units);
  std::memset(p, 0, static_cast<size_t>(len));
  le_put32(p + kPiLength, static_cast<uint32_t>(len));
  le_put32(p + kPiUniqueId, unique_id);
  le_put32(p + kPiNameOffset, kPdInstanceDef);
  le_put32(p + kPiNameLength, units == 0 ? 0 : static_cast<uint32_t>((units + 1) * 2));
  for (int i = 0; i < units; ++i) le_put16(p + kPdInstanceDef + 2 * i, name[i]);
  return p + len;
}

// Each byte of "tamrol:<pid>" widens to one unit. The return is the unit count without the zero,
// so `out` needs 32 units. Pid 100 gives 10 units; a ten-digit pid gives 17.
int session_name(uint32_t pid, uint16_t* out) {
  char text[32];
  std::snprintf(text, sizeof text, "tamrol:%u", pid);
  int n = 0;
  for (; text[n] != 0 && n < 31; ++n) out[n] = static_cast<unsigned char>(text[n]);
  out[n] = 0;
  return n;
}

// The walk: live daemon slots in order, each with its live session slots.
// Returns the number of live daemons, or a negative error.
int snapshot(int* session_total) {
  PerfBlock* d = perf_daemon_block();
  *session_total = 0;
  // A timed-out wait still walks the slots, just without the mutex; it is released below only if
  // it was taken.
  int held = sys_mutex_wait(&d->mutex, kPerfWaitMs) == 1;
  int live = 0;
  int result = 0;
  for (int i = 0; i < kPerfDaemonSlots; ++i) {
    const uint8_t* s = d->view + i * kPerfDaemonSlotSize;
    // An unused slot ends the walk, so no slot after it is read.
    if (s[kDsInUse] == 0) break;
    // Any result but 1 for slot i's lock byte means no live daemon, and the slot is skipped. The
    // next live one reuses g_daemons[live].
    if (sys_byte_held(d->fd, i) != 1) continue;
    DaemonSnap& snap = g_daemons[live];
    for (int k = 0; k < kDsInstanceUnits; ++k)
      snap.name[k] = static_cast<uint16_t>(s[kDsInstance + 2 * k] | (s[kDsInstance + 2 * k + 1] << 8));
    snap.name[kDsInstanceUnits - 1] = 0;
    snap.sessions_field = le_get32(s + kDsSessions);
    snap.refused = le_get32(s + kDsRefused);
    snap.start_tick = le_get32(s + kDsStartTick);
    // Sessions are appended at the running total, so each daemon's run stays contiguous.
    snap.first_session = *session_total;
    snap.live_sessions = 0;
    snap.sum2 = snap.sum3 = 0;
    int port = static_cast<int>(le_get32(s + kDsPort));
    PerfBlock sb;
    int sheld = 0;
    // Failing to open a daemon's session block ends the whole collection with that error.
    if (int r = opshtmr(port, &sheld, 0, &sb); r < 0) {
      result = r;
      break;
    }
    for (int j = 0; j < kPerfSessionSlots; ++j) {
      const uint8_t* ss = sb.view + j * kPerfSessionSlotSize;
      if (ss[kSsInUse] == 0) break;
      int h = sys_byte_held(sb.fd, j);
      if (h < 0) {
        result = seterr(E_INVALID, "reviewinst");
        break;
      }
      // A session whose lock byte nobody holds is dead and leaves no instance.
      if (h == 0) continue;
      SessionSnap& x = g_sessions[*session_total + snap.live_sessions];
      x.pid = le_get32(ss + kSsPid);
      for (int k = 0; k < 4; ++k) x.c[k] = le_get32(ss + kSsCounters + 4 * k);
      snap.live_sessions++;
      snap.sum2 += x.c[2];
      snap.sum3 += x.c[3];
    }
    // The session mutex is released before the block is closed, on error as well.
    if (sheld) sys_mutex_release(&sb.mutex);
    perf_block_close(&sb);
    // A failed daemon is not counted. The daemon mutex is still released below before the error
    // returns.
    if (result < 0) break;
    *session_total += snap.live_sessions;
    ++live;
  }
  if (held) sys_mutex_release(&d->mutex);
  return result < 0 ? result : live;
}

}  // namespace

uint32_t pd_open() {
  // A nested open only counts; the definitions and title indices stay as the first open set them.
  if (g_open_count > 0) {
    ++g_open_count;
    return 0;
  }
  evt_open("tmrmnt150", nullptr);
  // A negative result from `gtshmem` becomes the positive error number returned, and the count
  // stays 0.
  if (int r = gtshmem(1); r < 0) {
    evt_text(2, 1, "Unable to get Tamrol shared Memory Handle");
    return static_cast<uint32_t>(-r);
  }
  char path[160];
  uint32_t first_counter = 0, first_help = 0;
  // Both title values must read. Either failure closes the block again and returns E_NOTFOUND.
  std::snprintf(path, sizeof path, "%s/First Counter", kPdKeyPath);
  int a = regdword(path, &first_counter);
  std::snprintf(path, sizeof path, "%s/First Help", kPdKeyPath);
  int b = regdword(path, &first_help);
  if (a != 0 || b != 0) {
    evt_text(2, 1, "Unable to get Tamrol monitoring registry key");
    shclose();
    return E_NOTFOUND;
  }
  // These are stored first because `build_def` adds them to every relative index.
  g_first_counter = first_counter;
  g_first_help = first_help;
  build_def(g_daemon_def, kPdDaemonDef, kDaemonRel, kDaemonCounters, 8);
  build_def(g_session_def, kPdSessionDef, kSessionRel, kSessionCounters, 6);
  // The library counts as open only after every step has succeeded.
  g_open_count = 1;
  return 0;
}

uint32_t pd_daemon_index() { return g_first_counter + kDaemonRel; }
uint32_t pd_session_index() { return g_first_counter + kSessionRel; }

uint32_t pd_collect(const char* value, uint8_t** data, uint32_t* bytes, uint32_t* objects) {
  PerfBlock* d = perf_daemon_block();
  // `*bytes` and `*objects` are zeroed first, so every early return reports nothing written.
  uint32_t given = *bytes;
  *bytes = 0;
  *objects = 0;
  if (g_open_count == 0 || d->view == nullptr) return 0;
  bool want_d = true, want_s = true;
  // Global and Costly take both objects. Foreign takes none. A list takes each object whose title
  // index appears in it, and a list naming neither returns 0 with nothing written.
  switch (valuekind(value)) {
    case kVkForeign: return 0;
    case kVkList:
      want_d = inlist(pd_daemon_index(), value) == 1;
      want_s = inlist(pd_session_index(), value) == 1;
      if (!want_d && !want_s) return 0;
      break;
    default: break;
  }
  int sessions = 0;
  // A snapshot error comes back negative and is returned as a positive error number.
  int live = snapshot(&sessions);
  if (live < 0) return static_cast<uint32_t>(-live);

  // Sizes from the snapshot.
  int64_t d_space = 0;
  for (int i = 0; i < live; ++i) {
    // Each daemon counts the larger of its real need and the reserve. "tmrdsrv" needs 40+36 = 76,
    // so it counts 92; a 31-unit name needs 24+64+36 = 124.
    int need = instance_bytes(name_units(g_daemons[i].name)) + kPdDaemonCounters;
    d_space += need > kPdDaemonReserve ? need : kPdDaemonReserve;
  }
  // With no live daemon, one reserve is still counted: 384+92 = 476.
  if (d_space < kPdDaemonReserve) d_space = kPdDaemonReserve;
  int64_t s_space = 0;
  for (int i = 0; i < sessions; ++i) {
    uint16_t name[32];
    // "tamrol:100" needs 24+24+28 = 76, so it counts 84. A ten-digit pid needs 24+36+28 = 88, more
    // than the reserve.
    int need = instance_bytes(session_name(g_sessions[i].pid, name)) + kPdSessionCounters;
    s_space += need > kPdSessionReserve ? need : kPdSessionReserve;
  }
  if (s_space < kPdSessionReserve) s_space = kPdSessionReserve;
  int64_t d_total = want_d ? kPdDaemonDef + d_space : 0;
  int64_t s_total = want_s ? kPdSessionDef + s_space : 0;
  // Sums are 64-bit, so they cannot wrap before this check. A short buffer returns kPdMoreData
  // with nothing written.
  if (d_total + s_total > given) return kPdMoreData;

  uint8_t* base = *data;
  std::memset(base, 0, static_cast<size_t>(d_total + s_total));
  uint8_t* dobj = base;
  // The session object starts after the daemon's whole reserved space, even where fewer daemon
  // bytes are written.
  uint8_t* sobj = base + d_total;
  if (want_d) std::memcpy(dobj, g_daemon_def, kPdDaemonDef);
  if (want_s) std::memcpy(sobj, g_session_def, kPdSessionDef);
  uint8_t* dp = dobj + kPdDaemonDef;
  uint8_t* sp = sobj + kPdSessionDef;
  // 32-bit subtraction gives the seconds since start_tick, even across a wrap of the tick.
  uint32_t now = static_cast<uint32_t>(sys_mono_ms());
  for (int i = 0; i < live; ++i) {
    const DaemonSnap& snap = g_daemons[i];
    if (want_d) {
      uint8_t* c = instdef(dp, 0xFFFFFFFFu, snap.name, name_units(snap.name));
      le_put32(c, kPdDaemonCounters);
      // The values are: live sessions, the slot's sessions field, refused, uptime, then sum2/sum3
      // twice, once as raw counts and once as rates.
      le_put32(c + 4, static_cast<uint32_t>(snap.live_sessions));
      le_put32(c + 8, snap.sessions_field);
      le_put32(c + 12, snap.refused);
      le_put32(c + 16, (now - snap.start_tick) / 1000);
      le_put32(c + 20, snap.sum2);
      le_put32(c + 24, snap.sum3);
      le_put32(c + 28, snap.sum2);
      le_put32(c + 32, snap.sum3);
      dp = c + kPdDaemonCounters;
    }
    if (want_s) {
      for (int j = 0; j < snap.live_sessions; ++j) {
        const SessionSnap& x = g_sessions[snap.first_session + j];
        uint16_t name[32];
        int units = session_name(x.pid, name);
        uint8_t* c = instdef(sp, x.pid, name, units);
        // c[0] and c[1] go to both raw counters and the two rates; c[2] and c[3] go to the last
        // two.
        le_put32(c, kPdSessionCounters);
        le_put32(c + 4, x.c[0]);
        le_put32(c + 8, x.c[1]);
        le_put32(c + 12, x.c[0]);
        le_put32(c + 16, x.c[1]);
        le_put32(c + 20, x.c[2]);
        le_put32(c + 24, x.c[3]);
        sp = c + kPdSessionCounters;
      }
    }
  }
  // Without instances an object is followed by its zeroed reserve.
  if (want_d && live == 0) dp += kPdDaemonReserve;
  if (want_s && sessions == 0) sp += kPdSessionReserve;
  uint32_t d_written = static_cast<uint32_t>(dp - dobj);
  uint32_t s_written = static_cast<uint32_t>(sp - sobj);
  if (want_d) {
    le_put32(dobj + kPoInstances, static_cast<uint32_t>(live));
    // When the session object follows, the daemon total is the reserved length d_total, so a
    // reader stepping by total lands on the session object.
    le_put32(dobj + kPoTotal, want_s ? static_cast<uint32_t>(d_total) : d_written);
  }
  if (want_s) {
    le_put32(sobj + kPoInstances, static_cast<uint32_t>(sessions));
    le_put32(sobj + kPoTotal, s_written);
  }
  // With no daemon and no session, this gives 476 + 388 = 864.
  uint32_t total = want_s ? static_cast<uint32_t>(d_total) + s_written : d_written;
  *data = base + total;
  *bytes = total;
  *objects = (want_d ? 1 : 0) + (want_s ? 1 : 0);
  return 0;
}

// Extra closes are ignored; only the last one closes the block and the event source.
void pd_close() {
  if (g_open_count == 0) return;
  if (--g_open_count > 0) return;
  shclose();
  evt_close();
}

}  // namespace tmr
