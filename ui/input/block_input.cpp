// block_input.cpp - entering a block: its rows one after the other, each
// cell through the field input, the row events, and the row operations
// the client asks for (insert, delete, copy, cut, paste, go past the last
// row).
//
//   blk_run: the block field's events 1, 2, 3; rows 1.. (the reachable
//            rows: the filled ones, one more with option "R"); leaving:
//            the block field's events 5 and 4 (mkstat set: input stays)
//     row_run: the row's values kept; event 7; each column's cell
//              (fld_input on a cell record: the column's variable,
//              occurrence row - 1); event 8
//              abandoned (a code that leaves without validating): the
//              row's values put back and shown again (a row past the
//              filled ones is emptied; an inserted row is removed again)
//              completed past the filled rows: the block grows to it
//     row codes 65 66 67 68 73 82 83 -> row_op, then the row again
//   with option "M" the block first waits at its own level (menu_nav):
//     the client moves in the grid, a validating answer chooses the row
//     (the block's control: events 4, 5, 6) and input leaves the block
//
// The clipboard is one per session: its rows keep the column count they
// were copied with; a paste that would hold more rows than the block's
// capacity is refused.
#include <cstring>
#include <deque>
#include <vector>

#include "core/text/text.h"
#include "lang/exec/exec.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/input/input.h"
#include "ui/input/input_internal.h"
#include "ui/messages/messages.h"

