// page_pass.cpp - the page pass (every field of a page in visual order)
// and the box pass (the pages of a box in turn).
//
// A page pass runs with the page's variables first in the search order
// (list 0) and the page first among the screens (list 5), and with an event block
// of its own: before each field the block is cleared and the field's
// statement list runs with it as the screen block, so that what it binds
// with Onevent applies to that field alone.
//
// Moves after a field: leaving (codes that leave) ends the page; a jump
// goes to its target field; a move back without control (5, 31) to the
// previous field (before the first: the page ends backwards); anything
// else to the next field. An input pass goes round the box's pages until
// a code leaves; a display pass shows each page once. In a box with tab
// pages an input pass enters the main page, then the page of the current
// tab, then waits for the client's choice of tab (29: enter the chosen
// tab's page; a move back, or an answer designating the box's window,
// asks again; a code that leaves ends the pass; anything else goes round
// from the main page). A background pass never waits for a choice.
#include <cstdio>
#include <cstring>

#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/input/input.h"
#include "ui/input/input_internal.h"

namespace tmr {
namespace {

}  // namespace

int blk_show(InputCtx* ctx, PageBlock* b, bool whole) {
  const int rows = whole || b->filled < b->per_page ? b->filled : b->per_page;
  int r = 0;
  if (rows > b->known) {
    r = blk_scroll(b, 11, b->known + 1, rows - b->known);
    if (r < 0) return r;
  }
  PageField* keep = ctx->field;
  for (int row = 1; row <= rows; ++row) {
    b->cur_row = static_cast<int16_t>(row);
    for (int c = 1; c <= b->ncols; ++c) {
      b->cur_col = static_cast<uint8_t>(c);
      const PageVar* pv = b->cols[c - 1].pv;
      // A display pass sends every cell of its rows (each is marked as not
      // shown before it is taken, as a row's input does); an input pass
      // only those the client lacks.
      if (!selected(ctx, pv, row - 1) || (!ctx->display && chk_bit(pv, 3, row - 1) != 0)) continue;
      ctx->block = b;
      if (ctx->display) {
        // The column's statement list first, with the cell current (zoncou
        // its column, nolign its row); an error ends the row.
        blk_cell(ctx, b, c, row);
        const bool ran = run_stmts(ctx, b->cols[c - 1].node);
        ctx->field = keep;
        ctx->block = b;
        if (!ran) break;
      }
      EvalTemp v;
      int16_t i = static_cast<int16_t>(row - 1 + pv->var->lower);
      r = chk_bit(pv, 1, row - 1) != 0 ? 0 : ld_var(pv->var, &i, 1, &v.v);
      if (r >= 0) r = fld_value(ctx, &v.v, 1);
      if (r < 0) break;
    }
    if (r < 0) break;
  }
  b->cur_row = 1;
  b->cur_col = 1;
  ctx->block = nullptr;
  ctx->field = keep;
  return r < 0 ? r : 0;
}

// The field of page q an answer designates: -1 when the designation does
// not start with the page's prefix, else its field number (0 when none of
// the page's fields has that code) and, for a block, the row in *row.
// From level 2 the prefix is two bytes and the code the field's ordinal
// (BE16); below, the prefix is the page's text and the code the field's
// or the block's name.
int desig_target(const ScreenPage* q, const FieldDesig& a, int* row) {
  *row = 0;
  if (q == nullptr || q->desigs == nullptr) return -1;
  const char* prefix = q->desigs[0].text;
  if (cli_level() >= 2) {
    if (std::memcmp(prefix, a.text, 2) != 0) return -1;
    const int code = static_cast<uint8_t>(a.text[2]) << 8 | static_cast<uint8_t>(a.text[3]);
    if (code < 1 || code > q->nfields) return 0;
    if (q->fields[code - 1].block != 0) *row = a.number;
    return code;
  }
  const size_t n = strnlen(prefix, sizeof q->desigs[0].text);
  if (n == 0 || std::strncmp(prefix, a.text, n) != 0) return -1;
  const char* code = a.text + n;
  const size_t rest = sizeof a.text - n;
  for (int f = 0; f < q->nfields; ++f) {
    const PageField& fd = q->fields[f];
    const PageBlock* b = fld_block(q, &fd);
    const char* name = b != nullptr ? b->code : fd.code;
    if (name[0] == '\0' || strncmp(name, code, rest) != 0) continue;
    if (b != nullptr) *row = a.number;
    return f + 1;
  }
  return 0;
}

namespace {

struct ListsSave {
  uint16_t l0[kDftMax + 1];
  uint16_t l5[kDftMax + 1];
  void save() {
    gt_dftl(0, l0, kDftMax + 1);
    gt_dftl(kKindM, l5, kDftMax + 1);
  }
  void restore() {
    st_dftl(0, l0);
    st_dftl(kKindM, l5);
    symgen_inc();
  }
};

int field_action(InputCtx* ctx, ScreenPage* p, PageField* f, EventBlock* ev) {
  if (ctx->box_page || f->node == 0) return 0;
  const ExprNode* n = gtep(&p->unit, f->node);
  if (n == nullptr || n->second == 0 || !selected(ctx, f->pv, f->occ)) return 0;
  scr_vars(ctx);
  int r = run_lab(&p->unit, n->second, ev);
  return r < 0 ? r : 0;
}

}  // namespace

int pg_input(InputCtx* ctx) {
  ScreenPage* p = pg_at(ctx->page);
  if (p == nullptr || pg_get(ctx->page) == 0 || p->nfields == 0) return 0;
  int i = (ctx->flags & (kActNoControl | kActDesig)) == kActNoControl ? p->nfields : 1;
  if (ctx->target != 0 && ctx->target <= p->nfields) {
    i = ctx->target;
    ctx->target = 0;
    ctx->reached = true;
  }
  ListsSave mine;
  mine.save();
  // The page in front of both lists; the rest of list 0 (the system
  // variables, the process's classes) stays searched after it.
  {
    uint16_t l[kDftMax + 1];
    l[0] = p->class_key;
    std::memcpy(l + 1, mine.l0, kDftMax * sizeof(uint16_t));
    l[kDftMax] = 0;
    st_dftl(0, l);
    l[0] = p->number;
    std::memcpy(l + 1, mine.l5, kDftMax * sizeof(uint16_t));
    l[kDftMax] = 0;
    st_dftl(kKindM, l);
    symgen_inc();
  }
  EventBlock* ev = new_evt();
  if (ev == nullptr) {
    mine.restore();
    return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "pg_input");
  }
  ctx->events = ev;
  int r = 0;
  while (i >= 1 && i <= p->nfields) {
    PageField* f = &p->fields[i - 1];
    ctx->cur = i;
    ctx->field = f;
    ctx->block = nullptr;
    raz_evt(ev);
    PageBlock* b = fld_block(p, f);
    if (ctx->jumping && i == ctx->target) {
      // The jump ends on its target.
      ctx->jumping = false;
      ctx->target = 0;
      ctx->reached = true;
    }
    if (b != nullptr) {
      // An input pass with a client above level 2 tells it when input
      // enters and leaves the block; the exit goes out even after an error
      // so that the entry count stays balanced.
      const bool msgs = !ctx->display && cli_level() > 2;
      if (msgs) r = blk_mode(ctx, b, 0);
      if (r >= 0) r = blk_run(ctx, b);
      if (msgs) {
        const int out = blk_mode(ctx, b, 1);
        if (r >= 0) r = out;
      }
    } else {
      r = field_action(ctx, p, f, ev);
      if (r >= 0) r = fld_input(ctx);
    }
    ctx->reached = false;
    if (r < 0) break;
    ctx->flags = act_class(ctx);
    if ((ctx->flags & kActLeave) != 0) break;
    if ((ctx->flags & kActDesig) != 0) {
      // A field of this page designated (by the answer, or by zonsui):
      // forward on a page not yet complete, input passes through the
      // fields between (each runs its events without waiting, and stops
      // the jump when its control refuses); else it goes straight there.
      int row = ctx->target_row;
      const int t = ctx->target != 0 ? ctx->target : desig_target(p, ctx->answer, &row);
      if (t <= 0) break;  // a field of another page
      ctx->target_row = fld_block(p, &p->fields[t - 1]) != nullptr ? row : 0;
      if (t > i && p->complete == 0 && (ctx->flags & kActNoControl) == 0) {
        ctx->jumping = true;
        ctx->target = t;
        ++i;
        continue;
      }
      i = t;
      ctx->jumping = false;
      ctx->target = 0;
      ctx->reached = true;
      continue;
    }
    if ((ctx->flags & (kActNoControl | kActDesig)) == kActNoControl) {
      --i;
      continue;
    }
    ++i;
  }
  ctx->jumping = false;
  ctx->events = nullptr;
  fre_evt(ev);
  mine.restore();
  int k = key_labels(nullptr);
  if (r >= 0 && k < 0) r = k;
  if (r >= 0 && !ctx->display && (ctx->flags & (kActLeave | kActNoControl)) == 0) p->complete = 1;
  return r < 0 ? r : 0;
}

