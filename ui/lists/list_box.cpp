// list_box.cpp - a list box over a table: the column list, the fill, the
// keys sent and the reader of the key the client answers.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/text/text.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client.h"
#include "data/table_links/table_links.h"
#include "data/table_slots/table_slots.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/lists/lists.h"
#include "ui/screens/screens.h"

namespace tmr {

namespace {

constexpr int kRowRoom = 1400;  // bytes of a row's packed values

// A text value (the empty text for node 0) packed after the count byte of
// list[0..*len); a list full keeps the value out. Error 10 (who) for a
// value that is not a text.
int lstbox_addtext(CodeUnit* u, int node, uint8_t* list, int* len, const char* who) {
  EvalTemp v;
  if (node != 0) {
    int r = calchk(&v.v, u, node);
    if (r < 0) return r;
    if (v.v.type != VT_LONGTEXT) return seterr(E_TYPE, who);
  } else {
    int r = val_text(&v.v, 1);
    if (r < 0) return r;
    v.v.type = VT_LONGTEXT;
  }
  if (*len == 0) *len = 1;
  const int n = pk_val(list + *len, kListTextRoom - *len, &v.v, 0);
  if (n < 0) return n;
  if (n == 0) return 0;
  *len += n;
  ++list[0];
  return 0;
}

int lstbox_int(CodeUnit* u, int node, int32_t* out) {
  EvalTemp v;
  int r = calchk(&v.v, u, node);
  if (r < 0) return r;
  return exintg(&v.v, out);
}

// 14/36 (begin) or 14/37 (end) with the designation. An old client
// (below level 2) is told nothing at the beginning of a pick list's or a
// tree's rows and 14/48 at their end.
int lstbox_mark(const ListBoxDesc* d, int sub) {
  if (d->mode == 1 && cli_level() < 2) {
    if (sub == 36) return 0;
    sub = 48;
  }
  UiMsg m;
  msg_start(&m, 14, sub);
  msg_desig(&m, &d->desig);
  return msg_send(&m, 0);
}

// 17/16: the client's one byte (0: stop). Returns 1 to go on, 0 to stop.
int lstbox_ask(const ListBoxDesc* d) {
  UiMsg m;
  msg_start(&m, 17, 16);
  msg_desig(&m, &d->desig);
  int r = msg_send(&m, 0);
  if (r < 0) return r;
  r = cli_rdbyte();
  if (r < 0) return r;
  return r != 0 ? 1 : 0;
}

// 14/1/43: one row (see lists.h) of the current record at key level
// `level` (0: the whole key): kv its key at that level; `from` the key
// value the rows are sent under (null: none).
int lstbox_row(ListBoxDesc* d, int row, int level, const uint8_t* kv, int kvlen, const uint8_t* from) {
  // A row above the leaves (a key level before the last, or a node of a
  // tree) carries no values.
  const bool node = d->tree != 0 || level != d->fixed;
  uint8_t vals[kRowRoom] = {};
  int n = 1;
  if (!node) n = lst_pack(d, d->fixed, vals, sizeof vals);
  if (n < 0) return n;
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 43);
  msg_desig(&m, &d->desig);
  msg_w16(&m, row);
  msg_byte(&m, node ? 1 : 0);
  const int col = d->tree != 0 ? 1 : level;
  if (d->mode == 1 && col >= 1 && col <= d->ncols) {
    // A pick list: the text of the key column of that level; a tree: of
    // its first column.
    EvalTemp t;
    int r = lst_colval(d, col - 1, &t.v);
    if (r >= 0 && t.v.type != VT_LONGTEXT) r = rsconv(&t.v, VT_LONGTEXT);
    if (r < 0) return r;
    std::u16string text;
    if (t.v.text != nullptr) text.assign(wst_buf(t.v.text), static_cast<size_t>(std::min(wst_len(t.v.text), 255)));
    msg_wstr(&m, text.c_str());
  } else {
    msg_str(&m, "");
  }
  const int fromlen = from != nullptr ? kKeyValSize : 1;
  if (m.n + 2 + n + 2 + kvlen + 2 + fromlen > kUiMsgRoom) return seterr(E_BOUNDS, "lst_row");
  msg_w16(&m, n);
  std::memcpy(m.b + m.n, vals, static_cast<size_t>(n));
  m.n += n;
  msg_w16(&m, kvlen);
  std::memcpy(m.b + m.n, kv, static_cast<size_t>(kvlen));
  m.n += kvlen;
  msg_w16(&m, fromlen);
  if (from != nullptr) std::memcpy(m.b + m.n, from, kKeyValSize);
  else m.b[m.n] = 0;
  m.n += fromlen;
  return msg_send(&m, 0);
}

// 14/1/35 (old clients): designation, BE16 row, BE16 245, BE16 length,
// the row's values (vals, n bytes).
int lstbox_row0(const ListBoxDesc* d, int row, const uint8_t* vals, int n) {
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 35);
  msg_desig(&m, &d->desig);
  msg_w16(&m, row);
  msg_w16(&m, 245);
  if (m.n + 2 + n > kUiMsgRoom) return seterr(E_BOUNDS, "lst_row0");
  msg_w16(&m, n);
  std::memcpy(m.b + m.n, vals, static_cast<size_t>(n));
  m.n += n;
  return msg_send(&m, 0);
}

