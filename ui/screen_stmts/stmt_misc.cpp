// stmt_misc.cpp - the smaller screen statements: field modes (Grizo,
// Actzo, Diszo), boxes activated, cleared, titled and entered (Boxact,
// Boxclr, Titled, Boxinp), help and information texts (Hlpbox, Inftxt,
// Infimg), keys enabled and disabled (Enable, Disable), Envzo, Setmok,
// block rows inserted or deleted by the process (Insli, Supli), texts,
// styles and titles (Chgtbk, Chgtfd, Chgstl, Titcol, Chgfmt, Chgtzn),
// Transmask, Discombo and Formula.
//
//   14/31  | designation | mode (0 greyed, 1 active, 2 display-only)
//   14/64  | BE32 key code + 1024 | 1 enabled, 0 disabled
#include <cstring>
#include <string>

#include "core/screens/screens.h"
#include "core/text/text.h"
#include "core/wire/wire.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/input/input.h"
#include "ui/messages/messages.h"
#include "ui/screen_stmts/screen_stmts.h"
#include "ui/screen_stmts/stmt_internal.h"
#include "ui/screens/screens.h"

namespace tmr {
namespace {

// Field modes: set 0 (active) and set 2 (enterable) of a mode.
bool mode_active(int mode) { return mode > 0; }
bool mode_enterable(int mode) { return mode < 2; }

bool protected_field(const PageField& f) {
  const char* colon = std::strchr(f.format, ':');
  if (colon == nullptr) return false;
  for (const char* c = f.format; c < colon; ++c)
    if (*c == 'P') return true;
  return false;
}

int mode_field(ScreenPage* p, PageField* f, int mode) {
  PageBlock* b = fld_block(p, f);
  if (b == nullptr) {
    if (protected_field(*f)) return 0;
    chav(0, f->pv, f->occ, mode_active(mode));
    chav(2, f->pv, f->occ, mode_enterable(mode));
    return fld_state31(p, f, nullptr, mode);
  }
  const int16_t row = b->cur_row;
  const uint8_t col = b->cur_col;
  int r = 0;
  for (int c = 0; c < b->ncols && r >= 0; ++c) {
    PageColumn& pc = b->cols[c];
    if (pc.code[0] == 0 && pc.code[1] == 0 && cli_level() >= 2) continue;
    chav(0, pc.pv, -1, mode_active(mode));
    chav(2, pc.pv, -1, mode_enterable(mode));
    pc.mode = static_cast<uint8_t>((mode_active(mode) ? 0 : 1) | (mode_enterable(mode) ? 0 : 4));
    b->cur_row = 0;
    b->cur_col = static_cast<uint8_t>(c + 1);
    r = fld_state31(p, f, b, mode);
  }
  b->cur_row = row;
  b->cur_col = col;
  return r;
}

// A block column named directly: occurrence occ (its row occ + 1), or
// with -1 the whole column, whose new rows then take the mode.
int mode_column(ScreenPage* p, PageBlock* b, int c, int occ, int mode) {
  PageColumn& pc = b->cols[c];
  chav(0, pc.pv, occ, mode_active(mode));
  chav(2, pc.pv, occ, mode_enterable(mode));
  if (occ < 0) pc.mode = static_cast<uint8_t>((mode_active(mode) ? 0 : 1) | (mode_enterable(mode) ? 0 : 4));
  const int16_t row = b->cur_row;
  const uint8_t col = b->cur_col;
  b->cur_row = static_cast<int16_t>(occ < 0 ? 0 : occ + 1);
  b->cur_col = static_cast<uint8_t>(c + 1);
  const int r = fld_state31(p, &p->fields[b->field - 1], b, mode);
  b->cur_row = row;
  b->cur_col = col;
  return r;
}

int fld_mode(CodeUnit* u, const InstrRec& ins, int mode) {
  const int page = stmt_page(u, ins.op1, "coltit_i");
  if (page < 0) return page;
  ScreenPage* p = pg_at(page);
  if (p->desigs == nullptr || p->box == 0) return 0;  // not on the client
  if (ins.op2 == 0) {
    for (int k = 0; k < p->nfields; ++k) {
      int r = mode_field(p, &p->fields[k], mode);
      if (r < 0) return r;
    }
    return 0;
  }
  for (int n = ins.op2; n != 0; n = gtep(u, n)->next) {
    const ExprNode* e = gtep(u, n);
    int lo = 0, hi = -1, va = 0, vb = -1, occ = -1;
    if (e->code == ND_INT) {
      lo = e->first != 0 ? gtint(u, e->first) : gtint(u, e->oper);
      hi = e->second != 0 ? gtint(u, e->second) : lo;
    } else if (e->code == ND_IDENT) {
      const bool range = e->first != 0 && e->second != 0;
      const char* a = scr_name(u, range ? e->first : e->oper);
      const char* b = range ? scr_name(u, e->second) : a;
      va = var_num(page, a);
      vb = var_num(page, b);
      if (va == 0) return seterr(E_NOVAR, a);
      if (vb == 0) return seterr(E_NOVAR, b);
      if (e->vtype != 0) {
        int32_t ix = 0;
        int r = calint(u, e->vtype, &ix);
        if (r < 0) return r;
        occ = ix;
      }
    } else {
      // A text read as a field reference: a name (with its index) or a line.
      ScrFieldRef ref;
      int r = item_fldref(u, n, &ref);
      if (r < 0) return r;
      if (ref.name[0] == '\0') {
        lo = hi = ref.line;
      } else {
        if (ref.abbr[0] != '\0' && std::strcmp(ref.abbr, p->abbr) != 0) return seterr(E_NOVAR, ref.name);
        va = vb = var_num(page, ref.name);
        if (va == 0) return seterr(E_NOVAR, ref.name);
        occ = ref.index;
      }
    }
    const bool by_line = vb < 0;
    if (!by_line && e->code == ND_IDENT && e->vtype != 0) {
      const VarDesc* d = var_entry(page, va)->var;
      occ -= d != nullptr ? d->lower : 0;
    }
    for (int k = 0; k < p->nfields; ++k) {
      PageField& f = p->fields[k];
      const int v = static_cast<int>(f.pv - p->vars) + 1;
      const bool hit = by_line ? f.line >= lo && f.line <= hi
                               : v >= va && v <= vb && (occ < 0 || f.block != 0 || f.occ == occ);
      if (!hit) continue;
      int r = mode_field(p, &f, mode);
      if (r < 0) return r;
    }
    // Block columns named directly.
    for (int v = by_line ? 1 : va; !by_line && v <= vb; ++v) {
      const PageVar* pv = var_entry(page, v);
      for (int bn = 0; pv != nullptr && bn < p->nblocks; ++bn) {
        PageBlock* b = &p->blocks[bn];
        const int c = col_num(b, pv->name);
        if (c == 0 || (occ >= pv->dim)) continue;
        int r = mode_column(p, b, c - 1, va == vb ? occ : -1, mode);
        if (r < 0) return r;
      }
    }
  }
  return 0;
}

int box_of(CodeUnit* u, int clref, const char* dflt) {
  const char* name = dflt;
  if (clref != 0) {
    int kind = inf_clref(u, clref, &name);
    if (kind < 0) return kind;
    if (kind != 0) return seterr(E_NOCLASS, name);
  }
  if (name == nullptr || name[0] == '\0') return seterr(E_NOBOX, "");
  return box_find(name);
}

int text_of(CodeUnit* u, int n, std::u16string* out, const char* who) {
  EvalTemp t;
  int r = calchk(&t.v, u, n);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, who);
  if (t.v.text != nullptr) out->assign(wst_buf(t.v.text), static_cast<size_t>(wst_len(t.v.text)));
  return 0;
}

int key_msg(int code, int flag) {
  UiMsg m;
  msg_start(&m, 14, 64);
  msg_w32(&m, code);
  msg_byte(&m, flag);
  return msg_send(&m, 0);
}

}  // namespace