void sel_set(std::vector<uint8_t>* bits, const PageVar* pv, int occ) {
  if (pv == nullptr) return;
  const int first = occ < 0 ? 0 : occ, last = occ < 0 ? pv->dim - 1 : occ;
  for (int k = first; k <= last && k < pv->dim; ++k) {
    const size_t at = static_cast<size_t>(pv->bit_off + k / 8);
    if (at < bits->size()) (*bits)[at] = static_cast<uint8_t>((*bits)[at] | 1 << (k % 8));
  }
}

void box_bits(int box, BoxBits* out, int index, bool fill) {
  for (int i = 0; i < kBoxPages; ++i) {
    const int page = box_page(box, i);
    if (page == 0) break;
    if (index >= 0 && i != index) continue;
    ScreenPage* p = pg_at(page);
    out->bits[i].assign(static_cast<size_t>(p != nullptr ? p->set_size : 0), fill ? 0xff : 0);
    out->present[i] = true;
  }
}

namespace {

// The tab choice of a box with tab pages: the request of the box's window
// (nothing is sent when the main page has no window designation), then
// the client's answer; an integer n makes page n + 1 of the box the
// current tab. Returns the action code or a negative error.
int tab_choice(InputCtx* ctx, int box) {
  uint8_t req[64];
  int len = 0;
  if (ctx->win_desig[0] != '\0') {
    FieldDesig w{};
    std::memcpy(w.text, ctx->win_desig, kCodeLen);
    len = zon_msg(req, sizeof req, reinterpret_cast<const uint8_t*>(&w));
  }
  uint8_t desig[sizeof(FieldDesig)] = {};
  desig[0] = static_cast<uint8_t>(box);
  uint8_t answer[8] = {};
  EvalTemp v;
  ctx->field = nullptr;
  ctx->block = nullptr;
  int code = key_loop(ctx, req, len, &v.v, desig, answer, sizeof answer);
  if (code < 0) return code;
  std::memcpy(&ctx->answer, desig, sizeof desig);
  int32_t n = -1;
  if (v.v.type != VT_EMPTY && exintg(&v.v, &n) < 0) {
    raz_err();
    n = -1;
  }
  BoxSlot* slot = box_at(box_slot(box));
  if (slot != nullptr && n >= 0 && n + 1 < kBoxPages && box_page(box, n + 1) != 0)
    slot->cur_tab = static_cast<uint8_t>(n + 1);
  return code;
}

// The item input over the box's dialog items (its buttons), from the last
// one when input moves back: each item's request and a wait; 1, 2 and 3
// go to the next item, 5 and 31 to the previous one, 34 waits again, any
// other code ends the loop. Returns that code, the code that went past
// the last item or before the first, or 0 when the box has no items (and
// in a background pass, where nobody answers).
int box_input(InputCtx* ctx, int box) {
  BoxSlot* slot = box_at(box_slot(box));
  if (slot == nullptr || slot->nitems == 0 || slot->lists[0] == nullptr ||
      (cli_mode() & kModeBackground) != 0)
    return 0;
  auto* items = static_cast<BoxItem*>(slot->lists[0]);
  const int n = slot->nitems;
  int i = (ctx->flags & (kActNoControl | kActDesig)) == kActNoControl ? n - 1 : 0;
  ctx->field = nullptr;
  ctx->block = nullptr;
  int code = 1;
  while (i >= 0 && i < n) {
    uint8_t req[64];
    const int len = zon_msg(req, sizeof req, reinterpret_cast<const uint8_t*>(&items[i].desig));
    uint8_t desig[sizeof(FieldDesig)] = {};
    desig[0] = static_cast<uint8_t>(box);
    uint8_t answer[8] = {};
    EvalTemp v;
    code = key_loop(ctx, req, len, &v.v, desig, answer, sizeof answer);
    if (code < 0) return code;
    if (code == 34) continue;
    std::memcpy(&ctx->answer, desig, sizeof desig);
    ctx->action = code;
    ctx->flags = act_class(ctx);
    if (code == 1 || code == 2 || code == 3) {
      ++i;
    } else if (code == 5 || code == 31) {
      --i;
    } else {
      break;
    }
  }
  return code;
}

BoxListFindFn g_box_list_find = nullptr;
BoxListStepFn g_box_list_step = nullptr;
BoxListNamedFn g_box_list_named = nullptr;

// The answer of a list's input that ended a pass for a client above
// level 2 (code 55): taken back by the next pass begun with zonsui "-".
struct PendingList {
  bool on = false;
  FieldDesig desig{};
  int code = 0;
};
PendingList g_pending_list;

bool has_lists(int box) { return g_box_list_step != nullptr && box_list_at(box, 1) != nullptr; }

// When the answer designates a list of the box: it becomes the current
// list (currbox) and true is returned.
bool list_designated(const InputCtx* ctx, int box) {
  if (g_box_list_find == nullptr || ctx->answer.text[0] == 0) return false;
  char name[13] = {};
  if (g_box_list_find(box, reinterpret_cast<const uint8_t*>(ctx->answer.text), name) <= 0) return false;
  std::snprintf(scr_sv().currbox, sizeof scr_sv().currbox, "%s", name);
  return true;
}

// The page of the box's current tab (0: the main page).
int tab_step(int box) {
  BoxSlot* slot = box_at(box_slot(box));
  const int t = slot != nullptr ? slot->cur_tab : 0;
  return t > 0 && t < kBoxPages && box_page(box, t) != 0 ? t : 0;
}

// The last page of the box holding the field the answer designates: its
// step, with the target (and its row) set in ctx; -1 when none does, and
// for a designation of one of the box's lists (below level 2 it starts
// with the box code as the main page's prefix does).
int desig_page(InputCtx* ctx, int box) {
  if (desig_list(box, ctx->answer)) return -1;
  int found = -1, target = 0, row = 0;
  for (int k = 0; k < kBoxPages && box_page(box, k) != 0; ++k) {
    int at_row = 0;
    const int t = desig_target(pg_at(box_page(box, k)), ctx->answer, &at_row);
    if (t < 0) continue;
    found = k;
    target = t;
    row = at_row;
  }
  if (found >= 0) {
    ctx->target = target;
    ctx->target_row = target != 0 ? row : 0;
  }
  return found;
}

}  // namespace

