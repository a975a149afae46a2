// fsr_start.cpp - the in-process table servers, connections, answer
// statuses and broadcasts.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "data/local_tables/local_tables.h"
#include "data/table_client/table_client.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

int32_t fsr_tmrlog = 0;
int32_t fsr_stmmem = 0;
int32_t fsr_lockwait = 0;

namespace {

// Server kinds whose connections receive broadcasts, by table kind 1..6.
constexpr int kBroadcastKinds[6] = {2, 3, 4, 8, 10, 12};
// In-process kinds, in the order their channels are opened.
constexpr int kLocalKinds[4] = {TK_TEXT, TK_SYSCMD, TK_VIRTUAL, TK_BINARY};

FsrConnector g_connector = nullptr;
int (*g_drivers)() = nullptr;
int (*g_unlock)() = nullptr;
ZoneHandle g_zone = 0;
int g_trace = 0;
char g_origin[256];

int32_t ident_of(int srvkind, int slot) { return (srvkind * 256 + slot) * 65536; }

const char* program_of(int srvkind) {
  switch (srvkind) {
    case 2: return "stmcis";
    case 3: return "stmora";
    case 4: return "stmsys";
    case 8: return "stmodbc";
    case 10: return "stmudb";
    default: return "tmrsrv";
  }
}

// Sends a body with code 0 and reads the status.
int conn_req(int c, int kind, const TabBody& tb) {
  int r = w_req(c, 0, tb.b, tb.n);
  return r < 0 ? r : fsrsta(c, kind);
}

}  // namespace

void fsr_set_connector(FsrConnector fn) { g_connector = fn; }

int fsr_srvcon(int srvkind, const char* server, int* fresh) {
  int c = -1;
  int r = consrv(server != nullptr ? server : "", srvkind, nullptr, &c);
  if (r < 0) return r;
  *fresh = r == 0 ? 1 : 0;
  return c;
}
void fsr_set_unlock(int (*fn)()) { g_unlock = fn; }
void fsr_set_drivers(int (*fn)()) { g_drivers = fn; }

int chn_tabkind(int c) {
  ComChannel* ch = chnptr(c);
  if (ch == nullptr) return -1;
  int srvkind = (static_cast<uint32_t>(ch->ident) >> 24) & 0xff;
  for (int i = 0; i < 6; i++)
    if (kBroadcastKinds[i] == srvkind) return i + 1;
  return 0;
}

namespace {

// Status byte s of an answer on c, or its error with the server's text.
int status_of(int c, int kind, uint8_t s) {
  if ((s & kTabErrBit) == 0) return s;
  TabBody tb;
  int n = tab_cmd(&tb, kind, TC_ERRTEXT);
  uint8_t s2 = 0xff;
  char text[kText1Size] = {};
  if (n >= 0 && w_req(c, 0, tb.b, tb.n) >= 0 && r_byte(c, &s2) >= 0 && (s2 & kTabErrBit) == 0) {
    if (r_str(c, text) < 0) text[0] = 0;
  }
  return seterr(tab_errnum(s), (s2 & kTabErrBit) == 0 ? text : "");
}

}  // namespace

int fsrsta(int c, int kind) {
  uint8_t s = 0;
  int r = r_byte(c, &s);
  if (r >= 0) r = status_of(c, kind, s);
  fsrstat(r);
  return r;
}

int fsrsta_of(int c, int kind, int status) {
  int r = status_of(c, kind, static_cast<uint8_t>(status & 0xff));
  fsrstat(r);
  return r;
}

int opn_db(const char* folder, int c, int kind) {
  VarDesc* d = sysv_find(SV_STMMEM);
  if (d == nullptr) return seterr(E_NOVAR, "Stmmem");
  TypedValue v{};
  int r = ld_var(d, nullptr, 0, &v);
  if (r >= 0) r = toint(&v);
  if (r < 0) return r;
  TabBody tb;
  r = tab_opendb(&tb, kind, c, v.integer, folder);
  return r < 0 ? r : conn_req(c, kind, tb);
}

int fsrint() {
  int r = g_drivers != nullptr ? g_drivers() : 0;
  if (r < 0) return r;
  if (g_zone == 0 || tmg_index(g_zone) == 0) {
    g_zone = tmg_new(nullptr, nullptr);
    if (g_zone == 0) return -E_NOMEM;
  }
  int buf[2];
  r = alccbuf(g_zone, buf, 2);
  if (r < 0) return r;
  for (int kind : kLocalKinds) {
    int32_t ident = ident_of(tab_srvkind(kind), 1);
    if (chnfind(ident) >= 0) return seterr(E_INVALID, "fsrint");
    int c = chnrsv(ident);
    if (c < 0) return c;
    // Request stream in buf[0], reply stream in buf[1]; the dispatcher
    // reads from the last channel made.
    r = crechn(c, ident, g_zone, kChanMemory, buf[1], buf[1], buf[0], buf[0], 0, srv_cb);
    if (r < 0) return r;
    tab_setchn(c);
    r = opn_db(fld_name(0), c, kind);
    if (r < 0) return r;
  }
  return 0;
}

