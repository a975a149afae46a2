// wsreq.cpp - serving calls: exe_wsreq reads one request from the client
// channel, binds its arguments to variables ARGUMENT0, ARGUMENT1... of a
// class of its own, calls the label and answers (CallAns); Execws waits
// on the client while the client sends calls.
//
//   target (from the answer) --> Block descriptor --> Block values
//   --> class "L" + ARGUMENTk (change-recording accessor) --> call_labx
//   --> head (error, line, process, flag, message) --> Block result
//   --> Block outputs (the changed elements, in order) --> flush
//
// NOTES
// - A request that cannot be read is answered with its error and the 12
//   bytes of an empty result and outputs; a call that fails is answered
//   with its error, its result and the elements it changed; a block is always read whole by
//   its length, so the client channel stays in step.
// - A store marks an element only when its stored bytes change.
// - The endless form of Execws (its dialog ended with 53 or 54 by a key
//   handler) gives every call the code of the first: the result of the
//   previous call is no request code. It ends when the client channel
//   fails (g_lost); a call that fails is answered and the next one read.
// - Calls nest (a called label may wait on the client, which may send a
//   call): each call has its own records; the current ones are put back
//   when it ends.
#include <cstdio>
#include <cstring>

#include "core/err/err.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/wire/wire.h"
#include "lang/builtins/builtins.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/messages/messages.h"
#include "ui/remote/remote.h"
#include "ui/screens/screens.h"

namespace tmr {

namespace {


// The change record of one argument variable.
struct WsArg {
  uint8_t* store;   // the elements' storage
  uint8_t* marks;   // one byte per element
  int count;
  int esize;
  int type;
  int k;
  int any;          // some element changed
};

struct WsCall {
  WsArg args[kCallArgsMax];
  int nargs;
};

WsCall* g_cur = nullptr;

WsArg* arg_of(const VarDesc* d) {
  if (g_cur == nullptr) return nullptr;
  for (int k = 0; k < g_cur->nargs; ++k)
    if (g_cur->args[k].store == d->addr) return &g_cur->args[k];
  return nullptr;
}

// The change-recording accessor of ARGUMENTk.
int acc_wsarg(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  WsArg* a = arg_of(d);
  if (a == nullptr) return seterr(E_INVALID, d->name);
  if (value == nullptr && work == nullptr && n == 0) {
    std::memset(a->store, 0, static_cast<size_t>(a->esize) * a->count);
    std::memset(a->marks, 1, static_cast<size_t>(a->count));
    a->any = 1;
    return 0;
  }
  uint8_t* p = adr_var(d, idx, n);
  if (p == nullptr) return -err_last();
  int i = static_cast<int>((p - a->store) / a->esize);
  if (i < 0 || i >= a->count) return seterr(E_INDEX, d->name);
  if (value != nullptr && work == nullptr) return ld_val(value, p, d->type, d->sizecode, 0);
  uint8_t tmp_small[512];
  uint8_t* tmp = a->esize <= static_cast<int>(sizeof tmp_small)
                     ? tmp_small
                     : static_cast<uint8_t*>(tmg_dmalloc(static_cast<size_t>(a->esize)));
  if (tmp == nullptr) return -E_NOMEM;
  std::memset(tmp, 0, static_cast<size_t>(a->esize));
  int r = 0;
  if (value != nullptr) {
    // A copy is converted, never the caller's value.
    *work = *value;
    work->text = nullptr;
    if (value->type == VT_LONGTEXT) {
      r = val_text(work, 0);
      if (r >= 0) r = wst_set(work->text, value->text != nullptr ? wst_buf(value->text) : u"");
    }
    if (r >= 0) r = st_val(tmp, d->type, d->sizecode, work, 0);
  }
  if (r >= 0 && std::memcmp(tmp, p, static_cast<size_t>(a->esize)) != 0) {
    std::memcpy(p, tmp, static_cast<size_t>(a->esize));
    a->marks[i] = 1;
    a->any = 1;
  }
  if (tmp != tmp_small) tmg_dmemfree(tmp);
  return r < 0 ? r : 0;
}

// Reads a block (4-byte length, bytes) from the client's answers into the
// zone. A block above kCallBlockMax is read and dropped: error 30.
// Set when the client channel failed or can no longer be followed.
bool g_lost = false;

int read_request_block(int chan, ZoneHandle zone, uint8_t** out, int* len) {
  uint8_t head[4];
  int r = r_raw(chan, head, 4);
  if (r < 0) {
    g_lost = true;
    return r;
  }
  int32_t n = wire_get32(head);
  if (n < 0) {
    g_lost = true;  // nothing tells where the next block starts
    return seterr(E_BADANSWER, "exe_wsreq");
  }
  if (n > kCallBlockMax) {
    uint8_t piece[1024];
    for (int32_t left = n; left > 0;) {
      int take = left < 1024 ? left : 1024;
      if ((r = r_raw(chan, piece, take)) < 0) {
        g_lost = true;
        return r;
      }
      left -= take;
    }
    return seterr(E_BADANSWER, "exe_wsreq");
  }
  *out = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(n) + 1));
  if (*out == nullptr) return -E_NOMEM;
  *len = n;
  r = r_raw(chan, *out, n);
  if (r < 0) g_lost = true;
  return r;
}

