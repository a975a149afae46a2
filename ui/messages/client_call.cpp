// client_call.cpp - client calls of class 18: the call message, argument
// lines, answer lines and the end of a call.
//
//   statement  keyword  body                              line mode
//   Report     97       18 1 0 0 and three empty texts    off
//   Send       158      18 5                              off
//   Seldest    164      18 6                              on
//   Selimp     163      18 7                              on
//   Callocx    27       18 8                              on
//   Callilog   120      18 9                              on
//   Listimp    173      18 10                             on
//   Getui      175      18 11                             on
//   Callui     174      18 12                             on
//   Askui      201      18 13                             on
//
// Line mode: arguments and answers are status blocks (0, BE32 length, the
// bytes) of newline-ended lines, at most 1024 bytes a block, ended by an
// empty status block. Otherwise each argument is a Text1; an empty one is
// the Text1 of length 1 holding a zero byte (a length byte 0 only ever
// starts the end block).
//
// A call on another host (a host that is neither empty nor "#") runs on a
// channel of its own, to server kind 5 on that host (consrv):
//
//   consrv(host, 5) --> 18/12 and the version lines (line mode: UIAction,
//   Id, Protocol with the client channel's level, Version) --> empty block
//   --> answer lines read to the end block --> the call's body --> its
//   arguments and answers as on the client channel --> cli_endcall: 18/2
//   and the status byte, the socket shut down and closed, the channel freed
//
// NOTES
// - The channel to the host is not kept between calls: each call opens its
//   own and cli_endcall (or the next cli_call) closes it.
#include <cstdio>
#include <cstring>
#include <utility>

#include "core/connect/connect.h"
#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/builtins/builtins.h"
#include "lang/parse/parse.h"
#include "ui/channel/channel.h"
#include "ui/messages/messages.h"

