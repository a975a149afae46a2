// chanbench.cpp - the bare round trip of the channel between a session and
// a data server on its machine, beside bench/sql_table.sh's and
// bench/stmodbc.sh's anchors: a forked server process answers each
// request as the server shell does (r_msg, the answer gathered and sent in
// one write), the requester writes a message and reads the answer as the
// table client does (w_req, r_raw); once on two pipes, once on the rings.
//
// Usage: chanbench N [REQ [REP]]   N round trips of a request body of REQ
//                                  bytes (default 24) and an answer of REP
//                                  bytes (default 64); prints
//                                  "pipes <round trips/s> rings <round trips/s>"
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"

using namespace tmr;

namespace {

constexpr int kReq = 1;
constexpr int kSrv = 2;

struct Link {
  bool rings;
  int q[2];  // request pipe
  int p[2];  // reply pipe
  int fd;    // the rings' object
  RingEnd* mine;
  int rep;
};

int serve(void* arg) {
  auto* k = static_cast<Link*>(arg);
  sys_close(k->q[1]);
  sys_close(k->p[0]);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (crechn(kSrv, kSrv, z, kChanDescriptor, k->p[1], k->q[0], k->p[1], k->q[0], 0, nullptr) < 0) return 3;
  chn_srvpipe(kSrv);
  if (k->rings) {
    RingEnd* e = nullptr;
    if (ring_attach(z, k->fd, &e) < 0 || chn_ring(kSrv, e, k->q[0], k->p[1], 0) < 0) return 4;
  }
  setrplbuf(kSrv, kOutBufMax);
  std::vector<uint8_t> body(32768), answer(static_cast<size_t>(k->rep), 7);
  for (;;) {
    int code = 0, len = 0;
    if (r_msg(kSrv, &code, &len, body.data(), static_cast<int>(body.size())) < 0) return 0;
    if (w_raw(kSrv, answer.data(), k->rep) < 0 || w_flush(kSrv) < 0) return 5;
  }
}

double round_trips(bool rings, long n, int req, int rep) {
  Link k{};
  k.rings = rings;
  k.rep = rep;
  k.fd = -1;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (sys_pipe(k.q) < 0 || sys_pipe(k.p) < 0) return 0;
  if (rings && (k.fd = ring_make(z, kRingCap, &k.mine)) < 0) return 0;
  int pid = sys_fork_call(serve, &k);
  if (pid < 0) return 0;
  sys_close(k.q[0]);
  sys_close(k.p[1]);
  if (rings) sys_close(k.fd);
  if (crechn(kReq, kReq, z, kChanDescriptor, k.q[1], k.p[0], k.q[1], k.p[0], 0, nullptr) < 0) return 0;
  chn_srvpipe(kReq);
  if (rings) chn_ring(kReq, k.mine, k.p[0], k.q[1], 0);
  std::vector<uint8_t> body(static_cast<size_t>(req), 3), answer(static_cast<size_t>(rep));
  auto t0 = std::chrono::steady_clock::now();
  bool ok = true;
  for (long i = 0; ok && i < n; ++i)
    ok = w_req(kReq, 1, body.data(), req) == 0 && r_raw(kReq, answer.data(), rep) == 0;
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  clscnx(kReq);
  chnfree(kReq);
  int status = 0;
  sys_wait(pid, 10000, &status);
  return ok && s > 0 ? n / s : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 4) {
    std::fprintf(stderr, "usage: chanbench N [REQ [REP]]\n");
    return 2;
  }
  long n = std::atol(argv[1]);
  int req = argc > 2 ? std::atoi(argv[2]) : 24;
  int rep = argc > 3 ? std::atoi(argv[3]) : 64;
  if (n <= 0 || req < 0 || req > 32767 || rep <= 0 || rep > 1 << 20) {
    std::fprintf(stderr, "chanbench: N above 0, REQ 0..32767, REP 1..1048576\n");
    return 2;
  }
  if (Ini_malloc(16384, kZoneBackSystem) < 0 || inicom("", nullptr) < 0) return 1;
  sig_set(nullptr, nullptr, 0, nullptr);
  double pipes = round_trips(false, n, req, rep);
  double rings = round_trips(true, n, req, rep);
  if (pipes <= 0 || rings <= 0) {
    std::fprintf(stderr, "chanbench: a round trip failed\n");
    return 1;
  }
  std::printf("pipes %.0f rings %.0f\n", pipes, rings);
  return 0;
}
