// calliu.cpp - calling a label in another session: Calliu and funciu,
// through the session's own client (17/11) or in a remote runtime opened
// by Optmrd (a call request in the client's answer format, then the loop
// up to the end of the call, 19/1).
//
//   arguments (ev_argsf) --> descriptor + values blocks
//   client:  WireMessage 17 11 | the field operand's designation (of no
//            field without one) | target, Block, Block --> the
//            client's answer (value, values, body whose head is a CallAns
//            head from its error on) --> Block result --> Block outputs
//   remote:  0 0 | 0 | length | 4 53/54 | no field | target, Block, Block
//            --> rrt_loop(176) --> Block result --> Block outputs
//   outputs: each changed element stored back into the variable passed
//
// NOTES
// - The field operand is a variable of a screen of this session
//   (zon_ref): only a call through the session's client carries its
//   designation.
// - A binary result outlives the call's zone in a buffer of its own, which
//   the next binary result replaces (the convention of a binary read from
//   a channel, which lives in the channel's scratch buffer).
// - A client below level 65 takes no calls: Calliu does nothing and
//   funciu is 0, nothing is sent.
// - An output's argument and index are checked against the call's own
//   arguments: an entry for an argument passed by value is passed over, an
//   index beyond the range passed is error 30. Every entry is checked
//   before any is stored.
#include <cstdio>
#include <cstring>

#include "core/err/err.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/wire/wire.h"
#include "data/seq/seq.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/messages/messages.h"
#include "ui/remote/remote.h"
#include "ui/screen_stmts/screen_stmts.h"
#include "ui/screens/screens.h"

namespace tmr {

namespace {

constexpr int kLevelCalls = 65;    // the client serves calls from this level
constexpr int kDesigMax = 4 + 14 + 4;  // the old form: a text of 14 bytes, two numbers

// One argument of the call being made.
struct OutArg {
  ArgRec* rec;    // null: passed by value
  int count;      // elements passed
};

// The indexes of element j of a by-reference range (last dimension
// fastest).
void elem_idx(const ArgRec* a, int j, int16_t* idx) {
  for (int d = a->ndims - 1; d >= 0; --d) {
    int c = a->count[d] > 0 ? a->count[d] : 1;
    idx[d] = static_cast<int16_t>(a->first[d] + j % c);
    j /= c;
  }
}

int range_count(const ArgRec* a) {
  int64_t n = 1;
  for (int d = 0; d < a->ndims; ++d) n *= a->count[d] > 0 ? a->count[d] : 1;
  return n > kCallElemsMax ? -1 : static_cast<int>(n);
}

// Storage type and size code a value travels under.
void val_kind(TypedValue* v, int* type, int* k) {
  switch (v->type) {
    case VT_LONGTEXT: {
      int n = v->text != nullptr ? wst_len(v->text) : 0;
      *type = VT_LONGTEXT;
      *k = sizcod(VT_LONGTEXT, 4 + 2 * n + 2);
      return;
    }
    case VT_BINARY: {
      int n = v->binary != nullptr ? wire_get32(v->binary) : 0;
      *type = VT_BINARY;
      *k = sizcod(VT_BINARY, 4 + (n > 0 ? n : 0));
      return;
    }
    case VT_DATE: *type = VT_DATE, *k = 3; return;
    case VT_DECIMAL: *type = VT_DECIMAL, *k = 0; return;
    case VT_DOUBLE: *type = VT_DOUBLE, *k = 0; return;
    case VT_EMPTY: *type = VT_INT, *k = 0; return;
    default: *type = VT_INT, *k = 0; return;
  }
}

// Builds the descriptor and values blocks of the arguments.
int build_blocks(ArgRec* recs, int n, CallBuf* desc, CallBuf* vals, OutArg* outs) {
  int r = cb_put16(desc, 4 * n);
  int nvals = 0;
  if (r >= 0) r = cb_put16(vals, 0);
  for (int i = 0; r >= 0 && i < n; ++i) {
    ArgRec* a = &recs[i];
    if (a->mode == kArgByRef) {
      if (a->desc == nullptr) return seterr(E_ARGKIND, "Calliu");
      int count = range_count(a);
      if (count < 0) return seterr(E_INDEX, a->desc->name);
      outs[i] = {a, count};
      cb_put16(desc, count);
      cb_put16(desc, count);
      cb_put16(desc, a->desc->sizecode);
      r = cb_put16(desc, a->desc->type);
      for (int j = 0; r >= 0 && j < count; ++j) {
        int16_t idx[kVarMaxDims] = {};
        elem_idx(a, j, idx);
        EvalTemp v;
        r = ld_var(a->desc, idx, a->ndims, &v.v);
        if (r >= 0) r = put_callval(vals, &v.v);
        ++nvals;
      }
    } else {
      outs[i] = {nullptr, 1};
      int type, k;
      val_kind(&a->value, &type, &k);
      cb_put16(desc, 1);
      cb_put16(desc, 1);
      cb_put16(desc, k);
      r = cb_put16(desc, type);
      if (r >= 0) r = put_callval(vals, &a->value);
      ++nvals;
    }
  }
  if (r < 0) return r;
  if (nvals > 65535) return seterr(E_BOUNDS, "Calliu");
  wire_put16(vals->p, nvals);
  return 0;
}

int send_blocks(int chan, const CallBuf* desc, const CallBuf* vals) {
  int r = w_qlong(chan, desc->len);
  if (r >= 0) r = w_qraw(chan, desc->p, desc->len);
  if (r >= 0) r = w_qlong(chan, vals->len);
  if (r >= 0) r = w_qraw(chan, vals->p, vals->len);
  return r < 0 ? r : w_flush(chan);
}

// Reads a block (4-byte length, bytes) with the reader `rd` (the reply
// stream of the client, the request stream of a remote runtime).
int read_block_with(int chan, int (*rd)(int, void*, int), ZoneHandle zone, uint8_t** out, int* len) {
  uint8_t head[4];
  int r = rd(chan, head, 4);
  if (r < 0) return r;
  int32_t n = wire_get32(head);
  if (n < 0 || n > kCallBlockMax) return seterr(E_BADANSWER, "Calliu");
  *out = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(n) + 1));
  if (*out == nullptr) return -E_NOMEM;
  *len = n;
  return rd(chan, *out, n);
}