namespace tmr {
namespace {

struct Clipboard {
  std::deque<EvalTemp> values;  // rows x cols, row-major
  int rows = 0;
  int cols = 0;
};

Clipboard& clip() {
  static Clipboard c;
  return c;
}

bool row_code(int c) {
  return c == 65 || c == 66 || c == 67 || c == 68 || c == 73 || c == 82 || c == 83;
}

VarDesc* col_var(const PageBlock* b, int c) { return b->cols[c].pv != nullptr ? b->cols[c].pv->var : nullptr; }

int load_cell(const PageBlock* b, int c, int row, TypedValue* v) {
  VarDesc* d = col_var(b, c);
  if (d == nullptr) return seterr(E_INVALID, b->name);
  int16_t i = static_cast<int16_t>(row - 1 + d->lower);
  return ld_var(d, &i, 1, v);
}

// Stores without the accessor: what the client shows is said by the sets.
int store_cell(const PageBlock* b, int c, int row, TypedValue* v) {
  VarDesc* d = col_var(b, c);
  if (d == nullptr) return seterr(E_INVALID, b->name);
  int16_t i = static_cast<int16_t>(row - 1 + d->lower);
  uint8_t* p = adr_var(d, &i, 1);
  if (p == nullptr) return err_last() != 0 ? -err_last() : seterr(E_INDEX, d->name);
  EvalTemp work;
  int r = cpyval(&work.v, v);
  return r < 0 ? r : st_val(p, d->type, d->sizecode, &work.v, 0);
}

// Moves rows of every column by n (n > 0: rows opened at `row`, n < 0:
// rows removed from `row`), values and change sets alike; `last` is the
// last row the values reach.
int blk_shift(PageBlock* b, int row, int n, int last) {
  ScreenPage* p = pg_at(b->page);
  for (int c = 0; c < b->ncols; ++c) {
    VarDesc* d = col_var(b, c);
    if (d == nullptr || p == nullptr) return seterr(E_INVALID, "blk_shift");
    const PageVar* pv = b->cols[c].pv;
    // The values move through the accessor, which marks every moved cell;
    // the marks are put back and moved with the rows afterwards.
    const size_t bytes = static_cast<size_t>(pv->dim / 8 + 1);
    std::vector<uint8_t> keep(4 * bytes);
    for (size_t s = 0; s < 4; ++s)
      std::memcpy(keep.data() + s * bytes, p->sets + s * static_cast<size_t>(p->set_size) + pv->bit_off, bytes);
    int r = shvtab(d, row - 1 + d->lower, n, last - 1 + d->lower);
    for (size_t s = 0; s < 4; ++s)
      std::memcpy(p->sets + s * static_cast<size_t>(p->set_size) + pv->bit_off, keep.data() + s * bytes, bytes);
    if (r < 0) return r;
    bit_shift(&b->cols[c], row - 1, n < 0 ? -n : n, n > 0);
  }
  return 0;
}

void set_filled(PageBlock* b, int n) {
  b->filled = static_cast<int16_t>(n);
  ScreenPage* p = pg_at(b->page);
  if (p != nullptr && b->field >= 1) chav(1, p->fields[b->field - 1].pv, -1, false);
}

int clip_copy(PageBlock* b, int row, int n) {
  Clipboard& cb = clip();
  cb.values.clear();
  cb.rows = 0;
  cb.cols = b->ncols;
  for (int r = row; r < row + n; ++r)
    for (int c = 0; c < b->ncols; ++c) {
      cb.values.emplace_back();
      int e = load_cell(b, c, r, &cb.values.back().v);
      if (e < 0) {
        cb.values.clear();
        cb.cols = 0;
        return e;
      }
    }
  cb.rows = n;
  return 0;
}

int del_rows(PageBlock* b, int row, int n) {
  int r = blk_shift(b, row, -n, b->filled);
  if (r < 0) return r;
  r = blk_scroll(b, 10, row, n);
  if (r < 0) return r;
  set_filled(b, b->filled - n);
  return 0;
}

// The cells of one row the client lacks (or all of them when forced).
int show_row(InputCtx* ctx, PageBlock* b, int row, bool force) {
  PageField* keep = ctx->field;
  PageBlock* keep_b = ctx->block;
  const int16_t keep_row = b->cur_row;
  const uint8_t keep_col = b->cur_col;
  ctx->block = b;
  int r = 0;
  for (int c = 0; c < b->ncols && r >= 0; ++c) {
    const PageVar* pv = b->cols[c].pv;
    if (!force && chk_bit(pv, 3, row - 1) != 0) continue;
    b->cur_row = static_cast<int16_t>(row);
    b->cur_col = static_cast<uint8_t>(c + 1);
    EvalTemp v;
    r = load_cell(b, c, row, &v.v);
    if (r >= 0) r = fld_value(ctx, &v.v, 1);
  }
  b->cur_row = keep_row;
  b->cur_col = keep_col;
  ctx->field = keep;
  ctx->block = keep_b;
  return r;
}

// The range of a range code: current row .. range end (within the rows).
int range_rows(const PageBlock* b) {
  int end = b->range_end > b->filled ? b->filled : b->range_end;
  return end >= b->cur_row ? end - b->cur_row + 1 : 0;
}

}  // namespace

int row_op(PageBlock* b, InputCtx* ctx, int code) {
  const int row = b->cur_row;
  const int filled = b->filled;
  int r = 0;
  switch (code) {
    case 65:
    case 66:
    case 68:
    case 83: {
      if (row < 1 || row > filled) return 0;
      const int n = code == 65 ? 1 : range_rows(b);
      if (n == 0) return 0;
      if (code != 83 && clip_copy(b, row, n) < 0) {
        raz_err();
        return 0;
      }
      if (code == 66) return 0;
      if (del_rows(b, row, n) < 0) {
        raz_err();
        return 0;
      }
      if (b->inserted >= row) b->inserted = 0;
      b->range_end = 0;
      return 0;
    }
    case 67: {
      Clipboard& cb = clip();
      const int n = cb.rows;
      if (row < 1 || row > filled + 1 || n == 0) return 0;
      if (filled + n > b->capacity) return 0;  // the block cannot hold them
      if (blk_shift(b, row, n, filled + n) < 0) {
        raz_err();
        return 0;
      }
      r = blk_scroll(b, 11, row, n);
      if (r < 0) return r;
      set_filled(b, filled + n);
      const int cols = cb.cols < b->ncols ? cb.cols : b->ncols;
      for (int k = 0; k < n; ++k) {
        for (int c = 0; c < cols; ++c) {
          r = store_cell(b, c, row + k, &cb.values[static_cast<size_t>(k * cb.cols + c)].v);
          if (r < 0) return r;
          chav(1, b->cols[c].pv, row + k - 1, false);
        }
        if (ctx != nullptr) {
          r = show_row(ctx, b, row + k, true);
          if (r < 0) return r;
        }
      }
      return 1;
    }
    case 73:
      if (row < 1 || row > filled || filled >= b->capacity) return 0;
      if (blk_shift(b, row, 1, filled + 1) < 0) {
        raz_err();
        return 0;
      }
      r = blk_scroll(b, 11, row, 1);
      if (r < 0) return r;
      set_filled(b, filled + 1);
      b->inserted = static_cast<int16_t>(row);
      b->cur_col = 1;
      return 1;
    case 71:
      return 0;
    case 75:
    case 77:
      return row >= 1 && row <= filled ? 1 : 0;
    case 82:
      if (filled >= b->capacity) return 0;
      b->cur_row = static_cast<int16_t>(filled + 1);
      b->cur_col = 1;
      return 1;
    default:
      return -1;
  }
}

bool run_stmts(InputCtx* ctx, int node) {
  ScreenPage* p = pg_at(ctx->page);
  if (ctx->box_page || p == nullptr || node == 0) return true;
  const ExprNode* n = gtep(&p->unit, node);
  if (n == nullptr || n->second == 0) return true;
  scr_vars(ctx);
  if (run_lab(&p->unit, n->second, ctx->events) >= 0) return true;
  raz_err();
  return false;
}

PageField* blk_cell(InputCtx* ctx, PageBlock* b, int c, int row) {
  const PageColumn& col = b->cols[c - 1];
  PageField& cell = ctx->cell;
  std::memset(static_cast<void*>(&cell), 0, sizeof cell);
  cell.pv = col.pv;
  cell.occ = static_cast<uint16_t>(row - 1);
  cell.node = col.node;
  cell.formats = col.formats;
  cell.page = static_cast<uint8_t>(b->page);
  cell.kind = 22;
  std::memcpy(cell.format, col.format, sizeof cell.format);
  cell.fmt = cell.format;
  std::memcpy(cell.code, col.code, sizeof cell.code);
  ctx->field = &cell;
  return &cell;
}

namespace {

// One row: returns 0 or an error; the action code is the context's.
int row_run(InputCtx* ctx, PageBlock* b) {
  PageField* bf = ctx->field;
  const int row = b->cur_row;
  std::deque<EvalTemp> saved;
  for (int c = 0; c < b->ncols; ++c) {
    saved.emplace_back();
    int r = load_cell(b, c, row, &saved.back().v);
    if (r < 0) return r;
  }
  EvalTemp rows;
  val_setint(&rows.v, b->filled);
  ctx->block = b;
  fld_event(ctx, &rows.v, 7, ctx->events);
  // The cell is the context's own: `last` (zonsor, read when the pass
  // ends) may still point at it after this row.
  const bool complete = row >= 1 && row <= b->filled && row != b->inserted;
  int c = b->cur_col >= 1 ? b->cur_col : 1;
  int r = 0;
  while (c >= 1 && c <= b->ncols) {
    PageColumn& col = b->cols[c - 1];
    b->cur_col = static_cast<uint8_t>(c);
    blk_cell(ctx, b, c, row);
    if (col.pv == nullptr || !selected(ctx, col.pv, row - 1) || col.pos == 0 || (ctx->jumping && complete)) {
      // A jump passing through the block skips the cells of its complete
      // rows (within the filled ones, not the row just inserted).
      ++c;
      continue;
    }
    // The column's statement list; an error moves on to the next row.
    if (!run_stmts(ctx, col.node)) {
      ctx->action = 1;
      ctx->flags = act_class(ctx);
      break;
    }
    chav(3, col.pv, row - 1, false);
    r = fld_input(ctx);
    if (r < 0) break;
    ctx->flags = act_class(ctx);
    if ((ctx->flags & kActLeave) != 0 || row_code(ctx->action)) break;
    if ((ctx->flags & (kActNoControl | kActDesig)) == kActNoControl) {
      if (c == 1) break;
      --c;
      continue;
    }
    ++c;
  }
  ctx->field = bf;
  b->cur_col = 1;
  if (r < 0) return r;
  const bool abandoned = (ctx->flags & (kActLeave | kActValidate)) == kActLeave ||
                         (ctx->flags & 7) == 7;
  if (abandoned) {
    if (b->inserted == row) {
      b->inserted = 0;
      r = del_rows(b, row, 1);
      if (r < 0) return r;
    } else if (row > b->filled) {
      for (int k = 0; k < b->ncols; ++k) {
        VarDesc* d = col_var(b, k);
        int16_t i = static_cast<int16_t>(row - 1 + d->lower);
        r = raz_var(d, &i, 1);
        if (r < 0) return r;
      }
    } else {
      for (int k = 0; k < b->ncols; ++k) {
        r = store_cell(b, k, row, &saved[static_cast<size_t>(k)].v);
        if (r < 0) return r;
      }
      r = show_row(ctx, b, row, true);
      if (r < 0) return r;
    }
  }
  val_setint(&rows.v, b->filled);
  fld_event(ctx, &rows.v, 8, ctx->events);
  if (!abandoned && !row_code(ctx->action)) {
    if (b->inserted == row) b->inserted = 0;
    if (row > b->filled && (ctx->flags & kActNoControl) == 0) {
      r = blk_scroll(b, 11, row, 1);
      if (r < 0) return r;
      set_filled(b, row);
    }
  }
  return 0;
}

// The block field's events when input leaves the block: 5, then 4 when 5
// left mkstat at 0. True when mkstat asks to stay in the block (the
// action code becomes 1 again).
bool leave_events(InputCtx* ctx, PageBlock* b) {
  const int action = ctx->action;
  const int flags = ctx->flags;
  PageField* cell = ctx->field;
  ctx->block = nullptr;
  ctx->field = &pg_at(ctx->page)->fields[b->field - 1];
  EvalTemp rows;
  val_setint(&rows.v, b->filled);
  fld_event(ctx, &rows.v, 5, ctx->events);
  if (scr_sv().mkstat == 0) {
    val_setint(&rows.v, b->filled);
    fld_event(ctx, &rows.v, 4, ctx->events);
  }
  ctx->field = cell;
  if (scr_sv().mkstat == 0) {
    ctx->action = action;
    ctx->flags = flags;
    return false;
  }
  // Input stays in the block: a jump passing through ends here.
  scr_sv().mkstat = 0;
  ctx->jumping = false;
  ctx->target = 0;
  ctx->action = 1;
  ctx->flags = act_class(ctx);
  return true;
}


// Option "M": the block waits for the client's move at its own level
// before any row is entered.
//
//   the current cell's request (14/30) and a wait; the answer's
//   designation, when it names a row of this block, sets the row
//     34         the next column that is shown, wait again
//     1, 2, 29   become 75: the row is chosen
//     75         a row within the filled rows: the block's control
//                (events 4, 5 when 4 reported nothing, then 6), with
//                nolign the row; a verdict of 0 leaves the block (input
//                goes on after it), 3 takes the code from status, 1 and
//                2 wait again. Past the filled rows: with "R" the row
//                after the last is entered, without it the block waits
//                again
//     20, 21, 26, 71 naming a row of this block: that row is entered
//                (its cells from the column named), then the block waits
//                again
//     row codes  on the row named (65, 67, 73, ...) as in the rows; a
//                row opened by the operation is entered
//     any other  without validation the block is left as it stands;
//                with validation the control runs as for 75 (event 6
//                only when a handler marked the value changed)

// The nearest column from c that the client shows (forward first).
int shown_col(const PageBlock* b, int c) {
  auto shown = [b](int k) {
    const PageColumn& col = b->cols[k - 1];
    return col.pv != nullptr && col.pos != 0 && col.format[0] != '-';
  };
  if (c < 1) c = 1;
  for (int k = c; k <= b->ncols; ++k)
    if (shown(k)) return k;
  for (int k = c - 1; k >= 1; --k)
    if (shown(k)) return k;
  return 1;
}

// The request of the block's current cell and the client's answer: the
// action code (its designation in ctx->answer) or a negative error.
int cell_wait(InputCtx* ctx, PageBlock* b) {
  ScreenPage* p = pg_at(ctx->page);
  FieldDesig d = fld_desig(p, b, ctx->field);
  uint8_t req[64];
  const int len = zon_msg(req, sizeof req, reinterpret_cast<const uint8_t*>(&d));
  uint8_t desig[sizeof(FieldDesig)] = {};
  desig[0] = static_cast<uint8_t>(ctx->box);
  uint8_t answer[8] = {};
  EvalTemp typed;
  ctx->block = b;
  scr_sv().mkstat = 0;
  const int code = key_loop(ctx, req, len, &typed.v, desig, answer, sizeof answer);
  ctx->block = nullptr;
  if (code >= 0) std::memcpy(&ctx->answer, desig, sizeof desig);
  return code;
}

// The block's control when input leaves it with validation: events 4,
// then 5 when 4 reported nothing; then, for a chosen row or a value a
// handler marked changed, the page's complete flag cleared and event 6.
// The events see the block current (nolign its row). Returns the verdict
// (mkstat & 3).
int menu_ctl(InputCtx* ctx, PageBlock* b, bool chosen) {
  ScreenPage* p = pg_at(ctx->page);
  ctx->block = b;
  EvalTemp rows;
  val_setint(&rows.v, b->filled);
  fld_event(ctx, &rows.v, 4, ctx->events);
  int m = scr_sv().mkstat;
  bool changed = (m & 4) != 0;
  if ((m & 3) == 0) {
    val_setint(&rows.v, b->filled);
    fld_event(ctx, &rows.v, 5, ctx->events);
    m = scr_sv().mkstat;
    changed = changed || (m & 4) != 0;
  }
  if ((m & 3) == 0 && (chosen || changed)) {
    if (p != nullptr) p->complete = 0;
    b->complete = 0;
    val_setint(&rows.v, b->filled);
    fld_event(ctx, &rows.v, 6, ctx->events);
    m = scr_sv().mkstat;
  }
  ctx->block = nullptr;
  scr_sv().mkstat = 0;
  return m & 3;
}

// The row of this block that the last answer names (0: none) and its
// column (0: not given; an old client names it by its column code).
int answer_row(const InputCtx* ctx, const PageBlock* b, int* col) {
  *col = 0;
  int row = 0;
  if (desig_target(pg_at(ctx->page), ctx->answer, &row) != b->field || row < 1) return 0;
  if (cli_level() < 2)
    for (int k = 1; k <= b->ncols; ++k)
      if (ctx->answer.second != 0 && b->cols[k - 1].old_code == ctx->answer.second) *col = k;
  return row;
}

// Input in a block with option "M" (above) from row `row`, entered first
// when a jump named it, else waited on. Returns 0 or an error; the action
// code is the one the block is left with.
int menu_nav(InputCtx* ctx, PageBlock* b, bool append, int row, bool named_row) {
  PageField* bf = ctx->field;
  int enter = named_row ? row : 0;
  for (int laps = 0; laps < 10000; ++laps) {
    const int more = b->filled + (append ? 1 : 0);
    const int reach = more < b->capacity ? more : b->capacity;
    if (enter > 0) {
      b->cur_row = static_cast<int16_t>(enter);
      ctx->action = 1;
      int r = row_run(ctx, b);
      ctx->field = bf;
      if (r < 0) return r;
      ctx->flags = act_class(ctx);
      row = enter;
      enter = 0;
      if (row_code(ctx->action)) {
        b->cur_row = static_cast<int16_t>(row);
        if (row_op(b, ctx, ctx->action) == 1) enter = b->cur_row;
        row = b->cur_row;
        continue;
      }
      if ((ctx->flags & kActLeave) != 0) return 0;
      continue;
    }
    row = row > reach ? reach : row;
    row = row < 1 ? 1 : row;
    b->cur_row = static_cast<int16_t>(row);
    b->cur_col = static_cast<uint8_t>(shown_col(b, b->cur_col));
    int code = cell_wait(ctx, b);
    ctx->field = bf;
    if (code < 0) return code;
    int col = 0;
    const int named = answer_row(ctx, b, &col);
    if (named > 0) row = named > reach ? (reach > 0 ? reach : 1) : named;
    if (code == 34) {
      const int next = b->cur_col < b->ncols ? shown_col(b, b->cur_col + 1) : b->cur_col;
      b->cur_col = static_cast<uint8_t>(next);
      continue;
    }
    if (code == 1 || code == 2 || code == 29) code = 75;
    ctx->action = code;
    if (named > 0 && (code == 20 || code == 21 || code == 26 || code == 71)) {
      b->cur_col = static_cast<uint8_t>(col > 0 ? col : 1);
      enter = row;
      continue;
    }
    if (code == 75) {
      if (row > b->filled) {
        b->cur_row = static_cast<int16_t>(row);
        if (append && row_op(b, ctx, 82) == 1) {
          b->cur_col = 1;
          enter = b->cur_row;
        }
        continue;
      }
      b->cur_row = static_cast<int16_t>(row);
      const int verdict = menu_ctl(ctx, b, true);
      if (verdict == 0) {
        // The row chosen: input goes on after the block.
        ctx->action = 1;
        ctx->flags = act_class(ctx);
        return 0;
      }
      if (verdict == 3) {
        ctx->action = sv_status;
        ctx->flags = act_class(ctx);
        if ((ctx->flags & kActLeave) != 0) return 0;
      }
      continue;
    }
    if (row_code(code)) {
      b->cur_row = static_cast<int16_t>(row);
      if (named > 0 && b->range_end < row) b->range_end = static_cast<int16_t>(row);
      if (row_op(b, ctx, code) == 1) {
        b->cur_col = 1;
        enter = b->cur_row;
      }
      row = b->cur_row;
      continue;
    }
    ctx->flags = act_class(ctx);
    if ((ctx->flags & kActValidate) == 0) return 0;
    const int verdict = menu_ctl(ctx, b, false);
    if (verdict == 0) return 0;
    if (verdict == 3) {
      ctx->action = sv_status;
      ctx->flags = act_class(ctx);
      if ((ctx->flags & kActLeave) != 0) return 0;
    }
  }
  return 0;
}

}  // namespace

int blk_run(InputCtx* ctx, PageBlock* b) {
  const PageVar* bv = ctx->field->pv;
  const bool enter = !ctx->display && chk_bit(bv, 0, 0) != 0 && chk_bit(bv, 2, 0) != 0;
  int r = 0;
  // The block's statement list: an error is cleared and input goes on
  // after the block.
  if ((enter || ctx->display) && selected(ctx, bv, -1) && !run_stmts(ctx, ctx->field->node)) return 0;
  if (!ctx->display && cli_level() > 2 && b->flags == 0) {
    // First entry of an input pass: a block with more rows than a page
    // holds is shown whole once, between the block entry and exit
    // messages.
    b->flags = 1;
    if (b->filled > b->per_page) {
      r = blk_mode(ctx, b, 0);
      if (r >= 0) r = blk_show(ctx, b, true);
      const int out = blk_mode(ctx, b, 1);
      if (r >= 0) r = out;
    }
  }
  if (r >= 0) r = blk_show(ctx, b);
  if (r < 0 || !enter) return r;
  bool append = false;
  bool menu = false;  // option "M": the block waits at its own level
  if (b->opt_node != 0) {
    ScreenPage* p = pg_at(ctx->page);
    EvalTemp t;
    char opts[kFormatLen] = "";
    if (scr_eval(ctx, &p->unit, b->opt_node, &t.v) < 0) {
      raz_err();
    } else if (t.v.type == VT_LONGTEXT && t.v.text != nullptr) {
      stutoa(opts, wst_buf(t.v.text), kFormatLen);
    }
    // Nobody answers in a background session: no row is added past the
    // filled ones (each would be taken as entered, up to the capacity).
    append = std::strchr(opts, 'R') != nullptr && (cli_mode() & kModeBackground) == 0;
    menu = std::strchr(opts, 'M') != nullptr;
  }
  const bool backward = (ctx->flags & (kActNoControl | kActDesig)) == kActNoControl;
  // A jump that ends in this block may name its row; one passing through
  // keeps its target's row.
  const bool named = !ctx->jumping && ctx->target_row > 0;
  int row = named ? ctx->target_row : backward ? (b->filled > 0 ? b->filled : 1) : 1;
  if (!ctx->jumping) ctx->target_row = 0;
  const int jump_action = ctx->action;
  scr_sv().tmrgtb = 1;
  // The block field's own events on the way in: 1 (before), 2 (init), 3
  // (before input), each given the filled rows.
  EvalTemp rows;
  ctx->block = nullptr;
  for (int ev : {1, 2, 3}) {
    val_setint(&rows.v, b->filled);
    fld_event(ctx, &rows.v, ev, ctx->events);
  }
  bool past_last = false;  // code 82 took the row after the last
  int last_row = row;
  if (menu) {
    // Nobody answers in a background session, and a jump passing through
    // waits for nothing: the block is taken as it stands, no row chosen.
    if ((cli_mode() & kModeBackground) == 0 && !ctx->jumping) r = menu_nav(ctx, b, append, row, named);
    r = r < 0 ? r : 0;
  }
  for (int laps = 0; !menu && r >= 0 && laps < 10000; ++laps) {
    // A jump passing through runs over the filled rows only (it adds none).
    const int more = b->filled + (append && !ctx->jumping ? 1 : 0);
    const int reach = more < b->capacity ? more : b->capacity;
    if (row < 1 || (row > reach && !(past_last && row == b->filled + 1))) {
      // Leaving the block: its events 5 (after) and, when that reported
      // nothing, 4 (control); a non-zero mkstat keeps input in the block
      // at the row it left.
      if (!leave_events(ctx, b)) break;
      row = last_row < 1 ? 1 : last_row > reach ? (reach > 0 ? reach : 1) : last_row;
      past_last = false;
      continue;
    }
    last_row = row;
    past_last = false;
    b->cur_row = static_cast<int16_t>(row);
    ctx->action = 1;
    r = row_run(ctx, b);
    if (r < 0) break;
    ctx->flags = act_class(ctx);
    if (row_code(ctx->action)) {
      const int code = ctx->action;
      if (row_op(b, ctx, code) < 0) break;
      row = b->cur_row;
      past_last = code == 82;
      continue;
    }
    b->cur_row = 0;
    if ((ctx->flags & kActLeave) != 0) {
      if (leave_events(ctx, b)) continue;
      break;
    }
    if ((ctx->flags & (kActNoControl | kActDesig)) == kActNoControl) {
      if (row == 1) {
        if (leave_events(ctx, b)) continue;
        break;
      }
      --row;
      continue;
    }
    ++row;
  }
  scr_sv().tmrgtb = 0;
  ctx->block = nullptr;
  b->cur_row = 1;
  b->cur_col = 1;
  if (r >= 0 && ctx->jumping) {
    // Passed through: the jump goes on towards its target.
    ctx->action = jump_action;
    ctx->flags = act_class(ctx);
  } else if (r >= 0 && (ctx->flags & kActLeave) == 0 &&
             (ctx->flags & (kActNoControl | kActDesig)) != kActNoControl) {
    ctx->action = 1;
  }
  return r;
}

}  // namespace tmr