// Stores v into the variable of reference node `node` of u.
int lstbox_store(CodeUnit* u, int node, TypedValue* v) {
  int16_t idx[kVarMaxDims] = {};
  VarDesc* vd = nullptr;
  int n = ev_vdesc(u, node, VT_INT, &vd, idx);
  return n < 0 ? n : st_var(vd, idx, n, v);
}

// Evaluates the chosen-row condition on the current record: 1 holds.
int lstbox_cond(CodeUnit* u, int cond) {
  EvalTemp v;
  int r = calchk(&v.v, u, cond);
  if (r < 0) return r;
  r = tobool(&v.v);  // 1: false
  return r < 0 ? r : (r == 0 ? 1 : 0);
}

}  // namespace

int lst_colval(const ListBoxDesc* d, int c, TypedValue* v) {
  if (d->colpart[c] != 0) return gt_keyprt(d->slot, d->colkey[c], d->colpart[c], v);
  return calchk(v, d->unit, d->cols[c]);
}

int lst_pack(ListBoxDesc* d, int skip, uint8_t* out, int room) {
  int n = 1;
  out[0] = 0;
  for (int c = skip; c < d->ncols; ++c) {
    EvalTemp v;
    int r = lst_colval(d, c, &v.v);
    if (r < 0) return r;
    r = pk_val(out + n, room - n, &v.v, 0);
    if (r < 0) return r;
    if (r == 0) break;
    n += r;
    ++out[0];
  }
  return n;
}

void lst_bind(ListBoxDesc* d, int slot) {
  d->slot = slot;
  d->table = fil_zon(slot);
  std::snprintf(d->abbr, sizeof d->abbr, "%s", gt_filabr(slot));
}

int lst_slot(const ListBoxDesc* d) {
  if (d->table == 0 || fil_zon(d->slot) != d->table) return seterr(E_NOCLASS, d->abbr);
  return d->slot;
}

void lst_forget(ListBoxDesc* d) {
  if (d->sent != nullptr && d->zone != 0) tmg_memfree(d->zone, d->sent);
  d->sent = nullptr;
  d->sent_len = d->sent_cap = 0;
}

int lst_remember(ListBoxDesc* d, const uint8_t* kv, int len) {
  if (len < 0 || len > kKeyValSize) return seterr(E_BOUNDS, "lst_row");
  if (d->sent_len + 2 + len > d->sent_cap) {
    int32_t cap = std::max<int32_t>(256, d->sent_cap * 2);
    while (cap < d->sent_len + 2 + len) cap *= 2;
    void* p = d->sent == nullptr ? tmg_malloc(d->zone, static_cast<size_t>(cap))
                                 : tmg_realloc(d->zone, d->sent, static_cast<size_t>(cap));
    if (p == nullptr) return seterr(E_NOMEM, "lst_row");
    d->sent = static_cast<uint8_t*>(p);
    d->sent_cap = cap;
  }
  d->sent[d->sent_len] = static_cast<uint8_t>(len >> 8);
  d->sent[d->sent_len + 1] = static_cast<uint8_t>(len & 0xff);
  std::memcpy(d->sent + d->sent_len + 2, kv, static_cast<size_t>(len));
  d->sent_len += 2 + len;
  return 0;
}

