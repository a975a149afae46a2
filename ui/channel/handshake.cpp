// handshake.cpp - the start-up handshake: the client's 17 start-up lines,
// the protocol level, and the opening of the client channel.
//
//   line  content                          effect (a target that is not
//                                          empty keeps its value)
//   1     [server "@"] folder              server name, application folder
//   2     "150" and three characters       protocol level (cli_proto_level)
//   3..5  language, user, password
//   6     yyyymmdd or yymmdd               the session date (always, when
//                                          it parses)
//   7..10 context, service, server user, server password
//   11    session kind                     usrtyp, when not empty
//   12    "n:text:..."                     usrchp (always, after the lines)
//   13    a number                         the session setting
//   14    local file server host           replaces, when not empty
//   15    local file server port           replaces, when not empty
//   16    connect-back switch              not 0: bit 4 added
//   17    local file server switch         replaces, when not empty
//
// Pipe mode (bit 1): the runtime starts its client itself through the
// launcher on pipes (server kind 1 on slot ""), moves that channel onto
// descriptors 0 and 1, writes the client eight lines (language, user,
// password, server, service, application, server user, server password)
// and then reads the 17 lines from it like from any client.
//
// NOTES
// - In pipe mode the channel to the client takes the level of the client's
//   protocol line, as a descriptor channel does.
// - Lines are read one byte at a time, so nothing after the 17th line (the
//   client's first answers) is taken from the descriptor.
// - The values of the lines are never traced.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/connect/connect.h"
#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/values/values.h"
#include "ui/channel/channel_internal.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"

