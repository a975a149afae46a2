// sql_read.cpp - the read engine: DRV_READ (a key read in modes 0-9),
// meta_fetch (the next row of the current query or of the selection's
// following sub-queries) and the shared steps of reads and selections.
//
// Read cursor states (option word 0; the for cursor uses word 1):
//
//     -2 opened ---read on key k---> k (positioned)
//     k ---read on key j != k---> close(free), open, j
//     k ---answer 0, 2---> k, result closed, row identity kept
//     k ---answer 4, 5---> k, result closed
//     k ---answer 1, 3, error---> -1 (freed)
//
// NOTES
// - A Look (flag 0x400, status only) neither keeps the row's identity nor
//   changes the record buffer: a Rewrite after it changes the row the
//   program read, and a Next after it starts from that row.
// - Modes 2 and 3 on the read cursor read the next distinct key value:
//   unique key -> mode 6 / 8 (strictly after); other keys -> 7 / 9 (from
//   the same value on), skipping the rows of that value up to the current
//   row itself (SQL_SAMEROW).
#include <cstring>

#include "data/server_formula/server_formula.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

bool key_unique(SqlTable* st, int key) {
  if (key < 1 || key > kFsrKeys) return false;
  int k = key;
  for (int steps = 0; st->fsr->kparent[k] >= 0 && steps < kFsrKeys; ++steps) k = st->fsr->kparent[k];
  return st->keys[k].unique != 0;
}

// The text of a key read in the session's statement buffer.
int read_text(TextBuf* text, SqlBinds* b, SqlTable* st, int key, int parts, int mode,
              int flags, const uint8_t* kv, int level, int link, const char* hint) {
  var_clr(text);
  sql_binds_clear(b);
  SqlDialect* d = sql_dialect();
  int desc = (ModeBits[mode] & kMbBelow) != 0 ? 1 : 0;
  int markers = d->selhead(text, st, flags, key, desc, link, hint, 1);
  if (markers < 0) return markers;
  int r = d->from(text, b, st, link, &markers);
  if (r >= 0 && mode == RM_CURRENT) {
    r = d->where(text, b, st, markers);
    if (r >= 0) markers = r;
  } else if (r >= 0 && kv != nullptr && (mode_bits(mode) & kMbNeedKey) != 0) {
    // First and last ignore a key value the client sends with them.
    r = sql_keyqry(text, st, kv, key, parts, mode, b, &markers, mode == RM_EQ ? 0 : level, link);
  }
  if (r >= 0) r = sql_presel(text, b, markers, st, link);
  if (r >= 0 && mode != RM_CURRENT) r = sql_orderby(text, st, key, desc);
  if (r >= 0 && (flags & kModeNoHint) == 0) r = d->rowhint(text, 1);
  if (r >= 0 && (flags & kModeLock) != 0)
    r = d->forupdate(text, mode == RM_CURRENT ? kLockScan : kLockRead);
  return r;
}

}  // namespace

int sql_rqflags(SqlTable* st, int link, int flags) {
  bool large = (st->flags & kStBinary) != 0;
  if (link >= 1 && link <= kSqlLinks && st->links[link] != nullptr) {
    const SqlLink* l = st->links[link];
    for (int i = 0; i < l->n; ++i) {
      SqlTable* o = sql_state(l->handle[i]);
      if (o != nullptr && (o->flags & kStBinary) != 0) large = true;
    }
  }
  return large ? flags | kRqLarge : flags;
}

void sql_unposition(SqlTable* st, int kind) {
  sql_hooks()->close(st->handle, kind, 1);
  st->fsr->opt[kind == CK_READ ? kOptKey : kOptRange] = -1;
  var_clr(&st->last[kind == CK_READ ? 0 : 1]);
}

namespace {

// The packed image of table t of the answer (its fields of the link's
// field list, in the list's order), or none when the list names none of
// its fields or takes the table whole (`whole`): its record then travels.
int pack_image(SqlTable* t, const FsrLink& l, bool whole) {
  int32_t len = 0;
  int steps = 0;
  for (int node = l.head; node != 0 && !whole;) {
    const ExprNode* f = sql_node(l.unit, node);
    if (f == nullptr || ++steps > l.unit->exp.count) return seterr(E_INVALID, "fldbuf");
    if (f->code == ND_FIELD && (f->oper & 0xff) == t->handle) len += valsiz(f->vtype, f->second);
    node = f->next;
  }
  return fldbuf(t->handle, t->fsr, l.unit, l.head, len);
}

}  // namespace

int sql_anslist(SqlTable* st, int link, DrvAnsList* ans) {
  ans->n = 0;
  ans->t[ans->n++] = st->fsr;
  const FsrLink* fl = link >= 0 && link < kFsrLinks && st->fsr->links[link].unit != nullptr
                          ? &st->fsr->links[link]
                          : nullptr;
  int r = fl != nullptr ? pack_image(st, *fl, false) : 0;
  if (link >= 1 && link <= kSqlLinks && st->links[link] != nullptr) {
    const SqlLink* l = st->links[link];
    for (int i = 0; i < l->n && ans->n < kAnsTables && r >= 0; ++i) {
      SqlTable* o = sql_state(l->handle[i]);
      if (o == nullptr) continue;
      ans->t[ans->n++] = o->fsr;
      if (fl != nullptr) r = pack_image(o, *fl, i < kFsrLinked && fl->from[i] != 0);
    }
  }
  return r < 0 ? r : 0;
}