int zonmode_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int mode = ins.opcode == ST_GRIZO ? 0 : ins.opcode == ST_ACTZO ? 1 : 2;
  int r = fld_mode(u, ins, mode);
  return r < 0 ? r : ins.next;
}

int boxact_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int code = box_of(u, ins.op1, nullptr);
  if (code < 0) return code;
  int r;
  if (ins.opcode == ST_BOXCLR) {
    r = win_open(code, 0, '<');
  } else {
    int32_t n = 1;
    if (ins.op2 != 0) {
      EvalTemp v;
      r = calchk(&v.v, u, ins.op2);
      if (r < 0) return r;
      if (v.v.type != VT_INT) return seterr(E_TYPE, "Boxact");
      n = v.v.integer;
    }
    r = win_open(code, n, '=');
  }
  return r < 0 ? r : ins.next;
}

int titled_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int code = box_of(u, ins.op1, "_ad1");
  if (code < 0) return code;
  if (ins.op3 == 0) return ins.next;
  std::u16string t;
  const char* name = "_ad1";
  if (ins.op1 != 0) inf_clref(u, ins.op1, &name);
  int r = text_of(u, ins.op3, &t, name);
  if (r >= 0) r = win_title(code, t.c_str());
  return r < 0 ? r : ins.next;
}