bool desig_list(int box, const FieldDesig& a) {
  char name[13] = {};
  return g_box_list_find != nullptr && a.text[0] != 0 &&
         g_box_list_find(box, reinterpret_cast<const uint8_t*>(a.text), name) > 0;
}

void set_box_list_step(BoxListFindFn find, BoxListStepFn step, BoxListNamedFn named) {
  g_box_list_find = find;
  g_box_list_step = step;
  g_box_list_named = named;
}

int box_list_named(int box, const char* name, FieldDesig* desig) {
  return g_box_list_named != nullptr ? g_box_list_named(box, name, desig) : 0;
}

int box_run(int box, int mode, BoxBits* bits, int restrict_page) {
  BoxBits all;
  if (bits == nullptr) {
    box_bits(box, &all, -1, true);
    bits = &all;
  }
  const int main_page = box_page(box, 0);
  InputCtx ctx;
  ictx_init(&ctx, main_page, mode);
  ctx.box = box;
  int step = 0;
  if (restrict_page != 0) {
    while (step < kBoxPages && box_page(box, step) != 0 && !bits->present[step]) ++step;
    ctx.action = 1;
  }
  int r = 0;
  bool items_next = false;  // the item input comes before the next page
  bool list_next = false;   // the current list's input comes next
  bool done = false;
  char* zonsui = scr_sv().zonsui;
  if (zonsui[0] == '+' && zonsui[1] == '\0' && !ctx.no_events) {
    // "+": an input pass starts with the box's items (its buttons).
    zonsui[0] = '\0';
    items_next = !ctx.display && restrict_page == 0;
  } else if (zonsui[0] == '-' && zonsui[1] == '\0' && !ctx.no_events) {
    // "-": the answer a list's input ended the last pass with is taken
    // back: a list of this box becomes the current list again and the
    // pass ends; anything else is where input goes.
    zonsui[0] = '\0';
    if (g_pending_list.on) {
      g_pending_list.on = false;
      ctx.answer = g_pending_list.desig;
      ctx.action = g_pending_list.code;
      ctx.flags = act_class(&ctx);
      if (list_designated(&ctx, box)) {
        done = true;
      } else if ((ctx.flags & kActDesig) != 0) {
        const int found = desig_page(&ctx, box);
        if (found >= 0) step = found;
      }
    }
  } else if (zonsui[0] != '\0' && !ctx.no_events) {
    r = fld_goto(&ctx);
    if (r == 0 && ctx.action == 20 && list_designated(&ctx, box)) done = true;  // a list of the box
    if (r > 0 && ctx.target == 0) {
      // A field of another page of the box: start there.
      for (int i = 0; i < kBoxPages && box_page(box, i) != 0; ++i) {
        int row = 0;
        if (desig_target(pg_at(box_page(box, i)), ctx.answer, &row) >= 0) step = i;
      }
    }
  }
  // An input pass over a box with tab pages waits for the client's tab
  // choice after the page of the current tab (and after a move back).
  const bool tabs = !ctx.display && restrict_page == 0 && box_page(box, 1) != 0 &&
                    (cli_mode() & kModeBackground) == 0;
  bool choosing = false;
  int laps = 0;
  while (!done && r >= 0 && step >= 0 && step < kBoxPages) {
    if (list_next) {
      list_next = false;
      uint8_t desig[sizeof(FieldDesig)] = {};
      r = g_box_list_step(box, desig);
      if (r < 0) break;
      if (r > 0) {
        ctx.waited = true;
        ctx.action = r;
        std::memcpy(&ctx.answer, desig, sizeof desig);
        if (cli_level() > 2) {
          // The program answers the list's code: the pass ends with 55
          // and zonsui "-" resumes it.
          g_pending_list.on = true;
          g_pending_list.desig = ctx.answer;
          g_pending_list.code = r;
          ctx.action = 55;
          r = 0;
          break;
        }
        ctx.target = 0;
        ctx.flags = act_class(&ctx);
        if ((ctx.flags & kActDesig) != 0 && ctx.answer.text[0] != 0) {
          if (list_designated(&ctx, box)) break;
          const int found = desig_page(&ctx, box);
          if (found >= 0) {
            r = 0;
            step = found;
            continue;
          }
        }
        if ((ctx.flags & kActLeave) != 0 && (ctx.flags & kActDesig) == 0) break;
        if ((ctx.flags & (kActNoControl | kActDesig)) == kActNoControl) {
          // Back to the items.
          items_next = true;
          r = 0;
          continue;
        }
        ctx.action = 1;
        ctx.flags = act_class(&ctx);
      }
      r = 0;
      step = 0;
    }
    if (choosing) {
      choosing = false;
      ScreenPage* mp = pg_at(main_page);
      ctx.page = main_page;
      if (mp != nullptr) std::memcpy(ctx.win_desig, mp->win_desig, kCodeLen);
      r = tab_choice(&ctx, box);
      if (r < 0) break;
      ctx.action = r;
      if (r == 29) {
        // The tab chosen: input goes to its page.
        step = tab_step(box);
        ctx.action = 1;
        continue;
      }
      ctx.flags = act_class(&ctx);
      if ((ctx.flags & kActLeave) != 0 && (ctx.flags & kActDesig) == 0) break;
      if ((ctx.flags & kActDesig) != 0 && ctx.answer.text[0] != 0) {
        const int found = desig_page(&ctx, box);
        if (found >= 0) {
          step = found;
          continue;
        }
      }
      // Anything else: the items, then round from the main page.
      items_next = true;
      step = 0;
      ctx.action = 1;
      continue;
    }
    if (items_next) {
      items_next = false;
      r = box_input(&ctx, box);
      if (r < 0) break;
      if (r != 0) {
        ctx.action = r;
        ctx.flags = act_class(&ctx);
        if (r != 1 && r != 2 && r != 3 && r != 5 && r != 31) {
          if ((ctx.flags & kActLeave) != 0 && (ctx.flags & kActDesig) == 0) break;
          if ((ctx.flags & kActDesig) != 0 && ctx.answer.text[0] != 0) {
            const int found = desig_page(&ctx, box);
            if (found >= 0) {
              step = found;
              continue;
            }
          }
        }
        // Past the items: round from the main page (moving back, from its
        // last field; to the tab choice in a box with tabs).
        if (tabs && (r == 5 || r == 31)) {
          choosing = true;
          continue;
        }
        if (r != 5 && r != 31) ctx.action = 1;
        ctx.flags = act_class(&ctx);
      }
      const bool back = r == 5 || r == 31;
      r = 0;
      step = 0;
      if (!back && !ctx.display && restrict_page == 0 && has_lists(box)) {
        // Past the items: the box's current list.
        list_next = true;
        continue;
      }
    }
    const int page = box_page(box, step);
    if (page == 0) break;
    if (!bits->present[step]) {
      ++step;
      continue;
    }
    ctx.page = page;
    ctx.sel = bits->bits[step].data();
    ScreenPage* p = pg_at(page);
    if (p != nullptr) std::memcpy(ctx.win_desig, p->win_desig, kCodeLen);
    scr_set_curpage(page);
    r = pg_input(&ctx);
    if (r < 0 || restrict_page != 0) break;
    ctx.flags = act_class(&ctx);
    if ((ctx.flags & (kActLeave | kActValidate)) == kActLeave && (ctx.flags & kActDesig) == 0) break;
    if ((ctx.flags & kActDesig) != 0 && ctx.target == 0 && ctx.answer.text[0] != 0) {
      // The box's window designated (exactly: below level 2 it is the
      // main page's prefix alone): the tab choice.
      const ScreenPage* mp = pg_at(main_page);
      if (tabs && mp != nullptr && mp->win_desig[0] != '\0' &&
          std::memcmp(ctx.answer.text, mp->win_desig, kCodeLen) == 0) {
        choosing = true;
        continue;
      }
      const int found = desig_page(&ctx, box);
      if (found >= 0) {
        step = found;
        continue;
      }
      if (list_designated(&ctx, box)) break;
    }
    if ((ctx.flags & kActLeave) != 0) {
      if (ctx.display || step + 1 >= kBoxPages || box_page(box, step + 1) == 0) break;
      ++step;
      continue;
    }
    if (tabs) {
      // From a tab page, or moving back, the tab choice; from the main
      // page the page of the current tab (the choice when it has none).
      const int next = tab_step(box);
      const bool back = (ctx.flags & (kActNoControl | kActDesig)) == kActNoControl;
      if (back || step != 0 || next == 0) {
        choosing = true;
      } else {
        step = next;
      }
      continue;
    }
    if ((ctx.flags & (kActNoControl | kActDesig)) == kActNoControl) {
      if (step == 0) break;
      --step;
      continue;
    }
    ++step;
    if (step >= kBoxPages || box_page(box, step) == 0) {
      // Past the last page: a display pass ends, an input pass runs the
      // box's items and starts over with the main page (a pass that
      // waited for nothing ends too).
      if (ctx.display) break;
      const BoxSlot* slot = box_at(box_slot(box));
      const bool items = slot != nullptr && (slot->nitems != 0 || has_lists(box)) && restrict_page == 0 &&
                         (cli_mode() & kModeBackground) == 0;
      if (!items && (!ctx.waited || ++laps > 1000)) break;
      ctx.waited = false;
      items_next = items;
      step = 0;
    }
  }
  ctx.field = ctx.last;
  scr_end(&ctx);
  sv_status = static_cast<int16_t>(ctx.action);
  return r < 0 ? r : ctx.action;
}

}  // namespace tmr
