// free_port_test.cpp - the start of a server on ports of its own
// (tests/support/free_port.h) against a fixture server (port_fixture.cpp)
// that says its port is taken a given number of times, then listens,
// fails or hangs: the starts it gets, the ports it listens on, and what
// is left behind when it does not.
#include <gtest/gtest.h>

#include <set>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tests/support/free_port.h"
#include "tests/support/process_checks.h"
#include "tests/support/program_run.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// The fixture's starts: the ports of each, in order.
std::vector<std::vector<int>> starts(const std::string& text) {
  std::vector<std::vector<int>> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    int pid = 0;
    words >> pid;
    out.emplace_back();
    for (int port = 0; words >> port;) out.back().push_back(port);
  }
  return out;
}

TEST(StartOnFreePorts, StartsAgainOnOtherPortsOnlyWhileItsPortsAreTaken) {
  struct Case {
    const char* name;
    int count;        // ports the server binds
    int taken;        // starts at which it says its port is taken
    const char* how;  // then: listen, fail or hang
    int wait_ms;
    size_t starts;                   // starts the server gets
    std::vector<std::string> why;    // parts of why; none when it listens
  } cases[] = {
      {"taken twice, then listening on both ports", 2, 2, "listen", testkit::kListenWaitMs, 3, {}},
      {"taken at every start", 1, 1000, "listen", testkit::kListenWaitMs, 5,
       {"taken at each of its 5 starts", "status 3: port "}},
      {"ended for another cause", 1, 0, "fail", testkit::kListenWaitMs, 1,
       {"ended with status 4 before it accepted on port ", "broken"}},
      {"neither listening nor ended", 1, 0, "hang", 300, 1, {"neither accepts on port ", "nor ends after 300 ms"}},
  };
  ASSERT_GT(testkit::free_port(), 0);  // its lock file stays open for the process's life
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    testkit::TempDir dir;
    std::string file = dir.file("starts");
    int fds = testkit::open_fd_count();
    SysChild c;
    testkit::Listening l = testkit::start_on_free_ports(
        k.count,
        [&](std::span<const int> ports, SysChild* child) {
          std::vector<std::string> words = {TMR_PORT_FIXTURE, file, std::to_string(k.taken), k.how};
          for (int p : ports) words.push_back(std::to_string(p));
          return testkit::spawn(words, {}, 1, child);
        },
        [](std::span<const int> ports, int status, const std::string& err) {
          return status == 3 && err == "port " + std::to_string(ports[0]) + " taken\n";
        },
        &c, k.wait_ms);
    auto got = starts(dir.read("starts"));
    EXPECT_EQ(got.size(), k.starts);
    std::set<int> ports;
    for (const auto& s : got) {
      EXPECT_EQ(s.size(), static_cast<size_t>(k.count));
      ports.insert(s.begin(), s.end());
    }
    EXPECT_EQ(ports.size(), got.size() * k.count) << "a port was given twice";
    if (k.why.empty()) {
      EXPECT_EQ(l.why, "");
      ASSERT_FALSE(got.empty());
      EXPECT_EQ(l.ports, got.back());
      for (int p : l.ports) {
        int s = sys_tcp_connect("127.0.0.1", p);
        EXPECT_GE(s, 0) << p;
        if (s >= 0) sys_sock_close(s);
      }
      ASSERT_GT(c.pid, 0);
      sys_kill(c.pid, 9);
      testkit::finish(&c);
    } else {
      for (const std::string& part : k.why) EXPECT_NE(l.why.find(part), std::string::npos) << l.why;
      EXPECT_TRUE(l.ports.empty());
      EXPECT_EQ(c.pid, -1);
    }
    EXPECT_FALSE(testkit::has_child());
    EXPECT_EQ(testkit::open_fd_count(), fds);
    raz_err();
  }
}

}  // namespace
}  // namespace tmr