int hlpbox_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  if (ins.op1 == 0) return ins.next;
  std::u16string t;
  int r = text_of(u, ins.op1, &t, "Hlpbox");
  if (r >= 0) r = cli_help(t.c_str());
  return r < 0 ? r : ins.next;
}

int inftxt_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const char* who = ins.opcode == ST_INFTXT ? "Inftxt" : "Infimg";
  if (ins.op1 == 0 || ins.op2 == 0) return seterr(E_SYNTAX, who);
  std::u16string t;
  int r = text_of(u, ins.op1, &t, who);
  if (r < 0) return r;
  int32_t n = 0, k = 0;
  r = calint(u, ins.op2, &n);
  if (r < 0) return r;
  if (ins.opcode == ST_INFTXT) {
    r = cli_info(n, 0, t.c_str(), u"");
  } else {
    if (ins.op3 != 0) {
      r = calint(u, ins.op3, &k);
      if (r < 0) return r;
    }
    r = cli_info(k, n, u"", t.c_str());
  }
  return r < 0 ? r : ins.next;
}

int enable_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  for (int n = ins.op1; n != 0; n = gtep(u, n)->next) {
    int32_t v = 0;
    if (calint(u, n, &v) < 0) {
      raz_err();
      continue;  // a value that is no integer is passed over
    }
    int r = key_msg(v + 1024, ins.opcode == ST_ENABLE ? 1 : 0);
    if (r < 0) return r;
  }
  return ins.next;
}

int envzo_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  if (cli_chan() >= 0) {
    int r = w_flush(cli_chan());
    if (r < 0) return r;
  }
  return ins.next;
}

int setmok_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int page = stmt_page(u, ins.op1, "Setmok");
  if (page < 0) return seterr(E_FREEPAGE, "Setmok");
  int32_t v = 0;
  int r = ins.op3 != 0 ? calint(u, ins.op3, &v) : 0;
  if (r < 0) return r;
  pg_at(page)->complete = static_cast<uint8_t>(v != 0 ? 1 : 0);
  return ins.next;
}

int transmask_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int to = ins.op3 != 0 ? ins.op3 : ins.op2;
  if (ins.op1 == 0 || to == 0) return seterr(E_FREEPAGE, "Transmask");
  // A page that is not live receives nothing and gives nothing.
  const int source = stmt_page(u, ins.op1, "Transmask");
  const int target = source > 0 ? stmt_page(u, to, "Transmask") : 0;
  if (source < 0 || target < 0) {
    raz_err();
    return ins.next;
  }
  const int r = zon_copy(target, source);
  return r < 0 ? r : ins.next;
}

// A box without pages: its request (14/30 on the box's designation) and
// the dialog wait; the value answered into `answer_var` (when given and
// the answer carries one). A background session has nobody to answer:
// nothing is sent, the code is 1 and the variable keeps its value.
static int boxinp_nopages(CodeUnit* u, int code, int answer_var) {
  if ((cli_mode() & kModeBackground) != 0) return 1;
  const FieldDesig d = win_desig(code);
  uint8_t req[64];
  const int len = zon_msg(req, sizeof req, reinterpret_cast<const uint8_t*>(&d));
  if (len < 0) return len;
  EvalTemp answer;
  uint8_t desig[sizeof(FieldDesig)] = {};
  desig[0] = static_cast<uint8_t>(code);
  uint8_t data[kUiMsgRoom];
  const int r = key_loop(nullptr, req, len, &answer.v, desig, data, sizeof data);
  if (r < 0 || answer_var == 0 || answer.v.type == VT_EMPTY) return r;
  const int e = stvar(u, answer_var, &answer.v);
  return e < 0 ? e : r;
}