int rd_reply(int c, void* b, int n) { return r_raw(c, b, n); }
int rd_request(int c, void* b, int n) { return r_qraw(c, b, n); }

struct StoreCtx {
  OutArg* outs;
  int nargs;
  bool check;  // first pass: check every entry, store nothing
};

int store_out(void* ctx, int arg, int index, TypedValue* v) {
  auto* s = static_cast<StoreCtx*>(ctx);
  if (!s->check) {
    char line[64];
    std::snprintf(line, sizeof line, "Rang: %d \nIndex: %d \nType: %d \n", arg, index, v->type);
    tratxt(line, kRrtTrace);
  }
  if (arg < 0 || arg >= s->nargs) return seterr(E_BADANSWER, "Calliu");
  const OutArg& o = s->outs[arg];
  if (o.rec == nullptr) return 0;  // passed by value: nothing to store
  if (index < 0 || index >= o.count) return seterr(E_BADANSWER, "Calliu");
  if (s->check) return 0;
  int16_t idx[kVarMaxDims] = {};
  elem_idx(o.rec, index, idx);
  return st_var(o.rec->desc, idx, o.rec->ndims, v);
}

// The binary result of the last call: a binary given as funciu's result
// lives here until the next call gives one (as a binary read from a
// channel lives in its scratch buffer).
uint8_t* g_result_bin = nullptr;

// Copies binary v (its 4-byte length and bytes) into the result buffer and
// points v at it. 0 or the memory error.
int keep_binary(TypedValue* v) {
  int32_t n = v->binary != nullptr ? wire_get32(v->binary) : 0;
  if (n < 0) return seterr(E_BADANSWER, "funciu");
  auto* b = static_cast<uint8_t*>(tmg_dmalloc(static_cast<size_t>(n) + 4));
  if (b == nullptr) return -E_NOMEM;
  if (v->binary != nullptr) std::memcpy(b, v->binary, static_cast<size_t>(n) + 4);
  else std::memset(b, 0, 4);
  if (g_result_bin != nullptr) tmg_dmemfree(g_result_bin);
  g_result_bin = b;
  v->binary = b;
  v->integer = n + 4;
  return 0;
}

