// stmt_record.cpp - Setmode: the screen statements recorded instead of
// sent (one item a statement, or a field-list entry or a title, in nine
// array variables of the process), and the block row stack (Pokltb,
// Pikltb).
//
// Item variables (default names; Setmode A, B, ... renames them in this
// order), read and written in the process's declaration class:
//   ITDPIL(0) items so far   ITDACT statement   ITDABV page or box
//   ITDZON name or title     ITDIND occurrence or value
//   ITDCOM second name or text   ITDRNG first line   ITDCOD last line
//   ITDRAC another integer
// An item that cannot be stored (a missing variable, an array already
// full) is an error of the statement and is not counted.
#include <cstring>
#include <string>
#include <vector>

#include "core/screens/screens.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "ui/screen_stmts/screen_stmts.h"
#include "ui/screen_stmts/stmt_internal.h"
#include "ui/screens/screens.h"

namespace tmr {
namespace {

// One per row of g_names and per enum entry below.
constexpr int kItemVars = 9;
// Longest variable name kept; Setmode copies at most 12 characters.
constexpr int kItemNameLen = 12;

// Current names of the item variables; Setmode overwrites them from its list, and they stay for
// all later recorded statements.
char g_names[kItemVars][kItemNameLen + 1] = {"ITDPIL", "ITDACT", "ITDABV", "ITDZON", "ITDIND",
                                             "ITDCOM", "ITDRNG", "ITDCOD", "ITDRAC"};

// Indexes into g_names, in the same order as the names.
enum { kPil, kAct, kAbv, kZon, kInd, kCom, kRng, kCod, kRac };

// One recorded item: act goes to ITDACT, abv to ITDABV, zon to ITDZON, com to ITDCOM, ind to
// ITDIND, rng to ITDRNG, cod to ITDCOD and rac to ITDRAC.
struct Item {
  int act = 0;
  std::string abv, zon, com;
  int32_t ind = 0, rng = 0, cod = 0, rac = 0;
};

// Stores integer v into occurrence occ of item variable `var`, looked up by its current name in
// the declaration class.
int put_int(int var, int occ, int32_t v) {
  EvalTemp t;
  val_setint(&t.v, v);
  return st_varnm(dcl_class(), g_names[var], occ, &t.v);
}

// Builds a long text with room for the characters plus one and stores it like put_int.
int put_text(int var, int occ, const std::string& s) {
  EvalTemp t;
  int r = val_text(&t.v, static_cast<int>(s.size()) + 1);
  if (r >= 0) r = wst_seta(t.v.text, s.c_str(), static_cast<int>(s.size()));
  if (r < 0) return r;
  t.v.type = VT_LONGTEXT;
  return st_varnm(dcl_class(), g_names[var], occ, &t.v);
}

// ITDPIL(0) gives the next free occurrence: with ITDPIL(0) at 4, all eight values go to occurrence
// 4 and ITDPIL(0) becomes 5.
int rec_item(const Item& it) {
  EvalTemp n;
  // Each step runs only while the previous ones succeeded.
  int r = ld_varnm(&n.v, dcl_class(), g_names[kPil], 0);
  int32_t at = 0;
  if (r >= 0) r = exintg(&n.v, &at);
  if (r >= 0) r = put_text(kAbv, at, it.abv);
  if (r >= 0) r = put_text(kZon, at, it.zon);
  if (r >= 0) r = put_text(kCom, at, it.com);
  if (r >= 0) r = put_int(kInd, at, it.ind);
  if (r >= 0) r = put_int(kAct, at, it.act);
  if (r >= 0) r = put_int(kRng, at, it.rng);
  if (r >= 0) r = put_int(kCod, at, it.cod);
  if (r >= 0) r = put_int(kRac, at, it.rac);
  // The count is written last, so an item that fails is not counted, although values written
  // before the failure stay.
  if (r >= 0) r = put_int(kPil, 0, at + 1);
  return r;
}

std::string u16to8(const TypedValue& v) {
  // Anything other than a non-null long text converts to an empty string.
  if (v.type != VT_LONGTEXT || v.text == nullptr) return "";
  // The buffer holds the text's length plus one, the size passed to stutoa.
  std::vector<char> out(static_cast<size_t>(wst_len(v.text)) + 1);
  stutoa(out.data(), wst_buf(v.text), static_cast<int>(out.size()));
  return out.data();
}

int eval_str(CodeUnit* u, int n, std::string* out) {
  EvalTemp v;
  int r = calchk(&v.v, u, n);
  if (r < 0) return r;
  // A value of another type is converted to long text first.
  if (v.v.type != VT_LONGTEXT) {
    r = rsconv(&v.v, VT_LONGTEXT);
    if (r < 0) return r;
  }
  *out += u16to8(v.v);
  return 0;
}

// The Affzo family: one item per field-list entry (one without a list),
// with the local effect of the statement on the page.
int rec_zone(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int page = stmt_page(u, ins.op1, "fnsap_i");
  if (page < 0) return page;
  ScreenPage* p = pg_at(page);
  // Grizo gives mode 0, Actzo 1, Diszo 2; Affzo, Effzo and Dspzo give -1 and change no set.
  const int mode = ins.opcode == ST_GRIZO ? 0 : ins.opcode == ST_ACTZO ? 1 : ins.opcode == ST_DISZO ? 2 : -1;
  auto apply = [&](int first_var, int last_var, int occ, int lo, int hi) -> int {
    if (ins.opcode == ST_EFFZO)
      return first_var > 0 ? raz_range(page, first_var, last_var, occ) : raz_lines(page, lo, hi);
    if (mode < 0) return 0;
    for (int set : {0, 2}) {
      // Set 0 is on for modes 1 and 2, and set 2 for modes 0 and 1: Grizo turns set 0 off and set
      // 2 on, Actzo turns both on, and Diszo turns set 0 on and set 2 off.
      const bool on = set == 0 ? mode > 0 : mode < 2;
      for (int v = first_var; first_var > 0 && v <= last_var; ++v) set_byvar(set, page, v, occ, on);
      if (first_var == 0) set_bylines(set, page, lo, hi, on);
    }
    return 0;
  };
  // Without a list, one item covers the whole page and the statement's effect applies to every
  // variable.
  if (ins.op2 == 0) {
    Item it;
    it.act = ins.opcode;
    it.abv = p->abbr;
    it.ind = -1;
    if (ins.opcode == ST_EFFZO) {
      int r = raz_range(page, 1, p->nvars, -1);
      if (r < 0) return r;
    } else if (mode >= 0) {
      set_fill(0, page, mode > 0);
      set_fill(2, page, mode < 2);
    }
    int r = rec_item(it);
    return r < 0 ? r : ins.next;
  }
  for (int n = ins.op2; n != 0; n = gtep(u, n)->next) {
    const ExprNode* e = gtep(u, n);
    Item it;
    it.act = ins.opcode;
    it.abv = p->abbr;
    it.ind = -1;
    int first_var = 0, last_var = 0, lo = 0, hi = 0;
    if (e->code == ND_INT) {
      lo = e->first != 0 ? gtint(u, e->first) : gtint(u, e->oper);
      hi = e->second != 0 ? gtint(u, e->second) : lo;
      // A line entry is recorded as its first line in rng and its last line in cod.
      it.rng = lo;
      it.cod = hi;
    } else if (e->code == ND_IDENT) {
      // A range uses first and second; a single name is used as both ends.
      const char* a = scr_name(u, e->first != 0 && e->second != 0 ? e->first : e->oper);
      const char* b = e->first != 0 && e->second != 0 ? scr_name(u, e->second) : a;
      first_var = var_num(page, a);
      last_var = var_num(page, b);
      if (first_var == 0) return seterr(E_NOVAR, a);
      if (last_var == 0) return seterr(E_NOVAR, b);
      it.zon = a;
      it.com = b;
      if (e->vtype != 0) {
        int32_t ix = 0;
        int r = calint(u, e->vtype, &ix);
        if (r < 0) return r;
        // The index is recorded as evaluated and is also passed to apply as the occurrence.
        it.ind = ix;
      }
    } else {
      ScrFieldRef ref;
      int r = item_fldref(u, n, &ref);
      if (r < 0) return r;
      if (ref.name[0] == '\0') {
        // A reference without a name records its line as both first and last line.
        lo = hi = it.rng = it.cod = ref.line;
      } else {
        first_var = last_var = var_num(page, ref.name);
        if (first_var == 0) return seterr(E_NOVAR, ref.name);
        it.zon = it.com = ref.name;
        it.ind = ref.index;
      }
    }
    int r = apply(first_var, last_var, it.ind, lo, hi);
    if (r >= 0) r = rec_item(it);
    if (r < 0) return r;
  }
  return ins.next;
}

// Message boxes: the title, the answer variable's value, the message.
int rec_box(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const ExprNode* list = gtep(u, ins.op1);
  // op1 must be a list node: second holds the title and oper the messages.
  if (list == nullptr || list->code != ND_LIST) return seterr(E_SYNTAX, "boite_i");
  Item it;
  it.act = ins.opcode;
  if (list->second != 0) {
    EvalTemp t;
    int r = calchk(&t.v, u, list->second);
    if (r < 0) return r;
    // The title must already be a long text; it is not converted.
    if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, "boite_i");
    it.zon = u16to8(t.v);
  }
  const ExprNode* msgs = list->oper != 0 ? gtep(u, list->oper) : nullptr;
  // Each message is converted to text and appended to com.
  for (int n = msgs != nullptr ? msgs->first : 0; n != 0; n = gtep(u, n)->next) {
    int r = eval_str(u, n, &it.com);
    if (r < 0) return r;
  }
  // The message text is cut to 512 bytes.
  if (it.com.size() > 512) it.com.resize(512);
  it.ind = 1;
  if (ins.op3 != 0) {
    EvalTemp d;
    int r = calchk(&d.v, u, ins.op3);
    if (r < 0) return r;
    int32_t v = 1;
    // An answer value that is no integer has its error cleared and records 1.
    if (exintg(&d.v, &v) < 0) {
      raz_err();
      v = 1;
    }
    it.ind = v;
    r = stvar(u, ins.op3, &d.v);  // stored back unchanged
    if (r < 0) return r;
  }
  int r = rec_item(it);
  return r < 0 ? r : ins.next;
}

int rec_keys(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  for (int n = ins.op1; n != 0; n = gtep(u, n)->next) {
    int32_t v = 0;
    if (calint(u, n, &v) < 0) {
      raz_err();
      // A value that is no integer is skipped, with its error cleared.
      continue;  // a value that is no integer is skipped
    }
    Item it;
    it.act = ins.opcode;
    it.ind = v;
    int r = rec_item(it);
    if (r < 0) return r;
  }
  return ins.next;
}

// The box named by a class operand (none when 0) into the item.
int box_name(CodeUnit* u, int op, Item* it) {
  if (op == 0) return 0;
  const char* name = "";
  int kind = inf_clref(u, op, &name);
  if (kind < 0) return kind;
  // Only a plain box name is accepted; a class reference of any kind is an error.
  if (kind != 0) return seterr(E_NOCLASS, name);
  it->abv = name;
  return 0;
}

int rec_window(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  Item it;
  it.act = ins.opcode;
  int r = box_name(u, ins.op1, &it);
  if (r < 0) return r;
  r = rec_item(it);
  return r < 0 ? r : ins.next;
}

int rec_info(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  // Both the text operand and the integer operand are required.
  if (ins.op1 == 0 || ins.op2 == 0) return seterr(E_SYNTAX, ins.opcode == ST_INFTXT ? "Inftxt" : "Infimg");
  Item it;
  it.act = ins.opcode;
  EvalTemp t;
  int r = calchk(&t.v, u, ins.op1);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, ins.opcode == ST_INFTXT ? "Inftxt" : "Infimg");
  it.zon = u16to8(t.v);
  r = calint(u, ins.op2, &it.ind);
  if (r >= 0) r = rec_item(it);
  return r < 0 ? r : ins.next;
}

