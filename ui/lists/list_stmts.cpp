// list_stmts.cpp - the list statements: Choose (a list of its own in a
// temporary box "_sel"); the registration.
#include <cstring>

#include "data/table_client/table_client.h"
#include "data/table_links/table_links.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "data/where/where.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/lists/lists.h"
#include "ui/screens/screens.h"

namespace tmr {

namespace {

// The statement's Where condition and Order By key on its table, dropped
// when the statement ends.
struct ListWhere {
  int slot = 0;
  int16_t where = 0, order = 0;
  ~ListWhere() {
    if (slot <= 0) return;
    // The statement's own error stays the one reported.
    const bool pending = err_first() != 0;
    const int16_t last = err_last();
    if (where > 0) del_wher(slot, where);
    if (order > 0) del_grakey(slot, order);
    if (pending) set_err_last(last);
    else raz_err();
  }
};

struct ListZone {
  ZoneHandle zone = 0;
  ~ListZone() {
    if (zone != 0 && tmg_index(zone) != 0) tmg_free(zone);
  }
};

// The list's answers to the 14/30 of its designation: 28, 48 and 49 bring
// the chosen row back (a key the list did not send is not taken: the list
// waits again), 7 clears the table's record, 45 ends. Returns the code.
int choose_input(ListBoxDesc* d) {
  for (;;) {
    uint8_t req[64];
    const int len = zon_msg(req, sizeof req, reinterpret_cast<const uint8_t*>(&d->desig));
    EvalTemp answer;
    uint8_t desig[sizeof(FieldDesig)] = {};
    desig[0] = static_cast<uint8_t>(d->desig.text[0]);
    uint8_t data[kKeyValSize + 16];
    int code = cli_dlg(req, len, &answer.v, desig, data, sizeof data);
    if (code < 0) return code;
    sv_status = static_cast<int16_t>(code);
    if (code == 7) {
      int r = raz_fil(d->slot);
      return r < 0 ? r : code;
    }
    if (code == 45) return code;
    if (code != 28 && code != 48 && code != 49) continue;
    uint8_t kv[kKeyValSize];
    int n = lst_answer(d, data, sizeof data, kv);
    if (n < 0) {
      raz_err();
      continue;
    }
    if (d->values) {
      int r = lst_take0(d, kv, n);
      return r < 0 ? r : code;
    }
    int r = lst_seek(d, kv);
    if (r < 0) return r;
    tab_fstat(r);
    r = lst_send(d, kv, n, 1);
    return r < 0 ? r : code;
  }
}

// 14/1/42: the designation, the byte, BE16 length, the data.
int choose_raw42(const FieldDesig* d, int byte, const uint8_t* data, int len) {
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 42);
  msg_desig(&m, d);
  msg_byte(&m, byte);
  msg_w16(&m, len);
  std::memcpy(m.b + m.n, data, static_cast<size_t>(len));
  m.n += len;
  return msg_send(&m, 0);
}

// An old client: the box's window (list operation 6 with the size), the
// list declared in it under box x 65536 + 8449 with flag 35, its number
// asked (the designation's second byte), the title.
int choose_old(ListBoxDesc* d, CodeUnit* u, int box) {
  const int32_t geom[4] = {0, 0, d->x, d->y};
  int r = drv_window(box, 6, 0, geom);
  const int32_t number = (static_cast<int32_t>(box) << 16) + 8449;
  if (r >= 0) r = lst_decl0list(number, d, u, 35);
  if (r < 0) return r;
  const int b = drv_cursor(number, number, 0, 0);
  if (b < 0) return b;
  d->desig.text[1] = static_cast<char>(b);
  if (d->title[0] != 0) r = win_title(box, d->title);
  return r;
}

}  // namespace

