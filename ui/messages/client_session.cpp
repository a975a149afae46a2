// client_session.cpp - opening the client session on its channel
// (ini_cli), the version exchange, and its end with a final text.
//
// ini_cli:
//   1 concli becomes the connector of the server "#" (setloc)
//   2 UiHandshake (lines, level, channel); the designation encoder of the
//     level it chose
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
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/messages/messages.h"

namespace tmr {

namespace {

constexpr int32_t kSessModeBack = 4;
constexpr int kSessWindowFirst = 1;
constexpr int kSessCallui = 174;
constexpr int kSessVersionLevel = 5;

CliOpenSteps g_steps;

int version_exchange(int level) {
  int r = cli_call("#", kSessCallui, "");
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
  set_desig_encoder(cli_old_desig() ? cli_desig0 : cli_desig);
  *mode = r;
  cli_set_mode(r);
  cli_set_locfs(local_host, local_port, local_switch);
  int level = cli_level();
  if (g_steps.scr_drv != nullptr && (r = g_steps.scr_drv(level)) < 0) return r;
  static const uint8_t kStart[] = {14, 1, 1};
  if ((r = w_req(cli_chan(), 1, kStart, sizeof kStart)) < 0) return r;
  win_reset();
  if ((r = win_open(kSessWindowFirst, 0, '9')) < 0) return r;
  if (g_steps.box_open != nullptr && (r = g_steps.box_open("_ad1")) < 0) return r;
  win_setcur(kSessWindowFirst);
  if ((r = win_title8(kSessWindowFirst, folder)) < 0) return r;
  if (level <= kSessVersionLevel || (cli_mode() & kSessModeBack) != 0) return 1;
  return version_exchange(level);
}

void cli_set_open_steps(const CliOpenSteps* s) { g_steps = s != nullptr ? *s : CliOpenSteps{}; }

int cli_bye(const char* text) {
  UiMsg m;
  msg_start(&m, 14, 25);
  char first[255];
  std::snprintf(first, sizeof first, "%s", text != nullptr ? text : "");
  m.n += put_str(m.b + m.n, 4 + 254 + 1, first);
  for (int i = 0; i < 14; ++i) msg_str(&m, "");
  msg_str(&m, "0");
  msg_str(&m, "");
  return cli_end(0, m.b, m.n);
}

void cli_test_reset() {
  cli_set_chan(-1);
  cli_set_mode(0);
  cli_set_setting(0);
  g_steps = CliOpenSteps{};
  msg_test_reset();
}

}  // namespace tmr