int sql_read(int h, int keyword, int parts, int mode_word, const uint8_t* kv, DrvAnsList* ans,
             int link, const char* hint) {
  SqlTable* st = sql_state(h);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  FsrTable* t = st->fsr;
  int key = keyword & 0xff;
  int mode = mode_word & kModeMask;
  int flags = mode_word & ~kModeMask;
  if (key > kFsrKeys || mode >= kReadModes) return seterr(E_NOKEY, "");
  int nparts = key > 0 ? t->kparts[key] : 0;
  if ((key > 0 && nparts == 0) || parts > nparts || parts < 0) return seterr(E_NOKEY, "");
  if (link < 0 || link > kSqlLinks || (link > 0 && st->links[link] == nullptr))
    return seterr(E_INVALID, "link");
  const int asked = mode;
  const bool look = (flags & kModeExist) != 0;
  const int kind = (flags & kModeSel) != 0 && t->opt[kOptRange] != -1 ? CK_FOR : CK_READ;
  CurHooks* ch = sql_hooks();
  SqlDialect* d = sql_dialect();
  uint8_t* saved = nullptr;
  if (look) {
    saved = static_cast<uint8_t*>(tmg_malloc(st->zone, static_cast<size_t>(t->reclen) + 1));
    if (saved == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "Look");
    std::memcpy(saved, t->rec, static_cast<size_t>(t->reclen));
  }
  uint8_t cur[kKeyValSize] = {};
  bool samerow = false, self_seen = false;
  int r = 0;
  if (mode == RM_NEXT || mode == RM_PREV) {
    if (kind == CK_READ) {
      if (key == 0) {
        r = seterr(E_NOKEY, "");
      } else {
        r = keyval(cur, t, key, parts);
        if (r > 0) r = 0;
        kv = cur;
        bool uniq = key_unique(st, key);
        mode = mode == RM_NEXT ? (uniq && parts == 0 ? RM_GT : RM_GE)
                               : (uniq && parts == 0 ? RM_LT : RM_LE);
        samerow = !(uniq && parts == 0);
      }
    } else if (t->opt[kOptRange] != key) {
      r = 5;
    }
  }
  if (mode == RM_CURRENT) key = 0;
  // A mode that needs a key value and got none finds no row.
  if (r == 0 && (mode_bits(mode) & kMbNeedKey) != 0 && kv == nullptr) r = 5;
  int rqf = sql_rqflags(st, link, flags);
  int level = 0;
  if (r == 0 && kind == CK_READ && t->opt[kOptKey] != key) {
    if (t->opt[kOptKey] >= 0) ch->close(h, CK_READ, 1);
    r = ch->open(h, CK_READ, 0, mode, rqf);
    if (r >= 0) t->opt[kOptKey] = key;
  }
  if (r == 0 && mode >= RM_GT && mode <= RM_LE && kind == CK_READ) {
    level = kv[0];
    if (level > nparts) level = nparts;
    if (parts > 0 && parts < level) level = parts;
  }
  if (r == 0) r = sql_proc_load(st, link);
  TextBuf* text = sql_stmt();
  if (text == nullptr && r == 0) r = -err_last();
  SqlBinds* b = sql_binds();
  bool query = kind == CK_READ;
  bool first_fetch = kind == CK_FOR;
  while (r == 0) {
    if (query) {
      r = read_text(text, b, st, key, parts, mode, flags, kv, level, link, hint);
      if (r >= 0) r = ch->readfirst(h, text->text, text->len, b, link, kind, 0, mode, rqf);
      query = false;
    } else if (kind == CK_FOR) {
      r = sql_metafetch(st, link, rqf, CK_FOR, key, parts);
      first_fetch = false;
    } else {
      r = ch->fetch(h, link, kind, rqf);
    }
    if (r < 0 || r == kTabLocked) break;
    if (r >= kTabNear) {
      if (level > 1) {
        ch->close(h, kind, 1);
        r = ch->open(h, kind, 0, mode, rqf);
        --level;
        query = true;
        continue;
      }
      r = kTabNotFound;
      break;
    }
    int pass = sql_rowtest(st, link);
    if (pass < 0) {
      r = pass;
      break;
    }
    if (asked == RM_CURRENT) {
      if (!pass) r = kTabNotFound;
      break;
    }
    if (pass && kind == CK_READ && (asked == RM_NEXT || asked == RM_PREV)) {
      int c = keycmp(t, key, cur, parts);
      if (c < -1) {
        r = c;
        break;
      }
      if (c != 0 || self_seen) break;  // another key value, or after the current row
      if (samerow && parts == 0 && d->samerow(st) == 0) self_seen = true;
      r = 0;
      continue;  // the same key value: skipped
    }
    if (pass) break;
    (void)first_fetch;
  }
  if (r == 0 && asked == RM_EQ) {
    int c = keycmp(t, key, kv, parts);
    if (c < -1) r = c;
    else if (c != 0) r = 5;
  }
  if (asked == RM_EQ && r == kTabNotFound) r = 5;
  if ((asked == RM_NEXT || asked == RM_PREV) && r == 5) r = kTabNotFound;
  if (r == 0 || r == kTabNear) {
    ch->close(h, kind, 0);
    if (!look && (st->oflags & (kOpnSql | kOpnNoRowid)) == 0) {
      int rr = d->rowid(st);
      if (rr < 0) r = rr;
    }
    if (r >= 0 && (flags & kModeLock) != 0 && asked != RM_CURRENT) {
      int rr = ch->afterread(h);
      if (rr < 0) r = rr;
    }
  } else if (r > kTabDup) {
    ch->close(h, kind, 0);
  } else {
    sql_unposition(st, kind);
  }
  if (look) {
    std::memcpy(t->rec, saved, static_cast<size_t>(t->reclen));
    tmg_memfree(st->zone, saved);
  }
  if (r >= 0 && r <= kTabNear && !look) {
    int rr = sql_anslist(st, link, ans);
    if (rr < 0) r = rr;
  }
  return r;
}

}  // namespace tmr