// Process and label of a target: between the first "." and the first ":",
// and after the ":"; without a point the process runs from the start.
void split_target(const char* t, char* proc, int psize, char* label, int lsize) {
  const char* dot = std::strchr(t, '.');
  const char* from = dot != nullptr ? dot + 1 : t;
  const char* colon = std::strchr(from, ':');
  int pn = colon != nullptr ? static_cast<int>(colon - from) : static_cast<int>(std::strlen(from));
  std::snprintf(proc, static_cast<size_t>(psize), "%.*s", pn, from);
  std::snprintf(label, static_cast<size_t>(lsize), "%s", colon != nullptr ? colon + 1 : "");
}

// Reads the request and binds its arguments. Returns the argument count.
int read_request(int chan, ZoneHandle zone, const uint8_t* part, int len, char* target, int cls,
                 WsCall* call, ArgRec* recs) {
  const uint8_t* t;
  int tn;
  int r = get_wstr(part, len, &t, &tn);
  if (r < 0) return r;
  if (tn > kCallTargetMax * 3) tn = kCallTargetMax * 3;
  char u8[kCallTargetMax * 3 + 1];
  std::memcpy(u8, t, static_cast<size_t>(tn));
  u8[tn] = 0;
  u8toa(target, u8, kCallTargetMax + 1);
  uint8_t *desc, *vals;
  int dn = 0, vn = 0;
  int rd = read_request_block(chan, zone, &desc, &dn);
  int rv = read_request_block(chan, zone, &vals, &vn);  // read in every case: the stream stays in step
  if (rd < 0) return rd;
  if (rv < 0) return rv;
  int words = chnver(chan) > kCallLevelTyped ? 4 : 3;
  CallArg args[kCallArgsMax];
  int n = call_desc(desc, dn, words, args);
  if (n < 0) return n;
  int at = 0;
  if ((r = call_vals(vals, vn, args, n, &at)) < 0) return r;
  // Old peers: the type of the first value.
  if (words == 3) {
    int k = at;
    for (int i = 0; i < n; ++i) {
      if (args[i].sent > 0 && k < vn) args[i].type = vals[k] + 256;
      for (int j = 0; j < args[i].sent; ++j) {
        EvalTemp v;
        int used = 0;
        if ((r = get_callval(vals + k, vn - k, &v.v, &used)) < 0) return r;
        k += used;
      }
      if (args[i].type == 256 || typconv(args[i].type) < 0) return seterr(E_BADANSWER, "exe_wsreq");
    }
  }
  call->nargs = 0;
  for (int i = 0; i < n; ++i) {
    CallArg& a = args[i];
    int k = a.sizcode;
    if (a.type == VT_TEXT16 && k == 0) k = 255;
    int esize = valsiz(a.type, k);
    if (esize <= 0 || static_cast<int64_t>(esize) * a.count > kCallBlockMax)
      return seterr(E_BADANSWER, "exe_wsreq");
    WsArg& w = call->args[i];
    w.store = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(esize) * a.count));
    w.marks = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(a.count)));
    if (w.store == nullptr || w.marks == nullptr) return -E_NOMEM;
    std::memset(w.store, 0, static_cast<size_t>(esize) * a.count);
    w.count = a.count;
    w.esize = esize;
    w.type = a.type;
    w.k = k;
    call->nargs = i + 1;
    char name[16];
    std::snprintf(name, sizeof name, "ARGUMENT%d", i);
    if ((r = add_var(cls, name, a.type, k, a.count, w.store, acc_wsarg)) < 0) return r;
    for (int j = 0; j < a.sent; ++j) {
      EvalTemp v;
      int used = 0;
      if ((r = get_callval(vals + at, vn - at, &v.v, &used)) < 0) return r;
      at += used;
      if (v.v.type != VT_EMPTY && (r = st_val(w.store + static_cast<size_t>(j) * esize, a.type, k, &v.v, 0)) < 0)
        return r;
    }
    std::memset(w.marks, 0, static_cast<size_t>(a.count));
    w.any = 0;
  }
  for (int i = 0; i < n; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "ARGUMENT%d", i);
    VarDesc* d = nullptr;
    if ((r = fnd_varer(cls, name, &d)) < 0) return r;
    ArgRec& rec = recs[i];
    std::memset(static_cast<void*>(&rec), 0, sizeof rec);
    rec.desc = d;
    rec.mode = kArgByRef;
    rec.ndims = 1;
    rec.first[0] = 0;
    rec.count[0] = static_cast<uint16_t>(args[i].count);
  }
  std::memset(static_cast<void*>(&recs[n]), 0, sizeof recs[n]);
  return n;
}

