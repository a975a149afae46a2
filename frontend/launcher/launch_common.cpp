// launch_common.cpp - the launcher's state, traces, answers and fatal end.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "frontend/launcher/launcher.h"

namespace tmr {

LaunchState& lnc_state() {
  // One function-local instance is shared by every launcher function in this process.
  static LaunchState s;
  return s;
}

const char* lnc_default_option(int kind) {
  switch (kind) {
    case kKindQ5: return "-b";
    case kKindTamrol: return "-c";
    default: return nullptr;
  }
}

// For example, with TMRMODE0 "3, 5" kind 5 gives 1; "5,x" also gives 1 because the match comes
// before x; "3,x" gives 0; unset gives 0.
int lnc_mode0_allowed(int kind) {
  const char* list = sys_getenv("TMRMODE0");
  if (list == nullptr) return 0;
  const char* p = list;
  while (*p != 0) {
    while (*p == ' ' || *p == ',' || *p == '\t') ++p;
    if (*p == 0) break;
    char* end = nullptr;
    long v = std::strtol(p, &end, 10);
    if (end == p) return 0;  // not a list of numbers: nothing allowed
    if (v == kind) return 1;
    p = end;
  }
  return 0;
}

void lnc_trace(const char* fmt, ...) {
  int fd = lnc_state().trace_fd;
  // A descriptor of 0 or below means tracing is off, so standard input is never written to.
  if (fd <= 0) return;
  char line[1024];
  va_list ap;
  va_start(ap, fmt);
  int n = std::vsnprintf(line, sizeof line, fmt, ap);
  va_end(ap);
  if (n < 0) return;
  // vsnprintf returns the full length wanted, so a long trace is cut to the 1023 characters it
  // actually stored.
  if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
  sys_fd_write(fd, line, n);
}

int sndError(int fd, int32_t code, const char* text) {
  uint8_t buf[kRefusalMax];
  int n = cnx_pack_refusal(buf, code, text != nullptr ? text : "");
  // A failed write is recorded through seterr with the result negated.
  if (int r = sys_fd_write(fd, buf, n); r < 0) return seterr(-r, "sndError");
  return 0;
}

int lnc_answer_pid(int fd, int32_t pid) {
  uint8_t buf[4];
  cnx_pack_pid(buf, pid);
  return sys_fd_write(fd, buf, 4);
}

// For example, the label "r_serv" with system code 13 and no error name writes "\r\n
// r_serv(13)\r\n" to standard error, then the process exits with status 1.
void errexit(const char* label) {
  std::string line = "\r\n";
  if (err_first() != 0 && err_name()[0] != 0) line += std::string(err_name()) + " :";
  line += " ";
  line += label;
  if (err_syscode() != 0) line += "(" + std::to_string(err_syscode()) + ")";
  line += "\r\n";
  sys_fd_write(2, line.data(), static_cast<int>(line.size()));
  sys_exit(1);
}

int lnc_channel(int sock_in, int sock_out) {
  // The launcher's only channel: the ident of the daemon query's kind on a
  // slot no session uses.
  constexpr int32_t kIdent = (9 * 256 + 30) * 65536;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  // A zero handle means no memory zone was available, and it is reported as E_NOMEM.
  if (zone == 0) return seterr(E_NOMEM, "lnc_channel");
  int c = chnrsv(kIdent);
  if (c < 0) {
    // The zone is freed only when no slot could be reserved; on that path crechn is never reached.
    tmg_free(zone);
    return c;
  }
  return crechn(c, kIdent, zone, kChanSocket, sock_out, sock_in, sock_out, sock_in, 0, nullptr);
}

int lnc_read_head(int c, int* kind, int* mode) {
  uint8_t byte = 0;
  *kind = 0;
  *mode = 0;
  if (int r = r_qraw(c, &byte, 1); r < 0) return r;
  cnx_split(byte, kind, mode);
  // Returns 1 for a kind outside 1..11, which dmnmode treats as a quiet end with exit 0; read
  // errors are returned as negative values.
  return (*kind >= 1 && *kind <= 11) ? 0 : 1;
}

}  // namespace tmr
