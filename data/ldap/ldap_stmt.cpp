// ldap_stmt.cpp - the executors of Opldap, Srldapbs/lv/tr, Nxldap and
// Clldap: operands evaluated, then the operations of ldap_conn.cpp.
#include <cstring>

#include "core/err/err.h"
#include "core/text/text.h"
#include "core/units/units.h"
#include "data/ldap/ldap.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Upper bound for each Sized value; a negative or larger value fails with E_TYPE named "Sized".
constexpr int32_t kSizedMax = 0x0FFFFFFF;

const char* kw_of(int opcode) { return kw_name(KW_STATEMENT, opcode); }

// The channel name of a "Using [L]" operand: 4 characters, "   " without
// one; a class-qualified name is error 7.
int chan_name(CodeUnit* u, int clref, char out[5], const char* op) {
  // out is zeroed first so that the name is always NUL-terminated.
  std::memset(out, 0, 5);
  if (clref == 0) {
    std::memcpy(out, "   ", 3);
    return 0;
  }
  // clref is a 1-based index into the unit's class references; 0 was handled above as no Using.
  if (clref < 0 || clref > gc_len(&u->cla)) return seterr(E_INVALID, op);
  const ClassRef* cr = gtcla(u, clref);
  // A reference whose first part is below kCmpIdeBytes, or whose second part is non-zero, is
  // treated as class-qualified and fails with E_NOCLASS naming it.
  if (cr->first < kCmpIdeBytes || cr->second != 0)
    return seterr(E_NOCLASS, nm_clref(u, cr->first, cr->second));
  if (cr->first >= gc_len(&u->ide)) return seterr(E_INVALID, op);
  const char* id = static_cast<const char*>(gc_item(&u->ide, cr->first));
  // Only the first 4 characters are kept, so two identifiers that share their first four
  // characters select the same connection.
  for (int k = 0; k < 4 && id[k] != '\0'; k++) out[k] = id[k];
  return 0;
}

const ExprNode* node_at(CodeUnit* u, int n) {
  // Node numbers are 1-based; 0 or a number beyond the table gives null, which callers treat as
  // the end of a list or as an invalid operand.
  return n >= 1 && n <= gc_len(&u->exp) ? gtep(u, n) : nullptr;
}

// A text operand as UCS-2; error 10 named `kw` for another value.
int eval_text(CodeUnit* u, int node, std::u16string* out, const char* kw) {
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  // Only VT_LONGTEXT is accepted; a long text with no buffer gives an empty string.
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, kw);
  out->clear();
  if (t.v.text != nullptr) out->assign(t.v.text->text, static_cast<size_t>(t.v.text->len));
  return 0;
}

// An integer operand; error 10 named `kw` for another value.
int eval_int(CodeUnit* u, int node, int32_t* out, const char* kw) {
  EvalTemp t;
  int r = calchk(&t.v, u, node);
  if (r < 0) return r;
  if (t.v.type != VT_INT) return seterr(E_TYPE, kw);
  *out = t.v.integer;
  return 0;
}

// The attribute name upper-cased (a-z and the Latin-1 lower-case
// letters lose 32) in UTF-8.
std::string upper_utf8(const std::u16string& name) {
  std::u16string up = name;
  for (char16_t& c : up)
    if ((c >= u'a' && c <= u'z') || (c >= 0xE0 && c <= 0xFE && c != 0xF7)) c = static_cast<char16_t>(c - 32);
  // Three bytes per UCS-2 character is the most UTF-8 needs, plus one for the terminator; a
  // conversion error gives an empty name.
  std::string out(3 * up.size() + 1, '\0');
  int n = wtou8(out.data(), up.c_str(), static_cast<int>(out.size()), nullptr);
  out.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return out;
}

// One "target As name" pair into a target.
int target_of(CodeUnit* u, const ExprNode* pair, const char* kw, LdapTarget* t) {
  std::u16string name;
  // In an As pair, second holds the attribute text and first holds the variable node.
  int r = eval_text(u, pair->second, &name, kw);
  if (r < 0) return r;
  t->attr = upper_utf8(name);
  const ExprNode* v = node_at(u, pair->first);
  if (v == nullptr || (v->code != ND_VAR)) return seterr(E_INVALID, "srldap");
  ArgRec a{};
  r = rg_vref(u, pair->first, &a);
  if (r < 0) return r;
  VarDesc* d = a.desc;
  if (d == nullptr) return seterr(E_INVALID, "srldap");
  // Only variables with at most one dimension, of type 16-bit text, binary or long text, can
  // receive values.
  if (d->ndims > 1) return seterr(E_NINDEX, d->name);
  if (d->type != VT_TEXT16 && d->type != VT_BINARY && d->type != VT_LONGTEXT) return seterr(E_ARGKIND, d->name);
  t->cls = d->cls;
  t->var.assign(d->name, strnlen(d->name, kVarNameLen));
  t->type = d->type;
  t->size = d->sizecode;
  // A plain variable with no index is scalar; otherwise the indexed range or the whole array is
  // used, for example dim 10 with lower bound 1 gives first 1 and count 10.
  t->scalar = d->dim <= 1 && d->lower == 0 && a.ndims == 0;
  if (t->scalar) {
    t->first = 0;
    t->count = 1;
  } else {
    t->first = a.ndims > 0 ? a.first[0] : d->lower;
    t->count = a.ndims > 0 ? a.count[0] : d->dim;
  }
  return 0;
}

}  // namespace