int choose_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const ExprNode* head = tab_node(u, ins.op1);
  if (head == nullptr || head->code != ST_LISTBOX) return seterr(E_SYNTAX, "Choose");
  const ExprNode* sel = tab_node(u, head->oper);
  if (sel == nullptr || sel->code != ND_SELECTION) return seterr(E_SYNTAX, "Choose");
  const int slot = gt_clslot(u, sel->oper);
  if (slot < 0) return slot;
  ListWhere lw;
  if (sel->first != 0 || sel->second != 0) {
    int r = fil_wher(slot, u, sel->first, sel->second, &lw.where, &lw.order);
    lw.slot = slot;
    if (r < 0) return r;
  }
  FilDesc* fd = gt_fil(slot);
  if (fd == nullptr) return -E_NOTFOUND;
  ListBoxDesc d{};
  lst_bind(&d, slot);
  d.key = lw.order > 0 ? lw.order : fd->currind > 0 ? fd->currind : fd->nbind > 0 ? 1 : 0;
  d.hint = ins.variant != 0 ? gt_keyarg(slot, u, ins.variant) : 0;
  if (d.hint < -2) return d.hint;
  if (d.hint < 0) d.hint = 0;
  std::strcpy(d.name, "_wsl");
  ListZone lz;
  lz.zone = d.zone = tmg_new(nullptr, nullptr);
  if (d.zone == 0) return -err_last();
  int r = ld_wsl(&d, u, head->first, head->second, ins.op2, "Choose");
  if (r < 0) return r;
  if ((cli_mode() & kModeBackground) != 0) {
    sv_status = 0;
    return ins.next;
  }
  const int bslot = box_open("_sel", 0, 0, 0, call_lvl() + 1);
  if (bslot < 0) return bslot;
  const int box = box_at(bslot)->code;
  d.desig = win_desig(box);
  if (cli_level() >= 2) {
    char s8[40];
    std::snprintf(s8, sizeof s8, ";%d;%d", static_cast<int>(d.x), static_cast<int>(d.y));
    char16_t text[kListTitleLen + 40];
    int n = 0;
    while (d.title[n] != 0) {
      text[n] = d.title[n];
      ++n;
    }
    atostu(text + n, s8, 40);
    r = cli_ltext(&d.desig, u"&CHOOSE", u"", u"", text);
    d.desig.text[1] = 34;
    d.desig.text[2] = 1;
    if (r >= 0) r = choose_raw42(&d.desig, 1, d.seconds, d.seconds_len);
    if (r >= 0) r = choose_raw42(&d.desig, 0, d.titles, d.titles_len);
  } else {
    d.values = true;
    r = choose_old(&d, u, box);
  }
  // Attached to its box, the list's 38 and 45 are the dialog wait's.
  if (r >= 0) r = box_addlist(box, &d);
  if (r >= 0) r = win_open(box, 0, '9');
  uint8_t chosen[kKeyValSize];
  int chosen_len = 0;
  int rows = 0;
  fsr_pos(u, i);
  if (r >= 0) r = rows = lst_fill(&d, u, ins.op3, chosen, &chosen_len);
  if (r >= 0 && chosen_len > 0) r = lst_send(&d, chosen, chosen_len, 1);
  if (r >= 0 && rows > 0) r = choose_input(&d);
  if (r >= 0 && rows == 0) {
    sv_status = 0;
    tab_fstat(4);
  }
  lst_forget(&d);
  const int c = box_close(0, box, 0);
  if (r >= 0 && c < 0) r = c;
  return r < 0 ? r : ins.next;
}

int lst_stmts_reg() {
  static const struct {
    int opcode;
    ExecFn fn;
  } kListRows[] = {
      {ST_CHOOSE, choose_i},   {ST_LISTBOX, listbox_i}, {ST_PICKBOX, listbox_i}, {ST_TREEBOX, listbox_i},
      {ST_FILLBOX, fillbox_i}, {ST_PICK, pick_i},       {ST_SETLBOX, setlbox_i},
      {ST_DISLBOX, setlbox_i},
  };
  for (const auto& row : kListRows) {
    int r = exec_reg(row.opcode, row.fn);
    if (r < 0) return r;
  }
  lst_dialog_reg();
  lst_event_reg();
  return 0;
}

}  // namespace tmr