int boxinp_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  if (ins.op1 == 0) return seterr(E_NOBOX, "");
  const int code = box_of(u, ins.op1, nullptr);
  if (code < 0) return code;
  const int status_var = ins.op3;
  const int answer_var = status_var != 0 ? gtep(u, status_var)->next : 0;
  const int16_t saved = sv_status;
  if (status_var != 0) {
    int32_t s = 0;
    int r = calint(u, status_var, &s);
    if (r < 0) return r;
    sv_status = static_cast<int16_t>(s);
  }
  const int r = box_page(code, 0) != 0 ? box_run(code, kPassBox, nullptr, 0)
                                       : boxinp_nopages(u, code, answer_var);
  if (status_var == 0) {
    if (r >= 0) sv_status = static_cast<int16_t>(r);
    return r < 0 ? r : ins.next;
  }
  sv_status = saved;
  if (r < 0) return r;
  EvalTemp v;
  val_setint(&v.v, r);
  const int e = stvar(u, status_var, &v.v);
  return e < 0 ? e : ins.next;
}

int insli_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int page = stmt_page(u, ins.op1, "fnsat_i");
  if (page < 0) return page;
  const ExprNode* e = gtep(u, ins.op2);
  if (e == nullptr || e->code != ND_IDENT || (e->first != 0 && e->second != 0)) return seterr(E_SYNTAX, "fnsat_i");
  const char* name = scr_name(u, e->oper);
  const int bn = fld_num(page, name);
  if (bn == 0) return seterr(E_NOBLOCK, name);
  ScreenPage* p = pg_at(page);
  PageBlock* b = &p->blocks[bn - 1];
  int32_t row = scr_sv().nolign;
  if (ins.op3 != 0) {
    int r = calint(u, ins.op3, &row);
    if (r < 0) return r;
  }
  const int16_t saved = sv_status;
  b->cur_row = static_cast<int16_t>(row);
  b->cur_col = 1;
  if (ins.opcode == ST_SUPLI) {
    row_op(b, nullptr, 65);
    b->cur_row = 1;
    return ins.next;
  }
  const bool done = row_op(b, nullptr, 73) > 0;
  if (p->box == 0) {
    b->cur_row = 1;
    return ins.next;
  }
  // Input on the new row alone (or on the current row's when nothing was
  // inserted).
  BoxBits bits;
  const int index = page == box_page(p->box, 0) ? 0 : box_pageidx(p->box, page);
  box_bits(p->box, &bits, index, false);
  for (int c = 0; c < b->ncols; ++c) sel_set(&bits.bits[index], b->cols[c].pv, row - 1);
  sel_set(&bits.bits[index], p->fields[b->field - 1].pv, -1);
  (void)done;
  int restrict_page = 0;
  if (ins.variant != 0) {
    restrict_page = stmt_page(u, ins.variant, "fnsat_i");
    if (restrict_page < 0) return restrict_page;
  }
  int r = box_run(p->box, 0, &bits, restrict_page);
  sv_status = saved;
  b->cur_row = 1;
  return r < 0 ? r : ins.next;
}

int zon_ref(CodeUnit* u, int node, int* page, int* field) {
  int clarg = 0, ref = 0;
  int16_t idx[kVarMaxDims] = {};
  int n = ev_vref(u, node, &clarg, &ref, idx);
  if (n < 0) return n;
  VarDesc* d = nullptr;
  int r = fnd_vref(u, clarg, ref, &d);
  if (r < 0) return r;
  if (r == 0) return err_vref(u, clarg, ref, E_NOVAR);
  if (n > 1) return seterr(E_NINDEX, d->name);
  *page = pg_bykey(d->cls);
  if (*page == 0 || pg_get(*page) == 0) return seterr(E_NOCLASS, dsp_class(d->cls));
  const int occ = n == 1 ? idx[0] - d->lower : 0;
  *field = zon_num(*page, d->name, occ);
  if (*field == 0) return seterr(E_NOVAR, d->name);
  return 0;
}

