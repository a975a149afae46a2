// stmt_boxes.cpp - dialog boxes (Dlgbox, Inpbox, Mesbox, Dbgbox) and
// message boxes (Errbox, Wrnbox, Qstbox, Infbox, Endbox); the
// registration of the screen statements.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/screens/screens.h"
#include "core/text/text.h"
#include "core/wire/wire.h"
#include "lang/calls/calls.h"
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
    pg_abbr(st.abbr, name);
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

constexpr int kItemsMax = 255;  // items a box records

// The buttons of a dialog box (node 142: the prompts, then the values of
// With and the numbers of Coded, each list taken in order) as BoxItems
// in `zone`. Returns the item count or a negative error.
int box_items(ZoneHandle zone, CodeUnit* u, int node, BoxItem** out) {
  const ExprNode* b = gtep(u, node);
  int n = 0;
  for (int k = b->oper; k != 0; k = gtep(u, k)->next) ++n;
  if (n > kItemsMax) return seterr(E_BOUNDS, "Dlgbox");
  auto* items = static_cast<BoxItem*>(tmg_malloc(zone, sizeof(BoxItem) * static_cast<size_t>(n)));
  if (items == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "Dlgbox");
  std::memset(static_cast<void*>(items), 0, sizeof(BoxItem) * static_cast<size_t>(n));
  int prompt = b->oper, value = b->first, number = b->second;
  for (int i = 0; i < n; ++i) {
    BoxItem& it = items[i];
    std::u16string t;
    int r = eval_text(u, prompt, &t);
    if (r < 0) return r;
    t.copy(it.prompt, std::min<size_t>(t.size(), kItemText));
    prompt = gtep(u, prompt)->next;
    if (value != 0) {
      t.clear();
      r = eval_text(u, value, &t);
      if (r < 0) return r;
      t.copy(it.value, std::min<size_t>(t.size(), kItemText));
      value = gtep(u, value)->next;
    }
    if (number != 0) {
      int32_t v = 0;
      r = calint(u, number, &v);
      if (r < 0) return r;
      it.number = static_cast<int16_t>(v);
      number = gtep(u, number)->next;
    }
  }
  *out = items;
  return n;
}

BoxListFn g_box_list_fn = nullptr;

}  // namespace

void set_box_list_fn(BoxListFn fn) { g_box_list_fn = fn; }

int stvar(CodeUnit* u, int node, TypedValue* v) {
  int16_t idx[kVarMaxDims] = {};
  VarDesc* d = nullptr;
  int n = ev_vdesc(u, node, VT_INT, &d, idx);
  return n < 0 ? n : st_var(d, idx, n, v);
}

// A dialog box declared without pages ("t1 From t2 At t3 [With value]
// Mask item [Coded n]"): no page is loaded; the box (its lists too) is
// created, then, unless it is a Mesbox, its one item, designated (box
// code, 33, 1, 1), gets the three texts and the value (cli_ltext: nothing
// below level 2). The Coded number is the item's number; the Mask item
// names nothing to load for such a box.
static int dlgbox_nopages(CodeUnit* u, const InstrRec& ins, const ExprNode* pg, const ExprNode* head) {
  if (pg->first != 0) return seterr(E_SYNTAX, "Dlgbox");  // tab pages need a main page
  if (pg->vtype != 0 && g_box_list_fn == nullptr) return seterr(E_NOTAVAIL, "Dlgbox");
  const int key = ins.opcode == ST_DBGBOX ? 1 : stmt_key(ins, 0) != 0 ? stmt_key(ins, 0) : call_lvl() + 1;
  std::u16string texts[3], value;
  int n = head->oper;
  for (std::u16string& t : texts) {
    if (n == 0) return seterr(E_SYNTAX, "Dlgbox");
    int r = eval_text(u, n, &t);
    if (r < 0) return r;
    n = gtep(u, n)->next;
  }
  if (head->first != 0) {
    int r = eval_text(u, head->first, &value);
    if (r < 0) return r;
  }
  int32_t number = 0;
  if (head->vtype != 0) {
    int r = calint(u, head->vtype, &number);
    if (r < 0) return r;
  }
  const char* name = "";
  if (pg->second != 0) {
    int kind = inf_clref(u, pg->second, &name);
    if (kind < 0) return kind;
  }
  const bool item = ins.opcode != ST_MESBOX;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "Dlgbox");
  BoxItem* it = nullptr;
  if (item) {
    it = static_cast<BoxItem*>(tmg_malloc(zone, sizeof(BoxItem)));
    if (it == nullptr) {
      tmg_free(zone);
      return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "Dlgbox");
    }
    std::memset(static_cast<void*>(it), 0, sizeof *it);
    texts[0].copy(it->prompt, std::min<size_t>(texts[0].size(), kItemText));
    value.copy(it->value, std::min<size_t>(value.size(), kItemText));
    it->number = static_cast<int16_t>(number);
  }
  const int32_t geom[4] = {0, 0, 0, 0};
  const int kind = ins.opcode == ST_INPBOX ? 514 : ins.opcode == ST_MESBOX ? 517 : 516;
  const int code = box_create(name, geom, zone, key, kind, 0, 0, nullptr, nullptr, nullptr, 0);
  if (code < 0) {
    if (tmg_index(zone) != 0) tmg_free(zone);
    return code;
  }
  int r = 0;
  if (item) {
    it->desig.text[0] = static_cast<char>(code);
    it->desig.text[1] = 33;
    it->desig.text[2] = 1;
    it->desig.text[3] = 1;
    box_setitems(code, it, 1);
    r = cli_ltext(&it->desig, texts[0].c_str(), texts[1].c_str(), texts[2].c_str(), value.c_str());
  }
  for (int l = pg->vtype, pos = 1; r >= 0 && l != 0; l = gtep(u, l)->next, ++pos)
    r = g_box_list_fn(code, zone, u, l, pos);
  if (r >= 0) r = win_open(code, 0, '<');
  if (r < 0) {
    box_close(0, code, 0);
    return r;
  }
  return ins.next;
}

