// launcher_pipes.cpp - the session launcher on this machine, started on
// two pipes (slot 1).
//
// NOTES
// - The launcher is the installation's own: $TMRDIR/bin/tmrsrv, or beside
//   the running program when no root is set; never looked up in PATH.
// - Its four arguments are the decimal descriptor numbers of the request
//   pipe's read end (its input), the request pipe's write end, the reply
//   pipe's read end and the reply pipe's write end (its output). Only those
//   four are inherited; the launcher closes the second and the third. Our
//   ends stay close-on-exec, so no later child holds them.
// - For a server that takes a ring channel, the rings' object is a fifth
//   inherited descriptor, named by TMRRING in the launcher's environment
//   (which the server inherits); TMRRING is removed from the launcher's
//   environment otherwise, so that a setting left over never names a
//   descriptor.
#include <cstdio>
#include <cstring>

#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

int launcher_path(char* out, int size) {
  const char* root = vol_root();
  if (root != nullptr && root[0] != '\0') {
    if (snprintf(out, static_cast<size_t>(size), "%s/bin/tmrsrv", root) >= size)
      return seterr(E_BOUNDS, "tmrsrv");
    return 0;
  }
  char dir[1024];
  int r = sys_exe_dir(dir, sizeof dir);
  if (r < 0) return r;
  if (snprintf(out, static_cast<size_t>(size), "%s/tmrsrv", dir) >= size)
    return seterr(E_BOUNDS, "tmrsrv");
  return 0;
}

}  // namespace

// The launcher on two pipes; `ring` (-1: none) is the rings' object, kept
// open for it and named in its environment.
int launch_on_pipes(ChanHandle handles[2], int ring) {
  char path[1100];
  int r = launcher_path(path, sizeof path);
  if (r < 0) return r;
  int req[2], rep[2];
  if ((r = sys_pipe(req)) < 0) return r;
  if ((r = sys_pipe(rep)) < 0) {
    sys_close(req[0]);
    sys_close(req[1]);
    return r;
  }
  char a[4][16];
  const int fds[5] = {req[0], req[1], rep[0], rep[1], ring};
  for (int i = 0; i < 4; ++i) snprintf(a[i], sizeof a[i], "%d", fds[i]);
  char* argv[] = {const_cast<char*>("tmrsrv"), a[0], a[1], a[2], a[3], nullptr};
  char named[32];
  snprintf(named, sizeof named, "%s=%d", kRingEnv, ring);
  const char* env[] = {ring >= 0 ? named : kRingEnv, nullptr};
  r = sys_launch_detached(path, argv, fds, ring >= 0 ? 5 : 4, "tmrsrv", env);
  sys_close(req[0]);
  sys_close(rep[1]);
  if (r < 0) {
    sys_close(req[1]);
    sys_close(rep[0]);
    return r;
  }
  handles[0] = rep[0];
  handles[1] = req[1];
  return 0;
}

int pipsrv(ChanHandle handles[2]) { return launch_on_pipes(handles, -1); }

int pipsrv_ring(ChanHandle handles[2], ZoneHandle zone, RingEnd** ring) {
  int fd = ring_make(zone, kRingCap, ring);
  if (fd < 0) return fd;
  int r = launch_on_pipes(handles, fd);
  sys_close(fd);  // the server has its own; the mapping stays
  if (r < 0) ring_close(*ring);
  return r;
}

}  // namespace tmr
