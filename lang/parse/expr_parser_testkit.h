// expr_parser_testkit.h - the fixture of the parser tests and a readable
// dump of the trees it builds.
//
// Dump of a node: its code, then "[class]" for the class reference in the
// value-type word of a system variable or funciu ("[vtype]" for any other
// non-zero value type), then "=" and the operand as the code reads it
// (302 the integer, 303 the decimal, 306 "the text", 307 the day number,
// 309 the variable's name with its class, 310 the system variable's
// number, 312 and the funciu variable "{node}", 352 the routine's names,
// others the number), then "(first chain; second chain)". Lists are joined
// by ", ". So 1+2*3 dumps as "258(302=1; 260(302=2; 302=3))". Assignment
// lines dump as "1(system variable, index, value)".
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "lang/parse/expr_parser.h"
#include "lang/parse/expr_parser_internal.h"
#include "lang/parse/keyword_list.h"
#include "lang/eval/eval.h"

namespace tmr {

inline std::string ide_at(const CodeUnit* u, int off) {
  if (off <= 0 || off >= u->ide.count + 1) return "?";
  return std::string(static_cast<const char*>(gc_item(&u->ide, off)));
}

inline std::string stu_at(const CodeUnit* u, int off) {
  std::string s;
  if (off <= 0 || off > u->stu.count) return "?";
  for (const char16_t* p = static_cast<const char16_t*>(gc_item(&u->stu, off)); *p; ++p) {
    s += *p < 128 ? static_cast<char>(*p) : '?';
  }
  return s;
}

// "[V]", "[C:X]", "[ORDERS]".
inline std::string cla_text(const CodeUnit* u, int n) {
  if (n <= 0 || n > u->cla.count) return "[?]";
  const ClassRef* c = gtcla(u, n);
  std::string s = "[" + (c->first == 7 ? std::string("4") : ide_at(u, c->first));
  if (c->second != 0) s += ":" + ide_at(u, c->second);
  return s + "]";
}

std::string dump_chain(const CodeUnit* u, int n);

inline std::string dump(const CodeUnit* u, int n) {
  if (n <= 0 || n > u->exp.count) return "?" + std::to_string(n);
  const ExprNode* e = gtep(u, n);
  std::string s = std::to_string(e->code);
  bool class_word = e->code == ND_SYSVAR || e->code == FN_FUNCIU;
  if (e->vtype != 0) {
    s += class_word ? cla_text(u, e->vtype) : "[" + std::to_string(e->vtype) + "]";
  }
  std::string oper;
  switch (e->code) {
    case ND_INT:
    case ND_DATE: oper = std::to_string(gtint(u, e->oper)); break;
    case ND_DCB: {
      char buf[64];
      dcbstr(static_cast<const Decimal*>(gc_item(&u->dcb, e->oper)), buf, 40);
      oper = buf;
      break;
    }
    case ND_STR:
    case ND_TARGET_STR: oper = "\"" + stu_at(u, e->oper) + "\""; break;
    case ND_VAR: {
      const VarRef* r = gtcid(u, e->oper);
      oper = (r->cla != 0 ? cla_text(u, r->cla) : "") + ide_at(u, r->ide);
      break;
    }
    case ND_CLASSREF: oper = cla_text(u, e->oper); break;
    case ND_TARGET_ID: oper = ide_at(u, e->oper); break;
    case ND_SUBEXP: oper = "{" + dump(u, e->oper) + "}"; break;
    case ND_ROUTINE:
      return s + "=" + ide_at(u, e->first) + (e->second ? "." + ide_at(u, e->second) : "");
    case FN_FUNCIU:
      if (e->oper != 0) oper = "{" + dump(u, e->oper) + "}";
      break;
    default:
      if (e->oper != 0) oper = std::to_string(e->oper);
  }
  if (!oper.empty()) s += "=" + oper;
  bool first_is_class = e->code <= 146 && e->vtype == ND_CLASS;
  if (e->first != 0 || e->second != 0) {
    s += "(";
    if (first_is_class) s += cla_text(u, e->first);
    else if (e->first != 0) s += dump_chain(u, e->first);
    if (e->second != 0) s += "; " + dump_chain(u, e->second);
    s += ")";
  }
  return s;
}

inline std::string dump_chain(const CodeUnit* u, int n) {
  std::string s;
  for (int steps = 0; n != 0 && steps <= u->exp.count; ++steps) {
    if (!s.empty()) s += ", ";
    s += dump(u, n);
    if (n < 0 || n > u->exp.count) break;
    n = gtep(u, n)->next;
  }
  return s;
}

// Assignment lines: "1(system variable, index, value)" each.
inline std::string dump_lines(const CodeUnit* u, int n) {
  std::string s;
  for (int steps = 0; n > 0 && n <= u->exp.count && steps <= u->exp.count; ++steps) {
    const ExprNode* e = gtep(u, n);
    if (!s.empty()) s += ", ";
    s += std::to_string(e->code) + "(" + std::to_string(e->first) + ", " +
         (e->second ? dump(u, e->second) : "0") + ", " + (e->oper ? dump(u, e->oper) : "0") + ")";
    n = e->next;
  }
  return s;
}

// A sandboxed zone state and one compile context.
class ParserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    raz_err();
    ASSERT_EQ(ini_cmp(&u_, 0), 0);
  }
  void TearDown() override { tmg_test_end(); }

  // Parses `text` in a fresh context; the root's chain dumped, or
  // "error N" with the parse's outcome kept for the caller.
  std::string parse(const std::string& text) {
    if (u_.zone == 0 || tmg_index(u_.zone) == 0) {
      EXPECT_EQ(ini_cmp(&u_, 0), 0);
    }
    raz_cmp(&u_);
    int r = cmp_str(&u_, text.c_str());
    if (r < 0) return "error " + std::to_string(-r);
    if (r == 0) return "none";
    return exp_is_mode(static_cast<unsigned char>(text[0])) ? dump_chain(&u_, r)
                                                             : dump_lines(&u_, r);
  }

  CodeUnit u_;
};

}  // namespace tmr