// The result block into *result (when wanted), then the outputs.
int read_results(int chan, int (*rd)(int, void*, int), ZoneHandle zone, TypedValue* result,
                 OutArg* outs, int nargs) {
  uint8_t* p;
  int n;
  int r = read_block_with(chan, rd, zone, &p, &n);
  if (r < 0) return r;
  if (result != nullptr) {
    int used = 0;
    EvalTemp v;
    if ((r = get_callval(p, n, &v.v, &used)) < 0) return r;
    // A binary points into the block, which goes with the call: it is
    // kept in the result buffer.
    if (v.v.type == VT_BINARY && (r = keep_binary(&v.v)) < 0) return r;
    tmp_free(result);
    *result = v.v;
    v.v = TypedValue{};
  }
  tratxt("Reading the output parameters: \n", kRrtTrace);
  if ((r = read_block_with(chan, rd, zone, &p, &n)) < 0) {
    traerr(0, kRrtTrace);
    return r;
  }
  tratxt("Segment Read: \n", kRrtTrace);
  trahex(p, n, kRrtTrace);
  tratxt("Dumping Output Parameters: \n", kRrtTrace);
  // Every entry is checked before the first is stored: a refused answer
  // changes nothing.
  StoreCtx ctx{outs, nargs, true};
  r = ca_outs(p, n, store_out, &ctx);
  if (r >= 0) {
    char line[48];
    std::snprintf(line, sizeof line, "Nb. output values: %d \n", r);
    tratxt(line, kRrtTrace);
    ctx.check = false;
    r = ca_outs(p, n, store_out, &ctx);
  }
  return r < 0 ? r : 0;
}

// The designation of the field of variable node `field` in the client's
// encoding into out (room bytes); with no field operand, the designation
// of no field. Returns its length or zon_ref's error.
int field_desig(CodeUnit* u, int field, uint8_t* out, int room) {
  FieldDesig d{};
  if (field != 0) {
    int page = 0, fld = 0;
    int r = zon_ref(u, field, &page, &fld);
    if (r < 0) return r;
    ScreenPage* p = pg_at(page);
    PageField* f = &p->fields[fld - 1];
    d = fld_desig(p, fld_block(p, f), f);
  }
  int n = desig_encoder()(out, room, &d);
  return n > 0 ? n : seterr(E_BOUNDS, "Calliu");
}

// The call through the session's own client, `desig` the designation of
// its field (dn bytes).
int cli_calliu(const char* target, const uint8_t* desig, int dn, const CallBuf* desc,
               const CallBuf* vals) {
  int chan = cli_chan();
  uint8_t body[2 + kDesigMax + 4 + 3 * kCallTargetMax];
  body[0] = 17;
  body[1] = 11;
  std::memcpy(body + 2, desig, static_cast<size_t>(dn));
  int n = 2 + dn;
  n += put_str(body + n, static_cast<int>(sizeof body) - n, target);
  int r = w_msg(chan, 0, n, body);
  if (r >= 0) r = send_blocks(chan, desc, vals);
  if (r < 0) return r;
  EvalTemp v;
  if ((r = r_val(chan, &v.v)) < 0) return r;
  if (chnver(chan) > kCallLevelTyped) {
    uint8_t count = 0;
    if ((r = r_byte(chan, &count)) < 0) return r;
    for (int i = 0; i < count; ++i) {
      EvalTemp extra;
      if ((r = r_val(chan, &extra.v)) < 0) return r;
    }
  }
  uint8_t head[2];
  if ((r = r_raw(chan, head, 2)) < 0) return r;
  int len = wire_get16u(head);
  static uint8_t ans[0x10000];
  if ((r = r_raw(chan, ans, len)) < 0) return r;
  if (len < 2) return seterr(E_BADANSWER, "Calliu");
  int code = wire_get16u(ans);
  if (code >= kRrtCodeBase) code -= kRrtCodeBase;
  if (len >= 8) {
    CallHead h;
    if ((r = ca_head_get(ans + 8, len - 8, &h)) < 0) return r;
    if (h.err != 0) {
      char16_t msg[256];
      if (u8ntow(msg, h.msg, static_cast<int>(std::strlen(h.msg)), 256) < 0) msg[0] = 0;
      if ((r = rrt_err(h.err, u"", msg)) < 0) return r;
    }
  }
  return code;
}

// The call in the remote runtime of channel `name`.
int rrt_calliu(const char* name, int conn, bool want, const char* target, const CallBuf* desc,
               const CallBuf* vals) {
  uint8_t body[8 + 4 + 3 * kCallTargetMax];
  wire_put16(body, kRrtCodeBase + (want ? 54 : 53));
  std::memset(body + 2, 0, 6);  // no field
  int n = 8 + put_str(body + 8, sizeof body - 8, target);
  uint8_t head[5] = {0, 0, 0, 0, 0};
  wire_put16(head + 3, n);
  int r = w_raw(conn, head, 5);
  if (r >= 0) r = w_raw(conn, body, n);
  if (r >= 0) r = send_blocks(conn, desc, vals);
  if (r < 0) {
    rrt_down(name);
    return r;
  }
  rrt_cbtab();
  CliCallback was = RemCb[120];
  RemCb[120] = rrt_empty7;  // 14/12 while a remote call runs
  r = rrt_loop(name, 176);
  RemCb[120] = was;
  return r;
}

}  // namespace

