// stmt_boxes.cpp - dialog boxes (Dlgbox, Inpbox, Mesbox, Dbgbox) and
// message boxes (Errbox, Wrnbox, Qstbox, Infbox, Endbox); the
// registration of the screen statements.
#include <cstring>
#include <string>
#include <vector>

#include "core/screens/screens.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/messages/messages.h"
#include "ui/screen_stmts/screen_stmts.h"
#include "ui/screen_stmts/stmt_internal.h"
#include "ui/screens/screens.h"

namespace tmr {
namespace {

constexpr int kBoxText = 256;  // characters of a message box's text

// The text of expression n (any type, as text) into out (UCS-2).
int eval_text(CodeUnit* u, int n, std::u16string* out) {
  EvalTemp v;
  int r = calchk(&v.v, u, n);
  if (r < 0) return r;
  if (v.v.type != VT_LONGTEXT) {
    r = rsconv(&v.v, VT_LONGTEXT);
    if (r < 0) return r;
  }
  if (v.v.text != nullptr) out->append(wst_buf(v.v.text), static_cast<size_t>(wst_len(v.v.text)));
  return 0;
}

// One page entry of a dialog box (a Mask item) loaded and locked.
int load_entry(CodeUnit* u, int item, int key, int* page) {
  const ExprNode* e = gtep(u, item);
  PageStage st{};
  if (e->code != ND_ITEM && e->code != ND_CLASS) return seterr(E_SYNTAX, "Dlgbox");
  if (e->first != 0) {
    const char* name = "";
    int kind = inf_clref(u, e->first, &name);
    if (kind < 0) return kind;
    std::snprintf(st.abbr, sizeof st.abbr, "%.4s", name);
  }
  if (e->code == ND_ITEM && e->oper != 0) {
    int r = calstr(st.name, sizeof st.name, u, e->oper);
    if (r < 0) return r == -E_TYPE ? seterr(E_TYPE, "Dlgbox") : r;
  }
  int r = pg_load(&st, 1);
  if (r < 0) return r;
  ScreenPage* p = pg_at(st.page);
  if (p->box != 0) return seterr(E_PAGEKEPT, p->name);
  r = pg_lck(st.page, key);
  if (r < 0) return r;
  *page = st.page;
  return 0;
}

}  // namespace

int stvar(CodeUnit* u, int node, TypedValue* v) {
  int clarg = 0, ref = 0;
  int16_t idx[kVarMaxDims] = {};
  int n = ev_vref(u, node, &clarg, &ref, idx);
  if (n < 0) return n;
  VarDesc* d = nullptr;
  int r = res_vref(u, clarg, ref, &d, VT_INT);
  if (r < 0) return r;
  return st_var(d, idx, n, v);
}

int dlgbox_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const ExprNode* pg = gtep(u, ins.op1);
  if (pg == nullptr || pg->code != ND_PAGE || pg->oper == 0) return seterr(E_SYNTAX, "Dlgbox");
  const ExprNode* head = gtep(u, pg->oper);
  if (head->code != ST_MASK || head->oper == 0 || gtep(u, head->oper)->next != 0)
    return seterr(E_SYNTAX, "Dlgbox");
  if (pg->vtype != 0 || head->first != 0) return seterr(E_NOTAVAIL, "Dlgbox");  // list boxes, buttons
  const int key = ins.opcode == ST_DBGBOX ? 1 : stmt_key(ins, 0) != 0 ? stmt_key(ins, 0) : call_lvl() + 1;
  std::vector<uint8_t> pages;
  std::vector<std::u16string> titles;
  int page = 0;
  int r = load_entry(u, head->oper, key, &page);
  if (r < 0) return r;
  pages.push_back(static_cast<uint8_t>(page));
  titles.emplace_back();
  bool any_title = false;
  for (int f = pg->first; f != 0; f = gtep(u, f)->next) {
    const ExprNode* tab = gtep(u, f);
    if (tab->code != ST_FOLDER || tab->oper == 0) return seterr(E_SYNTAX, "Dlgbox");
    if (pages.size() >= static_cast<size_t>(kBoxPages)) return seterr(E_BOUNDS, "Dlgbox");
    r = load_entry(u, tab->oper, key, &page);
    if (r < 0) return r;
    pages.push_back(static_cast<uint8_t>(page));
    titles.emplace_back();
    if (tab->first != 0) {
      r = eval_text(u, tab->first, &titles.back());
      if (r < 0) return r;
      any_title = true;
    }
  }
  std::u16string title;
  bool has_title = false;
  if (head->second != 0) {
    EvalTemp t;
    r = calchk(&t.v, u, head->second);
    if (r < 0) return r;
    if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, "Dlgbox");
    if (t.v.text != nullptr) title.assign(wst_buf(t.v.text), static_cast<size_t>(wst_len(t.v.text)));
    has_title = true;
  }
  const char* name = "";
  if (pg->second != 0) {
    int kind = inf_clref(u, pg->second, &name);
    if (kind < 0) return kind;
  }
  std::vector<const char16_t*> tab_titles(pages.size(), nullptr);
  std::vector<std::u16string> zero_ended(titles);
  for (size_t k = 0; k < pages.size(); ++k)
    if (k > 0 && any_title) tab_titles[k] = zero_ended[k].c_str();
  const int32_t geom[4] = {0, 0, 0, 0};
  const int kind = ins.opcode == ST_INPBOX ? 514 : ins.opcode == ST_MESBOX ? 517 : 516;
  const int code = box_create(name, geom, 0, key, kind, static_cast<int>(pages.size()), 0,
                              pages.data(), any_title ? tab_titles.data() : nullptr, nullptr, 0);
  if (code < 0) return code;
  for (uint8_t p : pages) {
    r = pg_send(p);
    if (r < 0) break;
  }
  if (r >= 0 && has_title) {
    std::u16string t(title);
    r = win_title(code, t.c_str());
  }
  if (r >= 0) r = win_open(code, 0, '<');
  if (r < 0) {
    box_close(0, code, 0);
    return r;
  }
  return ins.next;
}