// The text of errp or errm as UTF-8.
void err_text(int (*fn)(char16_t*, int), char* out, int size) {
  char16_t w[kCallTextMax / 3];
  fn(w, static_cast<int>(sizeof w / sizeof w[0]));
  wtou8(out, w, size, nullptr);
}

// Sends the answer: the head, then the result and outputs blocks (or the
// 12 bytes of none).
int answer(int chan, ZoneHandle zone, int err, int failed, TypedValue* result, const WsCall* call,
           bool blocks) {
  CallHead h{};
  h.err = err;
  h.failed = failed;
  if (err != 0) {
    EvalTemp line;
    errl_f(&line.v, nullptr, nullptr);
    h.line = line.v.type == VT_INT ? line.v.integer : 0;
    err_text(errp_u, h.proc, sizeof h.proc);
    err_text(errm_u, h.msg, sizeof h.msg);
  }
  uint8_t head[kCallHeadMax];
  int hn = ca_head_put(head, sizeof head, &h);
  if (hn < 0) return hn;
  int r = w_msg(chan, 0, hn, head);
  if (r < 0) return r;
  if (!blocks) {
    static const uint8_t kNone[12] = {0, 0, 0, 2, 0, 0, 0, 0, 0, 2, 0, 0};
    r = w_qraw(chan, kNone, sizeof kNone);
    return r < 0 ? r : w_flush(chan);
  }
  CallBuf res, outs;
  if ((r = cb_init(&res, zone)) < 0 || (r = cb_init(&outs, zone)) < 0) return r;
  TypedValue empty{};
  if ((r = put_callval(&res, result != nullptr ? result : &empty)) < 0) return r;
  int count = 0;
  if ((r = cb_put16(&outs, 0)) < 0) return r;
  for (int k = 0; k < call->nargs; ++k) {
    const WsArg& a = call->args[k];
    for (int i = 0; a.any && i < a.count; ++i) {
      if (!a.marks[i]) continue;
      EvalTemp v;
      if ((r = ld_val(&v.v, a.store + static_cast<size_t>(i) * a.esize, a.type, a.k, 0)) < 0) return r;
      if ((r = cb_put16(&outs, k)) < 0 || (r = cb_put16(&outs, i)) < 0) return r;
      if ((r = put_callval(&outs, &v.v)) < 0) return r;
      ++count;
    }
  }
  wire_put16(outs.p, count);
  if ((r = w_qlong(chan, res.len)) < 0 || (r = w_qraw(chan, res.p, res.len)) < 0) return r;
  if ((r = w_qlong(chan, outs.len)) < 0 || (r = w_qraw(chan, outs.p, outs.len)) < 0) return r;
  return w_flush(chan);
}

}  // namespace

