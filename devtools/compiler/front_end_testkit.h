// front_end_testkit.h - the fixture of the compiler tests and a listing of
// the compile context's instructions and nodes for golden comparisons.
//
// Listing: one line per instruction, lines joined by "\n":
//
//   <index>:<code>[/<flags>][ -><next>][ <op1>[ | <op2>[ | <op3>]]]
//
// operands after the last non-zero one are left out; each operand is shown
// as the instruction's code reads it: a node chain, an identifier (its
// name), a class reference ("[C:X]"), a class list ("{[A], [B]}", one node
// per class), a VarRef ("&X"), or a number (instruction index, value-stack
// entry, keyword number). The flag word is a number, except where it holds
// a node ("/{...}"), a class or an identifier.
//
// Node: its code, "[vtype]" when the value-type word is not 0 (a class
// "[C:X]" for a system variable and funciu, a node "[{...}]" for a zone's
// index and a text declaration's size), "=" and the operand as the code
// reads it (302 the integer, 303 the decimal, 306 "the text", 307 the day
// number, 309/311 the variable, 310 the system variable's number, 313 the
// identifier, "{node}" for 312, 315, 320, 326, 334, Button 142, Ssl 197, a
// list box's node and Callws's address (code 0), the class for 321/322,
// the identifier for 114, 327, 372, others the number), then "(first chain;
// second chain)" when either is set (a class for 314, 315, 320's first; the
// identifiers of a 313 range, the integers of a 302 range; a key part's
// direction keyword). A dialog page lists as "326[{list boxes}]={header}(
// folders; [class])". Lists are joined by ", ". So x = 1 + 2 lists as
// "1:255 ->2 309=X | 258(302=1; 302=2)" and "2:0".
#pragma once

#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "lang/parse/parse.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace listing {

inline std::string ide(const CodeUnit* u, int off) {
  if (off <= 0 || off > u->ide.count) return "?" + std::to_string(off);
  return std::string(static_cast<const char*>(gc_item(&u->ide, off)));
}

inline std::string stu(const CodeUnit* u, int off) {
  std::string s;
  if (off <= 0 || off > u->stu.count) return "?";
  for (const char16_t* p = static_cast<const char16_t*>(gc_item(&u->stu, off)); *p; ++p) {
    s += *p < 128 ? static_cast<char>(*p) : '?';
  }
  return s;
}

inline std::string cla(const CodeUnit* u, int n) {
  if (n <= 0 || n > u->cla.count) return "[?" + std::to_string(n) + "]";
  const ClassRef* c = gtcla(u, n);
  std::string s = "[" + (c->first == 7 ? std::string("4") : ide(u, c->first));
  if (c->second != 0) s += ":" + ide(u, c->second);
  return s + "]";
}

inline std::string vref(const CodeUnit* u, int n) {
  if (n <= 0 || n > u->cid.count) return "?" + std::to_string(n);
  const VarRef* r = gtcid(u, n);
  return (r->cla != 0 ? cla(u, r->cla) : "") + (r->ide != 0 ? ide(u, r->ide) : "");
}

std::string chain(const CodeUnit* u, int n, bool sized = false);

inline std::string sub(const CodeUnit* u, int n) { return "{" + chain(u, n) + "}"; }

std::string header(const CodeUnit* u, int n);
std::string page(const CodeUnit* u, const ExprNode* e);

// A list-box node: a list keyword's code and the type word 334 or 325.
inline bool is_list(const ExprNode* e) {
  bool kw = e->code == ST_LISTBOX || e->code == ST_LEFTBOX || e->code == ST_PICKBOX ||
            e->code == ST_TREEBOX;
  return kw && (e->vtype == 334 || e->vtype == 325);
}

// A dialog page: node 326 whose header is a Mask node 21 or a nested 326.
inline bool is_page(const CodeUnit* u, const ExprNode* e) {
  if (e->oper < 1 || e->oper > u->exp.count) return false;
  int h = gtep(u, e->oper)->code;
  return h == ST_MASK || h == 326;
}

