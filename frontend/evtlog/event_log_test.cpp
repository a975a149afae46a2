// event_log_test.cpp - events through the test sink: the level filter,
// literal texts and numbered events with their arguments.
#include "frontend/evtlog/evtlog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/sys/sys.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

class EventLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    evt_reset();
    // An installation whose message file has chapter 6 lines 16 and 18.
    std::filesystem::create_directories(dir_.file("root/lan"));
    std::ofstream fra(dir_.file("root/lan/FRA"));
    for (int c = 0; c < 6; ++c) fra << "x\n\f\n";
    for (int i = 0; i < 16; ++i) fra << "\n";
    fra << "En attente\n\nEcoute impossible\n";
    fra.close();
    // These point the code at the temporary tree: TMRDIR holds the message files, TMRREG the
    // registry and TMREVTSINK the sink file that sink() reads back.
    sys_setenv("TMRDIR", dir_.file("root").c_str());
    sys_setenv("TMRREG", dir_.file("reg").c_str());
    sys_setenv("TMREVTSINK", dir_.file("sink").c_str());
  }
  void TearDown() override {
    evt_reset();
    sys_setenv("TMREVTSINK", nullptr);
    sys_setenv("TMRREG", nullptr);
    sys_setenv("TMRDIR", nullptr);
  }
  // Writes the EventLogLevel dword under the Perflib key of the file-backed registry, where
  // evt_open reads it.
  void set_level(int level) {
    std::string key = dir_.file("reg/HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows NT/CurrentVersion/Perflib");
    std::filesystem::create_directories(key);
    std::ofstream(key + "/values") << "EventLogLevel:dword=" << level << "\n";
  }
  std::string sink() {
    std::ifstream in(dir_.file("sink"));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  testkit::TempDir dir_;
};

// No level is set, so the level is 1. The level-2 open and close texts are dropped, and only
// level-1 events reach the sink.
TEST_F(EventLogTest, WithoutALevelOnlyLevelOneEventsAreReported) {
  ASSERT_EQ(evt_open("tmrd", "FRA"), 1);
  const char* args[] = {"tmrd", "5000", "extra"};
  evt_report(1, 1, kEvtStarted, 1, args);
  evt_report(2, 1, kEvtListen, 2, args);
  evt_report(2, 1, kEvtListen, 3, args);       // three arguments: nothing
  evt_report(2, 1, kEvtPerfMem, 0, nullptr);   // no text for line 20: nothing
  evt_text(2, 1, "Unable");
  evt_close();
  // Each sink line is the source, the type, the id in hex, the message text and then the
  // arguments, separated by tabs.
  EXPECT_EQ(sink(),
            "tmrd\tinformation\t0x40000010\tEn attente\ttmrd\n"
            "tmrd\terror\t0xC0000012\tEcoute impossible\ttmrd\t5000\n"
            "tmrd\terror\t0xC0000003\tUnable\n");
}

TEST_F(EventLogTest, LevelTwoAddsTheOpenAndCloseTextsAndZeroSilencesAll) {
  set_level(2);
  ASSERT_EQ(evt_open("-", nullptr), 1);
  evt_text(1, 2, "line\nbreak");
  evt_close();
  // The expected output shows the embedded newline written as a space.
  EXPECT_EQ(sink(),
            "-\tinformation\t0x40000001\tAn Tamrol application open the Event Log\n"
            "-\tinformation\t0x40000001\tline break\n"
            "-\tinformation\t0x40000001\tAn Tamrol application close the Event Log\n");
  // The sink file is removed so the level-0 half can check that nothing is written at all.
  std::filesystem::remove(dir_.file("sink"));
  // Without this reset the level already read (2) would stay cached, and set_level(0) would have
  // no effect.
  evt_reset();
  set_level(0);
  ASSERT_EQ(evt_open("-", nullptr), 1);
  // Level 1 is above 0, so this text is dropped, and so are the level-2 open and close texts.
  evt_text(2, 1, "error");
  evt_close();
  EXPECT_FALSE(std::filesystem::exists(dir_.file("sink")));
}

// The installation's message file gives every numbered event of the
// daemon its text (an event without one is never reported).
TEST_F(EventLogTest, TheInstallationsMessageFileHasEveryEventsText) {
  std::filesystem::copy_file(std::string(TMR_INSTALL_TREE) + "/lan/FRA", dir_.file("root/lan/FRA"),
                             std::filesystem::copy_options::overwrite_existing);
  ASSERT_EQ(evt_open("tmrd", "FRA"), 1);
  const char* args[] = {"tmrd", "5000"};
  const struct {
    uint32_t id;
    int kind, count;
  } events[] = {{kEvtStarted, 1, 1}, {kEvtStopped, 1, 1}, {kEvtListen, 2, 2}, {kEvtAccept, 2, 1}, {kEvtPerfMem, 2, 0}};
  // kEvtPerfMem passes count 0, so args is never read for it.
  for (const auto& e : events) evt_report(e.kind, 1, e.id, e.count, args);
  evt_close();
  EXPECT_EQ(sink(),
            "tmrd\tinformation\t0x40000010\tService démarré : attente des connexions\ttmrd\n"
            "tmrd\tinformation\t0x40000011\tService arrêté\ttmrd\n"
            "tmrd\terror\t0xC0000012\tÉcoute impossible sur le port du service\ttmrd\t5000\n"
            "tmrd\terror\t0xC0000013\tAcceptation d'une connexion impossible : le service s'arrête\ttmrd\n"
            "tmrd\terror\t0xC0000014\tMémoire partagée des compteurs de performance indisponible\n");
}

TEST(PerfcntSwitch, ReadsAsANonZeroNumber) {
  struct Row {
    const char* value;
    int expect;
  } rows[] = {{nullptr, 0}, {"", 0}, {"0", 0}, {"1", 1}, {"12", 1}, {"x", 0}, {"-3", 1}};
  for (const Row& r : rows) {
    sys_setenv("PERFCNT", r.value);
    EXPECT_EQ(perfcnt_get(), r.expect) << (r.value ? r.value : "(unset)");
  }
  sys_setenv("PERFCNT", nullptr);
}

}  // namespace
}  // namespace tmr
