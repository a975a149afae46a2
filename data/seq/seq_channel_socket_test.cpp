// seq_channel_socket_test.cpp - a socket channel (Opsock) to an echo
// server on the loopback interface, and the standard streams of a child
// process driven through pipes (the channel "*").
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/connect/connect.h"
#include "core/wire/wire.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_exec.h"
#include "data/seq/seq_channel_testkit.h"
#include "lang/parse/parse.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

using ChannelSocket = ChanTest;
using ChannelStd = ChanTest;

// Accepts one connection and sends back every byte it receives, until the
// peer closes (or 5 seconds pass without a connection).
void echo_once(int ls) {
  int s = sys_tcp_accept(ls, 5000);
  if (s < 0) return;
  char buf[512];
  for (;;) {
    int n = sys_sock_recv_some(s, buf, sizeof buf);
    if (n <= 0 || sys_sock_send(s, buf, n) < 0) break;
  }
  sys_sock_close(s);
}

TEST_F(ChannelSocket, OpsockTalksToAnEchoServer) {
  int port = 0;
  int ls = sys_tcp_listen_loopback(&port);
  ASSERT_GE(ls, 0);
  std::thread server(echo_once, ls);
  g_csv.ifs[0] = ',';
  var("A", VT_TEXT16, 20);
  var("B", VT_TEXT16, 20);
  // Opsock "127.0.0.1", port Using [NET]
  ASSERT_EQ(run(opsock_i, ST_OPSOCK, expr("\"127.0.0.1\""), expr(std::to_string(port)), chan("NET")), 0);
  int slot = fnd_chan("NET");
  ASSERT_NE(slot, 0);
  EXPECT_EQ(chn_get(slot)->sock, chn_get(slot)->file);
  ASSERT_EQ(run(wrseq_i, ST_WRSEQ, 0, list({"\"hello\"", "\"w\u00f6rld\""}), chan("NET")), 0);
  // Reading sends the pending output first, then waits for the echo.
  ASSERT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"A", "B"}), chan("NET")), 0);
  EXPECT_EQ(text_of("A") + "|" + text_of("B"), "hello|w\\u246rld");
  EXPECT_EQ(gt_chaprop(slot, kChanPropPos), 2 * 13);
  // Opsock with port 0 only closes.
  ASSERT_EQ(run(opsock_i, ST_OPSOCK, expr("\"127.0.0.1\""), expr("0"), chan("NET")), 0);
  EXPECT_EQ(fnd_chan("NET"), 0);
  server.join();
  sys_sock_close(ls);
}

TEST_F(ChannelSocket, FailuresToConnect) {
  // A port nobody listens on: take one and close it again.
  int port = 0;
  int ls = sys_tcp_listen_loopback(&port);
  ASSERT_GE(ls, 0);
  sys_sock_close(ls);
  EXPECT_LT(opn_chan("127.0.0.1", port, "NET", kSeqChanSocket), 0);
  EXPECT_STREQ(err_name(), "connect");
  raz_err();
  EXPECT_EQ(fnd_chan("NET"), 0);
  EXPECT_EQ(tcpopn("", 80), -E_BOUNDS);
  // Port 0 is the connection service's: "tamrol" has no port on this
  // machine's services database, and TMRSVCPORT is not set here.
  if (sys_getenv("TMRSVCPORT") == nullptr) { EXPECT_EQ(tcpopn("127.0.0.1", 0), -E_NOTFOUND); }
  EXPECT_EQ(tcpopn("999.1.2.3", 80), -E_NOTFOUND);
  expect_error(E_BOUNDS, "tcpopn");
  EXPECT_EQ(run(opsock_i, ST_OPSOCK, 0, 0, 0), -E_INVALID);
  expect_error(E_INVALID, "Opsock");
  EXPECT_EQ(run(opsock_i, ST_OPSOCK, expr("1"), expr("1"), chan("NET")), -E_TYPE);
  expect_error(E_TYPE, "Opsock");
}

// The child: copies the records of its standard input to its standard
// output through the channel "*", each field prefixed, until the end of
// its input. Run only as the child of the test below.
TEST_F(ChannelStd, ChildCopiesRecords) {
  if (sys_getenv("TMR_SEQCHAN_CHILD") == nullptr) GTEST_SKIP() << "run by ChildThroughPipes";
  g_csv.ifs[0] = ',';
  var("A", VT_TEXT16, 20);
  ASSERT_EQ(run(openio_i, ST_OPENIO, expr("\"*\""), 0, 0), 0);  // the default "   "
  raz_err();  // "*" cannot honour a read-write position: recorded only
  for (int k = 0; k < 10; ++k) {
    ASSERT_EQ(run(rdseq_i, ST_RDSEQ, 0, list({"A"}), 0), 0);
    if (g_csv.fstat == 1) break;
    ASSERT_EQ(run(wrseq_i, ST_WRSEQ, 0, list({"\"<got\"", "A + \">\""}), 0), 0);
  }
  ASSERT_EQ(run(seek_i, ST_SEEK, 0, 0, 0), 0);  // flushes
  EXPECT_EQ(run(seek_i, ST_SEEK, ST_FIRST, expr("1"), 0), -E_SEEK);
  raz_err();
}

TEST_F(ChannelStd, ChildThroughPipes) {
  const char* argv[] = {"/proc/self/exe", "--gtest_filter=ChannelStd.ChildCopiesRecords", nullptr};
  const char* env[] = {"TMR_SEQCHAN_CHILD=1", nullptr};
  SysChild child;
  ASSERT_EQ(sys_spawn("/proc/self/exe", const_cast<char* const*>(argv), env, &child), 0);
  const std::string input = "one,x\ntwo\n";
  ASSERT_EQ(sys_fd_write(child.in_fd, input.data(), static_cast<int>(input.size())), 0);
  sys_close(child.in_fd);
  child.in_fd = -1;
  std::string out;
  char buf[512];
  for (int k = 0; k < 200; ++k) {
    int n = sys_read_wait(child.out_fd, buf, sizeof buf, 5000);
    if (n <= 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  int status = -1;
  EXPECT_EQ(sys_wait(child.pid, 10000, &status), 1);
  sys_child_close(&child);
  EXPECT_EQ(status, 0) << out;
  EXPECT_NE(out.find("<got,one>\n<got,x>\n<got,two>\n"), std::string::npos) << out;
  raz_err();
}

}  // namespace
}  // namespace tmr
