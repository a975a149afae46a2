// tab_select.cpp - Default, Filter and Update.
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "data/table_stmts/table_stmts.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Variant values of Default. File and Mask pick a table or mask instance. Global and Local pick
// the declaration class.
constexpr int kDftFile = 20;
constexpr int kDftMask = 21;
constexpr int kDftGlobal = 75;
constexpr int kDftLocal = 76;
constexpr int kTextRoom = 4096;  // characters of a Default text

// Node 0 and a node with neither a code nor a value type both count as no condition.
bool has_cond(CodeUnit* u, int n) {
  if (n == 0) return false;
  const ExprNode* e = tab_node(u, n);
  return e != nullptr && (e->code != 0 || e->vtype != 0);
}

// Default File / Mask with a text: the text is compiled at run time into a
// list of class references, each of which must name an instance of the
// kind; the list replaces the kind's default list.
int dft_text(CodeUnit* u, const InstrRec& ins) {
  // On this path the variant is 0, so the kind comes from op1. Any op1 other than File or Mask is
  // invalid.
  int kind = ins.op1 == kDftFile ? kKindF : ins.op1 == kDftMask ? kKindM : 0;
  if (kind == 0) return seterr(E_INVALID, "default_i");
  // The buffer holds the '%' prefix, up to kTextRoom characters written after it by calstr, and a
  // terminator.
  std::string text(kTextRoom + 1, '\0');
  text[0] = '%';
  int r = calstr(&text[1], kTextRoom, u, ins.op2);
  if (r < 0) return r;
  // A scratch unit compiles the text. Its zone is taken here so it can be freed after the loop.
  CodeUnit cu{};
  r = ini_cmp(&cu, 0);
  if (r < 0) return r;
  ZoneHandle zone = cu.zone;
  std::vector<uint16_t> list;
  r = cmp_str(&cu, text.c_str());
  // A non-negative cmp_str result is the first node of the reference chain, which is then followed
  // through next. A negative result skips the loop.
  for (int n = r; r >= 0 && n != 0;) {
    const ExprNode* e = tab_node(&cu, n);
    if (e == nullptr) {
      r = seterr(E_INVALID, "default_i");
      break;
    }
    // At most kDftMax instances are allowed, leaving room for the 0 terminator appended after the
    // loop.
    if (list.size() >= static_cast<size_t>(kDftMax)) {
      r = seterr(E_BOUNDS, "Default");
      break;
    }
    const char* name = "";
    int k = inf_clref(&cu, e->code, &name);
    if (k < 0) {
      r = k;
      break;
    }
    int inst = fnd_inst(k, name, kind);
    if (inst <= 0) {
      r = inst < 0 ? inst : seterr(E_NOCLASS, fmt_clnm(k, name));
      break;
    }
    list.push_back(static_cast<uint16_t>(inst));
    n = e->next;
  }
  // The scratch zone is freed before the error check, so a failed compile or lookup still releases
  // it.
  if (tmg_index(zone) != 0) tmg_free(zone);
  if (r < 0) return r;
  list.push_back(0);
  // The 0-terminated list replaces the default list of the chosen kind.
  st_dftl(kind, list.data());
  symgen_inc();
  return ins.next;
}

}  // namespace

// symgen_inc runs before any variant, even one that then fails. Variant 0 builds the general list
// from op1's chain, or compiles op2's text instead.
int default_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  symgen_inc();
  switch (ins.variant) {
    case kDftFile:
    case kDftMask: {
      int kind = ins.variant == kDftFile ? kKindF : kKindM;
      // res_clref is used only as an error check; the name is then read again through inf_clref.
      int cls = res_clref(u, ins.op1, kind);
      if (cls < 0) return cls;
      const char* name = "";
      int k = inf_clref(u, ins.op1, &name);
      if (k < 0) return k;
      int inst = fnd_inst(k, name, kind);
      if (inst < 0) return inst;
      if (inst == 0) return seterr(E_NOCLASS, fmt_clnm(k, name));
      // The found instance is put on top of the kind's default list, and the rest of the list
      // stays.
      int r = top_dftl(kind, inst);
      return r < 0 ? r : ins.next;
    }
    case kDftGlobal:
    case kDftLocal: {
      int cls = cur_dft(ins.variant == kDftGlobal ? kKindV : kKindL);
      if (cls < 0) return cls;
      set_dcl_class(cls);
      return ins.next;
    }
    // Variant 0 falls through to the list building below.
    case 0:
      break;
    default:
      return seterr(E_INVALID, "default_i");
  }
  if (ins.op2 != 0) return dft_text(u, ins);
  std::vector<uint16_t> list;
  for (int n = ins.op1; n != 0;) {
    const ExprNode* e = tab_node(u, n);
    if (e == nullptr) return seterr(E_INVALID, "default_i");
    if (list.size() >= static_cast<size_t>(kDftMax)) return seterr(E_BOUNDS, "Default");
    const char* name = "";
    int kind = inf_clref(u, e->first, &name);
    if (kind < 0) return kind;
    // An unnamed reference of kind M, F or L is stored as 1023 minus the kind instead of an
    // instance.
    if (name[0] == '\0' && (kind == kKindM || kind == kKindF || kind == kKindL)) {
      list.push_back(static_cast<uint16_t>(1023 - kind));
    } else {
      int cls = gt_inst(kind, name, 0);
      if (cls < 0) return cls;
      if (cls == 0) return seterr(E_NOCLASS, fmt_clnm(kind, name));
      list.push_back(static_cast<uint16_t>(cls));
    }
    n = e->next;
  }
  // Two or more entries replace the general list with a 0-terminated copy. A single entry is
  // pushed on top through top_dftl. An empty chain changes nothing.
  if (list.size() > 1) {
    list.push_back(0);
    st_dftl(0, list.data());
  } else if (list.size() == 1) {
    int r = top_dftl(0, list[0]);
    if (r < 0) return r;
  }
  return ins.next;
}

