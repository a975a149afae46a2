// lnk_link.cpp - Link: the descriptor over a base table and its joined
// tables, the join request, the executor and the release.
#include <cstdio>
#include <cstring>
#include <vector>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client.h"
#include "data/table_links/table_links.h"
#include "data/table_links/lnk_internal.h"
#include "data/table_slots/table_slots.h"
#include "data/where/where.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// A join entry whose mode equals this value is sent with its outer marker set to 1; every other
// mode sends 0.
constexpr int kOuterMode = 8;   // "~=": sent with the outer marker

// Both cursors are passed by address to slot_new on every Link, so they persist from one Link to
// the next.
int g_cur1 = 0, g_cur2 = 0;     // slot allocation cursors of Link

}  // namespace

// Sends the body, then u's sections through a scratch buffer of `largest` bytes (at least one, so
// the buffer is never empty), runs the server and returns its status; a positive status is passed
// through, and mk_link takes it as the link number.
int lnk_send(FilDesc* d, int h, const TabBody& tb, const CodeUnit* u, const uint8_t* sizes,
             int largest) {
  int r = w_msg(d->conn, h, tb.n, tb.b);
  if (r < 0) return r;
  std::vector<uint8_t> work(static_cast<size_t>(largest > 0 ? largest : 1));
  r = snd_sec(d->conn, sizes, u, work.data(), static_cast<int>(work.size()));
  if (r >= 0) r = run_srv(d->conn);
  return r < 0 ? r : fsrsta(d->conn, d->kind);
}

// Unlike lnk_send, a positive status is folded into 0, so callers only see success or a negative
// error.
int lnk_byte(FilDesc* d, int h, int cmd, int b) {
  TabBody tb;
  int r = tab_byte(&tb, d->kind, cmd, b);
  if (r >= 0) r = w_req(d->conn, h, tb.b, tb.n);
  if (r >= 0) r = fsrsta(d->conn, d->kind);
  return r < 0 ? r : 0;
}

// Only a class of kind 0 or kind F names a table: an empty name means the current default table of
// kind F, any other name is looked up as an abbreviation, and a slot of 0 or with no descriptor is
// refused with the class's display name.
int lnk_clslot(CodeUnit* u, int clref, const char* who) {
  if (clref == 0) return seterr(E_NOCLASS, who);
  const char* name = nullptr;
  int kind = inf_clref(u, clref, &name);
  if (kind < 0) return kind;
  const ClassRef* c = gtcla(u, clref);
  if (kind != 0 && kind != kKindF) return seterr(E_NOCLASS, nm_clref(u, c->first, c->second));
  int slot = (name == nullptr || name[0] == '\0') ? cur_dft(kKindF) : fnd_abr(name);
  if (slot < 0) return slot;
  if (slot == 0 || gt_fil(slot) == nullptr) return seterr(E_NOCLASS, nm_clref(u, c->first, c->second));
  return slot;
}

