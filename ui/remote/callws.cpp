// callws.cpp - Callws: the fields of two screens sent to a web-services
// server (server kind 11), the fields of a third filled from its answer.
//
//   consrv(L3, 11)
//   WireMessage 0: 1 | WireString L1, L2, T3, T1, T2 | per screen the
//     14-byte size table of its seven expression pools | per screen its
//     entry word (2) ; then each screen's pools (snd_sec)
//   per input screen: Block descriptor (3 words per field variable:
//     element count, the same count, size code), Block values (count,
//     each element's CallValue)
//   <-- code (1), length (2), CallAns head body | Block result (dropped)
//       | Block outputs: taken in order, one entry per element of each
//       field variable of the third screen, stored at the entry's index
//
// NOTES
// - A field variable is walked once, at its first field in visual order
//   (its other occurrences are the same variable); a block field is its
//   block variable.
// - The connection stays open for the next Callws to the same server; a
//   failure that leaves the stream out of step closes it, so the next one
//   connects again.
// - Every entry of the outputs block is checked (index within the
//   variable, no entry cut short) before the first is stored: a refused
//   answer changes nothing.
#include <cstdio>
#include <cstring>

#include "core/connect/connect.h"
#include "core/err/err.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/units/units.h"
#include "core/wire/wire.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/vars/vars.h"
#include "ui/remote/remote.h"
#include "ui/screen_stmts/screen_stmts.h"
#include "ui/screens/screens.h"

namespace tmr {

namespace {

constexpr const char* kKw = "Callws";
constexpr int kScreens = 3;
constexpr int kTextMax = 255;               // characters of each text sent
constexpr int kHeadLead = 8;                // 19 1 and the field designation

// The field variables of a page, each once, in visual order, into *out
// (allocated in `zone`). Returns the count; error 4 (name) for a variable
// of more than one dimension; the memory error.
int page_vars(const ScreenPage* p, ZoneHandle zone, VarDesc*** out) {
  int cap = p->nvars > 0 ? p->nvars : 1;
  auto** vars = static_cast<VarDesc**>(tmg_malloc(zone, sizeof(VarDesc*) * static_cast<size_t>(cap)));
  if (vars == nullptr) return -E_NOMEM;
  int n = 0;
  for (int f = 0; f < p->nfields; ++f) {
    VarDesc* d = p->fields[f].pv != nullptr ? p->fields[f].pv->var : nullptr;
    if (d == nullptr) continue;
    bool seen = false;
    for (int k = 0; k < n && !seen; ++k) seen = vars[k] == d;
    if (seen) continue;
    if (d->ndims > 1) return seterr(E_NOTAVAIL, d->name);
    if (n == cap) return seterr(E_INDEX, kKw);
    vars[n++] = d;
  }
  *out = vars;
  return n;
}

int var_count(const VarDesc* d) { return d->dim > 0 ? d->dim : 1; }

// The descriptor and values blocks of one input screen.
int page_blocks(const ScreenPage* p, ZoneHandle zone, CallBuf* desc, CallBuf* vals) {
  VarDesc** vars = nullptr;
  int n = page_vars(p, zone, &vars);
  if (n < 0) return n;
  int r = cb_put16(desc, 3 * n);
  if (r >= 0) r = cb_put16(vals, 0);
  int nvals = 0;
  for (int i = 0; r >= 0 && i < n; ++i) {
    VarDesc* d = vars[i];
    int count = var_count(d);
    uint8_t w[6];
    wire_put16(w, count);
    wire_put16(w + 2, count);
    w[4] = 0;
    w[5] = d->sizecode;
    r = cb_put(desc, w, 6);
    for (int j = 0; r >= 0 && j < count; ++j) {
      int16_t idx[1] = {static_cast<int16_t>(d->lower + j)};
      EvalTemp v;
      r = ld_var(d, idx, 1, &v.v);
      if (r >= 0) r = put_callval(vals, &v.v);
      ++nvals;
    }
  }
  if (r < 0) return r;
  if (nvals > 65535) return seterr(E_BOUNDS, kKw);
  wire_put16(vals->p, nvals);
  return 0;
}

// Evaluates a text operand into `out` (8-bit, at most 255 characters).
// Error `err` named "Callws" when it is not a text.
int text_of(CodeUnit* u, int node, int err, char out[kTextMax + 1]) {
  out[0] = '\0';
  if (node == 0) return 0;
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(err, kKw);
  stutoa(out, t.v.text != nullptr ? wst_buf(t.v.text) : u"", kTextMax + 1);
  return 0;
}

// Reads a block (4-byte length, bytes) of the answer into the zone.
int read_answer_block(int chan, ZoneHandle zone, uint8_t** out, int* len) {
  uint8_t head[4];
  int r = r_raw(chan, head, 4);
  if (r < 0) return r;
  int32_t n = wire_get32(head);
  if (n < 0 || n > kCallBlockMax) return seterr(E_BADANSWER, kKw);
  *out = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(n) + 1));
  if (*out == nullptr) return -E_NOMEM;
  *len = n;
  return r_raw(chan, *out, n);
}

