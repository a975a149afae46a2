// subprog_test.cpp - Call of subprograms: Value, Variable and Const
// parameters, argument counts and kinds, calls into another process, Chain
// and Gosub into another process with the uses they take, and the nesting
// limit of label calls.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "lang/calls/call_plan.h"
#include "lang/calls/label_call_testkit.h"

namespace tmr {
namespace {

using SP = LabelCallTest;

// The parameter kinds and types of a subprogram's declarations.
struct Param {
  const char* name;
  int kind;    // kParValue, kParVariable, kParConst; 0: not declared
  int size;    // declared size (0: a scalar; -1: one dimension, its size
               // left to the argument)
};

// Builds: 1 Call SUB(args) / 2 End, then SUB: Subprog, its declarations,
// and the body (built by `body`, ending with End). Returns the builder.
template <class Body>
void sub_proc(ProcBuilder& b, const std::vector<int (*)(ProcBuilder&)>& args,
              const std::vector<Param>& params, Body body) {
  std::vector<int> arg_nodes, param_nodes;
  for (auto make : args) arg_nodes.push_back(make(b));
  b.ins(ST_CALL, 1, 2, b.ide("SUB"), 0, b.list(arg_nodes));  // as compiled
  b.end();
  int sub = b.ins(kStSubprog, 0, 0, 0, 0, 0);
  b.label("SUB", sub);
  int first_decl = 0;
  int prev_decl = 0;
  for (const Param& p : params) {
    param_nodes.push_back(b.ident(p.name));
    if (p.kind == 0) continue;
    int dn = p.size > 0    ? b.var(p.name, {b.cint(p.size)})
             : p.size < 0 ? b.var(p.name, {newep(b.unit(), ND_NONE, 0, 0, 0, 0, 0)})
                          : b.var(p.name);
    int d = b.ins(ST_INTEGER, VT_INT, 0, 0, p.kind, dn);
    if (first_decl == 0) first_decl = d;
    if (prev_decl != 0) b.set_next(prev_decl, d);
    prev_decl = d;
  }
  InstrRec* s = gtins(b.unit(), sub);
  s->op2 = static_cast<uint16_t>(b.list(param_nodes));
  s->op3 = static_cast<uint16_t>(first_decl);
  s->next = static_cast<uint16_t>(b.count() + 1);
  body(b);
}

// Adds label `label`: Subprog of parameter `param`, an Integer of kind `kind`, then param = param + add / End.
void adder(ProcBuilder& b, const char* label, const char* param, int kind, int add) {
  int sub = b.ins(kStSubprog, 0, 0, 0, b.ident(param), 0);
  b.label(label, sub);
  int d = b.ins(ST_INTEGER, VT_INT, 0, 0, kind, b.var(param));
  gtins(b.unit(), sub)->op3 = static_cast<uint16_t>(d);
  gtins(b.unit(), sub)->next = static_cast<uint16_t>(b.count() + 1);
  b.assign(b.var(param), newep(b.unit(), ND_ADD, 0, b.var(param), b.cint(add), 0, 0));
  b.end();
}

int arg_a(ProcBuilder& b) { return b.var("A"); }
int arg_t(ProcBuilder& b) { return b.var("T"); }
int arg_t1(ProcBuilder& b) { return b.var("T", {b.cint(1)}); }
int arg_5(ProcBuilder& b) { return b.cint(5); }

TEST_F(SP, ValueVariableAndConstParameters) {
  int_var("A");
  int_var("T", 3);
  int_var("R");
  int_var("R2");
  set("A", -1, 1);
  ProcBuilder b;
  sub_proc(b, {arg_a, arg_t, arg_t, arg_5},
           {{"P1", kParValue, 0}, {"P2", kParVariable, 3}, {"P3", kParConst, 3}, {"P4", 0, 0}},
           [](ProcBuilder& p) {
             p.assign(p.var("P1"), p.cint(99));
             p.assign(p.var("P2", {p.cint(1)}), p.cint(7));
             p.assign(p.var("R"), p.var("P3", {p.cint(1)}));
             p.assign(p.var("R2"), p.var("P4"));
             p.end();
           });
  EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
  EXPECT_EQ(get("A"), 1);      // Value: a copy
  EXPECT_EQ(get("T", 1), 7);   // Variable: written through
  EXPECT_EQ(get("R"), 7);      // Const: reads the caller's element
  EXPECT_EQ(get("R2"), 5);     // undeclared, by value
  EXPECT_EQ(dcl_class(), v_);  // the class L is gone
  EXPECT_EQ(call_lvl(), 0);
  EXPECT_EQ(prc_inuse(), 0);
}

// Argument lists around the length the Call statement evaluates on the
// stack (longer ones go to a zone) and around the number of parameters a
// call plan holds (more are bound by walking the nodes): each binds every
// argument in order.
TEST_F(SP, ArgumentListsOfEveryLengthBindInOrder) {
  std::vector<std::string> names;
  for (int k = 1; k <= kPlanParams + 1; ++k) names.push_back("P" + std::to_string(k));
  int_var("A");
  for (int n : {1, 8, 9, 12, kPlanParams, kPlanParams + 1}) {
    SCOPED_TRACE(n);
    set("A", -1, 0);
    // Arguments 5 .. 5 then A; the last parameter is a Variable, written
    // with the one before it (or 7 alone).
    std::vector<int (*)(ProcBuilder&)> args(static_cast<size_t>(n - 1), arg_5);
    args.push_back(arg_a);
    std::vector<Param> params;
    for (int k = 0; k < n; ++k)
      params.push_back({names[k].c_str(), k == n - 1 ? kParVariable : kParValue, 0});
    ProcBuilder b;
    const char* before = n > 1 ? names[n - 2].c_str() : nullptr;
    sub_proc(b, args, params, [&](ProcBuilder& p) {
      p.assign(p.var(names[n - 1].c_str()), before != nullptr ? p.var(before) : p.cint(7));
      p.end();
    });
    std::string name = "MAIN" + std::to_string(n);
    EXPECT_EQ(put_run(name, b), 0) << err_last() << " " << err_name();
    EXPECT_EQ(get("A"), n > 1 ? 5 : 7);
    EXPECT_EQ(call_lvl(), 0);
    EXPECT_EQ(prc_inuse(), 0);
  }
}

// The Call statement evaluates its arguments into records on the frames'
// stack, which hold whatever an earlier call left there: each record must come
// out whole for its mode, and a list failing halfway must free only the
// values it made (a record of an earlier call freed again would be).
TEST_F(SP, ArgumentRecordsComeOutWholeWhateverTheirBufferHeld) {
  VarDesc* a = int_var("A");
  VarDesc* t = int_var("T", 3);
  ProcBuilder b;
  int good = b.list({b.var("A"), b.var("T", {b.cint(2)}), b.cint(5), b.ctext("ab")});
  struct Want {
    int mode;
    const VarDesc* desc;
    int ndims;
    int first;
    int count;
    int type;  // of the value (0 for a reference)
  };
  const Want want[] = {
      {kArgByRef, a, 1, 0, 1, 0},
      {kArgByRef, t, 1, 2, 0, 0},
      {kArgByValue, nullptr, 0, 0, 0, VT_INT},
      {kArgByValue, nullptr, 0, 0, 0, VT_LONGTEXT},
      {kArgEnd, nullptr, 0, 0, 0, 0},
  };
  // Junk where the records will lie.
  void* at = frm_take(sizeof(ArgRec) * 5);
  std::memset(at, 0xA5, sizeof(ArgRec) * 5);
  frm_give(at);
  ArgRec* buf = nullptr;
  ASSERT_EQ(ev_argsf(b.unit(), good, ST_CALL, &buf), 4) << err_last();
  ASSERT_EQ(static_cast<void*>(buf), at);
  for (size_t k = 0; k < std::size(want); ++k) {
    SCOPED_TRACE(k);
    const ArgRec& r = buf[k];
    const Want& w = want[k];
    EXPECT_EQ(r.mode, w.mode);
    if (w.mode == kArgEnd) break;
    if (w.mode == kArgByRef) {
      EXPECT_EQ(r.desc, w.desc);
      EXPECT_EQ(r.unit, b.unit());
      EXPECT_EQ(r.ndims, w.ndims);
      EXPECT_EQ(r.first[0], w.first);
      EXPECT_EQ(r.count[0], w.count);
      EXPECT_EQ(r.value.text, nullptr);
    } else {
      EXPECT_EQ(r.desc, nullptr);
      EXPECT_EQ(r.unit, nullptr);
      EXPECT_EQ(r.value.type, w.type);
    }
  }
  EXPECT_EQ(buf[2].value.integer, 5);
  free_args(buf);
  frm_give(buf);

  // A text made, then a reference to no variable: the error, and the text
  // given back alone (the records after it still hold the first list's).
  int bad = b.list({b.ctext("cd"), b.var("NOPE"), b.cint(1)});
  EXPECT_EQ(ev_argsf(b.unit(), bad, ST_CALL, &buf), -E_NOVAR);
  EXPECT_EQ(buf[1].mode, kArgEnd);  // what free_args stops at
  frm_give(buf);
  free_unit(b.unit());
}

// The parameters of a label are taken once per loaded process: two labels
// of one process called in turn keep their own kinds, and a process loaded
// again under the same name binds by its new declarations.
TEST_F(SP, EachLabelAndEachLoadOfAProcessBindsByItsOwnDeclarations) {
  int_var("A");
  // 1 Call BYVAL(A) / 2 Call BYREF(A) / 3 Call BYVAL(A) / 4 End, each
  // label: Subprog P, Integer P of its kind, P = P + 1, End.
  auto build = [&](ProcBuilder& b, int byval_kind) {
    b.ins(ST_CALL, 1, 2, b.ide("BYVAL"), 0, b.var("A"));
    b.ins(ST_CALL, 1, 3, b.ide("BYREF"), 0, b.var("A"));
    b.ins(ST_CALL, 1, 4, b.ide("BYVAL"), 0, b.var("A"));
    b.end();
    adder(b, "BYVAL", "P", byval_kind, 1);
    adder(b, "BYREF", "P", kParVariable, 1);
  };
  struct Case {
    int byval_kind;
    int32_t a;  // A after one run from 0
  };
  for (const Case& c : {Case{kParValue, 1}, Case{kParVariable, 3}, Case{kParValue, 1}}) {
    SCOPED_TRACE(c.byval_kind);
    set("A", -1, 0);
    ProcBuilder b;
    build(b, c.byval_kind);
    EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
    EXPECT_EQ(get("A"), c.a);
    prc_test_reset();
  }
}

// Labels whose names begin alike, called in turn from one process: each
// call reaches its own label (P adds 1, PP adds 10, PPP adds 100), whether
// the Call names it by an identifier of the unit's pool or by a text
// expression (evaluated into the same buffer by every call).
TEST_F(SP, LabelsBeginningAlikeCalledInTurnEachRunTheirOwn) {
  int_var("A");
  for (bool by_text : {false, true}) {
    SCOPED_TRACE(by_text ? "label expressions" : "label identifiers");
    set("A", -1, 0);
    ProcBuilder b;
    const char* calls[] = {"PP", "P", "PPP", "P", "PP", "PP"};
    int n = 0;
    for (const char* label : calls) {
      ++n;
      if (by_text) {
        b.ins(ST_CALL, 2, n + 1, b.ctext(label), 0, b.var("A"));
      } else {
        b.ins(ST_CALL, 1, n + 1, b.ide(label), 0, b.var("A"));
      }
    }
    b.end();
    adder(b, "P", "X", kParVariable, 1);
    adder(b, "PP", "X", kParVariable, 10);
    adder(b, "PPP", "X", kParVariable, 100);
    EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
    EXPECT_EQ(get("A"), 132);
    EXPECT_EQ(call_lvl(), 0);
    prc_test_reset();
  }
}

TEST_F(SP, ValueArrayParameterIsACopy) {
  int_var("T", 3);
  int_var("R");
  set("T", 1, 4);
  set("T", 2, 8);
  ProcBuilder b;
  sub_proc(b, {arg_t}, {{"P", kParValue, 3}}, [](ProcBuilder& p) {
    p.assign(p.var("P", {p.cint(1)}), p.cint(9));
    p.assign(p.var("R"), p.var("P", {p.cint(2)}));
    p.end();
  });
  EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
  EXPECT_EQ(get("T", 1), 4);
  EXPECT_EQ(get("R"), 8);
}

TEST_F(SP, ADimensionWithoutSizeTakesTheArgumentsRange) {
  int_var("T", 3);
  ProcBuilder b;
  sub_proc(b, {arg_t}, {{"P", kParVariable, -1}}, [](ProcBuilder& p) {
    p.assign(p.var("P", {p.cint(2)}), p.cint(5));
    p.end();
  });
  EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
  EXPECT_EQ(get("T", 2), 5);
}

TEST_F(SP, AnElementPassedByReferenceIsAScalarParameter) {
  int_var("T", 3);
  ProcBuilder b;
  sub_proc(b, {arg_t1}, {{"P", kParVariable, 0}}, [](ProcBuilder& p) {
    p.assign(p.var("P"), p.cint(6));
    p.end();
  });
  EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
  EXPECT_EQ(get("T", 1), 6);
  EXPECT_EQ(get("T", 0), 0);
}

TEST_F(SP, ParameterAndArgumentErrors) {
  struct Case {
    const char* what;
    std::initializer_list<int (*)(ProcBuilder&)> args;
    std::initializer_list<Param> params;
    int err;
    const char* name;
  };
  const Case cases[] = {
      {"const written", {arg_t}, {{"P", kParConst, 3}}, E_READONLY, "P"},
      {"expression to Variable", {arg_5}, {{"P", kParVariable, 0}}, E_ARGKIND, "SUB"},
      {"expression to Const", {arg_5}, {{"P", kParConst, 0}}, E_ARGKIND, "SUB"},
      {"too many arguments", {arg_5, arg_5}, {{"P", kParValue, 0}}, E_PARAMS, "SUB"},
      {"too few arguments", {arg_5}, {{"P", kParValue, 0}, {"Q", kParValue, 0}}, E_PARAMS, "SUB"},
      {"no argument for parameters", {}, {{"P", kParValue, 0}}, E_PARAMS, "SUB"},
      {"array parameter, scalar argument", {arg_t1}, {{"P", kParVariable, 3}}, E_NINDEX, "P"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    int_var("T", 3);
    ProcBuilder b;
    sub_proc(b, c.args, c.params, [](ProcBuilder& p) {
      p.assign(p.var("P", {p.cint(1)}), p.cint(1));
      p.end();
    });
    EXPECT_EQ(put_run("MAIN", b), -c.err);
    expect_error(c.err, c.name);
    EXPECT_EQ(call_lvl(), 0);
    EXPECT_EQ(dcl_class(), v_);
    VarDesc* t = nullptr;
    ASSERT_EQ(fnd_var(v_, "T", &t), 1);
    del_var(t);
    prc_test_reset();
  }
}

TEST_F(SP, CallStatementErrors) {
  struct Case {
    const char* what;
    int opcode;
    int label;  // 1: "NOPE", 0: none
    int err;
    const char* name;
  };
  for (const Case& c : {Case{"missing label", ST_CALL, 1, E_NOLABEL, "NOPE"},
                        Case{"no label operand", ST_CALL, 0, E_INVALID, "Call"},
                        Case{"Vbcall", ST_VBCALL, 1, E_NOTAVAIL, "Vbcall"}}) {
    SCOPED_TRACE(c.what);
    ProcBuilder b;
    b.ins(c.opcode, 0, 2, c.label != 0 ? b.ide("NOPE") : 0, 0, 0);
    b.end();
    EXPECT_EQ(put_run("MAIN", b), -c.err);
    expect_error(c.err, c.name);
    prc_test_reset();
  }
}

TEST_F(SP, CallIntoAnotherProcessTakesAndGivesBackItsUse) {
  int_var("R");
  ProcBuilder lib;
  lib.end();
  int l = lib.assign(lib.var("R"), lib.cint(3));
  lib.label("SUB", l);
  lib.end();
  put_proc("LIBP", lib);
  ProcBuilder b;
  b.ins(ST_CALL, 1, 2, b.ide("SUB"), b.ident("LIBP"), 0);  // Call SUB From LIBP
  b.ins(ST_CALL, 0, 3, b.ide("SUB"), b.ide("LIBP"), 0);    // the name in op2
  b.end();
  EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
  EXPECT_EQ(get("R"), 3);
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 2);
  EXPECT_EQ(prc_inuse(), 0);
}

// A Call From keeps the plan of its process's label while the cache holds
// that process as it was loaded: the process freed and loaded again binds
// by its new declarations, from the second call on as from the first. The
// versions are built first and the old unit is freed last, so that the
// new one may be loaded where the old one was, the Call's record kept.
TEST_F(SP, ACallFromBindsByTheDeclarationsOfItsProcessAsLoadedNow) {
  int_var("A");
  ProcBuilder b;
  b.ins(ST_CALL, 1, 2, b.ide("SUB"), b.ident("LIBP"), b.var("A"));  // Call SUB(A) From LIBP
  b.end();
  put_proc("MAIN", b);
  CodeUnit* m = nullptr;
  ASSERT_GT(prg_load("MAIN", &m), 0);
  struct Case {
    int kind;   // SUB's parameter
    int32_t a;  // A after two runs of MAIN
  };
  const Case cases[] = {{kParVariable, 2}, {kParValue, 2}, {kParVariable, 4}, {kParValue, 4}};
  ProcBuilder libs[std::size(cases)];
  for (size_t k = 0; k < std::size(cases); ++k) {
    ProcBuilder& l = libs[k];
    l.end();
    int sub = l.ins(kStSubprog, 0, 0, 0, l.ident("P"), 0);
    l.label("SUB", sub);
    int d = l.ins(ST_INTEGER, VT_INT, 0, 0, cases[k].kind, l.var("P"));
    gtins(l.unit(), sub)->op3 = static_cast<uint16_t>(d);
    gtins(l.unit(), sub)->next = static_cast<uint16_t>(l.count() + 1);
    l.assign(l.var("P"), newep(l.unit(), ND_ADD, 0, l.var("P"), l.cint(1), 0, 0));
    l.end();
  }
  set("A", -1, 0);
  for (size_t k = 0; k < std::size(cases); ++k) {
    SCOPED_TRACE(k);
    put_proc("LIBP", libs[k]);
    CodeUnit* old = nullptr;
    if (prg_load("LIBP", &old) > 0) {
      ZoneHandle z = old->zone;
      rls_prg(old);
      ASSERT_GE(tmg_free(z), 0);
    }
    raz_err();
    // (The Call run twice alone: nothing else takes its records between.)
    for (int n = 0; n < 2; ++n) EXPECT_EQ(call_i(m, 1), 2) << err_last();
    EXPECT_EQ(get("A"), cases[k].a);
  }
  rls_prg(m);
}

TEST_F(SP, ASubprogramCallingItselfWithoutEndStopsAtTheDepthLimit) {
  ProcBuilder b;
  int call = b.ins(ST_CALL, 0, 0, b.ide("SUB"), 0, 0);
  b.label("SUB", call);
  EXPECT_EQ(put_run("MAIN", b), -E_STACK);
  expect_error(E_STACK, "call_lab");
  EXPECT_EQ(call_lvl(), 0);
  EXPECT_EQ(prc_inuse(), 0);
  CodeUnit* u = nullptr;
  ASSERT_GT(prg_load("MAIN", &u), 0);
  EXPECT_EQ(u->uses, 1u);
  rls_prg(u);
}

TEST_F(SP, AChainedProcessRunsAfterTheChainAndIsReleased) {
  int_var("R");
  ProcBuilder c2;
  c2.assign(c2.var("R"), c2.cint(5));
  c2.end();
  put_proc("C2", c2);
  ProcBuilder b;
  b.ins(ST_CHAIN, 0, 0, b.ctext("C2"), 0, 0);
  EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
  EXPECT_EQ(get("R"), 5);
  EXPECT_EQ(chain_unit(), nullptr);
  EXPECT_EQ(prc_inuse(), 0);
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 2);
}

TEST_F(SP, GosubIntoAnotherProcessReturnsAndReleases) {
  int_var("R");
  int_var("R2");
  ProcBuilder lib;
  lib.end();
  int l = lib.assign(lib.var("R"), lib.cint(4));
  lib.label("L1", l);
  lib.ins(ST_RETURN, 0, 0, 0, 0, 0);
  put_proc("LIBP", lib);
  ProcBuilder b;
  b.ins(ST_GOSUB, 0, 2, b.ide("L1"), b.ctext("LIBP"), 0);
  b.assign(b.var("R2"), b.var("R"));
  b.end();
  EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
  EXPECT_EQ(get("R2"), 4);
  EXPECT_EQ(prc_inuse(), 0);
}

TEST_F(SP, GotoFromAnotherProcessRunsItWithoutReturn) {
  int_var("R");
  ProcBuilder lib;
  lib.end();
  int l = lib.assign(lib.var("R"), lib.cint(6));
  lib.label("L1", l);
  lib.end();
  put_proc("LIBP", lib);
  ProcBuilder b;
  b.ins(ST_GOTO, 0, 2, b.ide("L1"), b.ctext("LIBP"), 0);
  b.assign(b.var("R"), b.cint(-1));  // never reached
  b.end();
  EXPECT_EQ(put_run("MAIN", b), 0) << err_last() << " " << err_name();
  EXPECT_EQ(get("R"), 6);
  EXPECT_EQ(prc_inuse(), 0);
}

}  // namespace
}  // namespace tmr