// `sized`: the node is a text declaration's item, whose value-type word is
// its size expression.
inline std::string node(const CodeUnit* u, int n, bool sized = false) {
  if (n <= 0 || n > u->exp.count) return "?" + std::to_string(n);
  const ExprNode* e = gtep(u, n);
  std::string s = std::to_string(e->code);
  int c = e->code;
  if (e->vtype != 0) {
    if (c == ND_SYSVAR || c == FN_FUNCIU) s += cla(u, e->vtype);
    else if (c == ND_IDENT || (sized && c == ND_VAR)) s += "[" + sub(u, e->vtype) + "]";
    else s += "[" + std::to_string(e->vtype) + "]";
  }
  std::string oper;
  bool first_class = false;
  bool args_ide = false;
  bool args_int = false;
  switch (c) {
    case ND_INT:
      oper = std::to_string(gtint(u, e->oper));
      args_int = true;
      break;
    case ND_DATE: oper = std::to_string(gtint(u, e->oper)); break;
    case ND_DCB: {
      char buf[64];
      dcbstr(static_cast<const Decimal*>(gc_item(&u->dcb, e->oper)), buf, 40);
      oper = buf;
      break;
    }
    case ND_STR:
      if (e->oper != 0) oper = "\"" + stu(u, e->oper) + "\"";
      break;
    case ND_VAR:
    case 311: oper = vref(u, e->oper); break;
    case ND_IDENT:
      oper = ide(u, e->oper);
      args_ide = true;
      break;
    case ND_CLASSREF:
    case 321:
      if (e->oper != 0) oper = cla(u, e->oper);
      break;
    case 314:
      if (e->oper != 0) oper = cla(u, e->oper);
      first_class = true;
      break;
    case 315:
    case 320:
      if (e->oper != 0) oper = sub(u, e->oper);
      first_class = true;
      break;
    case 326:
      if (is_page(u, e)) return page(u, e);
      if (e->oper != 0) oper = sub(u, e->oper);
      break;
    case ND_SUBEXP:
    case 334:
    case ST_BUTTON:
    case ST_SSL:
      if (e->oper != 0) oper = sub(u, e->oper);
      break;
    case ND_NONE:
      if (e->oper != 0) oper = sub(u, e->oper);  // the address of Callws
      break;
    case ND_KEYCMP:
    case 350:
      if (e->oper != 0) oper = std::to_string(e->oper);
      break;
    case ST_KEY:
      // A key part (no type word): first = the direction keyword.
      if (e->oper != 0) oper = ide(u, e->oper);
      if (e->vtype == 0 && e->first != 0) {
        s += "=" + oper + "(" + std::to_string(e->first) +
             (e->second ? "; " + chain(u, e->second) : std::string()) + ")";
        return s;
      }
      break;
    case 327:
    case 372:
      if (e->oper != 0) oper = ide(u, e->oper);
      break;
    case ND_ROUTINE:
      return s + "=" + ide(u, e->first) + (e->second ? "." + ide(u, e->second) : "");
    case FN_FUNCIU:
      if (e->oper != 0) oper = sub(u, e->oper);
      break;
    default:
      if (e->oper != 0) oper = is_list(e) ? sub(u, e->oper) : std::to_string(e->oper);
  }
  if (!oper.empty()) s += "=" + oper;
  if (c <= 146 && e->vtype == ND_CLASS) first_class = true;
  if (e->first != 0 || e->second != 0) {
    s += "(";
    auto arg = [&](int v, bool cls) {
      if (cls) return cla(u, v);
      if (args_ide) return ide(u, v);
      if (args_int) return std::to_string(gtint(u, v));
      return chain(u, v);
    };
    if (e->first != 0) s += arg(e->first, first_class);
    if (e->second != 0) s += "; " + arg(e->second, false);
    s += ")";
  }
  return s;
}

inline std::string chain(const CodeUnit* u, int n, bool sized) {
  std::string s;
  for (int steps = 0; n != 0 && steps <= u->exp.count; ++steps) {
    if (!s.empty()) s += ", ";
    s += node(u, n, sized);
    if (n < 0 || n > u->exp.count) break;
    n = gtep(u, n)->next;
  }
  return s;
}

// A dialog page's Mask header: "21={mask item}(button; option)[{At}]".
inline std::string header(const CodeUnit* u, int n) {
  const ExprNode* e = gtep(u, n);
  std::string s = "21={" + chain(u, e->oper) + "}";
  if (e->first != 0 || e->second != 0) {
    s += "(" + (e->first ? chain(u, e->first) : std::string()) +
         (e->second ? "; " + chain(u, e->second) : std::string()) + ")";
  }
  if (e->vtype != 0) s += "[{" + chain(u, e->vtype) + "}]";
  return s;
}

