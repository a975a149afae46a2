// list_boxes.cpp - the lists of a box: Listbox and Pickbox declare one in
// a box of their own, Fillbox fills it from its table, Pick waits for the
// user's choice in it, Setlbox and Dislbox send it the current record's
// key or values.
#include <cstring>

#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/session/startup.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/input/input.h"
#include "ui/lists/lists.h"
#include "ui/screen_stmts/screen_stmts.h"
#include "ui/screens/screens.h"

namespace tmr {

namespace {

// The name of a box operand (class reference `clref`): the code of the
// open box of that name; 36 when none.
int lbox_box(CodeUnit* u, int clref, const char* who) {
  const char* name = "";
  if (clref != 0) {
    int kind = inf_clref(u, clref, &name);
    if (kind < 0) return kind;
    if (kind != 0) return seterr(E_NOCLASS, name);
  }
  if (name == nullptr || name[0] == '\0') return seterr(E_NOBOX, who);
  return box_find(name);
}

// The list of box `code` named by identifier `ide` of u (0: the current
// list name currbox, or the box's first list when that is empty).
int lbox_find(CodeUnit* u, int code, int ide, ListBoxDesc** out) {
  char name[kListNameLen + 1] = {};
  if (ide > 0 && ide <= u->ide.count) {
    std::snprintf(name, sizeof name, "%s", static_cast<const char*>(gc_item(&u->ide, ide)));
  } else if (ide == 0) {
    std::snprintf(name, sizeof name, "%s", scr_sv().currbox);
  }
  for (int k = 1; k < kBoxPages; ++k) {
    auto* d = static_cast<ListBoxDesc*>(box_list_at(code, k));
    if (d == nullptr) break;
    if (name[0] == '\0' || std::strcmp(d->name, name) == 0) {
      *out = d;
      return k;
    }
  }
  return seterr(E_NOBOX, name);
}

// The key parts of a pick list, shown as its first columns: error 8 with
// the key's name when the columns do not cover them.
int lbox_fixed(ListBoxDesc* d) {
  d->fixed = gt_keynbp(d->slot, d->key);
  if (d->fixed < 0) return d->fixed;
  if (d->ncols >= d->fixed) return 0;
  char kname[13] = {};
  gt_keynam(d->slot, d->key, kname);
  return seterr(E_INDEX, kname);
}

// Fillbox's key argument (node `node` of u, 0 none): the key the list is
// read through from now on, named by a text (empty, or Nohint: the list's
// key stays). A pick list shows that key's parts first (error 8 when its
// columns do not cover them); a tree list reads through its hierarchy key
// alone. Errors: 10 "Hint" for a name that is not a text, 21 with the
// name for a key the table does not have (or, for a tree, another key).
int lbox_key(CodeUnit* u, int node, ListBoxDesc* d) {
  if (node == 0) return 0;
  const ExprNode* n = tab_node(u, node);
  if (n == nullptr) return seterr(E_INVALID, "Fillbox");
  if (n->code == ST_NOHINT) return 0;
  char name[256];
  int r = calstr(name, sizeof name, u, node);
  if (r == -E_TYPE) return seterr(E_TYPE, "Hint");
  if (r < 0) return r;
  if (name[0] == '\0') return 0;
  const int k = gt_keybynam(d->slot, name);
  if (k < 0) return k;
  if (k == 0 || (d->tree != 0 && k != d->key)) return seterr(E_NOKEY, name);
  const int was = d->key;
  d->key = k;
  if (d->mode == 1 && d->tree == 0) {
    r = lbox_fixed(d);
    if (r < 0) {
      d->key = was;
      lbox_fixed(d);
      return r;
    }
  }
  return 0;
}

// 14/45: the list emptied on the client (14/39 for a list whose rows
// are their values).
int lbox_clear(const ListBoxDesc* d) {
  UiMsg m;
  msg_start(&m, 14, d->values ? 39 : 45);
  msg_desig(&m, &d->desig);
  return msg_send(&m, 0);
}

// The descriptor of a list node (24: oper 334 {the list name} (the column
// items; the size pair), first the title or Coded, vtype ND_CODED for
// Coded; second the hierarchy of a tree) in `zone`, over the current
// table (a tree: the table of its hierarchy key); mode 1 for Pickbox,
// Leftbox and Treebox. Errors: 5 (a tree without its hierarchy)
// for another node, 7 for a qualified list name, ld_wsl's, 8 when the
// columns do not cover the key's parts of a pick list.
int lbox_build(CodeUnit* u, int node, int opcode, ZoneHandle zone, ListBoxDesc** out) {
  const char* who = opcode == ST_PICKBOX   ? "Pickbox"
                    : opcode == ST_LEFTBOX ? "Leftbox"
                    : opcode == ST_TREEBOX ? "Treebox"
                                           : "Listbox";
  const ExprNode* head = tab_node(u, node);
  const ExprNode* inner = head != nullptr ? tab_node(u, head->oper) : nullptr;
  if (inner == nullptr || inner->code != ND_LIST) return seterr(E_SYNTAX, who);
  const ExprNode* var = tab_node(u, inner->oper);
  if (var == nullptr || var->code != ND_VAR || var->oper < 1 || var->oper > u->cid.count)
    return seterr(E_SYNTAX, who);
  const VarRef* ref = gtcid(u, var->oper);
  const char* lname = ref->ide > 0 && ref->ide <= u->ide.count
                          ? static_cast<const char*>(gc_item(&u->ide, ref->ide)) : "";
  if (ref->cla != 0) return seterr(E_NOCLASS, lname);
  int slot = 0, key = 0, tree = 0;
  if (opcode == ST_TREEBOX) {
    // The hierarchy: With [T]K = expressions, the key of a record's
    // children; the list reads table T through key K.
    const int join = head->second;
    if (join < 1 || join > gc_len(&u->ins)) return seterr(E_SYNTAX, who);
    int count = 0;
    int r = gt_filkey(u, join, &slot, &key, &count);
    if (r < 0) return r;
    tree = gtins(u, join)->op3;
    if (tree == 0 || key <= 0) return seterr(E_SYNTAX, who);
  } else {
    slot = gt_clslot(u, 0);
    if (slot < 0) return slot;
    FilDesc* fd = gt_fil(slot);
    if (fd == nullptr) return -err_last();
    key = fd->currind > 0 ? fd->currind : fd->nbind > 0 ? 1 : 0;
  }
  auto* d = static_cast<ListBoxDesc*>(tmg_malloc(zone, sizeof(ListBoxDesc)));
  if (d == nullptr) return seterr(E_NOMEM, who);
  std::memset(static_cast<void*>(d), 0, sizeof *d);
  d->zone = zone;
  lst_bind(d, slot);
  d->key = key;
  d->tree = tree;
  d->mode = opcode == ST_PICKBOX || opcode == ST_LEFTBOX || opcode == ST_TREEBOX ? 1 : 0;
  std::snprintf(d->name, sizeof d->name, "%s", lname);
  const int title = head->vtype == ND_CODED ? 0 : head->first;
  int r = ld_wsl(d, u, inner->first, inner->second, title, who);
  if (r >= 0 && d->mode == 1 && tree == 0) r = lbox_fixed(d);
  if (r < 0) {
    tmg_memfree(zone, d);
    return r;
  }
  *out = d;
  return 0;
}

// The list of a dialog box (the Dlgbox statement's list items, in order
// from 1): built in the box's zone; below level 2 declared under box x
// 65536 + position + 10496 (a pick list, flag 65; a tree + 16; Leftbox
// + 128) or +
// 8448 (flag 33) and
// designated by the number the client answers; from level 2 designated
// (box, 34, position) and its second texts sent (14/1/42, byte 1 above
// level 65); the title (14/51); attached to the box.
int lbox_dialog(int box, ZoneHandle zone, CodeUnit* u, int node, int position) {
  const ExprNode* e = tab_node(u, node);
  if (e == nullptr) return seterr(E_SYNTAX, "Dlgbox");
  if (e->code != ST_LISTBOX && e->code != ST_PICKBOX && e->code != ST_LEFTBOX && e->code != ST_TREEBOX)
    return seterr(E_NOTAVAIL, "Dlgbox");
  ListBoxDesc* d = nullptr;
  int r = lbox_build(u, node, e->code, zone, &d);
  if (r < 0) return r;
  d->desig = win_desig(box);
  if (cli_level() < 2) {
    int32_t number = (static_cast<int32_t>(box) << 16) + (position & 255);
    if (d->mode == 1) {
      number += 10496;
      r = lst_decl0pick(number, d, 65 + (d->tree != 0 ? 16 : 0) + (e->code == ST_LEFTBOX ? 128 : 0));
    } else {
      number += 8448;
      d->values = true;
      r = lst_decl0list(number, d, u, 33);
    }
    const int b = r < 0 ? r : drv_cursor(number, number, 0, 0);
    if (b < 0) return b;
    d->desig.text[1] = static_cast<char>(b);
  } else {
    d->desig.text[1] = 34;
    d->desig.text[2] = static_cast<char>(position);
    if (cli_level() > 65) {
      UiMsg m;
      msg_start(&m, 14, 1);
      msg_byte(&m, 42);
      msg_desig(&m, &d->desig);
      msg_byte(&m, 1);
      msg_w16(&m, d->seconds_len);
      std::memcpy(m.b + m.n, d->seconds, static_cast<size_t>(d->seconds_len));
      m.n += d->seconds_len;
      r = msg_send(&m, 0);
    }
  }
  if (r >= 0 && d->title[0] != 0) r = fld_txt51(&d->desig, d->title);
  if (r >= 0) r = box_addlist(box, d);
  return r < 0 ? r : 0;
}

// The client's 38: with the key of a row of a pick list or a tree, the
// rows under it (a key the list did not send is not taken); else the rows
// after those sent. Returns 0 or an error.
int lbox_more(ListBoxDesc* d, const uint8_t* data, int size) {
  int r = 0;
  if (d->mode == 1 && size >= 2 && ((data[0] << 8) | data[1]) != 0) {
    uint8_t kv[kKeyValSize];
    r = lst_answer(d, data, size, kv);
    if (r == -E_BADANSWER) {
      raz_err();
      return 0;
    }
    if (r >= 0) r = lst_expand(d, kv);
  } else {
    r = lst_more(d);
  }
  return r < 0 ? r : 0;
}

// A row answered to list d with `code` (data: its key, size bytes): a
// key the list did not send is not taken (-E_BADANSWER, the error
// cleared); else a row chosen by 27, 28, 36 or 37 is first sent back to
// the list (lst_send, flag 1), then the row is brought back (the
// record's fstat set for a table's row). Returns 0, -E_BADANSWER or an
// error.
int lbox_row(ListBoxDesc* d, int code, const uint8_t* data, int size) {
  int r = lst_slot(d);
  if (r < 0) return r;
  uint8_t kv[kKeyValSize];
  const int n = lst_answer(d, data, size, kv);
  if (n == -E_BADANSWER) {
    raz_err();
    return n;
  }
  if (n < 0) return n;
  if (code == 27 || code == 28 || code == 36 || code == 37) r = lst_send(d, kv, n, 1);
  if (r >= 0) r = d->values ? lst_take0(d, kv, n) : lst_seek(d, kv);
  if (r < 0) return r;
  if (!d->values) tab_fstat(r);
  return 0;
}

// The list of box `box` whose designation begins with `desig` (4 bytes):
// its index from 1 and its name, or 0.
int lbox_bydesig(int box, const uint8_t* desig, char* name) {
  for (int k = 1; k < kBoxPages; ++k) {
    auto* d = static_cast<ListBoxDesc*>(box_list_at(box, k));
    if (d == nullptr) break;
    if (std::memcmp(d->desig.text, desig, 4) != 0) continue;
    if (name != nullptr) std::snprintf(name, kListNameLen + 1, "%s", d->name);
    return k;
  }
  return 0;
}

// The list of box `box` named `name`: its index from 1 and its
// designation into *desig, or 0.
int lbox_named(int box, const char* name, FieldDesig* desig) {
  for (int k = 1; k < kBoxPages; ++k) {
    auto* d = static_cast<ListBoxDesc*>(box_list_at(box, k));
    if (d == nullptr) break;
    if (std::strcmp(d->name, name) != 0) continue;
    *desig = d->desig;
    return k;
  }
  return 0;
}

// An answer of the input pass (or, for 38 and 45, of a wait with no
// field, box = the one the answer designates) that may name a list of the
// box: 38 sends
// more rows; a row chosen (27, 28, 36, 37, 48, 49) is taken as lbox_row
// does (a key the list did not send is ignored); 45 with a key takes its
// row too, makes the list the current one (currbox) and ends the wait
// with 45. Returns 0 when the answer was the list's, -1 when it names no
// list of the box, the code for any other code (45 without a key), 45
// for a row taken by 45, or an error.
int lbox_event(int box, const uint8_t* desig, const uint8_t* data, int size, int code) {
  const int k = lbox_bydesig(box, desig, nullptr);
  if (k == 0) return -1;
  auto* d = static_cast<ListBoxDesc*>(box_list_at(box, k));
  if (code == 38) return lbox_more(d, data, size);
  const bool keyed45 = code == 45 && size >= 2 && ((data[0] << 8) | data[1]) != 0;
  if (code != 27 && code != 28 && code != 36 && code != 37 && code != 48 && code != 49 && !keyed45)
    return code;
  const int r = lbox_row(d, code, data, size);
  if (r == -E_BADANSWER) return 0;
  if (r < 0) return r;
  if (code != 45) return 0;
  std::snprintf(scr_sv().currbox, sizeof scr_sv().currbox, "%s", d->name);
  return 45;
}

// The input of the box's current list (currbox; the first list when it is
// empty) in a box pass: its request and a wait (cli_dlg, whose list step
// already sends more rows for 38 and takes the row of a 45 with its key);
// a row chosen (27, 28, 36, 37, 48, 49 with its key) is brought back into
// the list it names (lbox_row: for 27, 28, 36 and 37 its key is first sent
// back to that list), a row the list did not send is not taken and the
// list waits again. Any other code, and a row taken, end the input: the
// code, with the answer's designation in desig_out.
int lbox_step(int box, uint8_t* desig_out) {
  if ((cli_mode() & kModeBackground) != 0) return 0;
  ListBoxDesc* cur = nullptr;
  const char* want = scr_sv().currbox;
  for (int k = 1; k < kBoxPages && cur == nullptr; ++k) {
    auto* x = static_cast<ListBoxDesc*>(box_list_at(box, k));
    if (x == nullptr) break;
    if (want[0] == '\0' || std::strcmp(x->name, want) == 0) cur = x;
  }
  if (cur == nullptr) return 0;
  for (;;) {
    uint8_t req[64];
    const int len = zon_msg(req, sizeof req, reinterpret_cast<const uint8_t*>(&cur->desig));
    EvalTemp answer;
    uint8_t desig[sizeof(FieldDesig)] = {};
    desig[0] = static_cast<uint8_t>(box);
    uint8_t data[kKeyValSize + 16];
    const int code = cli_dlg(req, len, &answer.v, desig, data, sizeof data);
    if (code < 0) return code;
    const int k = lbox_bydesig(box, desig, nullptr);
    auto* d = k > 0 ? static_cast<ListBoxDesc*>(box_list_at(box, k)) : nullptr;
    const bool row = code == 27 || code == 28 || code == 36 || code == 37 || code == 48 || code == 49;
    if (d != nullptr && row) {
      const int r = lbox_row(d, code, data, sizeof data);
      if (r == -E_BADANSWER) continue;
      if (r < 0) return r;
    }
    std::memcpy(desig_out, desig, sizeof desig);
    return code;
  }
}

}  // namespace

void lst_dialog_reg() { set_box_list_fn(lbox_dialog); }

void lst_event_reg() {
  set_list_event_fn(lbox_event);
  set_box_list_step(lbox_bydesig, lbox_step, lbox_named);
}

// Listbox, Pickbox: op1 the list node, op2 the position, op3 the box.
int listbox_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const char* bname = "";
  if (ins.op3 != 0) {
    int kind = inf_clref(u, ins.op3, &bname);
    if (kind < 0) return kind;
    if (kind != 0) return seterr(E_NOCLASS, bname);
  }
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -err_last();
  ListBoxDesc* d = nullptr;
  int r = lbox_build(u, ins.op1, ins.opcode, zone, &d);
  if (r < 0) {
    tmg_free(zone);
    return r;
  }
  // The box keeps the list in its zone: closing the box frees both.
  const int bslot = box_open(bname, zone, 0, 0, call_lvl() + 1);
  if (bslot < 0) {
    tmg_free(zone);
    return bslot;
  }
  const int box = box_at(bslot)->code;
  d->desig = win_desig(box);
  if (cli_level() < 2) {
    // An old client: the box's window, the list declared in it (a list of
    // mode 0 sends its rows as their values), its number asked.
    int32_t geom[4] = {0, 0, d->x, d->y};
    if (ins.op2 != 0) {
      EvalTemp px, py;
      const ExprNode* at = gtep(u, ins.op2);
      r = calchk(&px.v, u, ins.op2);
      if (r >= 0) r = exintg(&px.v, &geom[0]);
      if (r >= 0 && at->next != 0) r = calchk(&py.v, u, at->next);
      if (r >= 0 && at->next != 0) r = exintg(&py.v, &geom[1]);
    }
    int32_t number = static_cast<int32_t>(box) << 16;
    if (r >= 0) r = drv_window(box, 7, d->tree != 0 ? 6 : 14, geom);
    if (r >= 0 && d->mode == 1) {
      number += 10497;
      r = lst_decl0pick(number, d, d->tree != 0 ? 85 : 69);
    } else if (r >= 0) {
      number += 8449;
      d->values = true;
      r = lst_decl0list(number, d, u, 97);
    }
    const int b = r < 0 ? r : drv_cursor(number, number, 0, 0);
    if (b < 0) return b;
    d->desig.text[1] = static_cast<char>(b);
  }
  if (r >= 0) r = box_addlist(box, d);
  if (r >= 0 && d->title[0] != 0) r = win_title(box, d->title);
  if (r >= 0) r = win_open(box, 0, '9');
  return r < 0 ? r : ins.next;
}

