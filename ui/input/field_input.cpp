// field_input.cpp - one field: its events, its format, its display or the
// input loop, and where the action code answered sends input next.
//
//   fld_input
//     event 1 (before the field)   mkstat 1: clear and display only,
//                                  other non-zero: skip the field
//     event 2 (the field is empty) then the field no longer counts empty
//     display only? -> the value sent when the client lacks it
//     else loop: value sent, 14/30 request, key_loop -> action code
//                34 puts the value back; else the answer is converted
//                validating codes: event 4 (control), 5 (after the
//                field), 6 (after a change); mkstat 1 or 2 asks again
//     validated: the answer stored (cut to the field), sent again when
//     the stored form differs; else the variable's value sent again
#include <cstring>

#include "core/screens/screens.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/formats/formats.h"
#include "ui/terminal/terminal.h"
#include "ui/input/input.h"
#include "ui/input/input_internal.h"
#include "ui/messages/messages.h"

namespace tmr {
namespace {

// Codes that do not validate the field.
bool no_validate(int c) {
  switch (c) {
    case 5: case 6: case 7: case 27: case 28: case 36: case 37: case 42: case 44: case 45:
    case 48: case 49: case 91:
      return true;
    default:
      return (c >= 94 && c <= 99) || (c & 256) != 0;
  }
}

bool leaves(int c) {
  switch (c) {
    case 4: case 6: case 7: case 27: case 28: case 29: case 36: case 37: case 42: case 44:
    case 45: case 48: case 49:
      return true;
    default:
      return (c >= 91 && c <= 99) || c > 200;
  }
}

bool desig_code(int c) { return c == 20 || c == 21 || c == 26 || c == 71 || c == 75; }

int16_t& mkstat() { return scr_sv().mkstat; }

// The stored form of the answer and a store that leaves the change sets as
// they are (the field engine knows what the client shows).
int store_direct(VarDesc* d, int occ, TypedValue* v) {
  int16_t idx = static_cast<int16_t>(occ + d->lower);
  uint8_t* p = adr_var(d, &idx, 1);
  if (p == nullptr) return err_last() != 0 ? -err_last() : seterr(E_INDEX, d->name);
  EvalTemp work;
  int r = cpyval(&work.v, v);
  if (r >= 0) r = st_val(p, d->type, d->sizecode, &work.v, 0);
  return r;
}

int load(const PageField* f, TypedValue* v) {
  int16_t idx = static_cast<int16_t>(f->occ + f->pv->var->lower);
  return ld_var(f->pv->var, &idx, 1, v);
}

int store(const PageField* f, TypedValue* v) {
  int16_t idx = static_cast<int16_t>(f->occ + f->pv->var->lower);
  return st_var(f->pv->var, &idx, 1, v);
}

int reset(const PageField* f, TypedValue* v) {
  int16_t idx = static_cast<int16_t>(f->occ + f->pv->var->lower);
  int r = raz_var(f->pv->var, &idx, 1);
  return r < 0 ? r : ld_var(f->pv->var, &idx, 1, v);
}

// The field's current format (1 when it changed).
int fld_format(InputCtx* ctx, PageField* f) {
  ScreenPage* p = pg_at(ctx->page);
  if (p == nullptr || f->formats == 0) return 0;
  const ExprNode* n = gtep(&p->unit, f->formats);
  if (n == nullptr || n->code == 345) return 0;
  EvalTemp t;
  char text[kFormatLen] = "";
  int r = scr_eval(ctx, &p->unit, f->formats, &t.v);
  if (r < 0) {
    cli_err(-r);
    raz_err();
  } else if (t.v.type == VT_LONGTEXT && t.v.text != nullptr) {
    stutoa(text, wst_buf(t.v.text), kFormatLen);
  }
  if (std::strcmp(text, f->format) == 0) return 0;
  std::memcpy(f->format, text, sizeof text);
  return 1;
}

bool protected_format(const char* fmt) {
  if (fmt[0] == '-') return true;
  return (fmt[0] == '+' || fmt[0] == '/') && fmt[1] == '-';
}

// Option `opt` in the options part of the format (before its ":").
bool has_option(const char* fmt, char opt) {
  const char* colon = std::strchr(fmt, ':');
  const char* bracket = std::strchr(fmt, '[');
  if (colon == nullptr || (bracket != nullptr && bracket < colon)) return false;
  for (const char* c = fmt; c < colon; ++c)
    if (*c == opt) return true;
  return false;
}

// Options "P" or "p".
bool protected_options(const char* fmt) { return has_option(fmt, 'P') || has_option(fmt, 'p'); }

bool known(const PageField* f) {
  return cli_level() >= 2 ? (f->code[0] != 0 || f->code[1] != 0) : f->kind != 0;
}

int request(InputCtx* ctx, TypedValue* v) {
  // Nobody answers in a background session: each field is taken as it
  // stands (validated unchanged) and the pass goes round once.
  if ((cli_mode() & kModeBackground) != 0) return 1;
  ScreenPage* p = pg_at(ctx->page);
  FieldDesig d = fld_desig(p, ctx->block, ctx->field);
  uint8_t req[64];
  int len = zon_msg(req, sizeof req, reinterpret_cast<const uint8_t*>(&d));
  uint8_t desig[sizeof(FieldDesig)] = {};
  desig[0] = static_cast<uint8_t>(ctx->box);
  uint8_t answer[8] = {};
  int code = key_loop(ctx, req, len, v, desig, answer, sizeof answer);
  if (code >= 0) std::memcpy(&ctx->answer, desig, sizeof desig);
  return code;
}

}  // namespace

void ictx_init(InputCtx* ctx, int page, int mode) {
  std::memset(static_cast<void*>(ctx), 0, sizeof *ctx);
  ctx->page = page;
  ctx->display = (mode & (kPassDisplay | kPassClear | kPassNoEvents)) != 0;
  ctx->clear = (mode & kPassClear) != 0;
  ctx->no_events = (mode & kPassNoEvents) != 0;
  ctx->box_page = (mode & kPassBox) != 0;
  if (ctx->display) {
    ctx->action = 1;
  } else {
    const int s = sv_status;
    ctx->action = s == 5 || s == 7 ? 5 : 1;
  }
  ScreenPage* p = pg_at(page);
  if (p != nullptr) {
    ctx->box = p->box;
    std::memcpy(ctx->win_desig, p->win_desig, kCodeLen);
  }
  ctx->flags = act_class(ctx);
}

int act_class(const InputCtx* ctx) {
  const int c = ctx->action;
  int f = 0;
  if (!no_validate(c)) f |= kActValidate;
  if (leaves(c)) f |= kActLeave;
  if (c == 5 || c == 31) f |= kActNoControl;
  if (desig_code(c)) {
    f |= kActDesig;
    // The field designated: the jump's target, else (outside a block) the
    // field of this page the answer names.
    int t = ctx->target;
    if (t == 0 && ctx->block == nullptr) {
      int row = 0;
      t = desig_target(pg_at(ctx->page), ctx->answer, &row);
    }
    if (t > 0) {
      if (t < ctx->cur && ctx->block == nullptr) f |= kActNoControl;
    } else {
      // Towards another page: validate and leave; towards a list of the
      // box: leave without validating (what was typed is dropped).
      f |= kActLeave | kActValidate;
      if (desig_list(ctx->box, ctx->answer)) f &= ~kActValidate;
    }
  }
  return f;
}

bool selected(const InputCtx* ctx, const PageVar* pv, int occ) {
  if (ctx->sel == nullptr) return true;
  if (occ < 0) {
    for (int i = 0; i < pv->dim; ++i)
      if (selected(ctx, pv, i)) return true;
    return false;
  }
  return (ctx->sel[pv->bit_off + occ / 8] >> (occ % 8) & 1) != 0;
}

int fld_input(InputCtx* ctx) {
  if (!ctx->jumping && ctx->action != 31) {
    ctx->action = 1;
    ctx->flags = act_class(ctx);
  }
  PageField* f = ctx->field;
  ScreenPage* p = pg_at(ctx->page);
  if (p == nullptr || f == nullptr || f->pv == nullptr || f->pv->var == nullptr) return ctx->action;
  if (!selected(ctx, f->pv, f->occ)) return ctx->action;
  const PageVar* pv = f->pv;
  const int occ = f->occ;
  EvalTemp v;
  int r = load(f, &v.v);
  if (r < 0) return r;
  bool clear = ctx->clear;
  bool display_only = false;
  if (!ctx->clear) {
    if (fld_event(ctx, &v.v, 1, ctx->events) > 0) {
      r = store(f, &v.v);
      if (r < 0) return r;
    }
    if (mkstat() == 1) {
      clear = true;
    } else if (mkstat() != 0) {
      return ctx->action;
    }
  }
  const int changed_format = fld_format(ctx, f);
  if (!clear) {
    if (chk_bit(pv, 1, occ) != 0 && fld_event(ctx, &v.v, 2, ctx->events) > 0) {
      r = store(f, &v.v);
      if (r < 0) return r;
    }
    chav(1, pv, occ, false);
  }
  if (changed_format != 0 && known(f)) {
    FieldDesig d = fld_desig(p, nullptr, f);
    char opts[kFormatLen], pict[kFormatLen];
    char text[2 * kFormatLen + 2];
    if (protected_format(f->format)) {
      opts[0] = '\0';
      std::snprintf(pict, sizeof pict, "%s", f->format);
    } else {
      dsp_split(opts, pict, f->format, pv->var->type, -1);
    }
    std::snprintf(text, sizeof text, "%s:%s", opts, pict);
    r = fld_text67(&d, text);
    if (r < 0) return r;
  }
  if (clear) {
    r = reset(f, &v.v);
    if (r < 0) return r;
    display_only = true;
  } else {
    display_only = protected_options(f->format) || chk_bit(pv, 0, occ) == 0 ||
                   (chk_bit(pv, 2, occ) == 0 && !ctx->reached);
  }
  if (protected_format(f->format) || !known(f)) {
    r = fld_goto(ctx);
    return r < 0 ? r : ctx->action;
  }
  if (!ctx->display && !display_only) {
    if (fld_event(ctx, &v.v, 3, ctx->events) > 0) {
      r = store(f, &v.v);
      if (r < 0) return r;
    }
  }
  ctx->input_id = 0;
  if (has_option(f->format, 'c')) {
    // The field's colour (17/67, from level 2), kept as the input's id.
    FieldDesig d = fld_desig(p, ctx->block, f);
    ctx->input_id = ter_pcolor();
    r = cli_color(&d, ctx->input_id);
    if (r < 0) return r;
  }
  if (display_only || ctx->display || mkstat() != 0) {
    if (mkstat() == 1) {
      r = reset(f, &v.v);
      if (r < 0) return r;
    } else if (mkstat() == 2) {
      return ctx->action;
    }
    if (clear && cli_level() > 2) {
      r = fld_value(ctx, nullptr, 1);
      if (r >= 0) r = chav(3, pv, occ, false);
    } else {
      r = fld_value(ctx, &v.v, 0);
    }
    if (r < 0) return r;
    if (!ctx->jumping) ctx->last = f;
    r = fld_goto(ctx);
    return r < 0 ? r : ctx->action;
  }
  // The input loop.
  int verdict = 0;
  bool changed = false;
  EvalTemp before;
  for (;;) {
    r = fld_value(ctx, &v.v, 0);
    if (r < 0) return r;
    r = cpyval(&before.v, &v.v);
    if (r < 0) return r;
    if (!ctx->jumping) {
      mkstat() = 0;
      int code = request(ctx, &v.v);
      if (code < 0) return code;
      if (code == 34) {
        r = cpyval(&v.v, &before.v);
      } else {
        ctx->action = code;
        r = v.v.type == VT_EMPTY ? 0 : rsconv(&v.v, typconv(pv->var->type));
      }
      if (r < 0) return r;
      verdict = mkstat() & 3;
      changed = (mkstat() & 4) != 0;
    }
    ctx->flags = act_class(ctx);
    if (chk_bit(pv, 2, occ) == 0) break;
    int diff = 1;
    if (!changed && ((ctx->flags & kActNoControl) != 0 ||
                     ((ctx->flags & kActDesig) != 0 && p->complete != 0))) {
      if (cmpval(&v.v, &before.v, &diff) < 0) {
        raz_err();
        diff = 1;
      }
      if (diff == 0) ctx->flags |= kActNoControl;
    }
    if ((ctx->flags & kActValidate) == 0) break;
    if (verdict == 0) {
      if (changed || (ctx->flags & kActNoControl) == 0) {
        fld_event(ctx, &v.v, 4, ctx->events);
        verdict = mkstat() & 3;
        changed = changed || (mkstat() & 4) != 0;
      }
      if (verdict == 0 && !(!changed && (ctx->flags & kActNoControl) != 0)) {
        fld_event(ctx, &v.v, 5, ctx->events);
        verdict = mkstat() & 3;
        changed = changed || (mkstat() & 4) != 0;
      }
      if (verdict == 0) {
        if (!changed) {
          diff = 1;
          if (cmpval(&v.v, &before.v, &diff) < 0) raz_err();
          changed = diff != 0;
        }
        if (changed) {
          p->complete = 0;
          if (ctx->block != nullptr) ctx->block->complete = 0;
          fld_event(ctx, &v.v, 6, ctx->events);
          verdict = mkstat() & 3;
        }
      }
    }
    if (verdict != 0) {
      ctx->target = 0;
      ctx->jumping = false;
      if (verdict == 3) {
        ctx->action = sv_status;
        ctx->flags = act_class(ctx);
      } else if ((ctx->flags & kActNoControl) == 0) {
        continue;
      }
    }
    break;
  }
  if ((ctx->flags & kActValidate) != 0 && !((ctx->flags & kActNoControl) != 0 && verdict != 0)) {
    r = store_direct(pv->var, occ, &v.v);
    if (r < 0) return r;
    EvalTemp stored;
    r = load(f, &stored.v);
    if (r < 0) return r;
    int diff = 0;
    if (cmpval(&stored.v, &v.v, &diff) < 0) {
      raz_err();
      diff = 1;
    }
    if (diff != 0) r = fld_value(ctx, &stored.v, 1);
  } else {
    r = load(f, &v.v);
    if (r >= 0) r = fld_value(ctx, &v.v, 1);
  }
  if (r < 0) return r;
  if (!ctx->jumping) ctx->last = f;
  r = fld_goto(ctx);
  return r < 0 ? r : ctx->action;
}

int zon_prot(int page, const char* name, int occ) {
  const int n = zon_num(page, name, occ);
  ScreenPage* p = pg_at(page);
  if (n == 0 || p == nullptr) return 1;
  const PageField& f = p->fields[n - 1];
  if (f.block != 0) return 1;
  return protected_format(f.format) || protected_options(f.format) ? 0 : 1;
}

int fld_goto(InputCtx* ctx) {
  ScreenVars& sv = scr_sv();
  if (sv.zonsui[0] == '\0' || sv.zonsui[0] == '+' || sv.zonsui[0] == '-') return 0;
  ScrFieldRef ref;
  int r = scr_fldref(sv.zonsui, &ref);
  if (r < 0) return r;
  const int code = ctx->box;
  int found_page = 0, found = 0;
  for (int i = 0; i < kBoxPages && found == 0; ++i) {
    const int page = box_page(code, i);
    if (page == 0) break;
    ScreenPage* p = pg_at(page);
    if (p == nullptr) continue;
    if (ref.abbr[0] != '\0' && std::strcmp(ref.abbr, p->abbr) != 0) continue;
    if (ref.name[0] != '\0') {
      found = zon_num(page, ref.name, ref.index < 0 ? 0 : ref.index);
    } else {
      for (int k = 0; k < p->nfields && found == 0; ++k)
        if (p->fields[k].line == ref.line) found = k + 1;
    }
    if (found != 0) found_page = page;
  }
  if (found == 0 && ref.abbr[0] != '\0') return seterr(E_NOVAR, sv.zonsui);
  if (found == 0) {
    // No field of that name: a list of the box so named is designated.
    FieldDesig d{};
    if (ref.name[0] == '\0' || ref.index >= 0 || box_list_named(code, ref.name, &d) == 0) return 0;
    sv.zonsui[0] = '\0';
    ctx->answer = d;
    ctx->target = 0;
    ctx->target_row = 0;
    ctx->action = 20;
    ctx->flags = act_class(ctx);
    return 0;
  }
  sv.zonsui[0] = '\0';
  ScreenPage* p = pg_at(found_page);
  PageField& f = p->fields[found - 1];
  ctx->answer = fld_desig(p, nullptr, &f);
  ctx->target = found_page == ctx->page ? found : 0;
  ctx->target_row = f.block != 0 && ref.index > 0 ? ref.index : 0;
  ctx->action = 20;
  ctx->flags = act_class(ctx);
  return found;
}

}  // namespace tmr
