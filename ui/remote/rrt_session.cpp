// rrt_session.cpp - a remote runtime session: Optmrd opens it (the 17
// start-up lines, then the loop up to the remote runtime's wait for
// calls), the loop answers its messages with RemCb, Optmrd without a
// server closes it. The diagram is in remote.h.
//
// NOTES
// - The active callbacks and the relay setting of the client decoding are
//   put back however a loop ends.
// - Teardown (rrt_down) finds the connection through the channel name and
//   clears the channel first, so that a second teardown finds nothing.
#include <cstdio>
#include <cstring>

#include "core/err/err.h"
#include "core/files/files.h"
#include "core/connect/connect.h"
#include "core/sys/sys.h"
#include "core/text/text.h"
#include "core/wire/wire.h"
#include "data/seq/seq.h"
#include "lang/debug/debug.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/remote/remote.h"

namespace tmr {

namespace {

constexpr int kRrtEnd = -40;      // the decoding's result at the end node
constexpr int kProtoLevel = 66;   // the level written on line 2
constexpr int kKindRuntime = 7;   // server kind of a runtime
constexpr int kServerMax = 255;

int g_end = -1;
CliCallback g_end_cb = nullptr;

// The end node's callback: its own work, then the end of the decoding.
int cb_end(CliCursor* cur, int node) {
  if (g_end_cb != nullptr) {
    int r = g_end_cb(cur, node);
    if (r < 0) return r;
  }
  return kRrtEnd;
}

// Whether a remote runtime may have a local file server started here.
bool relay_allowed() {
  const char* v = sys_getenv("TMRRRTLFS");
  return v != nullptr && std::strcmp(v, "1") == 0;
}

void trace(const char* text) { tratxt(text, kRrtTrace); }

// The text of element `elem` of system variable `number` as UCS-2, or
// empty.
void sysv_text(int number, char16_t* out, int cap, int16_t elem = 0) {
  out[0] = 0;
  VarDesc* d = sysv_find(number);
  if (d == nullptr) return;
  EvalTemp v;
  if (ld_var(d, elem != 0 ? &elem : nullptr, elem != 0 ? 1 : 0, &v.v) < 0 || v.v.type != VT_LONGTEXT || v.v.text == nullptr) {
    raz_err();
    return;
  }
  int n = wst_len(v.v.text);
  if (n > cap - 1) n = cap - 1;
  std::memcpy(out, wst_buf(v.v.text), sizeof(char16_t) * n);
  out[n] = 0;
  while (n > 0 && out[n - 1] == u' ') out[--n] = 0;  // fixed texts are padded
}

// Writes one start-up line (text and line feed) on the channel.
int put_line(const char* name, const char16_t* text) {
  int r = wr_text(name, text, stulen(text));
  return r < 0 ? r : wr_recend(name);
}

void trace_line(const char* label, const char16_t* text) {
  char u8[800];
  wtou8(u8, text, sizeof u8, nullptr);
  char line[900];
  std::snprintf(line, sizeof line, "%s%s\n", label, u8);
  trace(line);
}

}  // namespace

int rrt_lines(const char* name, const RrtStart* s) {
  char16_t app[256], lang[256], user[256], pass[256];
  const char16_t* t[4] = {s != nullptr ? s->app : nullptr, s != nullptr ? s->lang : nullptr,
                          s != nullptr ? s->user : nullptr, s != nullptr ? s->password : nullptr};
  if (t[0] == nullptr) {
    sysv_text(SV_NOMAP, app, 256, 1);  // element 1: the session's folder
    t[0] = app;
  }
  if (t[1] == nullptr) {
    sysv_text(SV_MESSNAME, lang, 256);
    t[1] = lang;
  }
  if (t[2] == nullptr) {
    sysv_text(SV_TMRUSR, user, 256);
    t[2] = user;
  }
  if (t[3] == nullptr) {
    sysv_text(SV_PASSWORD, pass, 256);
    t[3] = pass;
  }
  char proto[16];
  std::snprintf(proto, sizeof proto, "150%3.3d", kProtoLevel);
  char16_t wproto[16];
  for (int i = 0; i < 16; ++i) wproto[i] = static_cast<unsigned char>(proto[i]);
  trace("writing on the stream 17 startup parameters \n");
  trace_line("Application:  ", t[0]);
  trace_line("Protocol version: ", wproto);
  trace("\n ");
  trace_line("Language: ", t[1]);
  trace_line("User: ", t[2]);
  trapwd("Password: ", kRrtTrace);
  static const char16_t kEmpty[] = u"";
  const char16_t* lines[17] = {t[0],   wproto, t[1],   t[2],   t[3],   kEmpty, kEmpty, kEmpty, kEmpty,
                               kEmpty, u"5",   kEmpty, kEmpty, kEmpty, kEmpty, kEmpty, kEmpty};
  for (const char16_t* line : lines) {
    int r = put_line(name, line);
    if (r < 0) return r;
  }
  return flu_chan(name);
}

namespace {

// Fails with error 129 named by the collected remote errors.
int fail_remote() {
  char16_t text[kRrtErrsSize];
  trace("Remote processing errors: \n");
  rrt_errs(text);
  trawtx(text, kRrtTrace);
  trace("\n");
  raz_err();
  return seterrw(E_REMOTE, text);
}

}  // namespace

void rrt_down(const char* name) {
  int conn = rrt_conn(name);
  if (conn < 0) return;
  int16_t last = err_last();
  int32_t first = err_first();
  rrt_drop(name);
  if (chnptr(conn) != nullptr) {
    clscnx(conn);
    chnfree(conn);
  }
  raz_err();
  if (first != 0) seterr(first, nullptr);
  set_err_last(last);
}

int rrt_loop(const char* name, int end) {
  int conn = rrt_conn(name);
  if (conn < 0) return seterr(E_RRTNONE, name);
  if (end < 0 || end >= kCliNodes) return seterr(E_INVALID, "rrt_loop");
  CliCallback saved[kCliNodes];
  std::memcpy(saved, CliCb, sizeof saved);
  int relay = cli_set_relay(relay_allowed() ? 1 : 0);
  cpy_cbtab(RemCb);
  int saved_end = g_end;
  CliCallback saved_end_cb = g_end_cb;
  g_end = end;
  g_end_cb = RemCb[end];
  CliCb[end] = cb_end;
  static uint8_t body[kMsgBodyMax + 1];
  int rc = 0;
  for (;;) {
    int code = 0, len = 0;
    int r = r_msg(conn, &code, &len, body, sizeof body);
    if (r < 0 || len < 0) {
      traerr(0, kRrtTrace);
      raz_err();
      rc = seterr(E_RRTLOST, "");
      break;
    }
    trace("Segment read : \n");
    trahex(body, len, kRrtTrace);
    r = len > 0 ? cli_decode(conn, code, body, len) : 0;
    if (r == kRrtEnd) break;
    if (r == -1 || r == -E_CHANNEL) {
      // The remote runtime ended its session, or its connection is gone.
      raz_err();
      rc = seterr(E_RRTLOST, "");
      break;
    }
    if (r < 0) {
      rc = r;
      break;
    }
  }
  cpy_cbtab(saved);
  cli_set_relay(relay);
  g_end = saved_end;
  g_end_cb = saved_end_cb;
  if (rc < 0) rrt_down(name);
  return rc;
}

int rrt_open(const char* name, const char* server, const RrtStart* lines) {
  if (fnd_chan(name) != 0) return seterr(E_RRTOPEN, name);
  int r = rrt_errs_new();
  if (r < 0) return r;
  const char16_t* dir = dbg_logtext(3);
  if (dir != nullptr && dir[0] != 0) {
    char d[512];
    wtou8(d, dir, sizeof d, nullptr);
    opntra(d, kRrtTrace);
  }
  int conn = -1;
  r = consrv(server, kKindRuntime, nullptr, &conn);
  if (r < 0) {
    traerr(0, kRrtTrace);
    rrt_errs_free();
    return r;
  }
  if ((r = opn_rrt(name, conn)) < 0) {
    traerr(0, kRrtTrace);
    int16_t last = err_last();
    clscnx(conn);
    chnfree(conn);
    set_err_last(last);
    rrt_errs_free();
    return r;
  }
  char line[600];
  std::snprintf(line, sizeof line, "Connected to %s via communication channel %s\n", server, name);
  trace(line);
  if ((r = rrt_lines(name, lines)) < 0) {
    traerr(0, kRrtTrace);
    rrt_down(name);
    rrt_errs_free();
    return r;
  }
  rrt_cbtab();
  rrt_cbbox(1);
  trace("Start communication loop \n");
  trace("Node NDGIST (115) expected to end properly the communication \n");
  r = rrt_loop(name, 115);
  trace("End communication loop \n");
  rrt_cbbox(0);
  if (r < 0 && r != -E_RRTLOST) r = fail_remote();
  rrt_errs_free();
  return r < 0 ? r : 0;
}

int rrt_close(const char* name) {
  int conn = rrt_conn(name);
  if (conn < 0) return seterr(E_RRTNONE, name);
  static const uint8_t kEnd[7] = {0, 0, 0, 0, 2, 4, 51};
  int r = w_raw(conn, kEnd, sizeof kEnd);
  if (r >= 0) r = w_flush(conn);
  if (r >= 0) {
    rrt_cbtab();
    rrt_loop(name, kCliNode14_21);
  }
  raz_err();
  rrt_down(name);
  return 0;
}

int optmrd_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  static const char kKw[] = "Optmrd";
  char name[5] = {};
  if (ins->op3 == 0) return seterr(E_INVALID, kKw);
  if (ins->variant == 1) {
    EvalTemp v;
    int r = calchk(&v.v, u, ins->op3);
    if (r < 0) return r;
    if (v.v.type != VT_LONGTEXT) return seterr(E_TYPE, kKw);
    const char16_t* t = v.v.text != nullptr ? wst_buf(v.v.text) : u"";
    for (int k = 0; k < 4 && t[k] != 0; ++k) name[k] = static_cast<char>(t[k]);
  } else {
    int r = exe_chan_name(u, ins->op3, name, kKw);
    if (r < 0) return r;
  }
  if (ins->op1 == 0) {
    int r = rrt_close(name);
    return r < 0 ? r : ins->next;
  }
  if (rrt_conn(name) >= 0) return seterr(E_RRTOPEN, name);
  EvalTemp sv;
  int r = calchk(&sv.v, u, ins->op1);
  if (r < 0) return r;
  if (sv.v.type != VT_LONGTEXT) return seterr(E_TYPE, kKw);
  char server[kServerMax + 1];
  stutoa(server, sv.v.text != nullptr ? wst_buf(sv.v.text) : u"", sizeof server);
  // The list: application, language, user, password (a leading integer
  // passed over); each must be a text.
  EvalTemp ops[4];
  const char16_t* t[4] = {};
  int k = 0;
  bool first = true;
  for (int node = ins->op2; node != 0 && k < 4;) {
    const ExprNode* e = gtep(u, node);
    if (e == nullptr) return seterr(E_INVALID, kKw);
    EvalTemp* v = &ops[k];
    if ((r = calchk(&v->v, u, node)) < 0) return r;
    node = e->next;
    if (first && (v->v.type == VT_INT || v->v.type == VT_DECIMAL)) {
      first = false;
      tmp_free(&v->v);
      v->v = TypedValue{};
      continue;
    }
    first = false;
    if (v->v.type != VT_LONGTEXT) return seterr(E_TYPE, kKw);
    if ((r = val_text(&v->v, 0)) < 0) return r;
    t[k] = wst_buf(v->v.text);
    ++k;
  }
  RrtStart lines{t[0], t[1], t[2], t[3]};
  r = rrt_open(name, server, &lines);
  return r < 0 ? r : ins->next;
}

}  // namespace tmr