// Fillbox: the box, the list name, the key argument.
int fillbox_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int box = lbox_box(u, ins.op1, "Fillbox");
  if (box < 0) return box;
  ListBoxDesc* d = nullptr;
  int r = lbox_find(u, box, ins.op2, &d);
  if (r < 0) return r;
  r = lst_slot(d);
  if (r >= 0) r = lbox_key(u, ins.op3, d);
  if (r >= 0) r = lbox_clear(d);
  if (r < 0) return r;
  fsr_pos(u, i);
  r = lst_fill(d, nullptr, 0, nullptr, nullptr);
  return r < 0 ? r : ins.next;
}

// Pick: 17/24 (17/23 for a list whose rows are their values) with the
// list's designation, answered until 7, 28, 37, 41 or 43; every code but
// 7 brings the row answered back (a row the list did not send is not
// taken: the list asks again). A 38 or a 45 that designates a list of the
// box is the dialog wait's (cli_dlg: more rows sent, or the row taken),
// Pick then waits again; a 38 that designates none (an answer without a
// designation) sends more rows of Pick's own list. A background session
// does not wait: status 0, the record unchanged.
int pick_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const int box = lbox_box(u, ins.op1, "Pick");
  if (box < 0) return box;
  ListBoxDesc* d = nullptr;
  int r = lbox_find(u, box, ins.op2, &d);
  if (r >= 0) r = lst_slot(d);
  if (r < 0) return r;
  if ((cli_mode() & kModeBackground) != 0) {
    // Nobody chooses: nothing is brought back.
    sv_status = 0;
    return ins.next;
  }
  for (;;) {
    UiMsg m;
    msg_start(&m, 17, d->values ? 23 : 24);
    msg_desig(&m, &d->desig);
    EvalTemp answer;
    uint8_t desig[sizeof(FieldDesig)] = {};
    desig[0] = static_cast<uint8_t>(d->desig.text[0]);
    uint8_t data[kKeyValSize + 16];
    const int code = cli_dlg(m.b, m.n, &answer.v, desig, data, sizeof data);
    if (code < 0) return code;
    sv_status = static_cast<int16_t>(code);
    if (code == 7) return ins.next;
    if (code == 38) {
      r = lbox_more(d, data, sizeof data);
      if (r < 0) return r;
      continue;
    }
    if (code != 28 && code != 37 && code != 41 && code != 43) continue;
    r = lst_take(d, data, sizeof data);
    if (r == -E_BADANSWER) {
      raz_err();
      continue;
    }
    if (r < 0) return r;
    tab_fstat(r);
    return ins.next;
  }
}

// Setlbox (14/46) and Dislbox (14/49): the current record's key (for a
// list whose rows are their values, its values: 14/40, 14/41), kept as a
// row of the list (the client may answer it).
int setlbox_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const bool set = ins.opcode == ST_SETLBOX;
  const int box = lbox_box(u, ins.op1, set ? "Setlbox" : "Dislbox");
  if (box < 0) return box;
  ListBoxDesc* d = nullptr;
  int r = lbox_find(u, box, ins.op2, &d);
  if (r >= 0) r = lst_slot(d);
  if (r < 0) return r;
  uint8_t kv[kKeyValSize];
  const int n = d->values ? lst_pack(d, 0, kv, kKeyValSize) : gt_keyval(d->slot, d->key, 0, kv);
  if (n < 0) return n;
  r = lst_remember(d, kv, n);
  if (r >= 0) r = lst_send(d, kv, n, set ? 1 : 0);
  return r < 0 ? r : ins.next;
}

}  // namespace tmr