int lst_answer(const ListBoxDesc* d, const uint8_t* data, int size, uint8_t* kv) {
  std::memset(kv, 0, kKeyValSize);
  if (data == nullptr || size < 2) return seterr(E_BADANSWER, "lst_take");
  const int n = (data[0] << 8) | data[1];
  if (n < 1 || n > size - 2 || n > kKeyValSize) return seterr(E_BADANSWER, "lst_take");
  const uint8_t* k = data + 2;
  const int parts = k[0];
  if (d->values ? parts > d->ncols : (parts < 1 || parts > kKeyParts)) return seterr(E_BADANSWER, "lst_take");
  int pos = 1;
  for (int p = 0; p < parts; ++p) {
    if (pos + kWireHead > n) return seterr(E_BADANSWER, "lst_take");
    EvalTemp v;
    int used = up_val(&v.v, k + pos, static_cast<size_t>(n - pos), 0);
    if (used < 0 || v.v.type == VT_EMPTY) {
      raz_err();
      return seterr(E_BADANSWER, "lst_take");
    }
    pos += kWireHead + used;
  }
  if (pos != n) return seterr(E_BADANSWER, "lst_take");
  for (int32_t at = 0; d->sent != nullptr && at + 2 <= d->sent_len;) {
    const int len = (d->sent[at] << 8) | d->sent[at + 1];
    if (len == n && at + 2 + len <= d->sent_len && std::memcmp(d->sent + at + 2, k, static_cast<size_t>(n)) == 0) {
      std::memcpy(kv, k, static_cast<size_t>(n));
      return n;
    }
    at += 2 + len;
  }
  return seterr(E_BADANSWER, "lst_take");
}

int lst_send(const ListBoxDesc* d, const uint8_t* data, int len, int flag) {
  UiMsg m;
  if (d->values) msg_start(&m, 14, flag ? 40 : 41);
  else msg_start(&m, 14, flag ? 46 : 49);
  msg_desig(&m, &d->desig);
  len = std::min(len, kUiMsgRoom - m.n - 2);
  msg_w16(&m, len);
  std::memcpy(m.b + m.n, data, static_cast<size_t>(len));
  m.n += len;
  return msg_send(&m, 0);
}

namespace {

// A column that names a key of the list's table (a reference to no field
// of it): its index is the key part shown. Returns 1 with *key and *part,
// 0 for another column, or error 26 "ld_wsl" for a key without index, 55
// (the key's name) for more than one index or a part the key does not
// have.
int lstbox_keycol(const ListBoxDesc* d, CodeUnit* u, int node, int* key, int* part) {
  const ExprNode* e = gtep(u, node);
  if (e == nullptr || e->code != ND_VAR) return 0;
  int kind = 0;
  const char* cname = "";
  const char* vname = "";
  // What is not a key of the list's table is evaluated as any column is
  // (and fails there if it must): the look-up's own errors are dropped.
  const bool pending = err_first() != 0;
  const int16_t last = err_last();
  int k = inf_vref(u, 0, e->oper, &kind, &cname, &vname, nullptr);
  const int slot = k >= 0 && cname != nullptr && cname[0] != '\0' ? fnd_inst(kind, cname, kKindF) : -1;
  const FilDesc* fd = slot == d->slot ? gt_fil(slot) : nullptr;
  k = fd != nullptr && fld_bynam(fd, vname) == 0 ? gt_keybynam(slot, vname) : 0;
  if (k <= 0) {
    if (pending) set_err_last(last);
    else raz_err();
    return 0;
  }
  int clarg = 0, ref = 0;
  int16_t idx[kVarMaxDims] = {};
  const int n = ev_vref(u, node, &clarg, &ref, idx);
  if (n < 0) return n;
  if (n == 0) return seterr(E_INVALID, "ld_wsl");
  if (n > 1 || idx[0] < 1 || idx[0] > gt_keynbp(slot, k)) return seterr(E_NINDEX, vname);
  *key = k;
  *part = idx[0];
  return 1;
}

}  // namespace