// Fillbox: the box's name and the list's name (nothing is filled).
int rec_fillbox(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  Item it;
  it.act = ins.opcode;
  int r = box_name(u, ins.op1, &it);
  if (r < 0) return r;
  // op2 is read as an index into the unit's identifier list; an index out of range leaves zon
  // empty.
  if (ins.op2 > 0 && ins.op2 <= u->ide.count) it.zon = static_cast<const char*>(gc_item(&u->ide, ins.op2));
  r = rec_item(it);
  return r < 0 ? r : ins.next;
}

// Titcol: one item per title (the page, the column's variable, its
// number, the title); nothing is sent.
int rec_titcol(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  // The callback runs once per title; c is the 1-based column number.
  const int r = titcol_walk(u, ins, [](ScreenPage* p, PageField*, PageBlock* b, int c, TypedValue* title) {
    Item it;
    it.act = ST_TITCOL;
    it.abv = p->abbr;
    it.zon = b->cols[c - 1].pv != nullptr ? b->cols[c - 1].pv->name : "";
    it.ind = c;
    it.com = u16to8(*title);
    return rec_item(it);
  });
  return r < 0 ? r : ins.next;
}

// Additm, Addmen: the text, the item number N (and the integer after it),
// the position P and the menu M of the statement; nothing is sent.
int rec_menu(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const char* stmt = ins.opcode == ST_ADDMEN ? "Addmen" : "Additm";
  // Text, N, P and M are all required.
  if (ins.op1 == 0 || ins.op2 == 0 || ins.op3 == 0 || ins.variant == 0) return seterr(E_SYNTAX, stmt);
  Item it;
  it.act = ins.opcode;
  EvalTemp t;
  int r = calchk(&t.v, u, ins.op1);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, stmt);
  it.com = u16to8(t.v);
  r = calint(u, ins.op2, &it.cod);
  const int after = gtep(u, ins.op2)->next;
  // The integer after N is optional and stays 0 when absent.
  if (r >= 0 && after != 0) r = calint(u, after, &it.rac);
  if (r >= 0) r = calint(u, ins.op3, &it.ind);
  if (r >= 0) r = calint(u, ins.variant, &it.rng);
  if (r >= 0) r = rec_item(it);
  return r < 0 ? r : ins.next;
}