// A dialog page: "326[{list boxes}]={header}(folders; [class])", each
// folder "32={mask item}(option)" (type 325 shown with Coded).
inline std::string page(const CodeUnit* u, const ExprNode* e) {
  std::string s = "326";
  if (e->vtype != 0) s += "[{" + chain(u, e->vtype) + "}]";
  int h = gtep(u, e->oper)->code;
  s += "={" + (h == ST_MASK ? header(u, e->oper) : chain(u, e->oper)) + "}";
  std::string folders;
  for (int f = e->first, steps = 0; f > 0 && f <= u->exp.count && steps <= u->exp.count;
       f = gtep(u, f)->next, ++steps) {
    const ExprNode* x = gtep(u, f);
    if (!folders.empty()) folders += ", ";
    folders += std::to_string(x->code) + (x->vtype ? "[" + std::to_string(x->vtype) + "]" : "") +
               "={" + chain(u, x->oper) + "}" + (x->first ? "(" + chain(u, x->first) + ")" : "");
  }
  return s + "(" + folders + "; " + cla(u, e->second) + ")";
}

// A class list: one node per class, its code the reference number.
inline std::string classes(const CodeUnit* u, int n) {
  std::string s;
  for (int steps = 0; n > 0 && n <= u->exp.count && steps <= u->exp.count; ++steps) {
    if (!s.empty()) s += ", ";
    s += cla(u, gtep(u, n)->code);
    n = gtep(u, n)->next;
  }
  return "{" + s + "}";
}

// Operand kinds: N node chain, I identifier, C class, L class list, V VarRef,
// T text declaration items, R number; the fourth character is the flag word's kind.
inline const char* kinds(const InstrRec& r) {
  int f = r.variant;
  switch (r.opcode) {
    case kOpEmpty: return "RRRR";
    case kOpLabel: return "IRRR";
    case kOpAssign: return f == 1 ? "CCRR" : "NNRR";
    case ST_FOR: return f <= 2 ? "NRNR" : "RRNR";
    case ST_NEXT:
    case ST_WHILE:
    case ST_IF:
    case ST_ELSIF:
    case ST_WHEN:
    case ST_CASE:
    case ST_UNTIL: return "NRRR";
    case ST_GOTO: case ST_GOSUB: case ST_ONERRGO: case ST_RESUME: case ST_ONINTGO:
    case ST_SUBPROG: case ST_STORPRO: case ST_FUNPROG: return "INRR";
    case ST_CALL:
    case ST_VBCALL: return f == 1 ? "INNR" : "NNNR";
    case ST_REPORT: case ST_SEND: case ST_ASKUI: case ST_CALLUI: case ST_GETUI:
    case ST_LISTIMP: case ST_SELDEST: case ST_SELIMP: case ST_CALLILOG:
    case ST_CALLOCX: case ST_SYSTEM: return "RNNR";
    case ST_ADDITM:
    case ST_ADDMEN: return "NNNN";
    case ST_CLOSE: return "RLRR";
    case ST_DEFAULT: return f == 20 || f == 21 ? "CRRR" : r.op2 != 0 ? "RNRR" : "NRRR";
    case ST_OPENI: case ST_OPENO: case ST_OPENIO: case ST_RDSEQ: case ST_WRSEQ:
    case ST_GETSEQ: case ST_PUTSEQ: return "NNCR";
    case ST_SEEK: return "RNCR";
    case ST_IOMODE: return "NCRR";
    case ST_OPTMRD: return f == 1 ? "NNNR" : "NNCR";
    case ST_OPSOCK: return "NNCR";
    case ST_CALLWS: return "NLNR";
    case ST_CALLIU: return "NNNC";
    case ST_ONKEY: return "NRNR";
    case ST_ONEVENT: return "IRRR";
    case ST_INTEGER: case ST_DOUBLE: case ST_CHAR: case ST_SHORTINT: case ST_LIBELLE:
    case ST_DATE: case ST_TIMEVAL: case ST_DECIMAL: case ST_FLOAT: case ST_BLBFILE:
    case ST_CLBFILE: case ST_SCHAR:
      if (r.op2 >= 102 && r.op2 <= 104) return "NRNR";
      return r.opcode == ST_CHAR || r.opcode == ST_BLBFILE || r.opcode == ST_CLBFILE ||
                     r.opcode == ST_SCHAR
                 ? "RRTR"
                 : "RRNR";
    case ST_READ:
    case ST_REWRITE:
    case ST_LOOK:
    case ST_READLOCK:
      if (f == 309) return "NRNR";
      if (f == 311) return "VNRR";
      if (f == 322) return "CRNR";
      return "RNRR";
    case ST_WRITE: return "CRRR";
    case ST_DELETE: return "CNRR";
    case ST_UPDATE: return "NRRR";
    case ST_LINK: return "CRCN";
    case ST_FILTER: return "RNRR";
    case ST_COLUMNS: return f == 21 ? "CLRR" : "CNRR";
    case ST_OPLDAP: return "NCNR";
    case ST_CLLDAP:
    case ST_NXLDAP: return "CRRR";
    case ST_SRLDAPBS: case ST_SRLDAPLV: case ST_SRLDAPTR: return "NNCR";
    case ST_SQL: return "NRCN";
    case ST_BOXACT: case ST_BOXCLR: case ST_AFFZO: case ST_EFFZO: case ST_GRIZO:
    case ST_ACTZO: case ST_DSPZO: case ST_DISZO: case ST_FORMULA: case ST_FIELD:
      return "CNRR";
    case ST_CHGSTL: return "CNNR";
    case ST_TRANSMASK:
    case ST_SAIZO: return "CNCR";
    case ST_CHGTBK: return "CRNR";
    case ST_IMAGE: case ST_SETMOK: case ST_TITLED: case ST_CHGTFD: return "CRNR";
    case ST_INSLI: case ST_SUPLI: case ST_POKLTB: case ST_PIKLTB: return "CNNC";
    case ST_TITCOL: return "CNNI";
    case ST_PICK: case ST_SETLBOX: case ST_DISLBOX: case ST_FILLBOX: return "CINR";
    case ST_BOXINP: return "CRNR";
    case ST_ERRBOX: case ST_WRNBOX: case ST_QSTBOX: case ST_SELBOX: case ST_INFBOX:
    case ST_ENDBOX: return "NNNN";
    case ST_CHOOSE: return "NNNN";
    case ST_LISTBOX: case ST_LEFTBOX: case ST_PICKBOX: case ST_TREEBOX: return "NNCR";
    case ST_WEND:
    case ST_REPEAT:
    case ST_ELSE:
    case ST_COMMIT:
    case ST_ROLLBACK:
    case ST_ENDSTOR:
    case ST_ENVZO: return "RRRR";
    default: return "NNNR";
  }
}