// The third screen's variables as the outputs block fills them.
struct FillCtx {
  VarDesc* const* vars;
  int nvars;
  int at;        // variable being filled
  int taken;     // its elements taken
  bool check;    // first pass: check, store nothing
};

int fill_out(void* ctx, int, int index, TypedValue* v) {
  auto* f = static_cast<FillCtx*>(ctx);
  while (f->at < f->nvars && f->taken >= var_count(f->vars[f->at])) {
    ++f->at;
    f->taken = 0;
  }
  if (f->at >= f->nvars) return seterr(E_BADANSWER, kKw);  // more entries than elements
  VarDesc* d = f->vars[f->at];
  ++f->taken;
  if (index < 0 || index >= var_count(d)) return seterr(E_BADANSWER, kKw);
  if (f->check) return 0;
  int16_t idx[1] = {static_cast<int16_t>(d->lower + index)};
  return st_var(d, idx, 1, v);
}

// The exchange on connection `chan`. Returns 0, the server's error named
// by its message, or an error of the exchange; *broken says the stream is
// out of step.
int exchange(int chan, ScreenPage* const pages[kScreens], const char* const texts[5],
             ZoneHandle zone, bool* broken) {
  *broken = false;
  uint8_t body[1 + 5 * (4 + 3 * kTextMax + 1) + kScreens * (kSizeTable + 2)];
  int n = 0;
  body[n++] = 1;
  for (int k = 0; k < 5; ++k) n += put_str(body + n, static_cast<int>(sizeof body) - n, texts[k]);
  uint8_t tables[kScreens][kSizeTable];
  int largest = 0;
  for (int s = 0; s < kScreens; ++s) {
    int most = 0;
    int r = sec_siz(&pages[s]->unit, tables[s], &most);
    if (r < 0) return r;
    if (most > largest) largest = most;
    std::memcpy(body + n, tables[s], kSizeTable);
    n += kSizeTable;
  }
  for (int s = 0; s < kScreens; ++s) {
    wire_put16(body + n, pages[s]->unit.entry);
    n += 2;
  }
  CallBuf blocks[4];
  for (CallBuf& b : blocks) {
    int r = cb_init(&b, zone);
    if (r < 0) return r;
  }
  for (int s = 0; s < 2; ++s) {
    int r = page_blocks(pages[s], zone, &blocks[2 * s], &blocks[2 * s + 1]);
    if (r < 0) return r;
  }
  auto* work = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(largest) + 1));
  if (work == nullptr) return -E_NOMEM;
  VarDesc** vars = nullptr;
  int nv = page_vars(pages[2], zone, &vars);
  if (nv < 0) return nv;
  *broken = true;  // from here a failure leaves the stream out of step
  int r = w_msg(chan, 0, n, body);
  for (int s = 0; r >= 0 && s < kScreens; ++s) r = snd_sec(chan, tables[s], &pages[s]->unit, work, largest);
  for (const CallBuf& b : blocks) {
    if (r >= 0) r = w_qlong(chan, b.len);
    if (r >= 0) r = w_qraw(chan, b.p, b.len);
  }
  if (r >= 0) r = w_flush(chan);
  if (r < 0) return r;

  uint8_t head[3];
  if ((r = r_raw(chan, head, 3)) < 0) return r;
  int len = wire_get16u(head + 1);
  auto* ans = static_cast<uint8_t*>(tmg_malloc(zone, static_cast<size_t>(len) + 1));
  if (ans == nullptr) return -E_NOMEM;
  if ((r = r_raw(chan, ans, len)) < 0) return r;
  uint8_t *res, *outs;
  int rn = 0, on = 0;
  if ((r = read_answer_block(chan, zone, &res, &rn)) < 0) return r;
  if ((r = read_answer_block(chan, zone, &outs, &on)) < 0) return r;
  *broken = false;  // the whole answer was read
  return ws_fill(ans, len, outs, on, vars, nv);
}

}  // namespace