int ld_wsl(ListBoxDesc* d, CodeUnit* u, int items, int size, int title, const char* who) {
  d->unit = u;
  d->ncols = 0;
  d->titles_len = d->seconds_len = 0;
  for (int it = items; it != 0;) {
    const ExprNode* item = gtep(u, it);
    if (item == nullptr || item->code != ND_LIST) return seterr(E_SYNTAX, who);
    for (int c = item->oper; c != 0; c = gtep(u, c)->next) {
      if (d->ncols == kListCols) return seterr(E_BOUNDS, who);
      const bool head = c == item->oper;
      int key = 0, part = 0;
      int r = lstbox_keycol(d, u, c, &key, &part);
      if (r < 0) return r;
      d->colkey[d->ncols] = static_cast<uint8_t>(key);
      d->colpart[d->ncols] = static_cast<uint8_t>(part);
      d->col_titles[d->ncols] = head ? item->second : 0;
      d->cols[d->ncols++] = static_cast<uint16_t>(c);
      r = lstbox_addtext(u, head ? item->second : 0, d->titles, &d->titles_len, who);
      if (r >= 0) r = lstbox_addtext(u, head ? item->first : 0, d->seconds, &d->seconds_len, who);
      if (r < 0) return r;
    }
    it = item->next;
  }
  d->x = d->y = 0;
  if (size != 0) {
    const ExprNode* sx = gtep(u, size);
    int r = lstbox_int(u, size, &d->x);
    if (r >= 0 && sx->next != 0) r = lstbox_int(u, sx->next, &d->y);
    if (r < 0) return r;
  }
  d->title[0] = 0;
  if (title != 0) {
    EvalTemp t;
    int r = calchk(&t.v, u, title);
    if (r < 0) return r;
    if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, who);
    const int n = t.v.text != nullptr ? std::min(wst_len(t.v.text), kListTitleLen) : 0;
    if (n > 0) std::memcpy(d->title, wst_buf(t.v.text), static_cast<size_t>(n) * 2);
    d->title[n] = 0;
  }
  return 0;
}