// Builds the Link's descriptor as a copy of the base's, asks the base's server to join, and
// registers the result; on success it returns the server's link number, always at least 1.
int mk_link(ZoneHandle zone, int slot, int base, int count, const LnkEntry* e, CodeUnit* src) {
  FilDesc* bd = gt_fil(base);
  if (bd == nullptr) return -err_last();
  if (count < 0 || count > kFsrLinked) return seterr(E_NOMEM, "Link");
  int free_link = -1;
  // A links entry is free when it is 0 or its slot no longer has a descriptor, so entries left by
  // closed Links are reused; a base takes at most kLinksPerTable Links.
  for (int i = 0; i < kLinksPerTable && free_link < 0; ++i)
    if (bd->links[i] == 0 || gt_fil(bd->links[i]) == nullptr) free_link = i;
  // Clears any error that gt_fil set while probing slots, so a later error name is not stale.
  raz_err();
  if (free_link < 0) return seterr(E_LINKS, bd->abbr);
  auto* d = static_cast<FilDesc*>(tmg_malloc(zone, sizeof(FilDesc)));
  if (d == nullptr) return -err_last();
  // The copy keeps the base's field descriptions and connection; the lines after it reset what
  // belongs to the Link alone.
  std::memcpy(static_cast<void*>(d), bd, sizeof *d);
  d->zone = zone;
  d->base = static_cast<int16_t>(base);
  d->nlinked = static_cast<int16_t>(count);
  std::memset(d->linked, 0, sizeof d->linked);
  for (int i = 0; i < count; ++i) d->linked[i] = static_cast<uint8_t>(e[i].slot);
  std::memset(d->links, 0, sizeof d->links);
  d->lnkno = 0;
  // Only the description's keys are shared; the Link's own dynamic keys,
  // conditions and selection start empty.
  for (int s = 1; s < kFilKeyUnits; ++s) {
    d->kunit[s] = nullptr;
    d->kunit_keys[s] = nullptr;
    d->kstate[s] = 0;
    d->kstate[33 + s] = 0;
  }
  for (int k = 1; k <= kKeyParts; ++k) {
    d->kunit_idx[k] = 0;
    // Key pointers point into the base's own key array, so the Link reads the base's keys rather
    // than holding copies of them.
    d->keyptr[k] = k <= bd->nkeys ? &bd->keys[k - 1] : nullptr;
  }
  d->nbind = static_cast<uint8_t>(bd->nkeys < kKeyParts ? bd->nkeys : kKeyParts);
  d->fil_key = d->fil_where = d->flt_key = d->flt_where = 0;
  d->selunit = nullptr;
  d->selroot = 0;
  std::memset(d->sellen, 0, sizeof d->sellen);
  d->selext = 0;
  // The join: per entry a node 0 carrying the outer marker over the
  // key-value expressions translated for the server.
  CodeUnit nu{};
  nu.zone = zone;
  ini_ctx(&nu);
  int handles[kFsrLinked] = {}, keys[kFsrLinked] = {}, roots[kFsrLinked] = {};
  int r = 0;
  // Each entry becomes one node holding the outer marker over its value expressions, translated
  // against the base; its node number goes in roots. A joined key that is out of range or missing
  // is sent as server key 0.
  for (int i = 0; i < count && r >= 0; ++i) {
    FilDesc* ld = gt_fil(e[i].slot);
    if (ld == nullptr) {
      r = -err_last();
      break;
    }
    int chain = ana_lwher(&nu, base, src, e[i].values);
    if (chain < 0) {
      r = chain;
      break;
    }
    int outer = e[i].mode == kOuterMode ? 1 : 0;
    r = newep(&nu, 0, outer, chain, 0, 0, 0);
    roots[i] = r;
    handles[i] = gt_filnum(e[i].slot) & 0xff;
    keys[i] = (e[i].key >= 1 && e[i].key <= ld->nbind && ld->keyptr[e[i].key] != nullptr)
                  ? ld->keyptr[e[i].key]->srvkey
                  : 0;
  }
  uint8_t sizes[kSizeTable];
  int largest = 0;
  TabBody tb;
  if (r >= 0) r = sec_siz(&nu, sizes, &largest);
  if (r >= 0) r = tab_link(&tb, bd->kind, count, sizes, handles, keys, roots);
  if (r >= 0) r = lnk_send(bd, gt_filnum(base) & 0xff, tb, &nu, sizes, largest);
  // The join unit is freed on every path, whether or not the send succeeded.
  fre_ctx(&nu);
  if (r < 0) return r;
  // A status of 0 means the driver has no link command.
  if (r == 0) return seterr(E_NOTAVAIL, "Link");  // a server that does not join
  d->lnkno = static_cast<uint8_t>(r);
  int c = set_cdf(slot, d);
  if (c < 0) {
    // The server already holds the join, so it is undone when the slot cannot take the descriptor.
    lnk_byte(bd, gt_filnum(base) & 0xff, TT_UNLINK, r);
    return c;
  }
  bd->links[free_link] = static_cast<uint8_t>(slot);
  // The Link shares the base's file number, so its commands go to the base's table handle.
  st_filnum(slot, gt_filnum(base));
  d->currind = d->nbind > 0 ? 1 : 0;
  d->currlen = 0;
  return r;
}

// Runs each release step even after one fails, keeping the first error: the dynamic keys from the
// highest down, the column selection, then the unlink on the server. The error state is cleared at
// the end, so only the return value reports a failure.
int lnk_close(FilDesc* d) {
  int slot = zon_slot(d->zone);
  int base = d->base;
  FilDesc* bd = gt_fil(base);
  int first = 0;
  for (int s = kDynKeys; s >= 1 && slot > 0; --s) {
    if (d->kunit[s] == nullptr && d->kunit_keys[s] == nullptr) continue;
    int r = del_grakey(slot, s);
    if (first == 0 && r < 0) first = r;
  }
  if (slot > 0) {
    int r = end_colsel(slot);
    if (first == 0 && r < 0) first = r;
  }
  if (bd != nullptr && d->lnkno != 0) {
    int r = lnk_byte(bd, gt_filnum(base) & 0xff, TT_UNLINK, d->lnkno);
    if (first == 0 && r < 0) first = r;
  }
  raz_err();
  return first;
}

