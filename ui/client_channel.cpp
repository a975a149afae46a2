// client_channel.cpp - opening the client channel at start-up (ini_cli)
// and closing it at the end of the session.
//
// Opening, background task (mode word exactly 4):
//   session kind 3 (batch task); no queued sessions-file entries
//   default callback table installed (set_defcb)
//   memory channel of (server kind 1, slot 1): a request and a reply
//   stream, the in-process client as after-send callback, level 66
//   message 14/1/1 (code byte 1); screen-driver table, window 1 ('9'),
//   box "_ad1" and the title of window 1 through the open steps
//
// NOTES
// - Any other start reads the client's start-up lines (UiHandshake), which
//   are not built yet: it fails with error 4 named "UiHandshake" before
//   anything is opened.
#include "ui/client_channel.h"

#include <cstdio>
#include <cstring>

#include "core/wire/channel.h"
#include "core/mem/error.h"
#include "core/files/sessions_file.h"
#include "core/wire/wire_io.h"
#include "core/mem/zone.h"
#include "ui/default_client.h"

namespace tmr {

namespace {

constexpr int32_t kClientIdent = (1 * 256 + 1) * 65536;  // server kind 1, slot 1
constexpr int kBatchKind = 3;
constexpr int32_t kBackground = 4;  // the mode word of a background task alone
constexpr int kWindowFirst = 1;

int g_chan = -1;
int32_t g_mode = 0;
CliOpenSteps g_steps;

// The in-process client's memory channel. Returns its number or an error.
int open_memory_channel() {
  int c = chnrsv(kClientIdent);
  if (c < 0) return c;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "ini_cli");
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

}  // namespace

int ini_cli(char* folder, int32_t* mode, char* client_host,
            int (*job)(CodeUnit* u, int i, int next), char* lang, char* user,
            char* password, uint8_t* date, char* context, char* server, char* service,
            char* srv_user, char* srv_password) {
  (void)client_host, (void)job, (void)lang, (void)user, (void)password, (void)date;
  (void)context, (void)server, (void)service, (void)srv_user, (void)srv_password;
  if (*mode != kBackground) return seterr(E_NOTAVAIL, "UiHandshake");
  usrtyp(0, kBatchKind);
  int r = usrchp("");
  if (r < 0) return r;
  set_defcb();
  int c = open_memory_channel();
  if (c < 0) return c;
  g_chan = c;
  g_mode = *mode;
  dfc_set_chan(c);

  if (g_steps.scr_drv != nullptr && (r = g_steps.scr_drv(kCliLevelMax)) < 0) return r;
  static const uint8_t kStart[] = {14, 1, 1};
  if ((r = w_req(c, 1, kStart, sizeof kStart)) < 0) return r;
  if (g_steps.win_open != nullptr && (r = g_steps.win_open(kWindowFirst, '9')) < 0) return r;
  if (g_steps.box_open != nullptr && (r = g_steps.box_open("_ad1")) < 0) return r;
  if (g_steps.win_title != nullptr && (r = g_steps.win_title(kWindowFirst, folder)) < 0)
    return r;
  return 1;
}

int cli_chan() { return g_chan; }
int32_t cli_mode() { return g_mode; }
int cli_level() { return g_chan >= 0 ? chnver(g_chan) : 0; }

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
  g_chan = -1;
  dfc_set_chan(-1);
  return r < 0 ? r : 0;
}

}  // namespace

int cli_close(int end) {
  const uint8_t body[] = {14, 21, static_cast<uint8_t>(end)};
  return end_channel(kWindowFirst, body, sizeof body);
}

int cli_bye(const char* text) {
  uint8_t body[16 * 4 + 300];
  int n = 0;
  body[n++] = 14;
  body[n++] = 25;
  char first[255];
  std::snprintf(first, sizeof first, "%s", text != nullptr ? text : "");
  n += put_str(body + n, 4 + 254 + 1, first);
  for (int i = 0; i < 14; ++i) n += put_str(body + n, 5, "");
  n += put_str(body + n, 6, "0");
  n += put_str(body + n, 5, "");
  return end_channel(0, body, n);
}

void cli_test_reset() {
  g_chan = -1;
  g_mode = 0;
  g_steps = CliOpenSteps{};
  dfc_set_chan(-1);
}

}  // namespace tmr