int exe_calliu(TypedValue* result, CodeUnit* u, int field, int target, int args,
               const char* channel) {
  static const char kKw[] = "Calliu";
  char name[5] = {};
  if (channel != nullptr) std::snprintf(name, sizeof name, "%s", channel);
  const ExprNode* tn = gtep(u, target);
  if (name[0] == 0 && tn != nullptr && tn->next != 0) {
    EvalTemp c;
    int r = calchk(&c.v, u, tn->next);
    if (r < 0) return r;
    if (c.v.type != VT_LONGTEXT) return seterr(E_TYPE, result != nullptr ? "funciu" : kKw);
    const char16_t* t = c.v.text != nullptr ? wst_buf(c.v.text) : u"";
    for (int k = 0; k < 4 && t[k] != 0; ++k) name[k] = static_cast<char>(t[k]);
  }
  int conn = -1;
  if (name[0] != 0) {
    conn = rrt_conn(name);
    if (conn < 0) return seterr(E_RRTNONE, name);
  }
  // A field operand names a field of a screen of this session: only the
  // session's client knows it; a remote runtime gets no field.
  uint8_t desig[kDesigMax];
  int dn = field_desig(u, conn < 0 ? field : 0, desig, sizeof desig);
  if (dn < 0) return dn;
  char text[kCallTargetMax + 1] = "";
  {
    EvalTemp t;
    if (target == 0 || calchk(&t.v, u, target) < 0 || t.v.type != VT_LONGTEXT) {
      raz_err();
    } else {
      stutoa(text, t.v.text != nullptr ? wst_buf(t.v.text) : u"", sizeof text);
    }
  }
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -E_NOMEM;
  ArgRec* recs = nullptr;
  int n = args != 0 ? ev_argsf(u, args, ST_CALLIU, &recs) : 0;
  if (n < 0 || n > kCallArgsMax) {
    if (n > 0) free_args(recs);
    if (recs != nullptr) frm_give(recs);
    tmg_free(zone);
    return n < 0 ? n : seterr(E_PARAMS, kKw);
  }
  OutArg outs[kCallArgsMax];
  CallBuf desc, vals;
  int r = cb_init(&desc, zone);
  if (r >= 0) r = cb_init(&vals, zone);
  if (r >= 0) r = build_blocks(recs, n, &desc, &vals, outs);
  if (r >= 0) r = rrt_errs_new();
  if (r >= 0) {
    r = conn >= 0 ? rrt_calliu(name, conn, result != nullptr, text, &desc, &vals)
                  : cli_calliu(text, desig, dn, &desc, &vals);
    if (r < 0 && conn >= 0 && r != -E_RRTLOST) {
      char16_t errs[kRrtErrsSize];
      rrt_errs(errs);
      raz_err();
      r = seterrw(E_REMOTE, errs);
    }
  }
  if (r >= 0) {
    int chan = conn >= 0 ? conn : cli_chan();
    r = read_results(chan, conn >= 0 ? rd_request : rd_reply, zone, result, outs, n);
    if (r < 0 && conn >= 0) rrt_down(name);
  }
  if (r >= 0 && rrt_errn() > 0) {
    char16_t errs[kRrtErrsSize];
    rrt_errs(errs);
    r = seterrw(E_REMOTE, errs);
  }
  rrt_errs_free();
  if (recs != nullptr) {
    free_args(recs);
    frm_give(recs);
  }
  tmg_free(zone);
  return r < 0 ? r : 0;
}

int calliu_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  char name[5] = {};
  int r = exe_chan_name(u, ins->variant, name, "Calliu");
  if (r < 0) return r;
  const ExprNode* tn = gtep(u, ins->op2);
  bool named = name[0] != 0 || (tn != nullptr && tn->next != 0);
  if (!named && cli_level() < kLevelCalls) return ins->next;
  r = exe_calliu(nullptr, u, ins->op1, ins->op2, ins->op3, name);
  return r < 0 ? r : ins->next;
}

int funciu_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  char name[5] = {};
  int r = exe_chan_name(u, n->vtype, name, "funciu");
  if (r < 0) return r;
  const ExprNode* tn = gtep(u, n->first);
  bool named = name[0] != 0 || (tn != nullptr && tn->next != 0);
  if (!named && cli_level() < kLevelCalls) {  // a client that takes no calls: 0
    tmp_free(v);
    return val_setint(v, 0);
  }
  EvalTemp result;
  r = exe_calliu(&result.v, u, n->oper, n->first, n->second, name);
  if (r < 0) return r;
  tmp_free(v);
  *v = result.v;
  result.v = TypedValue{};
  return 0;
}

}  // namespace tmr