int dlgbox_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const ExprNode* pg = gtep(u, ins.op1);
  if (pg == nullptr || pg->code != ND_PAGE || pg->oper == 0) return seterr(E_SYNTAX, "Dlgbox");
  const ExprNode* head = gtep(u, pg->oper);
  if (head->code == ND_PAGE) return dlgbox_nopages(u, ins, pg, head);
  if (head->code != ST_MASK || head->oper == 0 || gtep(u, head->oper)->next != 0)
    return seterr(E_SYNTAX, "Dlgbox");
  if (pg->vtype != 0 && g_box_list_fn == nullptr) return seterr(E_NOTAVAIL, "Dlgbox");
  const int key = ins.opcode == ST_DBGBOX ? 1 : stmt_key(ins, 0) != 0 ? stmt_key(ins, 0) : call_lvl() + 1;
  std::vector<uint8_t> pages;
  std::vector<std::u16string> titles;
  int page = 0;
  int r = load_entry(u, head->oper, key, &page);
  if (r < 0) return r;
  pages.push_back(static_cast<uint8_t>(page));
  titles.emplace_back();
  bool any_title = false;
  // Tab pages (Folder) follow the main page; extra pages (Invfol), shown
  // in windows of their own to an old client, come after the tab pages.
  std::vector<uint8_t> extras;
  for (int f = pg->first; f != 0; f = gtep(u, f)->next) {
    const ExprNode* tab = gtep(u, f);
    if ((tab->code != ST_FOLDER && tab->code != ST_INVFOL) || tab->oper == 0) return seterr(E_SYNTAX, "Dlgbox");
    if (pages.size() + extras.size() >= static_cast<size_t>(kBoxPages)) return seterr(E_BOUNDS, "Dlgbox");
    r = load_entry(u, tab->oper, key, &page);
    if (r < 0) return r;
    if (tab->code == ST_INVFOL) {
      extras.push_back(static_cast<uint8_t>(page));
      continue;
    }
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
  // The box takes the main page's own position and size.
  int32_t geom[4];
  pg_geom(pages[0], geom);
  const int kind = ins.opcode == ST_INPBOX ? 514 : ins.opcode == ST_MESBOX ? 517 : 516;
  // The buttons live in a zone of the box's own, freed when it closes.
  ZoneHandle zone = 0;
  BoxItem* items = nullptr;
  int nitems = 0;
  if (head->first != 0 || pg->vtype != 0) {
    zone = tmg_new(nullptr, nullptr);
    if (zone == 0) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "Dlgbox");
  }
  if (head->first != 0) {
    nitems = box_items(zone, u, head->first, &items);
    if (nitems < 0) {
      tmg_free(zone);
      return nitems;
    }
  }
  const int npages = static_cast<int>(pages.size());
  pages.insert(pages.end(), extras.begin(), extras.end());
  const int code = box_create(name, geom, zone, key, kind, npages, static_cast<int>(extras.size()),
                              pages.data(), any_title ? tab_titles.data() : nullptr, items, nitems);
  if (code < 0) {
    if (zone != 0 && tmg_index(zone) != 0) tmg_free(zone);
    return code;
  }
  for (uint8_t p : pages) {
    r = pg_send(p);
    if (r < 0) break;
  }
  // The lists of the box, in the box's zone.
  for (int n = pg->vtype, pos = 1; r >= 0 && n != 0; n = gtep(u, n)->next, ++pos)
    r = g_box_list_fn(code, zone, u, n, pos);
  if (r >= 0 && has_title) {
    std::u16string t(title);
    r = win_title(code, t.c_str());
  }
  if (r >= 0) r = win_open(code, 0, '<');
  // The pages' designation and help texts (an old client's).
  for (size_t k = 0; r >= 0 && k < pages.size(); ++k) {
    r = pg_desigs(pages[k]);
    if (r >= 0) r = pg_helps(pages[k]);
  }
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
  // A background task's own channel answers every box with the integer 0
  // (and code 1); the box is not sent there.
  int answer = 0;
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