namespace {

// The key level at which key value kv leaves `prev` (the key of the row
// before, or the key the rows are sent under): the first part that
// differs, the part after prev's last when kv goes on from it; 1 after
// no key.
int lstbox_level(const ListBoxDesc* d, const uint8_t* kv, const uint8_t* prev) {
  if (prev[0] == 0) return 1;
  int c = 0;
  const int p = cmp_keyval(&c, d->slot, d->key, 0, kv, prev);
  if (p < 0) return p;
  return p > 0 ? p : prev[0] + 1;
}

// The first record of a fill: with a key prefix `under` (a part at
// least), the ranged read of the records under it through the list's key,
// and *walk false; a table that keeps no bounds on a key (read in order
// only) from its first record, *walk true (its records not under the
// prefix are passed over). Without a prefix, the first record. Returns the
// read status or an error.
int lstbox_first(ListBoxDesc* d, const uint8_t* under, bool* walk) {
  *walk = under[0] == 0;
  if (!*walk) {
    const int r = rd_recrng(d->slot, d->key, d->hint, under[0], under, under, RM_FIRST | kModeSel, 0, 1);
    if (r != -E_NOKEY) return r;
    raz_err();
    *walk = true;
  }
  return rd_recrng(d->slot, d->key, d->hint, 0, nullptr, nullptr, RM_FIRST | kModeSel, 0, 1);
}

// The fill: the rows from the first record, the first `skip` of them read
// past (sent already), the others sent; see lst_fill. With `from` (a key
// value), the rows under that key: for a tree list the children of the
// record of that key, for a pick list its next key level (lst_expand).
// The records under a key are read as a range of the list's key, and
// only while they stay under it (a table that keeps no bounds on a key:
// all its records walked, those under the key sent).
int lstbox_fill(ListBoxDesc* d, CodeUnit* u, int cond, uint8_t* chosen, int* chosen_len, int skip,
                const uint8_t* from) {
  if (chosen_len != nullptr) *chosen_len = 0;
  int r = lst_slot(d);
  if (r < 0) return r;
  const bool tree = d->tree != 0;
  // The records listed: those whose key starts with `under` (no part: all).
  uint8_t under[kKeyValSize] = {};
  if (tree) {
    // The children: the hierarchy expressions over the parent's record
    // (the record of `from`, or the current record) give their key.
    if (from != nullptr) {
      r = lst_seek(d, from);
      if (r < 0) return r;
      // A record gone since its row was sent has no children to show.
      if (r != kTabFound) return 0;
    }
    r = ev_keyval(d->slot, d->key, 0, under, d->unit, d->tree);
    if (r < 0) return r;
  } else if (from != nullptr) {
    std::memcpy(under, from, kKeyValSize);
  }
  if (skip == 0 && from == nullptr) lst_forget(d);
  const int limit = scr_sv().tmrmxl > 0 ? scr_sv().tmrmxl : 9999;
  const int every = d->x >= 8 ? d->x / 8 : 10;
  // Rows of a pick list: one a key level from the level at which the
  // record's key leaves the row before, down to the level shown (one
  // below `from`, the first without it; at most the fixed parts).
  const int shown = d->mode == 1 && !tree && d->fixed > 0 ? std::min(under[0] + 1, d->fixed) : d->fixed;
  uint8_t prev[kKeyValSize];
  std::memcpy(prev, under, kKeyValSize);
  const int first = from != nullptr ? d->sent_count : 0;
  r = def_sel(d->slot, d->unit, d->key);
  int rows = 0, records = 0;
  bool walk = true;
  if (r >= 0) r = lstbox_mark(d, 36);
  if (r >= 0) r = lstbox_first(d, under, &walk);
  for (; r >= 0 && r <= kTabNear && records < skip; ++records, ++rows)
    r = rd_reco1(d->slot, d->key, d->hint, 0, RM_NEXT, nullptr, kModeSel, 1);
  while (r >= 0 && r <= kTabNear) {
    if ((d->mode == 0 || tree) && rows >= limit) break;
    uint8_t kv[kKeyValSize];
    int kvlen = gt_keyval(d->slot, d->key, 0, kv);
    if (kvlen < 0) {
      r = kvlen;
      break;
    }
    int c = 0;
    const int off = under[0] == 0 ? 0 : cmp_keyval(&c, d->slot, d->key, under[0], kv, under);
    if (off < 0) {
      r = off;
      break;
    }
    if (off > 0) {
      // Past the records under the key asked for; in a walk, one before
      // them or apart from them, passed over.
      if (!walk) {
        r = kTabNotFound;
        break;
      }
      r = rd_reco1(d->slot, d->key, d->hint, 0, RM_NEXT, nullptr, kModeSel, 1);
      continue;
    }
    ++records;
    if (d->values) {
      // An old client: the row's values stand for the key.
      ++rows;
      const int n = lst_pack(d, 0, kv, kKeyValSize);
      r = n < 0 ? n : lstbox_row0(d, rows, kv, n);
      if (r >= 0) r = lst_remember(d, kv, n);
      if (r >= 0) std::memset(kv + n, 0, static_cast<size_t>(kKeyValSize - n));
      kvlen = n;
    } else if (d->mode == 1 && !tree && d->fixed > 0) {
      const int level = lstbox_level(d, kv, prev);
      r = level;
      for (int l = level; r >= 0 && l <= shown; ++l) {
        uint8_t at[kKeyValSize];
        const int n = l == d->fixed ? kvlen : gt_keyval(d->slot, d->key, l, at);
        r = n;
        if (r >= 0) r = lstbox_row(d, first + ++rows, l, l == d->fixed ? kv : at, n, from);
        if (r >= 0) r = lst_remember(d, l == d->fixed ? kv : at, n);
      }
      std::memcpy(prev, kv, kKeyValSize);
    } else {
      ++rows;
      r = lstbox_row(d, first + rows, shown, kv, kvlen, tree ? from : nullptr);
      if (r >= 0) r = lst_remember(d, kv, kvlen);
    }
    if (r >= 0 && cond != 0 && chosen != nullptr) {
      r = lstbox_cond(u, cond);
      if (r == 1) {
        std::memcpy(chosen, kv, kKeyValSize);
        *chosen_len = kvlen;
        cond = 0;
      }
    }
    if (r < 0) break;
    if (d->mode == 0 && rows % every == 0) {
      r = lstbox_ask(d);
      if (r <= 0) break;
    }
    r = rd_reco1(d->slot, d->key, d->hint, 0, RM_NEXT, nullptr, kModeSel, 1);
  }
  fin_sel(d->slot);
  if (r < 0) return r;
  r = lstbox_mark(d, 37);
  if (r < 0) return r;
  if (from != nullptr) {
    d->sent_count += rows;
    return rows;
  }
  if (d->first_count == 0) d->first_count = rows;
  d->sent_count = rows;
  return rows - skip;
}

}  // namespace

int lst_fill(ListBoxDesc* d, CodeUnit* u, int cond, uint8_t* chosen, int* chosen_len) {
  return lstbox_fill(d, u, cond, chosen, chosen_len, 0, nullptr);
}

int lst_more(ListBoxDesc* d) {
  // A pick list or a tree is sent whole, level by level (lst_expand).
  if (d->mode == 1) return 0;
  return lstbox_fill(d, nullptr, 0, nullptr, nullptr, d->sent_count, nullptr);
}

int lst_expand(ListBoxDesc* d, const uint8_t* kv) {
  if (d->mode != 1 || d->values) return lst_more(d);
  return lstbox_fill(d, nullptr, 0, nullptr, nullptr, 0, kv);
}