int msgbox_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int kind = 0;
  switch (ins.opcode) {
    case ST_ERRBOX: kind = 2; break;
    case ST_WRNBOX: kind = 3; break;
    case ST_QSTBOX: kind = 4; break;
    case ST_INFBOX: kind = 6; break;
    case ST_ENDBOX: kind = 7; break;
    default: return seterr(E_INVALID, "boite_i");
  }
  const ExprNode* list = gtep(u, ins.op1);
  if (list == nullptr || list->code != ND_LIST) return seterr(E_SYNTAX, "boite_i");
  if (list->first != 0) {
    // The position: two integers, evaluated and not sent.
    for (int n = list->first; n != 0; n = gtep(u, n)->next) {
      int32_t pos = 0;
      int r = calint(u, n, &pos);
      if (r < 0) return r;
    }
  }
  std::u16string title;
  if (list->second != 0) {
    EvalTemp t;
    int r = calchk(&t.v, u, list->second);
    if (r < 0) return r;
    if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, "boite_i");
    if (t.v.text != nullptr) title.assign(wst_buf(t.v.text), static_cast<size_t>(wst_len(t.v.text)));
  }
  std::u16string text;
  const ExprNode* msgs = list->oper != 0 ? gtep(u, list->oper) : nullptr;
  for (int n = msgs != nullptr ? msgs->first : 0; n != 0; n = gtep(u, n)->next) {
    int r = eval_text(u, n, &text);
    if (r < 0) return r;
  }
  if (text.size() > static_cast<size_t>(kBoxText)) text.resize(kBoxText);
  int32_t extra = 0;
  if (ins.op2 != 0) {
    const ExprNode* w = gtep(u, ins.op2);
    EvalTemp x;
    int r = calchk(&x.v, u, w->first != 0 ? w->first : ins.op2);
    if (r < 0) return r;
    if (x.v.type != VT_INT) return seterr(E_TYPE, "boite_i");
    extra = x.v.integer;
  }
  int32_t dflt = 1;
  if (ins.op3 != 0) {
    EvalTemp d;
    int r = calchk(&d.v, u, ins.op3);
    if (r < 0) return r;
    if (d.v.type == VT_INT) {
      dflt = d.v.integer;
    } else if (exintg(&d.v, &dflt) < 0) {
      raz_err();
      dflt = 1;
    }
  }
  int answer = dflt;
  if ((cli_mode() & kModeBackground) == 0) {
    std::u16string t(title);
    answer = cli_box(kind, list->second != 0 ? t.c_str() : nullptr, text.c_str(), dflt, extra);
    if (answer < 0) return answer;
  }
  if (ins.op3 != 0) {
    const int mapped = answer == 1 || answer == 3 ? 2 : answer == 4 || answer == 5 ? 1 : answer;
    EvalTemp out;
    val_setint(&out.v, mapped);
    int r = stvar(u, ins.op3, &out.v);
    if (r < 0) return r;
  }
  return ins.next;
}

int scr_stmts_reg() {
  static const struct {
    int opcode;
    ExecFn fn;
  } kRows[] = {
      {ST_MASK, mask_i},     {ST_AFFZO, zone_i},    {ST_EFFZO, zone_i},    {ST_DSPZO, zone_i},
      {ST_SAIZO, zone_i},    {ST_CLOSE, close_i},   {ST_DLGBOX, dlgbox_i}, {ST_INPBOX, dlgbox_i},
      {ST_MESBOX, dlgbox_i}, {ST_DBGBOX, dlgbox_i}, {ST_ERRBOX, msgbox_i}, {ST_WRNBOX, msgbox_i},
      {ST_QSTBOX, msgbox_i}, {ST_INFBOX, msgbox_i}, {ST_ENDBOX, msgbox_i}, {ST_SETMODE, setmode_i},
      {ST_POKLTB, pokltb_i}, {ST_PIKLTB, pikltb_i},   {ST_GRIZO, zonmode_i},  {ST_ACTZO, zonmode_i},
      {ST_DISZO, zonmode_i}, {ST_BOXACT, boxact_i},   {ST_BOXCLR, boxact_i},  {ST_TITLED, titled_i},
      {ST_HLPBOX, hlpbox_i}, {ST_INFTXT, inftxt_i},   {ST_INFIMG, inftxt_i},  {ST_ENABLE, enable_i},
      {ST_DISABLE, enable_i}, {ST_ENVZO, envzo_i},    {ST_SETMOK, setmok_i},  {ST_BOXINP, boxinp_i},
      {ST_INSLI, insli_i},   {ST_SUPLI, insli_i},
  };
  for (const auto& row : kRows) {
    int r = exec_reg(row.opcode, row.fn);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace tmr