// Declares a one-column list of texts to an old client in window `box`:
// the window (14/1/6, the sizes x and y), the list under box x 65536 +
// 8449 (14/1/33, flag 35) and its column (14/1/34, a text of y / 4
// characters), then its number asked (14/2), which becomes the second
// byte of the designation; the title (14/50) when there is one.
static int selbox_old(int box, int x, int y, const std::u16string& title, FieldDesig* d) {
  const int32_t geom[4] = {0, 0, x, y};
  int r = drv_window(box, 6, 0, geom);
  const int32_t number = (static_cast<int32_t>(box) << 16) + 8449;
  if (r >= 0) r = fld_msg33(number, x, y, 35);
  if (r >= 0) r = fld_msg34(number, 1, u"", VT_LONGTEXT, y / 4);
  if (r < 0) return r;
  const int b = drv_cursor(number, number, 0, 0);
  if (b < 0) return b;
  d->text[1] = static_cast<char>(b);
  if (!title.empty()) r = win_title(box, title.c_str());
  return r;
}

// Selbox: the items as a list of a temporary box "_sel"; the row chosen
// (from 1, 0 when abandoned) into the answer variable, the code into
// status.
//   14/1/87  | designation | "&SELBOX" | title | ";8n;4w"  (level >= 2;
//            below: the window and the list declared, selbox_old)
//   14/36    | designation                          (the list begins)
//   14/1/43  | designation | BE16 item | 1 | empty text | BE16 n + 1 | 1 |
//            WireValue of n bytes | 0 5 1 45 2 BE16 item 0 1 0
//            (below level 2: 14/1/35 | designation | BE16 item | 0 | 0 |
//            BE16 n + 1 | 1 | WireValue)
//   14/37    | designation                          (the list ends)
//   17/24    | designation (17/23 below level 2), the list's wait,
//            answered until code 7, 28, 48 or 49
int selbox_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const ExprNode* list = gtep(u, ins.op1);
  if (list == nullptr || list->code != ND_LIST) return seterr(E_SYNTAX, "Selbox");
  std::u16string title;
  if (list->second != 0) {
    EvalTemp t;
    int r = calchk(&t.v, u, list->second);
    if (r < 0) return r;
    if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, "Selbox");
    if (t.v.text != nullptr) title.assign(wst_buf(t.v.text), static_cast<size_t>(wst_len(t.v.text)));
  }
  std::vector<std::u16string> items;
  size_t longest = 0;
  const ExprNode* msgs = list->oper != 0 ? gtep(u, list->oper) : nullptr;
  for (int n = msgs != nullptr ? msgs->first : 0; n != 0; n = gtep(u, n)->next) {
    items.emplace_back();
    int r = eval_text(u, n, &items.back());
    if (r < 0) return r;
    if (items.back().size() > static_cast<size_t>(kBoxText)) items.back().resize(kBoxText);
    longest = std::max(longest, items.back().size());
  }
  int32_t current = 0;
  if (ins.op3 != 0) {
    EvalTemp d;
    int r = calchk(&d.v, u, ins.op3);
    if (r < 0) return r;
    if (exintg(&d.v, &current) < 0) {
      raz_err();
      current = 0;
    }
  }
  int result = current;
  int code = 0;
  if ((cli_mode() & kModeBackground) == 0) {
    const int slot = box_open("_sel", 0, 0, 0, call_lvl() + 1);
    if (slot < 0) return slot;
    const int box = box_at(slot)->code;
    const bool current_level = cli_level() >= 2;
    FieldDesig d = win_desig(box);
    int r = 0;
    const int x = static_cast<int>(8 * items.size()), y = static_cast<int>(4 * longest);
    if (current_level) {
      char16_t sizes[32];
      char s8[32];
      std::snprintf(s8, sizeof s8, ";%d;%d", x, y);
      atostu(sizes, s8, 32);
      r = cli_ltext(&d, u"&SELBOX", title.c_str(), sizes, nullptr);
    } else {
      // An old client: the box's window (list operation 6), the list of
      // one text column declared in it, its number asked (the second
      // byte of the list's designation), the title.
      r = selbox_old(box, x, y, title, &d);
    }
    UiMsg m;
    if (r >= 0) {
      msg_start(&m, 14, 36);
      msg_desig(&m, &d);
      r = msg_send(&m, 0);
    }
    for (size_t k = 0; r >= 0 && k < items.size(); ++k) {
      const int item = static_cast<int>(k + 1);
      msg_start(&m, 14, 1);
      msg_byte(&m, current_level ? 43 : 35);
      msg_desig(&m, &d);
      msg_w16(&m, item);
      msg_byte(&m, current_level ? 1 : 0);
      if (current_level) msg_str(&m, "");
      else msg_byte(&m, 0);
      EvalTemp v;
      r = val_text(&v.v, static_cast<int>(items[k].size()) + 1);
      if (r >= 0) r = wst_set(v.v.text, items[k].c_str());
      if (r < 0) break;
      v.v.type = VT_LONGTEXT;
      uint8_t wv[kUiMsgRoom];
      const int n = pk_val(wv, sizeof wv, &v.v, 1);
      if (n < 0) {
        r = n;
        break;
      }
      if (m.n + 3 + n + (current_level ? 10 : 0) > 1501) continue;  // too long: left out
      msg_w16(&m, n + 1);
      msg_byte(&m, 1);
      std::memcpy(m.b + m.n, wv, static_cast<size_t>(n));
      m.n += n;
      if (current_level) {
        const uint8_t tail[10] = {0, 5, 1, 45, 2, static_cast<uint8_t>(item >> 8),
                                  static_cast<uint8_t>(item & 0xff), 0, 1, 0};
        for (uint8_t b : tail) msg_byte(&m, b);
      }
      r = msg_send(&m, 0);
    }
    if (r >= 0) {
      msg_start(&m, 14, 37);
      msg_desig(&m, &d);
      r = msg_send(&m, 0);
    }
    while (r >= 0) {
      // The list's wait: 17/24 with its designation (17/23 below level 2,
      // a list whose rows are their values).
      msg_start(&m, 17, current_level ? 24 : 23);
      msg_desig(&m, &d);
      EvalTemp answer;
      uint8_t desig[sizeof(FieldDesig)] = {};
      desig[0] = static_cast<uint8_t>(box);
      uint8_t data[kUiMsgRoom];
      r = cli_dlg(m.b, m.n, &answer.v, desig, data, sizeof data);
      if (r < 0) break;
      code = r;
      if (code != 7 && code != 28 && code != 48 && code != 49) continue;
      if (code == 7) {
        result = 0;
      } else if (current_level) {
        int32_t row = 0;
        if (answer.v.type != VT_EMPTY && exintg(&answer.v, &row) < 0) {
          raz_err();
          row = 0;
        }
        result = row >= 0 && row <= static_cast<int32_t>(items.size()) ? row : 0;
      } else {
        result = 0;
        if (answer.v.type == VT_LONGTEXT && answer.v.text != nullptr) {
          const std::u16string got(wst_buf(answer.v.text), static_cast<size_t>(wst_len(answer.v.text)));
          for (size_t k = 0; k < items.size() && result == 0; ++k)
            if (items[k] == got) result = static_cast<int>(k + 1);
        }
      }
      break;
    }
    int c = box_close(0, box, 0);
    if (r >= 0 && c < 0) r = c;
    if (r < 0) return r;
    sv_status = static_cast<int16_t>(code);
  }
  if (ins.op3 != 0) {
    EvalTemp out;
    val_setint(&out.v, result);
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
      {ST_INSLI, insli_i},   {ST_SUPLI, insli_i},     {ST_SELBOX, selbox_i},
      {ST_CHGFMT, chgfmt_i}, {ST_CHGTZN, chgfmt_i},   {ST_TRANSMASK, transmask_i},
      {ST_TITCOL, titcol_i},   {ST_DISCOMBO, discombo_i}, {ST_CHGTBK, chgtbk_i},
      {ST_FORMULA, formula_i}, {ST_CHGTFD, chgtbk_i},  {ST_CHGSTL, chgstl_i},
      {ST_FIELD, field_i},
  };
  for (const auto& row : kRows) {
    int r = exec_reg(row.opcode, row.fn);
    if (r < 0) return r;
  }
  scr_dlg_reg();
  return 0;
}

}  // namespace tmr