// Chgfmt: a new format for the field, sent when it differs; Chgtzn: a
// text for the field (14/51).
int chgfmt_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int page = 0, field = 0;
  int r = zon_ref(u, ins.op1, &page, &field);
  if (r < 0) return r;
  if (ins.op2 == 0) return ins.next;
  ScreenPage* p = pg_at(page);
  PageField& f = p->fields[field - 1];
  FieldDesig d = fld_desig(p, fld_block(p, &f), &f);
  if (ins.opcode == ST_CHGTZN) {
    std::u16string t;
    r = text_of(u, ins.op2, &t, "Chgtzn");
    if (r >= 0) r = fld_txt51(&d, t.c_str());
    return r < 0 ? r : ins.next;
  }
  char text[kFormatLen];
  r = calstr(text, sizeof text, u, ins.op2);
  if (r < 0) return r == -E_TYPE ? seterr(E_TYPE, "Chgfmt") : r;
  if (std::strcmp(text, f.format) == 0) return ins.next;
  std::memcpy(f.format, text, sizeof text);
  r = fld_text67(&d, text);
  return r < 0 ? r : ins.next;
}

int titcol_walk(CodeUnit* u, const InstrRec& ins, TitcolFn fn) {
  const int page = stmt_page(u, ins.op1, "coltit_i");
  if (page < 0) return page;
  if (ins.op2 == 0 || ins.op3 == 0) return seterr(E_SYNTAX, "Titcol");
  ScreenPage* p = pg_at(page);
  const ExprNode* e = gtep(u, ins.op2);
  PageField* bf = nullptr;
  const char* name = "Titcol";
  if (e->code == ND_INT) {
    const int line = gtint(u, e->oper);
    for (int k = 0; k < p->nfields && bf == nullptr; ++k)
      if (p->fields[k].block != 0 && p->fields[k].line == line) bf = &p->fields[k];
  } else {
    name = scr_name(u, e->oper);
    const int v = var_num(page, name);
    const int f = v != 0 ? zon_byvar(page, v, 0) : 0;
    if (f == 0) return seterr(E_NOVAR, name);
    bf = &p->fields[f - 1];
  }
  PageBlock* b = bf != nullptr ? fld_block(p, bf) : nullptr;
  if (b == nullptr) return seterr(E_NOBLOCK, name);
  int c = 1;
  if (ins.variant != 0) {
    const char* col = scr_name(u, ins.variant);
    c = col_num(b, col);
    if (c == 0) return seterr(E_NOVAR, col);
  }
  int r = 0;
  for (int n = ins.op3; n != 0 && r >= 0; n = gtep(u, n)->next) {
    while (c <= b->ncols && b->cols[c - 1].pos == 0) ++c;
    if (c > b->ncols) break;
    EvalTemp t;
    r = calchk(&t.v, u, n);
    if (r < 0) break;
    if (t.v.type != VT_LONGTEXT) {
      r = seterr(E_TYPE, "Titcol");
      break;
    }
    r = fn(p, bf, b, c, &t.v);
    ++c;
  }
  return r;
}

// Titcol: each title goes to the next column shown: from level 2 the
// column's text (14/51 on its designation, row 0), below level 2 a value
// of the column at row 0.
int titcol_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int r = titcol_walk(u, ins, [](ScreenPage* p, PageField* bf, PageBlock* b, int c, TypedValue* title) {
    const int16_t keep_row = b->cur_row;
    const uint8_t keep_col = b->cur_col;
    b->cur_row = 0;
    b->cur_col = static_cast<uint8_t>(c);
    int e;
    if (cli_level() >= 2) {
      FieldDesig d = fld_desig(p, b, bf);
      std::u16string text(wst_buf(title->text), static_cast<size_t>(wst_len(title->text)));
      e = fld_txt51(&d, text.c_str());
    } else {
      e = fld_sendval(p, b, bf, title, p->box);
    }
    b->cur_row = keep_row;
    b->cur_col = keep_col;
    return e;
  });
  return r < 0 ? r : ins.next;
}

