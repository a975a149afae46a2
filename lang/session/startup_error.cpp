// startup_error.cpp - the start-up error: the end box that tells the
// client why the session could not start, then the end of the session.
//
// Frame written on standard output (outside the client channel):
//
//   0 | len (2, BE) | 14 1 8 15 1 | count+2 (2, BE) | chars (2, BE) | text
//     | 0 2 0 0 (an empty text) | 0
//
// then, after one acknowledgement byte has been read from standard input,
// the end of the session without a text: 0 0 3 14 21 0.
//
// NOTES
// - The text is "name :" (the first error's name, when one is recorded),
//   " text", "(code)" (the saved system code, when not 0 and the failure
//   is the error it maps to: a code saved by an earlier failure that was
//   cleared, an optional file not found, is not this one's). Message texts
//   are UTF-8: the byte count counts bytes, the character count characters.
// - A background task writes the same text on standard error too, as a
//   line, with the operating system's reason for the saved code, a word
//   when TMRDIR is not set, and for a folder that is not an application
//   the places looked at that have the folder but no ".users": nobody
//   reads the frame.
// - Pending output of the client channel is sent before the frame, so the
//   client reads the messages in the order they were made.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "core/sys/sys.h"
#include "lang/session/startup.h"

namespace tmr {

namespace {

constexpr int kErrTextMax = 1024;  // bytes of the failure text kept

// Characters of UTF-8 bytes: every byte that is not a continuation byte.
int char_count(const char* text, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i)
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

int st_errframe(uint8_t* out, int room, const char* text) {
  int n = static_cast<int>(std::strlen(text));
  int total = 3 + 5 + 4 + n + 4 + 1;
  if (n > kMsgBodyMax || total > room) return 0;
  uint8_t* p = out;
  *p++ = 0;
  wire_put16(p, total - 3);
  p += 2;
  static const uint8_t kHead[] = {14, 1, 8, 15, 1};
  std::memcpy(p, kHead, sizeof kHead);
  p += sizeof kHead;
  wire_put16(p, n + 2);
  wire_put16(p + 2, char_count(text, n));
  p += 4;
  std::memcpy(p, text, static_cast<size_t>(n));
  p += n;
  static const uint8_t kTail[] = {0, 2, 0, 0, 0};
  std::memcpy(p, kTail, sizeof kTail);
  return total;
}

void start_err(const char* text) {
  char full[kErrTextMax + 1] = "";
  char name[256];
  errnam(name);
  int len = 0;
  if (name[0] != 0) len = std::snprintf(full, sizeof full, "%s :", name);
  if (len < 0 || len > kErrTextMax) len = kErrTextMax;
  int more = std::snprintf(full + len, sizeof full - len, " %s", text != nullptr ? text : "");
  len = more < 0 || len + more > kErrTextMax ? kErrTextMax : len + more;
  // The saved system code outlives the clearing of the error it came with
  // (an optional file looked for and not found): it is the failure's own
  // only when the failure is the error the system code maps to.
  const int32_t syscode =
      err_syscode() != 0 && errno_to_error(static_cast<int>(err_syscode())) == err_last() ? err_syscode() : 0;
  if (syscode != 0) std::snprintf(full + len, sizeof full - len, "(%d)", static_cast<int>(syscode));

  if ((start_cfg.mode & kModeBackground) != 0) {
    // No client reads the frame: the same text for the person who started
    // the task, with the system's reason.
    char line[kErrTextMax + 200];
    int k = std::snprintf(line, sizeof line, "tamrol: %s", full);
    if (syscode != 0 && k > 0 && k < static_cast<int>(sizeof line))
      k += std::snprintf(line + k, sizeof line - static_cast<size_t>(k), ": %s", sys_reason(syscode));
    if (vol_rootnote()[0] != 0 && start_cfg.instdir[0] == 0 && k > 0 &&
        k < static_cast<int>(sizeof line)) {
      std::snprintf(line + k, sizeof line - static_cast<size_t>(k), "%s", vol_rootnote());
    } else if (err_first() == E_NOFOLDER && start_cfg.folder[0] != 0 && k > 0 &&
               k < static_cast<int>(sizeof line)) {
      // A folder that is there (on a volume or under the root) but holds
      // no sessions file is not an application yet: say so rather than
      // "does not exist".
      std::string where = fld_nousers(start_cfg.folder);
      if (!where.empty())
        std::snprintf(line + k, sizeof line - static_cast<size_t>(k), " (%s)", where.c_str());
    }
    msgbox(line);
  }
  std::fflush(stdout);
  int chan = chnfind((1 * 256 + 1) * 65536);  // the client channel, when open
  if (chan >= 0) w_flush(chan);
  uint8_t frame[kErrTextMax + 32];
  int n = st_errframe(frame, sizeof frame, full);
  sys_fd_write(1, frame, n);
  uint8_t ack;
  sys_fd_read(0, &ack, 1);
  static const uint8_t kEnd[] = {0, 0, 3, 14, 21, 0};
  sys_fd_write(1, kEnd, sizeof kEnd);
  sys_sock_close(1);
  if (start_services().krb_free != nullptr) start_services().krb_free();
  sys_exit(1);
}

}  // namespace tmr
