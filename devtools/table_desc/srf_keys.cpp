// srf_keys.cpp - the keys of a description source: each key expression
// compiled by the expression parser's key form into a chain of parts, each
// part checked against its field (mk_keypart).
//
// NOTES
// - One compile context serves every key of a source (emptied before each
//   key) and is freed before returning, whatever happened.
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "devtools/table_desc/srf_internal.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kNumberItemMax = 32;
constexpr int kKeyExprMax = 1024;  // characters of a key expression

bool is_text(int type) { return type == VT_TEXT8 || type == VT_TEXTZ || type == VT_TEXT16; }

// One part of the parser's chain into p; *len grows by the part's element
// size + 2.
int mk_keypart(SrfReader& r, const CodeUnit* u, const ExprNode* e, const SrfDesc* s, FdePart* p,
               int* len, std::string* name) {
  if (e->code <= 0 || e->code > u->ide.count) return seterr(E_INVALID, "mk_keypart");
  const char* ide = static_cast<const char*>(gc_item(&u->ide, e->code));
  *name = ide != nullptr ? ide : "";
  int field = 0;
  for (int i = 0; i < s->d.nfields; ++i) {
    if (std::strcmp(s->d.fields[i].name, name->c_str()) == 0) {
      field = i + 1;
      break;
    }
  }
  if (field == 0) return r.fail_on(E_NOVAR, *name);
  const FdeField& f = s->d.fields[field - 1];
  long occ = e->oper != 0 ? gtint(u, e->oper) : 0;
  bool has_start = e->first != 0;
  bool has_end = e->second != 0;
  long start = has_start ? gtint(u, e->first) : 0;
  long end = has_end ? gtint(u, e->second) : 0;
  if (occ < 0 || occ >= f.dim) return r.fail_on(E_INDEX, *name);
  if (is_text(f.type)) {
    if (has_start && !has_end) end = f.size;
    if (start < 0 || start > end || end > f.size) return r.fail_on(E_INDEX, *name);
  } else if (has_start || has_end) {
    return r.fail_on(E_INDEX, *name);
  }
  p->field = static_cast<uint16_t>(field);
  p->index = static_cast<uint16_t>(occ);
  p->start = static_cast<uint8_t>(start);
  p->end = static_cast<uint8_t>(end);
  p->desc = e->vtype == '-' ? 1 : 0;
  p->type = static_cast<uint16_t>(f.type == VT_TEXTZ ? static_cast<int>(VT_TEXT8) : f.type);
  int size = f.size;
  if (end != 0) size = static_cast<int>(end);
  if (start != 0) size -= static_cast<int>(start) - 1;
  p->size = static_cast<uint16_t>(size);
  *len += f.elem + 2;
  return 0;
}

// One key line into k, its expression compiled in u.
int key_line(SrfReader& r, SrfDesc* s, int number, CodeUnit* u, FdeKey* k) {
  std::string name, kind, expr;
  int delim = 0;
  r.what = "cle " + std::to_string(number);
  if (r.field_item(&name, kFdeNameMax, &delim) <= 0 || delim != '\t' || name.empty())
    return r.fail();
  r.what = "cle " + name;
  if (r.field_item(&kind, kNumberItemMax, &delim) <= 0 || delim != '\t') return r.fail();
  if (r.line(&expr, kKeyExprMax, false) < 0) return r.fail();
  long kk = 0;
  if (!srf_number(kind, &kk) || kk < 0) return r.fail();
  std::memcpy(k->name, name.data(), name.size());
  k->flags = kk == 2 ? 1 : 0;

  if (u->zone == 0 || tmg_index(u->zone) == 0) {
    int rc = ini_cmp(u, 0);
    if (rc < 0) return rc;
  } else {
    raz_cmp(u);
  }
  std::string text = "<" + expr;
  int root = cmp_str(u, text.c_str());
  if (root < 0) return root;
  if (root == 0) return r.fail();
  int len = 1;
  std::string last;
  int parts = 0;
  for (int n = root; n != 0; n = gtep(u, n)->next) {
    if (parts == kFdePartsMax || n > u->exp.count) return r.fail();
    int rc = mk_keypart(r, u, gtep(u, n), s, &k->parts[parts], &len, &last);
    if (rc < 0) return rc;
    ++parts;
  }
  k->nparts = parts;
  if (len > kSrfKeyLenMax) return r.fail_on(E_NINDEX, last);
  return 0;
}

}  // namespace

int srf_keys(SrfReader& r, SrfDesc* s) {
  std::string count;
  long m = 0;
  r.what = "nombre de cles";
  if (r.line(&count, kNumberItemMax, false) <= 0 || !srf_number(count, &m) || m < 0 ||
      m > kFdeKeysMax)
    return r.fail();
  CodeUnit u{};
  int rc = 0;
  for (long i = 0; i < m && rc >= 0; ++i) rc = key_line(r, s, static_cast<int>(i) + 1, &u, &s->d.keys[i]);
  if (u.zone != 0 && tmg_index(u.zone) != 0) tmg_free(u.zone);
  if (rc < 0) return rc;
  s->d.nkeys = static_cast<int>(m);
  return 0;
}

}  // namespace tmr
