// daemon_socket_test.cpp - the name and port of a connection's peer, as
// the daemon logs them: dotted, or looked up in a child of its own.
#include "core/sys/net/daemon_socket.h"

#include <gtest/gtest.h>

#include <string>

#include "core/sys/net/socket.h"
#include "core/sys/net/tcp_connect.h"

namespace tmr {
namespace {

TEST(PeerName, DottedOrLookedUpWithThePeersPort) {
  int ls_port = 0;
  const int ls = sys_tcp_listen_loopback(&ls_port);
  ASSERT_GE(ls, 0);
  const int c = sys_tcp_connect("127.0.0.1", ls_port);
  ASSERT_GE(c, 0);
  const int s = sys_tcp_accept(ls, 5000);
  ASSERT_GE(s, 0);
  int first_port = 0;
  // 127.0.0.1 is named by the hosts file: no name server is asked.
  struct Case {
    int resolve;
    const char* name;
  } const kCases[] = {{0, "127.0.0.1"}, {1, "localhost"}};
  for (const Case& k : kCases) {
    char name[256] = "";
    int port = 0;
    EXPECT_EQ(sys_peer_name(s, k.resolve, 5000, name, sizeof name, &port), 0);
    EXPECT_STREQ(name, k.name) << k.resolve;
    EXPECT_GT(port, 0);
    if (first_port == 0) first_port = port;
    EXPECT_EQ(port, first_port);
  }
  sys_sock_close(c);
  sys_sock_close(s);
  sys_sock_close(ls);
}

}  // namespace
}  // namespace tmr
