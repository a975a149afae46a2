// key_dispatch.cpp - handing control to the process while a screen is
// active: field events, actions run one level deeper, the key dispatch
// loop, and the screen variables published to them.
//
//   key_loop: wait (cli_wait) --> code
//     an answer naming a list of this box --> the list layer
//                 (set_list_event_fn): more rows, a row chosen; with
//                 no context, 38 and 45 naming a list of the box the
//                 answer designates
//     code < 256: Onkey label of the code, else KeyHandlers[code]
//                 --> run_action --> value changed: sent again
//                 mkstat >= 1024 --> code = mkstat - 1024
//     255 --> wait again; else return the code
#include <cstring>

#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "ui/channel/channel.h"
#include "ui/decode/decode.h"
#include "ui/screens/screens.h"
#include "ui/screens/screens_internal.h"

namespace tmr {
namespace {

int run_onkey(EventBlock* b, int code, int) {
  int r = tchact(b, code);
  return r < 0 ? 0 : r;
}

bool display_only(const InputCtx* ctx) {
  if (ctx == nullptr || ctx->field == nullptr) return false;
  return chk_bit(ctx->field->pv, 2, ctx->block != nullptr ? ctx->block->cur_row - 1 : ctx->field->occ) == 0;
}

ListEventFn g_list_event = nullptr;
constexpr int kListAnswerRoom = 520;  // a key value (500 bytes) and its length

}  // namespace

void set_list_event_fn(ListEventFn fn) { g_list_event = fn; }

namespace {
int dlg_keyloop(const uint8_t* msg, int len, TypedValue* value, uint8_t* desig, uint8_t* data, int size) {
  return key_loop(nullptr, msg, len, value, desig, data, size);
}
}  // namespace

void scr_dlg_reg() { cli_set_dlg(dlg_keyloop); }

void scr_vars(const InputCtx* ctx) {
  ScreenVars& sv = scr_sv();
  sv_status = static_cast<int16_t>(ctx != nullptr ? ctx->action : 0);
  if (ctx != nullptr && ctx->block != nullptr) {
    sv.nolign = ctx->block->cur_row;
    sv.nolign1 = ctx->block->range_end;
  }
  if (ctx != nullptr && ctx->field != nullptr) {
    sv.indice = static_cast<int16_t>(ctx->field->occ);
    scr_sv_set(sv.zoncou, 13, ctx->field->pv->name);
  } else {
    sv.indice = 0;
    scr_sv_set(sv.zoncou, 13, "");
  }
}

void scr_end(const InputCtx* ctx) {
  ScreenVars& sv = scr_sv();
  scr_sv_set(sv.zonsui, 256, "");
  if (ctx == nullptr || !ctx->list_ctx) sv.mkstat = 0;
  const PageField* last = ctx == nullptr ? nullptr : ctx->last != nullptr ? ctx->last : ctx->field;
  scr_sv_set(sv.zonsor, 13, last != nullptr ? last->pv->name : "");
}

int scr_eval(InputCtx* ctx, CodeUnit* u, int node, TypedValue* out) {
  scr_vars(ctx);
  return calchk(out, u, node);
}

int run_action(InputCtx* ctx, TypedValue* value, KeyRunner run, int code, EventBlock* events) {
  LevelSave save;
  int r = sv_lev(&save);
  if (r < 0) return r;
  EvalTemp copy;
  if (value != nullptr) {
    r = cpyval(&copy.v, value);
    if (r < 0) {
      rs_lev(&save);
      return r;
    }
    r = oz_cour(value, display_only(ctx) ? 1 : 0);
  }
  PageBlock* b = ctx != nullptr ? ctx->block : nullptr;
  int16_t row = 0, mark = 0;
  uint8_t col = 0, complete = 0;
  if (b != nullptr) {
    row = b->cur_row;
    mark = b->mark;
    col = b->cur_col;
    complete = b->complete;
    b->mark = b->cur_row;
  }
  if (r >= 0) r = run(events, code, 0);
  if (b != nullptr) {
    b->cur_row = row;
    b->mark = mark;
    b->cur_col = col;
    b->complete = complete;
  }
  if (value != nullptr) {
    int u = oz_cour(nullptr, 0);
    if (r >= 0 && u < 0) r = u;
  }
  rs_lev(&save);
  if (r < 0 || value == nullptr) return r < 0 ? r : 0;
  int diff = 0;
  r = cmpval(value, &copy.v, &diff);
  if (r < 0) {
    raz_err();
    return 1;
  }
  return diff != 0 ? 1 : 0;
}

void gtb_set(const InputCtx* ctx) {
  const ScreenPage* p = pg_at(ctx->page);
  const int c = ctx->action;
  bool leaving = c < 20 || c == 31 || c == 45 || c >= 90;
  if (ctx->jumping && ctx->target != 0 && p != nullptr && ctx->target <= p->nfields) {
    // Jumping to a field of another block.
    const PageField& t = p->fields[ctx->target - 1];
    leaving = leaving || (t.block != 0 && (ctx->block == nullptr || ctx->block->field != ctx->target));
  }
  if (ctx->display && ctx->block != nullptr && ctx->block->cur_row > ctx->block->filled) leaving = true;
  scr_sv().tmrgtb = static_cast<int16_t>(leaving ? 1 + (ctx->flags & 1) : 0);
}

int fld_event(InputCtx* ctx, TypedValue* value, int ev, EventBlock* events) {
  if (ctx == nullptr || ctx->no_events || fnd_onevt(events, ev) == 0) return 0;
  scr_sv().mkstat = 0;
  scr_vars(ctx);
  gtb_set(ctx);
  int r = run_action(ctx, value, [](EventBlock* b, int e, int) { return run_evt(b, e); }, ev, events);
  if (r < 0) {
    cli_err(-r);
    raz_err();
    return 0;
  }
  return r;
}

int key_loop(InputCtx* ctx, const uint8_t* req, int len, TypedValue* value, uint8_t* desig,
             uint8_t* answer, int size) {
  const bool binary = value != nullptr && value->type == VT_BINARY;
  TextBuf* saved = scr_binbuf();
  int saved_len = -1;
  if (binary && saved->text != nullptr) {
    saved_len = value->integer < saved->cap ? value->integer : saved->cap;
    if (value->binary != nullptr && saved_len > 0) std::memcpy(saved->text, value->binary, saved_len);
  }
  EventBlock* events = ctx != nullptr ? ctx->events : nullptr;
  if (ctx != nullptr) ctx->waited = true;
  const int req_len = len;
  for (;;) {
    if (cli_level() < 2) {
      int r = key_labels(events);
      if (r < 0) return r;
    }
    EvalTemp scratch;  // the answer's value when the caller keeps none
    // The answer's data is read whole (a list's answer carries a key, more
    // than a field's caller keeps), then given to the caller as cli_wait
    // would have: its length, and the bytes when they fit.
    uint8_t wide[kListAnswerRoom];
    int code = cli_wait(req, len, value != nullptr ? value : &scratch.v, desig, wide, sizeof wide);
    if (code < 0) return code;
    if (size >= 2) {
      const int n = wide[0] << 8 | wide[1];
      answer[0] = wide[0];
      answer[1] = wide[1];
      if (n + 2 <= size && n + 2 <= static_cast<int>(sizeof wide)) std::memcpy(answer + 2, wide + 2, static_cast<size_t>(n));
    }
    len = 0;  // the request went out once
    if (code == 50) continue;
    // With no input context (a statement's own wait), the box is the one
    // the answer designates, and only 38 and 45 are the list's.
    const int box = ctx != nullptr ? ctx->box : (code == 38 || code == 45) && desig != nullptr ? desig[0] : 0;
    if (g_list_event != nullptr && box != 0) {
      const int r = g_list_event(box, desig, wide, sizeof wide, code);
      if (r == 0) {
        len = req_len;  // the field is asked for again
        continue;
      }
      if (r > 0) code = r;
      else if (r != -1) return r;
    }
    if (code < 256) {
      char16_t label[kEvtLabelMax + 1];
      KeyRunner run = fnd_onkey(code, events, label) != 0 ? run_onkey : key_handler(code);
      if (run != nullptr) {
        if (size >= 8) {
          int n = answer[0] << 8 | answer[1];
          if (n >= 6) set_err_last(static_cast<int16_t>(answer[6] << 8 | answer[7]));
        }
        int r = run_action(ctx, value, run, code, events);
        if (r < 0) return r;
        if (r > 0 && ctx != nullptr && ctx->field != nullptr) {
          r = fld_value(ctx, value, 1);
          if (r < 0) return r;
        }
        if (scr_sv().mkstat >= 1024) code = scr_sv().mkstat - 1024;
      }
    }
    if (code == 255) continue;
    if (binary && saved_len >= 0 &&
        (value->integer != saved_len ||
         (saved_len > 0 && std::memcmp(saved->text, value->binary, saved_len) != 0)))
      scr_sv().mkstat = static_cast<int16_t>(scr_sv().mkstat | 16);
    return code;
  }
}

}  // namespace tmr