namespace tmr {

namespace {

constexpr int32_t kModePipe = 1;
constexpr int32_t kHsModeBack = 4;
constexpr int kLines = 17;
constexpr int kBatchKind = 3;
constexpr int kBufDefault = 1408;
constexpr int kBufMax = 4096;
constexpr int kTextRoom = 255;

bool g_hs_old_desig = false;  // the designation form chosen (cli_old_desig)

void fill(char* target, const char* line) {
  if (target == nullptr || target[0] != 0) return;
  std::snprintf(target, kTextRoom, "%s", line);
}

bool numeric(const char* s) {
  if (*s == '-' || *s == '+') ++s;
  if (*s == 0) return false;
  for (; *s != 0; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// The in-process client's memory channel at level 66.
int open_memory_channel() {
  int c = chnrsv(kClientIdent);
  if (c < 0) return c;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "UiHandshake");
  int idx[2];
  int r = alccbuf(zone, idx, 2);
  if (r >= 0) {
    r = crechn(c, kClientIdent, zone, kChanMemory, idx[1], idx[1], idx[0], idx[0], 0,
               cli_recv);
  }
  if (r < 0) {
    tmg_free(zone);
    return r;
  }
  chnsver(c, kCliLevelMax);
  return c;
}

// The descriptor channel of an interactive client: answers on 0, messages
// on 1. Returns its number, or -(1000 + c) when it was open already.
int open_descriptor_channel(int level) {
  int c = chnfind(kClientIdent);
  if (c < -1) return c;
  if (c >= 0) return -1000 - c;
  c = chnrsv(kClientIdent);
  if (c < 0) return c;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "UiHandshake");
  int r = crechn(c, kClientIdent, zone, kChanDescriptor, -1, 0, 1, -1, level, nullptr);
  if (r < 0) {
    tmg_free(zone);
    return r;
  }
  return c;
}

// Pipe mode: the launcher on pipes starts the client program (server
// kind 1 on the launcher slot ""); its pipes become descriptors 0 and 1,
// and the client gets eight lines: language, user, password, server,
// service, application, server user, server password.
int start_client(const CliStart* s, int* chan) {
  int c = -1;
  int r = consrv("", kKindQ5, nullptr, &c);
  if (r < 0) return r;
  if ((r = chnstd(c, 0, 1)) < 0) {
    clschn(c);
    chnfree(c);
    return r;
  }
  const char* lines[8] = {s->lang,    s->user,   s->password, s->server,
                          s->service, s->folder, s->srv_user, s->srv_password};
  std::string all;
  for (const char* l : lines) {
    all += l != nullptr ? l : "";
    all += '\n';
  }
  r = sys_fd_write(1, all.data(), static_cast<int>(all.size()));
  if (r < 0) return r;
  *chan = c;
  return 0;
}

}  // namespace

int cli_proto_level(const char* line) {
  int n = static_cast<int>(std::strlen(line));
  int level = 0;
  if (n >= 6 && static_cast<unsigned char>(line[5]) > '9') {
    level = static_cast<unsigned char>(line[5]);
  } else if (n >= 4 && numeric(line + 3)) {
    long v = std::strtol(line + 3, nullptr, 10);
    level = v > 1000 ? 1000 : v < 0 ? 0 : static_cast<int>(v);
  } else {
    return 0;  // too short or not numeric
  }
  if (level > kCliLevelMax) level = kCliLevelMax;
  if (level < 7) level -= 1;
  return level < 0 ? 0 : level;
}

int cli_read_line(int fd, char* line) {
  int k = 0;
  bool any = false;
  for (;;) {
    char b;
    int got = fd == 0 ? sys_stdin_read(&b, 1, "UiHandshake") : (sys_fd_read(fd, &b, 1) == 0 ? 1 : 0);
    if (got <= 0) {
      raz_err();
      break;
    }
    any = true;
    if (b == '\n') break;
    if (k < kCliLineMax) line[k++] = b;
  }
  line[k] = 0;
  return any ? k : -1;
}

bool cli_old_desig() { return g_hs_old_desig; }

int UiHandshake(int32_t mode, const CliStart* s) {
  int pipe_chan = -1;
  if ((mode & kModePipe) != 0) {
    int r = start_client(s, &pipe_chan);
    if (r < 0) return r;
  }
  char queued[kCliLineMax + 1] = "";
  int level = 0;
  if (mode != kHsModeBack) {
    char line[kCliLineMax + 1];
    for (int i = 1; i <= kLines; ++i) {
      if (cli_read_line(0, line) < 0) line[0] = 0;
      switch (i) {
        case 1: {
          char* at = std::strchr(line, '@');
          if (at != nullptr) {
            *at = 0;
            fill(s->server, line);
            fill(s->folder, at + 1);
          } else {
            fill(s->folder, line);
          }
          break;
        }
        case 2: level = cli_proto_level(line); break;
        case 3: fill(s->lang, line); break;
        case 4: fill(s->user, line); break;
        case 5: fill(s->password, line); break;
        case 6: {
          DateNum d = 0;
          if (line[0] != 0 && ymd_parse(line, &d) == 0 && s->date != nullptr) {
            s->date[0] = static_cast<uint8_t>(d >> 16);
            s->date[1] = static_cast<uint8_t>(d >> 8);
            s->date[2] = static_cast<uint8_t>(d);
          }
          raz_err();
          break;
        }
        case 7: fill(s->context, line); break;
        case 8: fill(s->service, line); break;
        case 9: fill(s->srv_user, line); break;
        case 10: fill(s->srv_password, line); break;
        case 11:
          if (line[0] != 0) usrtyp(0, std::atoi(line));
          break;
        case 12: std::snprintf(queued, sizeof queued, "%s", line); break;
        case 13:
          if (line[0] != 0) cli_set_setting(std::atoi(line));
          break;
        case 14:
          if (line[0] != 0 && s->local_host != nullptr)
            std::snprintf(s->local_host, kCliLineMax, "%s", line);
          break;
        case 15:
          if (line[0] != 0 && s->local_port != nullptr)
            *s->local_port = static_cast<int32_t>(std::strtoul(line, nullptr, 10) & 0xFFFF);
          break;
        case 16:
          if (std::atoi(line) != 0) mode |= kHsModeBack;
          break;
        case 17:
          if (line[0] != 0 && s->local_switch != nullptr) *s->local_switch = std::atoi(line);
          break;
        default: break;
      }
    }
  } else {
    usrtyp(0, kBatchKind);
  }
  int r = usrchp(queued);
  if (r < 0) raz_err();  // an empty or malformed list queues nothing more

  g_hs_old_desig = level <= 1 && (mode & kHsModeBack) == 0;
  int c;
  if (pipe_chan >= 0 && (mode & kHsModeBack) == 0) {
    // The client started through the launcher: its pipes stay the client
    // channel, at the level its protocol line gives.
    c = pipe_chan;
    chnsver(c, level);
  } else if ((mode & kHsModeBack) != 0) {
    set_defcb();
    c = open_memory_channel();
    if (c < 0) return c;
  } else {
    c = open_descriptor_channel(level);
    if (c <= -1000) {
      cli_set_chan(-1000 - c);
      return mode;
    }
    if (c < 0) return c;
  }
  cli_set_chan(c);
  if (mode == 6) {
    static const uint8_t kNotice[] = {1, 0, 3, 14, 50, 0};
    sys_fd_write(1, kNotice, sizeof kNotice);
  }
  if ((mode & kHsModeBack) == 0) {
    const char* size = sys_getenv("SIZREQ");
    int cap = size != nullptr ? std::atoi(size) : kBufDefault;
    if (cap >= 0 && cap <= kBufMax) setbufsz(c, cap);
  }
  return mode;
}

}  // namespace tmr