struct Recorder {
  int opcode;
  ExecFn fn;
};

// Opcodes that Setmode switches to recording, each with its recorder.
const Recorder kRecorders[] = {
    {ST_AFFZO, rec_zone},    {ST_EFFZO, rec_zone},    {ST_DSPZO, rec_zone},   {ST_GRIZO, rec_zone},
    {ST_ACTZO, rec_zone},    {ST_DISZO, rec_zone},    {ST_ERRBOX, rec_box},   {ST_WRNBOX, rec_box},
    {ST_INFBOX, rec_box},    {ST_QSTBOX, rec_box},    {ST_ENABLE, rec_keys},  {ST_DISABLE, rec_keys},
    {ST_BOXACT, rec_window}, {ST_BOXCLR, rec_window}, {ST_INFTXT, rec_info},  {ST_INFIMG, rec_info},
    {ST_FILLBOX, rec_fillbox}, {ST_TITCOL, rec_titcol},  {ST_ADDITM, rec_menu},  {ST_ADDMEN, rec_menu},
};

// ---- the block row stack ----

struct RowStack {
  // Values are heap-allocated and owned by the stack; the destructor frees them.
  std::vector<EvalTemp*> values;  // entry 0 unused
  ~RowStack() {
    for (EvalTemp* v : values) delete v;
  }
};

