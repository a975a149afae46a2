// client_channel.cpp - opening the client session (ini_cli), the version
// exchange, and closing the client channel at the end of the session.
//
// ini_cli:
//   1 concli becomes the connector of the server "#" (setloc)
//   2 UiHandshake (lines, level, channel)
//   3 locfshost, locfsqport, locfsqon from the handshake
//   4 the screen-driver table (open step)
//   5 14/1/1 with code byte 1
//   6 window 1 opened with '9' (14/60, one-byte answer), box "_ad1" (open
//     step), current window 1, title of window 1 = the folder
//   7 level 5 or below, or bit 4: done
//   8 version exchange: Callui on the client itself, the lines
//     "UIAction=" SOH "SetTechnoVers", "Id=" SOH "7", "Version=" SOH and
//     characters 8 to 14 of the version text, "Protocol=" SOH "150%3.3d";
//     answer lines read to the end (not used)
#include <cstdio>
#include <cstring>

#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "ui/channel/channel_internal.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"

namespace tmr {

namespace {

constexpr int32_t kModeBack = 4;
constexpr int kWindowFirst = 1;
constexpr int kCallui = 174;
constexpr int kVersionLevel = 5;

int g_chan = -1;
int32_t g_mode = 0;
int32_t g_setting = 0;
CliOpenSteps g_steps;

int version_exchange(int level) {
  int r = cli_call("#", kCallui, "");
  if (r >= 0) r = cli_version_args(level, false);
  if (r >= 0) r = cli_endarg();
  char answer[256];
  while (r >= 0) {
    int n = cli_rdlin(answer, sizeof answer);
    if (n <= 0) {
      if (n < 0) r = n;
      break;
    }
  }
  int e = cli_endcall(0);
  return r < 0 ? r : e < 0 ? e : 1;
}

}  // namespace

void cli_set_chan(int c) { g_chan = c; dfc_set_chan(c); }
void cli_set_setting(int32_t v) { g_setting = v; }

int ini_cli(char* folder, int32_t* mode, char* client_host,
            int (*job)(CodeUnit* u, int i, int next), char* lang, char* user,
            char* password, uint8_t* date, char* context, char* server, char* service,
            char* srv_user, char* srv_password) {
  (void)job, (void)client_host;
  char local_host[kCliLineMax + 1] = "";
  int32_t local_port = 0, local_switch = 0;
  CliStart s = {lang,     date,     context,      server,     service,     folder,      user,
                password, srv_user, srv_password, local_host, &local_port, &local_switch};
  int r = UiHandshake(*mode, &s);
  if (r < 0) return r;
  *mode = r;
  g_mode = r;
  cli_set_locfs(local_host, local_port, local_switch);
  int level = cli_level();
  if (g_steps.scr_drv != nullptr && (r = g_steps.scr_drv(level)) < 0) return r;
  static const uint8_t kStart[] = {14, 1, 1};
  if ((r = w_req(g_chan, 1, kStart, sizeof kStart)) < 0) return r;
  win_reset();
  if ((r = win_open(kWindowFirst, 0, '9')) < 0) return r;
  if (g_steps.box_open != nullptr && (r = g_steps.box_open("_ad1")) < 0) return r;
  win_setcur(kWindowFirst);
  if ((r = win_title8(kWindowFirst, folder)) < 0) return r;
  if (level <= kVersionLevel || (g_mode & kModeBack) != 0) return 1;
  return version_exchange(level);
}

int cli_chan() { return g_chan; }
int32_t cli_mode() { return g_mode; }
int cli_level() { return g_chan >= 0 ? chnver(g_chan) : 0; }
int32_t cli_setting() { return g_setting; }

void cli_set_open_steps(const CliOpenSteps* s) { g_steps = s != nullptr ? *s : CliOpenSteps{}; }

namespace {

// Sends the last message of the session, flushes and closes the channel.
int end_channel(int code, const uint8_t* body, int n) {
  int c = g_chan;
  if (c < 0 || chnptr(c) == nullptr) return 0;
  int r = w_req(c, code, body, n);
  int f = w_flush(c);
  if (r >= 0) r = f;
  if (chnptr(c)->kind != kChanMemory) clscfd(c);
  chnfree(c);
  cli_set_chan(-1);
  return r < 0 ? r : 0;
}

}  // namespace

int cli_close(int end) {
  const uint8_t body[] = {14, 21, static_cast<uint8_t>(end)};
  int w = win_cur();
  return end_channel(w != 0 ? w : kWindowFirst, body, sizeof body);
}

int cli_bye(const char* text) {
  UiMsg m;
  msg_start(&m, 14, 25);
  char first[255];
  std::snprintf(first, sizeof first, "%s", text != nullptr ? text : "");
  m.n += put_str(m.b + m.n, 4 + 254 + 1, first);
  for (int i = 0; i < 14; ++i) msg_str(&m, "");
  msg_str(&m, "0");
  msg_str(&m, "");
  return end_channel(0, m.b, m.n);
}

void cli_test_reset() {
  cli_set_chan(-1);
  g_mode = 0;
  g_setting = 0;
  g_steps = CliOpenSteps{};
  msg_test_reset();
}

}  // namespace tmr