namespace tmr {

namespace {

// The counts lie before the blocks: the constructor run at start-up (the
// channel's -1) writes one page, not one of each block.
struct CallState {
  int chan = -1;         // the call channel
  bool separate = false; // the call channel is a connection of its own
  bool line_mode = false;
  int fill = 0;
  int apos = 0;
  int alen = 0;
  uint8_t block[kCallBlock];
  uint8_t answer[kCallBlock];
};
CallState g_call;

struct CallKind {
  int keyword;
  int subtype;
};
constexpr CallKind kCalls[] = {{97, 1},   {158, 5},  {164, 6},  {163, 7},  {27, 8},
                               {120, 9},  {173, 10}, {175, 11}, {174, 12}, {201, 13}};

int call_chan() { return g_call.chan >= 0 ? g_call.chan : cli_chan(); }

// Opens the channel of a call on `host`: server kind 5 there, the version
// exchange in line mode, its answer lines read to the end. The channel
// stays the call channel, also on failure (cli_endcall closes it).
int open_host_call(const char* host) {
  int c = -1;
  int r = consrv(host, kKindLp, nullptr, &c);
  if (r < 0) return r;
  g_call.chan = c;
  g_call.separate = true;
  g_call.line_mode = true;
  static const uint8_t kVersion[] = {18, 12};
  if ((r = w_req(c, 0, kVersion, sizeof kVersion)) < 0) return r;
  if ((r = cli_version_args(cli_level(), true)) < 0) return r;
  if ((r = cli_endarg()) < 0) return r;
  char line[kCallBlock];
  while ((r = cli_rdlin(line, sizeof line)) > 0) {
  }
  return r;
}

}  // namespace

int cli_version_args(int level, bool protocol_first) {
  char ver[256];
  ver_txt(ver, sizeof ver);
  char part[8] = "";
  if (std::strlen(ver) > 7) {
    std::memcpy(part, ver + 7, 7);
    part[7] = 0;
  }
  char version[32], protocol[32];
  std::snprintf(version, sizeof version, "Version=\001%s", part);
  std::snprintf(protocol, sizeof protocol, "Protocol=\001150%3.3d", level);
  const char* lines[4] = {"UIAction=\001SetTechnoVers", "Id=\0017", version, protocol};
  if (protocol_first) std::swap(lines[2], lines[3]);
  int r = 0;
  for (int i = 0; i < 4 && r >= 0; ++i) r = cli_arg(lines[i]);
  return r;
}

int cli_call(const char* host, int keyword, const char* unused) {
  (void)unused;
  int subtype = 0;
  for (const CallKind& k : kCalls)
    if (k.keyword == keyword) subtype = k.subtype;
  if (subtype == 0) return seterr(E_INVALID, kw_name(KW_STATEMENT, keyword));
  UiMsg m;
  msg_start(&m, 18, subtype);
  if (subtype == 1) {
    msg_byte(&m, 0);
    msg_byte(&m, 0);
    for (int i = 0; i < 3; ++i) msg_str(&m, "");
  }
  cli_endcall(0);
  if (host != nullptr && host[0] != 0 && std::strcmp(host, "#") != 0) {
    int r = open_host_call(host);
    if (r < 0) return r;
  } else {
    g_call.chan = cli_chan();
  }
  g_call.line_mode = subtype != 1 && subtype != 5;
  g_call.fill = 0;
  g_call.apos = g_call.alen = 0;
  if (chnptr(g_call.chan) == nullptr) return seterr(E_CHANNEL, "cli_call");
  return w_req(g_call.chan, 0, m.b, m.n);
}

int cli_arg(const char* line) {
  int c = call_chan();
  int n = static_cast<int>(std::strlen(line));
  if (!g_call.line_mode) {
    if (n == 0) {
      static const uint8_t kEmpty[] = {1, 0};
      return w_qraw(c, kEmpty, sizeof kEmpty);
    }
    return w_qstr(c, line);
  }
  if (n > kCallBlock - 1) return seterr(E_BOUNDS, "cli_arg");
  if (g_call.fill + n >= kCallBlock) {
    int r = w_qstblk(c, g_call.block, g_call.fill);
    g_call.fill = 0;
    if (r < 0) return r;
  }
  std::memcpy(g_call.block + g_call.fill, line, static_cast<size_t>(n));
  g_call.fill += n;
  g_call.block[g_call.fill++] = '\n';
  return 0;
}

int cli_argval(const TypedValue* v) {
  char line[kCallBlock + 1] = "";
  if (v != nullptr && v->type == VT_LONGTEXT && v->text != nullptr) {
    const char16_t* w = wst_buf(v->text);
    int n = wst_len(v->text);
    if (n > kCallBlock) return seterr(E_BOUNDS, "cli_arg");
    for (int i = 0; i < n; ++i) line[i] = static_cast<char>(w[i] & 0xFF);
    line[n] = 0;
  }
  return cli_arg(line);
}

int cli_endarg() {
  int c = call_chan();
  int r = 0;
  if (g_call.fill > 0) r = w_qstblk(c, g_call.block, g_call.fill);
  g_call.fill = 0;
  if (r < 0) return r;
  return w_qstblk(c, nullptr, 0);
}

int cli_rdlin(char* buf, int size) {
  int c = call_chan();
  if (size < 1) return seterr(E_BOUNDS, "cli_rdlin");
  if (!g_call.line_mode) {
    char text[kText1Size];
    int r = r_str(c, text);
    if (r < 0) return r;
    std::strncpy(buf, text, static_cast<size_t>(size - 1));
    buf[size - 1] = 0;
    return r + 1;
  }
  int k = 0;
  for (;;) {
    if (g_call.apos >= g_call.alen) {
      int r = r_stblk(c, g_call.answer, sizeof g_call.answer);
      g_call.apos = 0;
      g_call.alen = r > 0 ? r : 0;
      if (r <= 0) {
        buf[k] = 0;
        return r;
      }
    }
    uint8_t b = g_call.answer[g_call.apos++];
    if (b == '\n') break;
    buf[k++] = static_cast<char>(b);
    if (k == size - 1) break;
  }
  buf[k] = 0;
  return k + 1;
}

int cli_rdint(TypedValue* v) {
  uint8_t b[2];
  int r = r_raw(call_chan(), b, 2);
  if (r < 0) return r;
  v->type = VT_INT;
  v->integer = wire_get16s(b);
  return 0;
}

int cli_rdval(TypedValue* v) {
  int c = call_chan();
  int r = r_val(c, v);
  if (r < 0) return r;
  uint8_t b[3];
  if ((r = r_raw(c, b, 3)) < 0) return r;
  int n = wire_get16u(b + 1);
  uint8_t piece[256];
  for (int left = n; left > 0;) {
    int take = left < 256 ? left : 256;
    if ((r = r_raw(c, piece, take)) < 0) return r;
    left -= take;
  }
  return n;
}

int cli_endcall(int status) {
  int r = 0;
  if (g_call.separate && chnptr(g_call.chan) != nullptr) {
    // A call on the client channel ends without a message.
    const uint8_t end[] = {18, 2, static_cast<uint8_t>(status)};
    r = w_req(g_call.chan, 0, end, sizeof end);
    int f = w_flush(g_call.chan);
    if (r >= 0) r = f;
    clscnx(g_call.chan);
    chnfree(g_call.chan);
  }
  g_call.separate = false;
  g_call.chan = -1;
  g_call.fill = 0;
  g_call.apos = g_call.alen = 0;
  return r;
}

void msg_test_reset() {
  g_call = CallState{};
  win_reset();
  set_desig_encoder(cli_desig);
}

}  // namespace tmr