int opldap_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  const ExprNode* four = node_at(u, ins.op1);
  if (four == nullptr) return seterr(E_INVALID, "Opldap");
  std::u16string text[6];
  // The node's code, first and second fields hold the host, user and password nodes, and counting
  // stops at the first 0: one text gives mode 0, two give 2, three give 1.
  const int first_group[3] = {four->code, four->first, four->second};
  int given = 0;
  for (int k = 0; k < 3 && first_group[k] != 0; ++k, ++given) {
    int r = eval_text(u, first_group[k], &text[k], "Opldap");
    if (r < 0) return r;
  }
  int mode = given == 1 ? 0 : given == 2 ? 2 : 1;
  int32_t port = 0;
  // The port is held in oper; without one the port sent is 0.
  if (four->oper != 0) {
    int r = eval_int(u, four->oper, &port, "Opldap");
    if (r < 0) return r;
  }
  const ExprNode* ssl = node_at(u, ins.op3);
  if (ssl != nullptr) {
    mode += 8;
    int k = 3;
    // Up to three With Ssl texts are read from a list linked by next into text[3..5]; any further
    // texts are not read.
    for (int n = ssl->oper; n != 0 && k < 6; ++k) {
      const ExprNode* e = node_at(u, n);
      if (e == nullptr) return seterr(E_INVALID, "Opldap");
      int r = eval_text(u, n, &text[k], "Opldap");
      if (r < 0) return r;
      n = e->next;
    }
  }
  char name[5];
  int r = chan_name(u, ins.op2, name, "Opldap");
  if (r < 0) return r;
  r = ldap_opn(name, port, mode, text);
  return r < 0 ? r : ins.next;
}

int srldap_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  // Base, level and tree searches map to scopes 0, 1 and 2; any other opcode is rejected.
  int scope = ins.opcode == ST_SRLDAPBS ? 0 : ins.opcode == ST_SRLDAPLV ? 1 : ins.opcode == ST_SRLDAPTR ? 2 : -1;
  if (scope < 0) return seterr(E_INVALID, "Srldap : invalid mode");
  const char* kw = kw_of(ins.opcode);
  const ExprNode* f = node_at(u, ins.op1);
  // The filter node holds the base in first, the filter in second, and the list of Sized values in
  // oper.
  if (f == nullptr || f->code != ST_FILTER) return seterr(E_INVALID, "srldap");
  std::u16string base, filter;
  int r = eval_text(u, f->first, &base, kw);
  if (r >= 0) r = eval_text(u, f->second, &filter, kw);
  if (r < 0) return r;
  int32_t limits[2] = {0, 0};
  int k = 0;
  // Every Sized value is evaluated and range-checked, but only the first two are used, as the size
  // limit and the time limit.
  for (int n = f->oper; n != 0; ++k) {
    const ExprNode* e = node_at(u, n);
    if (e == nullptr) return seterr(E_INVALID, "srldap");
    int32_t v = 0;
    r = eval_int(u, n, &v, "Sized");
    if (r < 0) return r;
    if (v < 0 || v > kSizedMax) return seterr(E_TYPE, "Sized");
    if (k < 2) limits[k] = v;
    n = e->next;
  }
  if (filter.empty()) return seterr(E_LDAP, "no filter");
  char name[5];
  r = chan_name(u, ins.op3, name, "srldap");
  // The pending search is dropped here, before the targets are built, so that a refused target
  // still ends the previous search.
  if (r >= 0) r = ldap_unsearch(name);
  if (r < 0) return r;
  std::vector<LdapTarget> targets;
  // The targets follow op2 as a list of As pairs linked by next; an empty list sends a search with
  // no attributes.
  for (int n = ins.op2; n != 0;) {
    const ExprNode* pair = node_at(u, n);
    if (pair == nullptr || pair->code != ST_AS) return seterr(E_INVALID, "srldap");
    LdapTarget t;
    r = target_of(u, pair, kw, &t);
    if (r < 0) return r;
    targets.push_back(std::move(t));
    n = pair->next;
  }
  r = ldap_srch(name, scope, std::move(targets), base, filter, limits[0], limits[1]);
  if (r < 0) return r;
  // The status 0 (stored) or 5 (none) goes to sv_fstat; errors are returned negative instead.
  sv_fstat = static_cast<uint8_t>(r);
  return ins.next;
}

int nxldap_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  char name[5];
  int r = chan_name(u, ins.op1, name, "Nxldap");
  if (r < 0) return r;
  r = ldap_nxt(name);
  if (r < 0) return r;
  sv_fstat = static_cast<uint8_t>(r);
  return ins.next;
}

int clldap_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  char name[5];
  int r = chan_name(u, ins.op1, name, "cl_ldapn");
  if (r < 0) return r;
  r = cl_ldapn(name);
  return r < 0 ? r : ins.next;
}

int ldap_exec_reg() {
  // Registration empties the connection table and stops at the first exec_reg failure.
  ini_ldap();
  int r = exec_reg(ST_OPLDAP, opldap_i);
  if (r >= 0) r = exec_reg(ST_CLLDAP, clldap_i);
  if (r >= 0) r = exec_reg(ST_SRLDAPBS, srldap_i);
  if (r >= 0) r = exec_reg(ST_SRLDAPLV, srldap_i);
  if (r >= 0) r = exec_reg(ST_SRLDAPTR, srldap_i);
  if (r >= 0) r = exec_reg(ST_NXLDAP, nxldap_i);
  return r < 0 ? r : 0;
}

}  // namespace tmr
