// local_server.cpp - the file server on the client's machine (server "#"):
// its system variables and the connector that reaches it.
//
//   locfshost  42  8-bit text 255, plain storage
//   locfsqport 43  32-bit integer (the standard integer accessor)
//   locfsqon   44  32-bit integer (the standard integer accessor)
//
// concli:  17/10 (code byte: current window) --> length byte n (0: error
// 50 "concli") --> n bytes, a BE16 port first (unsigned; locfsqport when it
// is not 0 takes precedence) --> TCP connection to locfshost.
#include <cstdio>
#include <cstring>

#include "core/connect/connect.h"
#include "core/wire/wire.h"
#include "core/mem/mem.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel_internal.h"
#include "ui/channel/channel.h"
#include "core/text/text.h"

namespace tmr {

namespace {

char g_host[256];
int32_t g_port = 0;
int32_t g_on = 0;

}  // namespace

void cli_set_locfs(const char* host, int32_t port, int32_t on) {
  std::memset(g_host, 0, sizeof g_host);
  cpyn(g_host, host != nullptr ? host : "", 256);
  g_port = port;
  g_on = on;
}

int ini_locfs() {
  int r = dcl_varsys(42, g_host, VT_TEXT8, 255, 1, nullptr);
  if (r >= 0) r = dcl_varsys(43, &g_port, VT_INT, 0, 1, acc_i32);
  if (r >= 0) r = dcl_varsys(44, &g_on, VT_INT, 0, 1, acc_i32);
  if (r < 0) raz_err();
  return 0;
}

int concli(ChanHandle handles[2]) {
  int c = cli_chan();
  if (chnptr(c) == nullptr) return seterr(E_CHANNEL, "concli");
  const uint8_t body[] = {17, 10};
  int r = w_req(c, win_cur(), body, sizeof body);
  if (r < 0) return r;
  uint8_t n = 0;
  if ((r = r_byte(c, &n)) < 0) return r;
  if (n == 0) return seterr(E_BOUNDS, "concli");
  uint8_t bytes[255];
  if ((r = r_raw(c, bytes, n)) < 0) return r;
  int port = g_port != 0 ? g_port : (n >= 2 ? wire_get16u(bytes) : 0);
  int s = tcpopn(g_host, port);
  if (s < 0) return s;
  handles[0] = handles[1] = s;
  return 0;
}

}  // namespace tmr