RowStack& row_stack() {
  static RowStack s;
  // Slot 0 holds a null placeholder, so size() - 1 is always the number of pushed entries.
  if (s.values.empty()) s.values.push_back(nullptr);
  return s;
}

// The block of the statement's block field.
int stack_block(CodeUnit* u, const InstrRec& ins, PageBlock** out) {
  const int page = stmt_page(u, ins.op1, "coltit_i");
  if (page < 0) return page;
  const ExprNode* e = gtep(u, ins.op2);
  // op2 must be one identifier, not a range, and must name a block.
  if (e == nullptr || e->code != ND_IDENT || (e->first != 0 && e->second != 0))
    return seterr(E_SYNTAX, ins.opcode == ST_POKLTB ? "Pokltb" : "Pikltb");
  const char* name = scr_name(u, e->oper);
  const int bn = fld_num(page, name);
  if (bn == 0) return seterr(E_NOBLOCK, name);
  *out = &pg_at(page)->blocks[bn - 1];
  return 0;
}

}  // namespace

int setmode_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  // Without a list, each recorded statement gets back its handler from exec_master_get.
  if (ins.op1 == 0) {
    for (const Recorder& r : kRecorders) {
      int e = st_ins(r.opcode, exec_master_get(r.opcode));
      if (e < 0) return e;
    }
    return ins.next;
  }
  int k = 0;
  // List entries rename the item variables in order; entries after the ninth are ignored, and
  // variables not named keep their current names.
  for (int n = ins.op1; n != 0 && k < kItemVars; n = gtep(u, n)->next, ++k) {
    const ExprNode* e = gtep(u, n);
    std::snprintf(g_names[k], sizeof g_names[k], "%.12s", scr_name(u, e->oper));
  }
  // Each recorded statement's handler is replaced by its recorder.
  for (const Recorder& r : kRecorders) {
    int e = st_ins(r.opcode, r.fn);
    if (e < 0) return e;
  }
  return ins.next;
}