// The joined table and key of a join's variable reference ([CLI]CLE: the
// table CLI, its key CLE).
int lnk_filkey(CodeUnit* u, int node, int* slot, int* key) {
  // The node must be a variable reference such as [CLI]CCLE; a missing class name means the
  // default table of kind F, and the variable name picks the key by name.
  const ExprNode* n = node >= 1 && node <= u->exp.count ? gtep(u, node) : nullptr;
  if (n == nullptr || n->code != ND_VAR) return seterr(E_INVALID, "link_i");
  int kind = 0;
  const char* cname = nullptr;
  const char* vname = nullptr;
  int r = inf_vref(u, 0, n->oper, &kind, &cname, &vname, nullptr);
  if (r < 0) return r;
  int s = (cname == nullptr || cname[0] == '\0') ? cur_dft(kKindF) : fnd_abr(cname);
  if (s < 0) return s;
  if (s == 0 || gt_fil(s) == nullptr) return seterr(E_NOCLASS, cname != nullptr ? cname : "");
  *slot = s;
  *key = gt_keybynmd(gt_fil(s), vname);
  return *key < 0 ? *key : 0;
}

int link_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  int base = lnk_clslot(u, ins.op1, "Link");
  if (base < 0) return base;
  FilDesc* bd = gt_fil(base);
  // A base that is itself a Link is refused, with its abbreviation as the error name.
  if (bd->lnkno != 0) return seterr(E_NOTFOUND, bd->abbr);
  // The new abbreviation: a class name without kind letter.
  const char* name = nullptr;
  int kind = ins.op3 != 0 ? inf_clref(u, ins.op3, &name) : -seterr(E_NOCLASS, "Link");
  if (kind < 0) return kind;
  if (kind != 0 || name == nullptr || name[0] == '\0') {
    const ClassRef* c = gtcla(u, ins.op3);
    return seterr(E_NOCLASS, nm_clref(u, c->first, c->second));
  }
  char abbr[5] = {};
  // The abbreviation keeps at most the first four characters of the class name.
  std::snprintf(abbr, sizeof abbr, "%.4s", name);
  int level = call_lvl() + 1;
  int r = abr_relink(abbr, level);
  if (r < 0) return r;
  // The clauses: a Where condition, then an Order By (either may be
  // missing; an order alone comes first).
  int where = ins.variant, order = 0;
  // When the first clause node is an order (a key part of vtype 1 or an order-with node), it is
  // the order and there is no condition; otherwise it is the condition and its next node is the
  // order.
  const ExprNode* w = where >= 1 && where <= u->exp.count ? gtep(u, where) : nullptr;
  if (w != nullptr && ((w->code == ND_KEYPART && w->vtype == 1) || w->code == ND_ORDERWITH)) {
    order = where;
    where = 0;
  } else if (w != nullptr) {
    order = w->next;
  }
  // The joins.
  LnkEntry e[kFsrLinked] = {};
  int count = 0;
  // Joins are chained through the instructions' next fields: op1 is the key reference, op2 the
  // mode and op3 the value expression.
  for (int j = ins.op2; j != 0; j = gtins(u, j)->next) {
    if (j < 1 || j > u->ins.count) return seterr(E_INVALID, "link_i");
    if (count >= kFsrLinked) return seterr(E_NOMEM, "Link");
    const InstrRec& in = *gtins(u, j);
    r = lnk_filkey(u, in.op1, &e[count].slot, &e[count].key);
    if (r < 0) return r;
    e[count].mode = in.op2;
    e[count].values = in.op3;
    FilDesc* jd = gt_fil(e[count].slot);
    // Every joined table must sit on the base's connection, because one server performs the join.
    if (jd->conn != bd->conn) return seterr(E_NOTFOUND, jd->abbr);
    ++count;
  }
  int slot = slot_new(&g_cur1, &g_cur2);
  if (slot <= 0) return seterr(E_NFILES, abbr);
  ZoneHandle zone = tmg_new(fil_rel, purge_ok);
  if (zone == 0) return -err_last();
  r = mk_link(zone, slot, base, count, e, u);
  if (r < 0) {
    // The zone is freed only when mk_link fails; after that the Link is kept alive by tmg_keep.
    tmg_free(zone);
    return r;
  }
  tmg_keep(zone);
  set_filnam(slot, abbr, "", level);
  FilDesc* d = gt_fil(slot);
  std::memcpy(d->abbr, abbr, sizeof d->abbr);
  r = fil_wher(slot, u, where, order, &d->fil_where, &d->fil_key);
  if (r < 0) return r;
  d->currind = d->nbind > 0 ? 1 : 0;
  d->currlen = 0;
  return ins.next;
}

}  // namespace tmr