inline std::string operand(const CodeUnit* u, int v, char kind) {
  switch (kind) {
    case 'N': return chain(u, v);
    case 'I': return ide(u, v);
    case 'C': return cla(u, v);
    case 'L': return classes(u, v);
    case 'V': return "&" + vref(u, v);
    case 'T': return chain(u, v, true);
    default: return std::to_string(v);
  }
}

// The listing of instructions first..last.
inline std::string instructions(const CodeUnit* u, int first, int last) {
  std::string out;
  for (int i = first; i <= last && i <= u->ins.count; ++i) {
    const InstrRec* r = gtins(u, i);
    const char* k = kinds(*r);
    std::string s = std::to_string(i) + ":" + std::to_string(r->opcode);
    if (r->variant != 0) {
      std::string f = k[3] == 'N' ? "{" + chain(u, r->variant) + "}" : operand(u, r->variant, k[3]);
      s += "/" + f;
    }
    if (r->next != 0) s += " ->" + std::to_string(r->next);
    int ops[3] = {r->op1, r->op2, r->op3};
    int n = 3;
    while (n > 0 && ops[n - 1] == 0) --n;
    for (int j = 0; j < n; ++j) {
      s += j == 0 ? " " : " | ";
      s += ops[j] == 0 ? "0" : operand(u, ops[j], k[j]);
    }
    if (!out.empty()) out += "\n";
    out += s;
  }
  return out;
}

}  // namespace listing

// A sandboxed zone state for compiling texts into the compile context.
class CompilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    raz_err();
  }
  void TearDown() override {
    raz_ctx(cmp_ctx());
    tmg_test_end();
  }

  // Compiles `text`; the listing of every instruction, or "error N".
  std::string compile(const std::string& text) {
    int r = cmp_text(text.c_str());
    if (r < 0) return "error " + std::to_string(-r);
    const CodeUnit* u = cmp_ctx();
    return listing::instructions(u, 1, u->ins.count);
  }
};

}  // namespace tmr
