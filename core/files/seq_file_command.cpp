// seq_file_command.cpp - the system call of the language: a command line
// run through the shell, its exit code as result.
#include "core/mem/mem.h"
#include "core/files/seq_file.h"
#include "core/sys/sys.h"

namespace tmr {

int sys_cmd(const char* command) {
  if (command == nullptr) command = "";
  int status = 0;
  int rc = sys_shell(command, &status);
  if (rc < 0) return rc;
  if ((status & 0xff) != 0) return seterr(E_SYSTEM, command);
  return (status >> 8) & 0xff;
}

}  // namespace tmr
