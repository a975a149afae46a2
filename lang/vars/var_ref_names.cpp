// var_ref_names.cpp - display names of classes and class references, and
// the decoding of class and variable references of a compiled unit.
//
// NOTES
// - Offsets and record numbers come from the unit: each is checked against
//   its pool (an identifier must end inside the identifier pool) before it
//   is read.
// - The display names share one static buffer.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "lang/parse/parse.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_ref.h"

namespace tmr {
namespace {

constexpr int kLetterOffsets = 16;  // identifier offsets below this are kind letters

char g_display[300];

// The identifier at offset `off` of the unit, null when it does not lie
// (terminator included) inside the identifier pool.
const char* ide_at(const CodeUnit* u, int off) {
  const Container& p = u->ide;
  if (p.buf == nullptr || off < 1 || off > p.count) return nullptr;
  const char* s = reinterpret_cast<const char*>(p.buf) + off;
  return std::memchr(s, 0, static_cast<size_t>(p.count - off + 1)) != nullptr ? s : nullptr;
}

const ClassRef* clref_at(const CodeUnit* u, int i) {
  if (u->cla.buf == nullptr || i < 1 || i > u->cla.count) return nullptr;
  return reinterpret_cast<const ClassRef*>(u->cla.buf) + i;
}

const VarRef* vref_at(const CodeUnit* u, int i) {
  if (u->cid.buf == nullptr || i < 1 || i > u->cid.count) return nullptr;
  return reinterpret_cast<const VarRef*>(u->cid.buf) + i;
}

}  // namespace

const char* fmt_clnm(int kind, const char* name) {
  if (name == nullptr) name = "";
  char letter = kind_letter(kind);
  char lead[3] = {0, 0, 0};
  if (letter != 0) {
    lead[0] = letter;
    lead[1] = name[0] != 0 ? ':' : 0;
  }
  std::snprintf(g_display, sizeof g_display, "[%s%.255s]", lead, name);
  return g_display;
}

const char* dsp_class(int cls) {
  const VarClass* c = cls_get(cls);
  if (c == nullptr || c->name[0] == 0) return "";
  char letter = c->kind > 0 ? kind_letter(c->kind) : 0;
  if (letter != 0) {
    std::snprintf(g_display, sizeof g_display, "[%c:%s]", letter, c->name);
  } else {
    std::snprintf(g_display, sizeof g_display, "[%s]", c->name);
  }
  return g_display;
}

const char* nm_clref(const CodeUnit* u, int first, int second) {
  if (first < kLetterOffsets) {
    const char* name = second != 0 ? ide_at(u, second) : "";
    return fmt_clnm((first + 1) / 2, name != nullptr ? name : "");
  }
  const char* name = ide_at(u, first);
  return fmt_clnm(0, name != nullptr ? name : "");
}

int inf_clref(const CodeUnit* u, int clref, const char** name) {
  if (name != nullptr) *name = "";
  if (clref == 0) return 0;
  const ClassRef* r = clref_at(u, clref);
  if (r == nullptr) return seterr(E_NOCLASS, nullptr);
  const char* cname = "";
  int kind = 0;
  if (r->first < kLetterOffsets) {
    kind = (r->first + 1) / 2;
    if (r->second != 0) cname = ide_at(u, r->second);
  } else {
    cname = ide_at(u, r->first);
    if (cname != nullptr && r->second != 0)
      return seterr(E_NOCLASS, nm_clref(u, r->first, r->second));
  }
  if (cname == nullptr) return seterr(E_NOCLASS, nullptr);
  if (name != nullptr) *name = cname;
  return kind;
}

int res_clref(const CodeUnit* u, int clref, int want) {
  const char* name;
  int kind = inf_clref(u, clref, &name);
  if (kind < 0) return kind;
  int cls = gt_inst(kind, name, want);
  if (cls > 0) return cls;
  const ClassRef* r = clref_at(u, clref);
  return seterr(E_NOCLASS, r != nullptr ? nm_clref(u, r->first, r->second) : fmt_clnm(want, ""));
}

int inf_vref(const CodeUnit* u, int clarg, int ref, int* kind, const char** cname,
             const char** vname, char* token) {
  int clref;
  const char* name;
  if (clarg > 0) {
    if (ref < 1 || ref > 255) return seterr(E_INVALID, "var_inf");
    clref = clarg - 1;
    if (token != nullptr) {
      token[0] = static_cast<char>(KW_SYSVAR);
      token[1] = static_cast<char>(ref);
      token[2] = 0;
      name = token;
    } else {
      name = kw_name(KW_SYSVAR, ref);
    }
  } else {
    const VarRef* r = vref_at(u, ref);
    name = r != nullptr ? ide_at(u, r->ide) : nullptr;
    if (name == nullptr) return seterr(E_INVALID, "var_inf");
    clref = r->cla;
  }
  const char* cn;
  int k = inf_clref(u, clref, &cn);
  if (k < 0) return k;
  if (kind != nullptr) *kind = k;
  if (cname != nullptr) *cname = cn;
  if (vname != nullptr) *vname = name;
  return k;
}

}  // namespace tmr
