// fork_child.cpp - sys_fork_call: run a function of this program in a
// child process.
#include "core/sys/proc/fork_child.h"

#include <unistd.h>

#include <cerrno>

#include "core/err/err.h"

namespace tmr {

int sys_fork_call(int (*fn)(void*), void* arg) {
  pid_t pid = fork();
  if (pid < 0) return seterr(-errsys(errno), "sys_fork_call");
  if (pid == 0) _exit(fn(arg) & 0xff);
  return static_cast<int>(pid);
}

}  // namespace tmr