int lst_seek(ListBoxDesc* d, const uint8_t* kv) {
  int r = lst_slot(d);
  if (r < 0) return r;
  // A key of a row above the leaves names the first record under it.
  const int parts = kv[0];
  r = rd_reco1(d->slot, d->key, d->hint, parts, RM_EQ, kv, 0, 1);
  if (r != -E_NOTAVAIL) return r;
  // A table read in order only: its records in turn up to that key.
  raz_err();
  r = rd_recrng(d->slot, d->key, d->hint, 0, nullptr, nullptr, RM_FIRST, 0, 1);
  while (r >= 0 && r <= kTabNear) {
    uint8_t cur[kKeyValSize];
    int c = gt_keyval(d->slot, d->key, 0, cur);
    int sign = 0;
    if (c >= 0) c = cmp_keyval(&sign, d->slot, d->key, parts, cur, kv);
    if (c < 0) return c;
    if (c == 0) return kTabFound;
    r = rd_reco1(d->slot, d->key, d->hint, 0, RM_NEXT, nullptr, 0, 1);
  }
  return r;
}

int lst_decl0list(int32_t number, const ListBoxDesc* d, CodeUnit* u, int flag) {
  int r = fld_msg33(number, d->x, d->y, flag);
  for (int c = 0; r >= 0 && c < d->ncols; ++c) {
    std::u16string title;
    if (d->col_titles[c] != 0) {
      EvalTemp t;
      r = calchk(&t.v, u, d->col_titles[c]);
      if (r < 0) break;
      if (t.v.type == VT_LONGTEXT && t.v.text != nullptr)
        title.assign(wst_buf(t.v.text), static_cast<size_t>(wst_len(t.v.text)));
    }
    EvalTemp v;
    r = lst_colval(d, c, &v.v);
    if (r < 0) break;
    const int type = v.v.type == VT_EMPTY ? static_cast<int>(VT_LONGTEXT) : static_cast<int>(v.v.type);
    const int length = std::max(5, static_cast<int>(title.size()));
    r = fld_msg34(number, c + 1, title.c_str(), type, length);
  }
  return r;
}

int lst_decl0pick(int32_t number, const ListBoxDesc* d, int flag) {
  UiMsg m;
  msg_start(&m, 14, 1);
  msg_byte(&m, 41);
  msg_w32(&m, number);
  msg_w16(&m, d->x);
  msg_w16(&m, d->y);
  msg_byte(&m, flag);
  int r = msg_send(&m, 0);
  const struct {
    int byte;
    const uint8_t* data;
    int len;
  } lists[] = {{1, d->seconds, d->seconds_len}, {0, d->titles, d->titles_len}};
  for (const auto& l : lists) {
    if (r < 0) break;
    msg_start(&m, 14, 1);
    msg_byte(&m, 42);
    msg_w32(&m, number);
    msg_byte(&m, l.byte);
    msg_w16(&m, l.len);
    std::memcpy(m.b + m.n, l.data, static_cast<size_t>(l.len));
    m.n += l.len;
    r = msg_send(&m, 0);
  }
  return r;
}

int lst_take0(ListBoxDesc* d, const uint8_t* row, int len) {
  if (len < 1) return seterr(E_BADANSWER, "lst_take");
  int pos = 1;
  for (int c = 0; c < row[0] && c < d->ncols; ++c) {
    if (pos + kWireHead > len) return seterr(E_BADANSWER, "lst_take");
    EvalTemp v;
    const int used = up_val(&v.v, row + pos, static_cast<size_t>(len - pos), 0);
    if (used < 0) return used;
    pos += kWireHead + used;
    if (d->colpart[c] != 0) {
      // A key part: the table's field behind it.
      const int r = st_keyprt(d->slot, d->colkey[c], d->colpart[c], &v.v);
      if (r < 0) return r;
      continue;
    }
    const ExprNode* e = gtep(d->unit, d->cols[c]);
    if (e == nullptr || e->code != ND_VAR) continue;
    const int r = lstbox_store(d->unit, d->cols[c], &v.v);
    if (r < 0) return r;
  }
  return 0;
}

int lst_take(ListBoxDesc* d, const uint8_t* data, int size) {
  int n = lst_slot(d);
  if (n < 0) return n;
  uint8_t kv[kKeyValSize];
  n = lst_answer(d, data, size, kv);
  if (n < 0) return n;
  return d->values ? lst_take0(d, kv, n) : lst_seek(d, kv);
}

}  // namespace tmr
