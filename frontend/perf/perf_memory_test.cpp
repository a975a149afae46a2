// perf_memory_test.cpp - the daemon block, the session block and the
// refused counter, with other processes stood in for by opens of their own.
#include "frontend/perf/perf_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "core/mem/mem.h"
#include "frontend/perf/perf_layout.h"
#include "frontend/perf/perf_testkit.h"

namespace tmr {
namespace {

using testing::OtherOpen;
using testing::PerfNamespace;

// Reads the slot's instance name as UTF-16LE units, stopping at the first zero unit or after 32
// units, and narrows each unit to one char, which is enough for the ASCII names these tests store.
std::string instance_of(const uint8_t* slot) {
  std::string s;
  for (int k = 0; k < kDsInstanceUnits; ++k) {
    uint16_t u = static_cast<uint16_t>(slot[kDsInstance + 2 * k] | (slot[kDsInstance + 2 * k + 1] << 8));
    if (u == 0) break;
    s += static_cast<char>(u);
  }
  return s;
}

TEST(PerfMemory, AttachFillsTheFirstFreeSlotOfANewBlock) {
  PerfNamespace ns;
  // In a fresh namespace no other open holds a slot byte, so the first lock taken is slot 0's; the
  // instance name comes from the text after the last "/" with ".exe" removed.
  ASSERT_EQ(shattach(5001, "/usr/lib/tamrol/tmrdsrv.exe"), 0);
  EXPECT_EQ(perf_own_slot(), 0);
  auto st = std::filesystem::status(ns.path(kPerfDaemonBlock));
  // 10 slots of 112 bytes give 1120.
  EXPECT_EQ(std::filesystem::file_size(ns.path(kPerfDaemonBlock)), 1120u);
  EXPECT_EQ(st.permissions() & std::filesystem::perms::all,
            std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                std::filesystem::perms::group_read | std::filesystem::perms::others_read);
  const uint8_t* s = perf_daemon_slot(0);
  EXPECT_EQ(s[kDsInUse], 1);
  EXPECT_EQ(le_get32(s + kDsPort), 5001u);
  EXPECT_EQ(le_get32(s + kDsRefused), 0u);
  EXPECT_EQ(instance_of(s), "tmrdsrv");
  for (int i = 0; i < kPerfDaemonSlots; ++i) {
    const uint8_t* t = perf_daemon_slot(i);
    EXPECT_EQ(le_get32(t + kDsIndex), static_cast<uint32_t>(i));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + kDsLockName)), "MTXV150" + std::to_string(i));
  }
  shdetach();
  // shdetach closed the block, so it is reopened read-only to check what the detach left behind.
  ASSERT_EQ(gtshmem(1), 0);
  EXPECT_EQ(le_get32(perf_daemon_slot(0) + kDsPort), 0u);  // detached: port 0, in use stays
  EXPECT_EQ(perf_daemon_slot(0)[kDsInUse], 1);
}

TEST(PerfMemory, LiveSlotsAreSkippedAndADeadDaemonsSlotIsTakenAgain) {
  PerfNamespace ns;
  ASSERT_EQ(gtshmem(0), 0);
  // The other open stands for another daemon: its lock on byte 0 makes slot 0 busy for this
  // process's own open too.
  OtherOpen other(kPerfDaemonBlock, kPerfDaemonBlockSize);
  ASSERT_EQ(sys_byte_lock(other.fd, 0), 1);  // another daemon holds slot 0
  ASSERT_EQ(shattach(6000, "a"), 0);
  EXPECT_EQ(perf_own_slot(), 1);
  shdetach();
  // Closing that open drops its lock, and shdetach already dropped slot 1's, so slot 0 is free
  // again.
  other.close();  // that daemon dies
  ASSERT_EQ(shattach(6001, "b"), 0);
  EXPECT_EQ(perf_own_slot(), 0);
}

TEST(PerfMemory, AnEleventhDaemonIsRefused) {
  PerfNamespace ns;
  ASSERT_EQ(gtshmem(0), 0);
  OtherOpen other(kPerfDaemonBlock, kPerfDaemonBlockSize);
  for (int i = 0; i < kPerfDaemonSlots; ++i) ASSERT_EQ(sys_byte_lock(other.fd, i), 1);
  // Clears the recorded error so that err_name names this call's failure.
  raz_err();
  EXPECT_EQ(shattach(6000, "a"), -E_INVALID);
  EXPECT_STREQ(err_name(), "shattach");
  EXPECT_EQ(perf_own_slot(), -1);
}

TEST(PerfMemory, SessionBlockIsRefusedWhileItsOwnerLivesAndTakenOverAfter) {
  PerfNamespace ns;
  {
    OtherOpen other("TMR7000", kPerfSessionBlockSize);
    // The held byte 13312 lies past the block's end and marks a live owner of the session block.
    ASSERT_EQ(sys_byte_lock(other.fd, kPerfSessionOwnerByte), 1);
    raz_err();
    EXPECT_LT(crshtmr(7000), 0);
    EXPECT_STREQ(err_name(), "crshtmr");
  }
  // The other open has closed, so the block is taken over and set up again.
  ASSERT_EQ(crshtmr(7000), 0);
  EXPECT_EQ(std::filesystem::file_size(ns.path("TMR7000")), 13312u);
  PerfBlock b;
  int held = 0;
  ASSERT_EQ(opshtmr(7000, &held, 0, &b), 0);
  EXPECT_EQ(held, 1);
  EXPECT_EQ(le_get32(b.view + 255 * kPerfSessionSlotSize + kSsIndex), 255u);
  EXPECT_STREQ(reinterpret_cast<const char*>(b.view + 3 * kPerfSessionSlotSize + kSsLockName), "MTX3.7000");
  // opshtmr left the mutex held, and it must be released before perf_block_close.
  sys_mutex_release(&b.mutex);
  perf_block_close(&b);
}

TEST(PerfMemory, RefusedCounterGoesToTheLiveSlotOfThePort) {
  PerfNamespace ns;
  ASSERT_EQ(shattach(7100, "tmrd"), 0);
  ASSERT_EQ(fndslot(7100), 0);
  ASSERT_EQ(majmxconnect(), 0);
  ASSERT_EQ(majmxconnect(), 0);
  EXPECT_EQ(le_get32(perf_daemon_slot(0) + kDsRefused), 2u);
  // No live slot has port 7101, so fndslot succeeds but leaves no current slot, and the next count
  // is refused.
  ASSERT_EQ(fndslot(7101), 0);  // no daemon on that port: nothing to count
  raz_err();
  EXPECT_EQ(majmxconnect(), -E_INVALID);
}

TEST(PerfMemory, InstanceNames) {
  struct Row {
    const char* service;
    const char* expect;
  } rows[] = {
      {"tmrdsrv.exe", "tmrdsrv"},
      {"C:\\Tamrol\\TMRD.EXE", "TMRD"},
      {"-", "-"},
      {"tamrol.ex", "tamrol.ex"},
      {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"},
  };
  for (const Row& r : rows) {
    uint16_t w[32];
    instname(r.service, w);
    std::string got;
    for (int i = 0; w[i] != 0; ++i) got += static_cast<char>(w[i]);
    EXPECT_EQ(got, r.expect) << r.service;
  }
}

}  // namespace
}  // namespace tmr