// Discombo: a state for each value of the list, sent for the field (a
// list field below level 2; any field from level 2).
int discombo_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int page = 0, field = 0;
  int r = zon_ref(u, ins.op2, &page, &field);
  if (r < 0) return r;
  ScreenPage* p = pg_at(page);
  PageField& f = p->fields[field - 1];
  if (cli_level() < 2 && f.kind != kKindCombo) return seterr(E_BOUNDS, "Discombo");
  FieldDesig d = fld_desig(p, fld_block(p, &f), &f);
  for (int n = ins.op1; n != 0; n = gtep(u, n)->next) {
    int32_t v = 0;
    r = calint(u, n, &v);
    if (r >= 0) r = fld_state68(&d, v);
    if (r < 0) return r;
  }
  return ins.next;
}

// A field the client knows (from level 2 by its code, below by its kind).
bool known_field(const PageField& f) {
  return cli_level() >= 2 ? f.code[0] != 0 || f.code[1] != 0 : f.kind != 0;
}

// The text of a designation: 14/51 from level 2, 14/4 below.
int desig_text(const FieldDesig& d, const std::u16string& t) {
  return cli_level() >= 2 ? fld_txt51(&d, t.c_str()) : drv_desigtext(&d, t.c_str());
}

// Chgtbk: a text for the first field of a line that the client knows
// (from level 2 on its designation without its byte 3). Chgtfd: a text
// for the page (the designation of the first field the client knows
// without the field's part).
int chgtbk_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const bool tbk = ins.opcode == ST_CHGTBK;
  if ((tbk && ins.op2 == 0) || ins.op3 == 0) return seterr(E_SYNTAX, "chgtbk_i");
  const int page = stmt_page(u, ins.op1, "chgtbk_i");
  if (page < 0) {
    raz_err();
    return seterr(E_SYNTAX, "chgtbk_i");
  }
  std::u16string t;
  int r = text_of(u, ins.op3, &t, tbk ? "Chgtbk" : "Chgtfd");
  if (r < 0) return r;
  ScreenPage* p = pg_at(page);
  const int line = tbk ? gtint(u, ins.op2) : 0;
  for (int k = 0; k < p->nfields; ++k) {
    const PageField& f = p->fields[k];
    if ((tbk && f.line != line) || !known_field(f)) continue;
    if (!tbk) {
      r = desig_text(fld_desig(p, nullptr, nullptr), t);
      break;
    }
    const PageBlock* b = fld_block(p, &f);
    FieldDesig d = b != nullptr ? blk_desig(b) : fld_desig(p, nullptr, &f);
    if (cli_level() >= 2) d.text[3] = 0;
    r = desig_text(d, t);
    break;
  }
  return r < 0 ? r : ins.next;
}