int ws_fill(const uint8_t* head, int hlen, const uint8_t* outs, int olen, VarDesc* const* vars,
            int nvars) {
  if (hlen < kHeadLead || head[0] != 19 || head[1] != 1) return seterr(E_BADANSWER, kKw);
  CallHead h;
  int r = ca_head_get(head + kHeadLead, hlen - kHeadLead, &h);
  if (r < 0) return r;
  if (h.err != 0) {
    char16_t msg[256];
    if (u8ntow(msg, h.msg, static_cast<int>(std::strlen(h.msg)), 256) < 0) msg[0] = 0;
    return seterrw(h.err > 0 ? h.err : E_BADANSWER, msg);
  }
  FillCtx ctx{vars, nvars, 0, 0, true};
  if ((r = ca_outs(outs, olen, fill_out, &ctx)) < 0) return r;
  ctx = FillCtx{vars, nvars, 0, 0, false};
  r = ca_outs(outs, olen, fill_out, &ctx);
  return r < 0 ? r : 0;
}

int callws_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  ScreenPage* pages[kScreens] = {};
  int count = 0;
  for (int n = ins.op2; n != 0; n = gtep(u, n)->next) {
    if (count == kScreens) break;
    int p = stmt_page(u, gtep(u, n)->code, kKw);
    if (p < 0) return p;
    pages[count++] = pg_at(p);
  }
  if (count < kScreens) return seterr(E_PARAMS, kKw);
  // The optional texts T1, T2, T3, then L1, L2, L3 of the main list.
  char opt[3][kTextMax + 1] = {};
  if (ins.op3 != 0) {
    const ExprNode* a = gtep(u, ins.op3);
    const int nodes[3] = {a->oper, a->first, a->second};
    for (int k = 0; k < 3; ++k) {
      int r = text_of(u, nodes[k], E_TYPE, opt[k]);
      if (r < 0) return r;
    }
  }
  char list[3][kTextMax + 1] = {};
  int n = ins.op1;
  for (int k = 0; k < 3; ++k) {
    if (n == 0) return seterr(E_ARGKIND, kKw);
    int r = text_of(u, n, E_ARGKIND, list[k]);
    if (r < 0) return r;
    n = gtep(u, n)->next;
  }
  int chan = -1;
  int r = consrv(list[2], kKindStmwss, nullptr, &chan);
  if (r < 0) return r;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -E_NOMEM;
  const char* const texts[5] = {list[0], list[1], opt[2], opt[0], opt[1]};
  bool broken = false;
  r = exchange(chan, pages, texts, zone, &broken);
  tmg_free(zone);
  if (broken && chnptr(chan) != nullptr) {
    int16_t last = err_last();
    int32_t first = err_first();
    clscnx(chan);
    chnfree(chan);
    raz_err();
    if (first != 0) seterr(first, nullptr);
    set_err_last(last);
  }
  return r < 0 ? r : ins.next;
}

}  // namespace tmr