int exe_wsreq(int code, const uint8_t* part, int len) {
  g_lost = false;
  int chan = cli_chan();
  if (chnptr(chan) == nullptr) {
    g_lost = true;
    return seterr(E_CHANNEL, "exe_wsreq");
  }
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -E_NOMEM;
  auto* call = static_cast<WsCall*>(tmg_malloc(zone, sizeof(WsCall)));
  auto* recs = static_cast<ArgRec*>(tmg_malloc(zone, sizeof(ArgRec) * (kCallArgsMax + 1)));
  if (call == nullptr || recs == nullptr) {
    tmg_free(zone);
    return -E_NOMEM;
  }
  std::memset(static_cast<void*>(call), 0, sizeof *call);
  raz_err();  // the answer reports this call's errors only
  WsCall* saved = g_cur;
  g_cur = call;
  char target[kCallTargetMax + 1] = "";
  int rc = 0;
  int cls = cre_class(zone, "L", kClassPlain, 0, kCallArgsMax, 1);
  int n = cls < 0 ? cls : read_request(chan, zone, part, len, target, cls, call, recs);
  EvalTemp result;
  int failed = 0;
  bool blocks = n >= 0;
  if (n < 0) {
    rc = n;
  } else {
    char proc[kCallTargetMax + 1], label[kCallTargetMax + 1];
    split_target(target, proc, sizeof proc, label, sizeof label);
    if (proc[0] == 0) {
      rc = seterr(E_NOPROC, target);
    } else {
      rc = call_labx(nullptr, proc, label, recs, code == 54 ? &result.v : nullptr);
    }
    failed = rc < 0 ? 1 : 0;
  }
  int err = rc < 0 ? (err_last() != 0 ? err_last() : -rc) : 0;
  // A call that fails still sends its result and outputs: what the label
  // changed before failing reaches the caller with the error.
  int w = answer(chan, zone, err, failed, code == 54 ? &result.v : nullptr, call, blocks);
  if (cls > 0) {
    // The class goes with the zone: its table entry is given back first.
    rel_class(cls);
  }
  g_cur = saved;
  tmg_free(zone);
  if (w < 0) g_lost = true;
  if (n < 0) return n;
  if (rc < 0) return rc;
  return w < 0 ? w : 0;
}

int execws_i(CodeUnit* u, int i) {
  (void)u;
  (void)i;
  FieldDesig none{};
  uint8_t msg[64];
  int len = zon_msg(msg, sizeof msg, reinterpret_cast<const uint8_t*>(&none));
  if (len < 0) return len;
  EvalTemp value;
  uint8_t desig[18] = {};
  // The answer's part after its designation: its length (2 bytes), then
  // the bytes when they fit (a target of 255 characters in UTF-8).
  static uint8_t data[2 + 4 + 3 * kCallTargetMax];
  // The dialog: calls that the client sends are served while it waits
  // (exe_wsreq from the event wait); a key handler may end it with 53/54.
  int code = key_loop(nullptr, msg, len, &value.v, desig, data, sizeof data);
  if (code < 0) return code;
  if (code != 53 && code != 54) return seterr(E_NOTAVAIL, "");
  int n = wire_get16u(data);
  if (n > static_cast<int>(sizeof data) - 2) return seterr(E_BADANSWER, "Execws");
  uint8_t part[sizeof data];
  std::memcpy(part, data + 2, static_cast<size_t>(n));
  // Calls without end on that target, each reading its own blocks, every
  // one with the code of the first; a call that fails is answered and the
  // next one read, until the client channel fails.
  for (;;) {
    int r = exe_wsreq(code, part, n);
    if (g_lost) return r < 0 ? r : seterr(E_CHANNEL, "Execws");
    raz_err();
  }
}

}  // namespace tmr