int filter_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  // Without a selection node, Filter does nothing.
  if (ins.op2 == 0) return ins.next;
  const ExprNode* sel = tab_node(u, ins.op2);
  if (sel == nullptr || sel->code != ND_SELECTION) return seterr(E_INVALID, "filter_i");
  int slot = gt_clslot(u, sel->oper);
  if (slot < 0) return slot;
  FilDesc* d = gt_fil(slot);
  const TabWhere& w = tab_where();
  int first = 0;
  // The previous filter's condition is detached if the service exists; otherwise it is only
  // forgotten. The first error is kept while the later steps still run.
  if (d->flt_where != 0 && w.del_wher != nullptr) {
    int r = w.del_wher(slot, d->flt_where);
    if (r < 0) first = r;
  }
  d->flt_where = 0;
  // The previous Order By key leaves the table's key table: the keys in
  // force are the table's own again (or an older dynamic key's).
  int dkey = d->flt_key;
  d->flt_key = 0;
  if (dkey > 0) {
    int r = w.del_grakey != nullptr ? w.del_grakey(slot, dkey) : seterr(E_NOTAVAIL, "Where");
    if (r < 0 && first == 0) first = r;
    // The descriptor is fetched again before it is written through below.
    d = gt_fil(slot);
  }
  // A selection with only a second operand still reaches fil_wher, with cond set to 0.
  int cond = has_cond(u, sel->first) ? sel->first : 0;
  if (cond != 0 || sel->second != 0) {
    // fil_wher writes the new condition number and key directly into the descriptor.
    int r = w.fil_wher != nullptr ? w.fil_wher(slot, u, cond, sel->second, &d->flt_where, &d->flt_key)
                                  : seterr(E_NOTAVAIL, "Where");
    if (r < 0 && first == 0) first = r;
  }
  // The current key is reset to the first one with 0 parts, or to 0 when the table has no keys.
  d->currind = d->nbind > 0 ? 1 : 0;
  d->currlen = 0;
  return first < 0 ? first : ins.next;
}

int update_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const ExprNode* sel = tab_node(u, ins.op1);
  if (sel == nullptr) return seterr(E_INVALID, "update_i");
  int slot = gt_clslot(u, sel->oper);
  if (slot < 0) return slot;
  const TabWhere& w = tab_where();
  // Both snd_wher and tr_upd are required before any state changes; sv_tmruprec is cleared only
  // after this check.
  if (w.snd_wher == nullptr || w.tr_upd == nullptr) return seterr(E_NOTAVAIL, "Where");
  sv_tmruprec = 0;
  // Without Where the compiler's key compare on Curr: the current record
  // alone, as for Delete.
  int number = 0;
  // A Curr compare attaches the current record only. Any other condition is sent through snd_wher.
  // With no condition, number stays 0 and nothing is detached later.
  if (tab_current(u, sel->first)) {
    if (w.snd_curr == nullptr) return seterr(E_NOTAVAIL, "Where");
    number = w.snd_curr(slot);
  } else if (has_cond(u, sel->first)) {
    number = w.snd_wher(slot, u, sel->first);
  }
  if (number < 0) return number;
  // The assignments, translated into a unit of the table's zone for the
  // server, then freed.
  FilDesc* d = gt_fil(slot);
  ZoneHandle zone = d->zone;
  // The unit is allocated in the table's zone and zeroed before ini_ctx sets up its context.
  auto* nu = static_cast<CodeUnit*>(tmg_malloc(zone, sizeof(CodeUnit)));
  int r = 0;
  if (nu == nullptr) {
    r = seterr(E_NOMEM, "update_i");
  } else {
    std::memset(static_cast<void*>(nu), 0, sizeof *nu);
    nu->zone = zone;
    ini_ctx(nu);
    // A non-negative result from tr_upd is passed on to upd_reco. The unit is freed whether or not
    // translation or update succeeded.
    r = w.tr_upd(nu, slot, u, ins.op3);
    if (r >= 0) {
      int32_t updated = 0;
      r = upd_reco(slot, nu, r, &updated);
      if (r >= 0) sv_tmruprec = updated;
    }
    fre_ctx(nu);
    tmg_memfree(zone, nu);
  }
  // The attached condition is detached even after a failure. Its error replaces r only when the
  // update succeeded.
  if (number > 0 && w.del_wher != nullptr) {
    int e = w.del_wher(slot, number);
    if (r >= 0 && e < 0) r = e;
  }
  r = tab_fstat(r);
  return r < 0 ? r : ins.next;
}

}  // namespace tmr
