// sql_grant.cpp - gvright: the grants the drivers give on a new table or
// procedure to the application's roles, by security level.
//
//   A = Grant Select, Insert, Update, Delete On owner.table to   (full)
//       Grant Select On owner.table to                           (else)
//   R = Grant Select On owner.table to
//   S = Grant Select On owner.SEQ_table to
//   level 0: A mother_TMR_SYS [, S mother_TMR_SYS]
//   level 1: A owner_TMR, A owner_TMR_H, R owner_TMR_R, R owner_TMR_RH,
//            then for each further application named: A name_TMR,
//            R name_TMR_R [, S mother_TMR_SYS]
//   procedure-call prefix: prefix SPQ5_owner_PROP_GRANT( 'owner', 'TABLE' )
//
// NOTES
// - A grant to the application's own role that fails is an error: no
//   fallback ever grants full rights to the installation's fixed roles.
//   The optional grants (_H, _R, _RH, the further applications' readers)
//   may fail quietly.
// - Names become part of the statements: only letters, digits, "_", "$"
//   and "#" are accepted in them (error 50 "gvright"), and in the quoted
//   literals of the procedure call a quote is doubled.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// The UCS-2 text of a description node, in UTF-8 (the 8-bit part).
int node_text(CodeUnit* u, const ExprNode* n, std::string* out) {
  out->clear();
  if (n->oper < 1 || n->oper > u->stu.count) return seterr(E_INVALID, "gvright");
  const auto* w = static_cast<const char16_t*>(gc_item(&u->stu, n->oper));
  for (int i = 0; n->oper + i <= u->stu.count && w[i] != 0 && i < 255; ++i)
    *out += w[i] < 128 ? static_cast<char>(w[i]) : '?';
  return 0;
}

int run(const std::string& text) {
  return sql_hooks()->execimm(text.c_str(), static_cast<int>(text.size()), nullptr, nullptr);
}

// An optional grant: its failure is forgotten.
void run_quiet(const std::string& text) {
  if (run(text) < 0) raz_err();
}

}  // namespace

int gvright(const char* owner, const char* table, CodeUnit* u, int level, const char* prefix,
            int seq, int full) {
  const ExprNode* ln = sql_node(u, level);
  if (ln == nullptr || ln->code != ND_TARGET_STR) return seterr(E_INVALID, "gvright");
  std::string lt;
  if (int r = node_text(u, ln, &lt); r < 0) return r;
  int sec = -1;
  if (std::sscanf(lt.c_str(), "LEVEL%d", &sec) != 1) sec = -1;
  std::string own = owner, tab = table;
  if (!sql_plain_name(own.c_str()) || !sql_plain_name(tab.c_str())) return seterr(E_BOUNDS, "gvright");
  // The further applications, and the mother (the last one, else the owner).
  std::vector<std::string> apps;
  int steps = 0;
  for (int n = ln->next; n != 0; ++steps) {
    const ExprNode* f = sql_node(u, n);
    if (f == nullptr || steps > kFsrDepthMax || f->code != ND_TARGET_STR)
      return seterr(E_INVALID, "gvright:tmrmother");
    std::string name;
    if (int r = node_text(u, f, &name); r < 0) return r;
    if (!sql_plain_name(name.c_str())) return seterr(E_BOUNDS, "gvright");
    apps.push_back(name);
    n = f->next;
  }
  std::string mother = apps.empty() ? own : apps.back();
  std::string on = own + "." + tab;
  std::string A = std::string(full ? "Grant Select, Insert, Update, Delete On " : "Grant Select On ") + on + " to ";
  std::string R = "Grant Select On " + on + " to ";
  std::string S = "Grant Select On " + own + ".SEQ_" + tab + " to ";
  int r = 0;
  if (sec == 0) {
    r = run(A + mother + "_TMR_SYS");
    if (r >= 0 && seq) r = run(S + mother + "_TMR_SYS");
  } else if (sec == 1) {
    r = run(A + own + "_TMR");
    if (r >= 0) {
      run_quiet(A + own + "_TMR_H");
      run_quiet(R + own + "_TMR_R");
      run_quiet(R + own + "_TMR_RH");
      std::string prev = own;
      for (const std::string& name : apps) {
        if (name == prev) continue;
        prev = name;
        r = run(A + name + "_TMR");
        if (r < 0) break;
        run_quiet(R + name + "_TMR_R");
      }
    }
    if (r >= 0 && seq) r = run(S + mother + "_TMR_SYS");
  } else {
    return seterr(E_INVALID, "Incorrect security level");
  }
  if (r < 0) return r;
  if (prefix != nullptr && prefix[0] != '\0') {
    char up[kSqlNameRoom];
    uppcpy(up, tab.c_str());
    r = run(std::string(prefix) + "SPQ5_" + own + "_PROP_GRANT( " + quoted(own) + ", " + quoted(up) + " )");
  }
  return r < 0 ? r : 0;
}

}  // namespace tmr