// Chgstl: a style (14/52) for the page, or for each field, cell, column
// or block its list names: a line or a range of lines (every field on
// them, a block as a whole), a name or a range of names (every
// occurrence), a name with an index (that occurrence, a block column's
// row).
int chgstl_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int page = stmt_page(u, ins.op1, "Chgstl");
  if (page < 0) {
    raz_err();
    return seterr(E_FREEPAGE, "Chgstl");
  }
  std::u16string t;
  int r = text_of(u, ins.op3, &t, "Chgstl");
  if (r < 0) return r;
  ScreenPage* p = pg_at(page);
  if (ins.op2 == 0) {
    FieldDesig d = fld_desig(p, nullptr, nullptr);
    r = fld_txt52(&d, t.c_str());
    return r < 0 ? r : ins.next;
  }
  for (int n = ins.op2; n != 0 && r >= 0; n = gtep(u, n)->next) {
    const ExprNode* e = gtep(u, n);
    if (e->code == ND_INT) {
      const int lo = e->first != 0 ? gtint(u, e->first) : gtint(u, e->oper);
      const int hi = e->second != 0 ? gtint(u, e->second) : lo;
      for (int k = 0; k < p->nfields && r >= 0; ++k) {
        const PageField& f = p->fields[k];
        if (f.line < lo || f.line > hi) continue;
        const PageBlock* b = fld_block(p, &f);
        FieldDesig d = b != nullptr ? blk_desig(b) : fld_desig(p, nullptr, &f);
        r = fld_txt52(&d, t.c_str());
      }
      continue;
    }
    if (e->code != ND_IDENT) return seterr(E_SYNTAX, "Chgstl");
    const bool range = e->first != 0 && e->second != 0;
    const char* a = scr_name(u, range ? e->first : e->oper);
    const char* z = range ? scr_name(u, e->second) : a;
    const int va = var_num(page, a), vz = var_num(page, z);
    if (va == 0) return seterr(E_NOVAR, a);
    if (vz == 0) return seterr(E_NOVAR, z);
    int occ = -1;
    if (e->vtype != 0) {
      int32_t ix = 0;
      r = calint(u, e->vtype, &ix);
      if (r < 0) return r;
      const PageVar* pv = var_entry(page, va);
      occ = ix - (pv->var != nullptr ? pv->var->lower : 0);
    }
    for (int v = va; v <= vz && r >= 0; ++v) {
      const PageVar* pv = var_entry(page, v);
      bool found = false;
      // A field of the page (a block's variable: the block).
      for (int k = 0; k < p->nfields && r >= 0; ++k) {
        const PageField& f = p->fields[k];
        if (f.pv != pv || (f.block == 0 && occ >= 0 && f.occ != occ)) continue;
        found = true;
        const PageBlock* b = fld_block(p, &f);
        FieldDesig d = b != nullptr ? blk_desig(b) : fld_desig(p, nullptr, &f);
        r = fld_txt52(&d, t.c_str());
      }
      // A block's column: the column (row 0) or one of its rows.
      for (int k = 0; !found && k < p->nblocks && r >= 0; ++k) {
        PageBlock* b = &p->blocks[k];
        for (int c = 0; c < b->ncols && r >= 0; ++c) {
          if (b->cols[c].pv != pv) continue;
          found = true;
          const int16_t row = b->cur_row;
          const uint8_t col = b->cur_col;
          b->cur_row = static_cast<int16_t>(occ >= 0 ? occ + 1 : 0);
          b->cur_col = static_cast<uint8_t>(c + 1);
          FieldDesig d = fld_desig(p, b, &p->fields[b->field - 1]);
          b->cur_row = row;
          b->cur_col = col;
          r = fld_txt52(&d, t.c_str());
        }
      }
    }
  }
  return r < 0 ? r : ins.next;
}

// Formula: a box of that name opened (level 1) and the text shown in it
// as a formula.
int formula_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const char* name = "";
  int kind = ins.op1 != 0 ? inf_clref(u, ins.op1, &name) : 0;
  if (kind < 0) return kind;
  if (kind != 0 || name[0] == '\0') return seterr(E_NOCLASS, name);
  std::u16string t;
  int r = text_of(u, ins.op2, &t, "Formula");
  if (r < 0) return r;
  const int slot = box_open(name, 0, 0, 0, 1);
  if (slot < 0) return slot;
  std::string text(2 * t.size() + 1, '\0');
  stutoa(text.data(), t.c_str(), static_cast<int>(text.size()));
  r = cli_formula(box_at(slot)->code, text.c_str());
  return r < 0 ? r : ins.next;
}

// Field: a field definition sent for a box: its list is an optional
// number, then up to five texts (the first two sent as 8-bit texts).
int field_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int box = box_of(u, ins.op1, nullptr);
  if (box < 0) return box;
  int number = 0;
  std::u16string texts[5];
  int k = 0;
  for (int n = ins.op2; n != 0; n = gtep(u, n)->next) {
    EvalTemp v;
    int r = calchk(&v.v, u, n);
    if (r < 0) return r;
    if (n == ins.op2 && v.v.type != VT_LONGTEXT) {
      int32_t x = 0;
      if (exintg(&v.v, &x) < 0) return seterr(E_TYPE, "Field");
      number = x;
      continue;
    }
    if (v.v.type != VT_LONGTEXT || k >= 5) return seterr(E_TYPE, "Field");
    if (v.v.text != nullptr) texts[k].assign(wst_buf(v.v.text), static_cast<size_t>(wst_len(v.v.text)));
    ++k;
  }
  char t1[512], t2[512];
  stutoa(t1, texts[0].c_str(), sizeof t1);
  stutoa(t2, texts[1].c_str(), sizeof t2);
  int r = cli_field(box, t1, t2, texts[2].c_str(), number, texts[3].c_str(), texts[4].c_str());
  return r < 0 ? r : ins.next;
}

}  // namespace tmr
