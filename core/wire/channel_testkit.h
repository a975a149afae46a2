// channel_testkit.h - a requesting channel and a serving channel
// joined by one transport, for the channel and wire tests.
#pragma once

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/wire/channel.h"
#include "core/sys/sys.h"
#include "core/mem/mem.h"

namespace tmr::testing {

enum class Via { kMemory, kPipes, kUnixStream, kTcp, kPackets, kRing };

inline const char* via_name(Via v) {
  switch (v) {
    case Via::kMemory: return "Memory";
    case Via::kPipes: return "Pipes";
    case Via::kUnixStream: return "UnixStream";
    case Via::kTcp: return "Tcp";
    case Via::kPackets: return "Packets";
    case Via::kRing: return "Ring";
  }
  return "?";
}

// Initialises the layer once; SIGPIPE is ignored as in every program.
inline void channel_layer_up() {
  static bool done = false;
  if (done) return;
  sig_set(nullptr, nullptr, 0, nullptr);
  ASSERT_EQ(inicom(nullptr, nullptr), 0);
  done = true;
}

// Requesting channel `req` and serving channel `srv` (the same channel for
// memory). `peer[0]` is the requester's transport descriptor, `peer[1]`
// the server's, where the transport is a socket pair (else -1).
class Link {
 public:
  static constexpr int kReq = 40;
  static constexpr int kSrv = 41;

  explicit Link(Via via, ChanCallback cb = nullptr) : via_(via) {
    channel_layer_up();
    open(cb);
  }
  ~Link() {
    for (int c : {req, srv})
      if (chnptr(c) != nullptr) chnfree(c);
    for (int fd : fds_)
      if (fd >= 0) sys_sock_close(fd);
  }
  Link(const Link&) = delete;
  Link& operator=(const Link&) = delete;

  // Closes the serving side's transport (the requester's peer).
  void close_server_side() {
    if (via_ == Via::kRing) {
      clscnx(srv);  // its pipe ends, which the requester watches
    } else if (via_ == Via::kPipes) {
      close_fd(&fds_[1]);  // reply pipe, write end
      close_fd(&fds_[2]);  // request pipe, read end
    } else if (via_ != Via::kMemory) {
      close_fd(&fds_[1]);
    }
  }

  // Closes the requesting side's transport (the server's peer).
  void close_requester_side() {
    if (via_ == Via::kRing) {
      clscnx(req);
    } else if (via_ == Via::kPipes) {
      close_fd(&fds_[0]);  // reply pipe, read end
      close_fd(&fds_[3]);  // request pipe, write end
    } else if (via_ != Via::kMemory) {
      close_fd(&fds_[0]);
    }
  }

  int req = -1;
  int srv = -1;
  int peer[2] = {-1, -1};

 private:
  void close_fd(int* fd) {
    if (*fd >= 0) sys_sock_close(*fd);
    *fd = -1;
  }

  void open(ChanCallback cb) {
    ZoneHandle zr = tmg_new(nullptr, nullptr);
    ASSERT_NE(zr, 0);
    if (via_ == Via::kMemory) {
      int idx[2];
      ASSERT_EQ(alccbuf(zr, idx, 2), 0);
      ASSERT_EQ(crechn(kReq, 1, zr, kChanMemory, idx[1], idx[1], idx[0], idx[0], 0, cb), kReq);
      req = srv = kReq;
      return;
    }
    ZoneHandle zs = tmg_new(nullptr, nullptr);
    ASSERT_NE(zs, 0);
    if (via_ == Via::kPipes) {
      int q[2], p[2];
      ASSERT_EQ(sys_pipe(q), 0);
      ASSERT_EQ(sys_pipe(p), 0);
      fds_ = {p[0], p[1], q[0], q[1]};
      ASSERT_EQ(crechn(kReq, 1, zr, kChanDescriptor, q[1], p[0], q[1], p[0], 0, cb), kReq);
      ASSERT_EQ(crechn(kSrv, 2, zs, kChanDescriptor, p[1], q[0], p[1], q[0], 0, nullptr), kSrv);
    } else if (via_ == Via::kRing) {
      // The rings of a server on pipes; the pipes only watch each side,
      // owned by the channels from here on.
      int q[2], p[2];
      ASSERT_EQ(sys_pipe(q), 0);
      ASSERT_EQ(sys_pipe(p), 0);
      RingEnd* mine = nullptr;
      RingEnd* theirs = nullptr;
      int fd = ring_make(zr, kRingCap, &mine);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ring_attach(zs, fd, &theirs), 0);
      ASSERT_EQ(crechn(kReq, 1, zr, kChanDescriptor, q[1], p[0], q[1], p[0], 0, cb), kReq);
      ASSERT_EQ(crechn(kSrv, 2, zs, kChanDescriptor, p[1], q[0], p[1], q[0], 0, nullptr), kSrv);
      ASSERT_EQ(chn_ring(kReq, mine, p[0], q[1], 0), 0);
      ASSERT_EQ(chn_ring(kSrv, theirs, q[0], p[1], 0), 0);
    } else {
      int a = -1, b = -1;
      if (via_ == Via::kTcp) {
        ASSERT_EQ(sys_tcp_loopback_pair(&a, &b), 0);
      } else {
        int sv[2];
        ASSERT_EQ(sys_socketpair(sv, via_ == Via::kPackets), 0);
        a = sv[0];
        b = sv[1];
      }
      fds_ = {a, b};
      peer[0] = a;
      peer[1] = b;
      ASSERT_EQ(crechn(kReq, 1, zr, kChanSocket, a, a, a, a, 0, cb), kReq);
      ASSERT_EQ(crechn(kSrv, 2, zs, kChanSocket, b, b, b, b, 0, nullptr), kSrv);
    }
    req = kReq;
    srv = kSrv;
  }

  Via via_;
  std::vector<int> fds_;
};

}  // namespace tmr::testing