int pokltb_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  PageBlock* b = nullptr;
  int r = stack_block(u, ins, &b);
  if (r < 0) return r;
  // A block without columns pushes nothing.
  if (b->ncols == 0) return ins.next;
  RowStack& s = row_stack();
  // Without a current row, row 1 is used.
  const int row = b->cur_row >= 1 ? b->cur_row : 1;
  for (int c = 0; c < b->ncols; ++c) {
    VarDesc* d = b->cols[c].pv != nullptr ? b->cols[c].pv->var : nullptr;
    if (d == nullptr) return seterr(E_INVALID, b->name);
    auto* v = new EvalTemp;
    // The row is turned into the column's index: row 2 with lower bound 1 gives index 2.
    int16_t ix = static_cast<int16_t>(row - 1 + d->lower);
    r = ld_var(d, &ix, 1, &v->v);
    if (r < 0) {
      delete v;
      // What this push added is taken back.
      while (c-- > 0) {
        delete s.values.back();
        s.values.pop_back();
      }
      return r;
    }
    s.values.push_back(v);
  }
  // The column count goes on top, so one push of 3 columns adds 4 entries.
  s.values.push_back(new EvalTemp);
  val_setint(&s.values.back()->v, b->ncols);  // the row's column count, on top
  return ins.next;
}

int pikltb_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  PageBlock* b = nullptr;
  int r = stack_block(u, ins, &b);
  if (r < 0) return r;
  // A block without columns pops nothing, which matches Pokltb pushing nothing for it.
  if (b->ncols == 0) return ins.next;
  RowStack& s = row_stack();
  const size_t have = s.values.size() - 1;
  if (have == 0) return seterr(E_BOUNDS, "Pikltb");  // nothing pushed
  const int cols = s.values.back()->v.integer;
  // The top count must equal the block's column count, and the stack must hold the values under
  // it.
  if (cols != b->ncols || have < static_cast<size_t>(cols) + 1) return seterr(E_BOUNDS, "Pikltb");
  // Index of the first column value: with slot 0, three values and the count, the size is 5 and
  // cols 3, giving 1.
  const size_t first = s.values.size() - 1 - static_cast<size_t>(cols);
  const int row = b->cur_row >= 1 ? b->cur_row : 1;
  for (int c = 0; c < cols; ++c) {
    VarDesc* d = b->cols[c].pv != nullptr ? b->cols[c].pv->var : nullptr;
    if (d == nullptr) return seterr(E_INVALID, b->name);
    int16_t ix = static_cast<int16_t>(row - 1 + d->lower);
    // Values go back in column order into the current row, or row 1.
    r = st_var(d, &ix, 1, &s.values[first + static_cast<size_t>(c)]->v);
    if (r < 0) return r;
  }
  // Only after every store succeeds are the row's values and its count freed and popped; a failed
  // store leaves them on the stack.
  while (s.values.size() > first) {
    delete s.values.back();
    s.values.pop_back();
  }
  return ins.next;
}

}  // namespace tmr