int fsrcon(int kind, const char* server) {
  if (server == nullptr) server = "";
  if (kind < 0) return seterr(E_BOUNDS, server);
  int srvkind = tab_srvkind(kind);
  if (srvkind < 0) return seterr(E_INVALID, "fsrcon");
  bool local = server[0] == '\0' &&
               (kind == TK_TEXT || kind == TK_BINARY || kind == TK_SYSCMD || kind == TK_VIRTUAL);
  if (local) {
    int c = chnfind(ident_of(srvkind, 1));
    if (c >= 0) return c;
  }
  if (g_connector == nullptr) return seterr(E_SYSTEM, program_of(srvkind));
  int fresh = 0;
  int c = g_connector(srvkind, server, &fresh);
  if (c < 0) return c;
  int tk = chn_tabkind(c);
  if (tk < 0) return seterr(E_INVALID, "fsrcon");
  if (!fresh) return c;  // already open: returned as it is
  char folder[256];
  const char* hsd = hsd_value();
  if (hsd[0] != '\0' && std::strcmp(server, hsd) == 0 && std::strcmp(server, fld_server(0)) != 0) {
    // "server[:service]@folder", cut to the request's 255 characters.
    std::string whole = std::string(fld_server(0)) + (svc_value()[0] ? ":" : "") + svc_value() +
                        "@" + fld_name(0);
    std::snprintf(folder, sizeof folder, "%s", whole.c_str());
  } else {
    std::snprintf(folder, sizeof folder, "%s", fld_name(0));
  }
  int r = opn_db(folder, c, kind);
  if (r >= 0 && fsr_tmrlog != 0 && tk > 0) {
    // A connection made inside a transaction takes part in it.
    TabBody tb;
    r = tab_cmd(&tb, tk, TC_BEGIN);
    if (r >= 0) r = conn_req(c, tk, tb);
  }
  if (r < 0) {
    fsrdis(c, kind);
    chnfree(c);
    return r;
  }
  return c;
}

int fsrdis(int c, int kind) {
  TabBody tb;
  int r = tab_cmd(&tb, kind, TC_DISCONNECT);
  return r < 0 ? r : w_req(c, 0, tb.b, tb.n);
}

int fsrall(uint8_t* body, int n) {
  for (int c = 0; c < kChanCount; c++) {
    int tk = chn_tabkind(c);
    if (tk <= 0) continue;
    body[0] = static_cast<uint8_t>(tk);
    int r = w_req(c, 0, body, n);
    if (r >= 0) r = fsrsta(c, tk);
    if (r < 0) return r;
  }
  return 0;
}

int in_trans() { return fsr_tmrlog != 0 ? 1 : 0; }

int fsrtrb() {
  if (fsr_tmrlog != 0) return seterr(E_INTRANS, "fsrtrb");
  uint8_t body[2] = {0, TC_BEGIN};
  int r = fsrall(body, 2);
  if (r >= 0) r = lt_trbegin();  // the local tables, in this process
  if (r >= 0) fsr_tmrlog = 1;
  return r < 0 ? r : 0;
}

namespace {
// The end goes to every connection even when one of them fails: a
// connection left out would keep its transaction open on its server. An
// interrupt is ignored meanwhile, so that no connection is left half way.
int end_trans(int cmd, const char* who) {
  if (fsr_tmrlog == 0) return seterr(E_NOTRANS, who);
  SigHold hold;
  if (sig_hold(&hold, kSigInt) < 0) raz_err();  // the end goes on without
  int first = 0;
  if (g_unlock != nullptr) g_unlock();  // the session's symbol locks
  for (int c = 0; c < kChanCount; c++) {
    int tk = chn_tabkind(c);
    if (tk <= 0) continue;
    uint8_t body[2] = {static_cast<uint8_t>(tk), static_cast<uint8_t>(cmd)};
    int r = w_req(c, 0, body, 2);
    if (r >= 0) r = fsrsta(c, tk);
    if (r < 0 && first == 0) first = r;
  }
  int r = lt_trend(cmd == TC_COMMIT ? 1 : 0);
  if (r < 0 && first == 0) first = r;
  fsr_tmrlog = 0;
  if (sig_release(&hold) < 0 && first == 0) raz_err();
  return first;
}
}  // namespace

int fsrcom() { return end_trans(TC_COMMIT, "fsrcom"); }
int fsrrol() { return end_trans(TC_ROLLBACK, "fsrrol"); }

int fsrclr() {
  uint8_t body[2] = {0, TC_FRMCLEAN};
  return fsrall(body, 2);
}

int fsrfin() {
  for (int c = 0; c < kChanCount; c++) {
    int tk = chn_tabkind(c);
    if (tk > 0) fsrdis(c, tk);
  }
  return 0;
}

int fsrtrs(const char* setting) {
  g_trace = setting != nullptr ? 1 : 0;
  g_origin[0] = 0;
  return 0;
}
char* fsr_origin() { return g_origin; }
int fsr_tracing() { return g_trace; }
void fsr_pos(const CodeUnit* u, int i) {
  if (g_trace == 0) return;
  int line = 0;
  ins_pos(u, i, &line, nullptr);
  // A long unit name is cut so that the line number always fits.
  std::snprintf(g_origin, sizeof g_origin, "%.*s(%i)", static_cast<int>(sizeof g_origin) - 14, u->name, line);
}

int fsrtra(int c, int kind, const char* dir) {
  TabBody tb;
  int r = tab_dir(&tb, kind, TC_TRACE, dir);
  return r < 0 ? r : w_req(c, 0, tb.b, tb.n);
}
int fsrlog(int c, int kind, const char* dir) {
  TabBody tb;
  int r = tab_dir(&tb, kind, TC_LOG, dir);
  return r < 0 ? r : w_req(c, 0, tb.b, tb.n);
}


}  // namespace tmr
