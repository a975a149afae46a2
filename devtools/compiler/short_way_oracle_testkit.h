// short_way_oracle_testkit.h - the general way as the oracle of the short
// ways: a program of Integer and Decimal assignments, sums, loops, Gosubs
// and calls, and of joins and cuts of texts
// is compiled as prcomp does, then run twice by the runtime in this
// process, once with the short ways (the flat way and its Decimals in
// working form, Next's memo, the calls' classes L kept with their
// variables) and once without them (exec_short_ways); both
// runs must end with the same result, the same error number and the same
// bytes in every variable.
//
// NOTES
// - Programs come from bytes (a fuzz input or a seeded generator): each
//   byte chooses a statement shape from a table, its variables and its
//   constants; loops have bounds that their bodies cannot push away, a
//   Goto only jumps forward and the labels that call themselves go a few
//   levels deep at most, so every program ends.
// - The runtime is set up once per process (memory within a session's
//   limit, sequential files, the files loader on a private folder named by
//   TMRDIR, the node, executor and event tables, label calls); each run
//   starts from new classes V and S and an empty process cache.
// - Memory short, the ways are compared too: what the short ways hold
//   only to go faster (a unit's node memos, the frames' stack's blocks
//   kept for the next calls) is given back before an allocation fails
//   (core/mem's shed hooks), so a long program runs out of memory in both
//   ways or in neither, whatever ran before it. The program is compiled
//   in the same memory: a long one (some 900 lines) may be refused there
//   for memory (error 31) although the compiler alone has room for it.
// - Besides the program's own process (FZ), a second one (LB, compiled
//   once per process) holds labels the programs call by Call From, a few
//   times in a row: a call after the first finds its entry idle.
// - Commit switches a tracer of one opcode on and off (as the debugger
//   does, from within the run); the statements it saw are compared too.
// - No GoogleTest here: the fuzz target uses it too.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "core/err/err.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/units.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/post_pass.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/testing/class_lists.h"
#include "lang/vars/vars.h"
#include "tests/support/fuzz_setup.h"

namespace tmr::testkit {

// Reads the bytes of a program's description one at a time (0 past the
// end).
class OracleBytes {
 public:
  OracleBytes(const uint8_t* data, size_t size) : p_(data), end_(data + size) {}
  bool more() const { return p_ < end_; }
  int next(int n) { return p_ < end_ ? *p_++ % n : 0; }

 private:
  const uint8_t* p_;
  const uint8_t* end_;
};

// The tracer a program switches on and off by Commit (as the debugger's
// switch does, from within the run): the opcode it traces, and how many
// statements it saw (one the loop went over without its executor shows
// in the count).
struct OracleTrace {
  int opcode = 0;  // (0: the jump the compiler puts at a branch's end)
  int seen = 0;
};
inline OracleTrace& oracle_trace() {
  static OracleTrace t;
  return t;
}
inline int oracle_traced(CodeUnit* u, int i) {
  ++oracle_trace().seen;
  return exec_master_get(gtins(u, i)->opcode)(u, i);
}
inline int oracle_switch(CodeUnit* u, int i) {
  const int op = oracle_trace().opcode;
  const int r = st_ins(op, exec_get(op) == oracle_traced ? exec_master_get(op) : oracle_traced);
  return r < 0 ? r : ins_next(u, i);
}

// The program of `data`: declarations and start values, a counted loop
// whose body holds one statement per pair of bytes or so, a few
// statements after it, and the labels called.
inline std::string oracle_program(const uint8_t* data, size_t size) {
  static const char* const kDec[] = {
      "0.5",       "1",           "-0.01",  "123456.789",  "1e30", "99999999999999999999999999999999",
      "0.0000001", "-7",          "2147483647", "9e79",    "1e-79", "0.37",
      "-1234567890123456.5", "0", "100",    "0.125",
      // Large magnitudes of many digits, whose sums and products round.
      "12345678901234567890.123456789012", "-98765432109876543210987654321.5",
      "3.3333333333333333333333333333333e39", "1.0001"};
  static const char* const kInt[] = {"0", "1", "7", "-3", "2147483647", "-2147483647", "100000", "12"};
  static const char* const kDiv[] = {"3", "7", "0", "-5", "-1"};
  // Steps of arr: powers of ten either side of 1, odd and even, far ones,
  // and steps that are no power of ten (Integers and Decimals, a negative
  // one, one of many digits).
  static const char* const kStep[] = {"0.0001", "0.01", "0.1", "1",    "10",   "1000", "0.001", "1e30",
                                      "1e-20",  "0.5",  "0",   "100", "0.05", "3",    "-0.25", "0.0123456789"};
  // Divisors: constants whose inverse is exact or not, Integers and
  // Decimals, 0, and far ones.
  static const char* const kDivisor[] = {"4", "0.5", "1.25", "3", "0.3", "-8", "0", "1e-30", "3.0", "0.0625"};
  OracleBytes b(data, size);
  auto dv = [&] { return "D" + std::to_string(1 + b.next(3)); };
  auto iv = [&] {
    int k = b.next(4);
    return k == 3 ? std::string("K") : "I" + std::to_string(1 + k);
  };
  auto dc = [&] { return std::string(kDec[b.next(20)]); };
  // Factors and steps that take a value past 32 digits and towards the
  // range check's bounds within a few rounds.
  static const char* const kBig[] = {"1.0001", "3.7", "12345678901234567.89", "(-0.999999999999999999999999999)",
                                     "1e20", "98765432109876543210.5"};
  auto big = [&] { return std::string(kBig[b.next(6)]); };
  auto ic = [&] { return std::string(kInt[b.next(8)]); };
  auto el = [&] { return std::to_string(b.next(3)); };
  std::function<std::string(int)> ix, any;
  // An index of E passed by reference: a constant, or computed each call
  // (within the array mostly, at times beyond it: error 8 both ways).
  auto ex = [&] { return b.next(2) != 0 ? el() : b.next(3) != 0 ? "mod(" + iv() + ", 3)" : ix(2); };
  // Expressions of any shape: nested operators, built-ins in operand
  // position, elements, Integers and Decimals mixed. ix gives Integers
  // alone (indexes, mod, min, max), any Integers or Decimals.
  auto paren = [](std::string c) { return c[0] == '-' ? "(" + c + ")" : c; };
  // Indexes of the arrays of two dimensions: within them mostly, and
  // beyond either bound (error 8 both ways).
  auto ix2 = [&](int depth, int size) {
    return b.next(4) == 0 ? ix(depth) : "mod(" + ix(depth) + ", " + std::to_string(size) + ")";
  };
  ix = [&](int depth) -> std::string {
    int k = b.next(depth > 2 ? 3 : 13);
    switch (k) {
      case 0: return iv();
      case 1: return paren(ic());
      case 2: return "T(" + el() + ")";
      case 3: return ix(depth + 1) + " + " + ix(depth + 1);
      case 4: return ix(depth + 1) + " - " + ix(depth + 1);
      case 5: return "(" + ix(depth + 1) + ") * " + ix(depth + 1);
      case 6: return "mod(" + ix(depth + 1) + ", " + kDiv[b.next(5)] + ")";
      case 7: return "abs(" + ix(depth + 1) + ")";
      case 8: return std::string(b.next(2) ? "max(" : "min(") + ix(depth + 1) + ", " + ix(depth + 1) + ")";
      // The length of a text variable or element (an index past the
      // array: error 8 both ways).
      case 12:
        if (b.next(2) != 0) return "len(S" + std::to_string(1 + b.next(3)) + ")";
        return "len(A(" + (b.next(4) != 0 ? "mod(" + ix(depth + 1) + ", 3)" : ix(depth + 1)) + "))";
      case 9: return "int(" + any(depth + 1) + ")";
      case 11: return "W(" + ix2(depth + 1, 3) + ", " + ix2(depth + 1, 4) + ")";
      // A func among the operands: of a plain value, one that changes or
      // declares the caller's variables, fails on some calls, or gives a
      // Decimal or a text on some calls.
      case 10:
        switch (b.next(6)) {
          case 0: return "func NEXTN(" + ix(depth + 1) + ")";
          case 1: return "func FSET(" + iv() + ")";
          case 2: return "func FDCL(" + iv() + ")";
          case 3: return "func FFAIL(" + iv() + ")";
          case 4: return "func FMIX(" + iv() + ")";
          default: return "func FTXT(" + iv() + ")";
        }
      default: return "(-" + iv() + ")";
    }
  };
  any = [&](int depth) -> std::string {
    int k = b.next(depth > 2 ? 4 : 20);
    switch (k) {
      case 0: return dv();
      case 15: return "ar2(" + any(depth + 1) + ")";
      case 1: return paren(dc());
      case 2: return ix(depth + 1);
      case 3: return "E(" + el() + ")";
      case 4: return any(depth + 1) + " + " + any(depth + 1);
      case 5: return any(depth + 1) + " - " + any(depth + 1);
      case 6: return "(" + any(depth + 1) + ") * " + any(depth + 1);
      case 7: return "abs(" + any(depth + 1) + ")";
      case 8: return "(-(" + any(depth + 1) + "))";
      case 9: return "E(mod(K, 3)) * " + paren(dc());
      case 10: return "E";  // the array's first element
      case 11: return "F(mod(K * " + std::to_string(1 + b.next(9)) + ", 20))";
      case 12: return "arr(" + any(depth + 1) + ", " + kStep[b.next(16)] + ")";
      case 13: {
        std::string args = any(depth + 1) + ", " + any(depth + 1);
        if (b.next(2) != 0) args += ", " + any(depth + 1);
        return std::string(b.next(2) ? "max(" : "min(") + args + ")";
      }
      case 14: return "(" + any(depth + 1) + ") / " + kDivisor[b.next(10)];
      // Quotients of variables and of any operands (0 among them): of two
      // Integers (a whole one is an Integer the general way), of an
      // Integer and a Decimal either way, of two Decimals.
      case 17: return "(" + any(depth + 1) + ") / " + (b.next(2) != 0 ? dv() : iv());
      case 18: return "(" + (b.next(2) != 0 ? ix(depth + 1) : any(depth + 1)) + ") / (" + any(depth + 1) + ")";
      case 19: return "G(" + ix2(depth + 1, 2) + ", " + ix2(depth + 1, 3) + ")";
      // A func of a Decimal among the operands, a recursion among them.
      case 16:
        switch (b.next(3)) {
          case 0: return "func TWICE(" + any(depth + 1) + ")";
          case 1: return "func DEEP(mod(" + iv() + ", 4))";
          default: return "func FSET(" + iv() + ") * 0.5";
        }
      default: return "(" + any(depth + 1) + " + " + iv() + ") * 0.5";
    }
  };
  // Conditions of any shape: comparisons of Integers, of Decimals and of
  // both, joined by And, Or and Xor, turned by Not, and a number taken as
  // its truth.
  std::function<std::string(int)> cond;
  cond = [&](int depth) -> std::string {
    static const char* const kRel[] = {" > ", " >= ", " < ", " <= ", " = ", " <> "};
    switch (b.next(depth > 1 ? 4 : 9)) {
      case 0: return ix(1) + kRel[b.next(6)] + ix(2);
      case 1: return any(1) + kRel[b.next(6)] + any(2);
      case 2:
        if (b.next(2) != 0) return iv() + kRel[b.next(6)] + dv();  // an Integer left of a Decimal
        return dv() + kRel[b.next(6)] + (b.next(2) ? iv() : b.next(2) ? paren(ic()) : paren(dc()));
      // Two Integers, each a whole variable or a constant.
      case 3:
        if (b.next(3) == 0) return paren(ic()) + kRel[b.next(6)] + iv();
        return iv() + kRel[b.next(6)] + (b.next(2) ? iv() : paren(ic()));
      case 4: return "(" + cond(depth + 1) + ") And (" + cond(depth + 1) + ")";
      case 5: return "(" + cond(depth + 1) + ") Or (" + cond(depth + 1) + ")";
      case 6: return "(" + cond(depth + 1) + ") Xor (" + cond(depth + 1) + ")";
      case 7: return "Not (" + cond(depth + 1) + ")";
      default: return b.next(2) ? ix(1) : any(1);
    }
  };
  // Texts: constants, variables of three declared lengths (S3 of 255), an
  // array of texts and counts of the cutting built-ins (negative ones
  // fail, large ones reach past any text).
  // (Of every length around a head of four characters, and texts that
  // differ by a trailing blank alone.)
  static const char* const kText[] = {"\"abc\"", "\"\"",     "\"x\"",   "\"0123456789AB\"",
                                      "\"Zz \"",  "\"Zz\"",   "\"abcd\"", "\"abcde\""};
  static const char* const kCount[] = {"0", "1", "2", "3", "7", "-1", "2147483647", "I1"};
  auto sv = [&] { return "S" + std::to_string(1 + b.next(3)); };
  auto tc = [&] { return std::string(kText[b.next(8)]); };
  auto cnt = [&] { return std::string(kCount[b.next(8)]); };
  auto text = [&]() -> std::string {
    switch (b.next(4)) {
      case 0: return tc();
      case 1: return "A(" + el() + ")";
      default: return sv();
    }
  };
  auto text_stmt = [&]() -> std::string {
    std::string t = sv();
    // An element at a computed index (mostly within the array; outside
    // it, error 8 both ways).
    auto elc = [&]() -> std::string {
      return "A(" + (b.next(4) != 0 ? "mod(" + ix(1) + ", " + (b.next(3) != 0 ? "3" : "4") + ")" : ix(1)) + ")";
    };
    // Integer expressions as a cut's counts and instr's start (negative
    // ones fail: error 50 both ways; large ones reach past any text).
    static const char* const kPlace[] = {"1 + 2 * mod(K, 4)", "I1 - 1", "mod(K, 5) - 1", "len(S1) - 2",
                                         "T(mod(K, 3))", "len(A(mod(K, 3))) + 1"};
    auto place = [&] { return b.next(3) ? std::string(kPlace[b.next(6)]) : cnt(); };
    // A cut of text t at computed places.
    static const char* const kCut[] = {"mid$(", "left$(", "right$("};
    auto cut_of = [&](const std::string& t) {
      const int k = b.next(3);
      return kCut[k] + t + ", " + place() + (k == 0 ? ", " + place() : std::string()) + ")";
    };
    // A text operand of a comparison or a Case.
    auto tv = [&]() -> std::string {
      switch (b.next(6)) {
        case 0: return tc();
        case 1: return elc();
        case 2: return "chr$(" + std::string(b.next(2) ? "97" : "mod(K, 3) + 97") + ")";
        case 3: return cut_of(b.next(2) ? sv() : elc());
        default: return sv();
      }
    };
    static const char* const kTextRel[] = {" > ", " >= ", " < ", " <= ", " = ", " <> "};
    auto ti = [&] { return b.next(4) ? tv() : "A(mod(" + ix(1) + ", 4))"; };
    switch (b.next(31)) {
      case 0: return t + " = " + t + " + " + tc();
      case 1: return t + " = " + t + " + " + text() + " + " + text();
      case 2: return t + " += " + tc();
      case 3: return t + " = " + t + " + " + t;
      case 4: return t + " = " + text() + " + " + text();
      case 5: return t + " = " + tc() + " + " + t;
      case 6: return t + " = mid$(" + t + ", " + cnt() + ", " + cnt() + ")";
      case 7: return t + " = left$(" + t + ", " + cnt() + ")";
      case 8: return t + " = right$(" + t + ", " + cnt() + ")";
      case 9: return t + " = mid$(" + sv() + ", " + cnt() + ", " + cnt() + ")";
      case 10:
        if (b.next(3) == 0) t = "A(" + el() + ")";
        return "If len(" + t + ") > " + std::to_string(b.next(30)) + " Then\n    " + t + " = mid$(" + t +
               ", " + cnt() + ", " + cnt() + ")\n  Endif";
      case 11:
        return "If " + t + " = " + sv() + " Or len(" + t + ") < I1 Then\n    I2 = I2 + len(" + t +
               ")\n  Endif";
      case 12: {
        // Elements by a constant, an Integer variable or one plus or minus
        // a constant (K reaches past the array: error 8 both ways).
        static const char* const kIndex[] = {"0", "1", "2", "K", "I1", "I3", "K - 2", "I3 + 1"};
        std::string a = "A(" + std::string(kIndex[b.next(8)]) + ")";
        return a + " = " + a + " + " + text();
      }
      case 13: return (b.next(2) ? "A = A + " : "U = U + ") + text();
      case 14: return t + " = " + t + " + " + iv();  // a number: error 10 both ways
      case 15: {
        // Comparisons of Integers and text lengths, either way round.
        static const char* const kCmp[] = {" > ", " >= ", " < ", " <= ", " = ", " <> "};
        std::string a = b.next(2) ? "len(" + t + ")" : iv();
        std::string c = b.next(2) ? cnt() : "len(" + sv() + ")";
        if (b.next(2)) std::swap(a, c);
        return "If " + a + kCmp[b.next(6)] + c + " Then\n    I2 = I2 + K\n  Else\n    " + t + " = " + t +
               " + " + tc() + "\n  Endif";
      }
      // Copies and joins between texts of other lengths (cut to the
      // target's).
      case 17: return (b.next(2) ? t : elc()) + " = " + (b.next(3) ? elc() : sv()) + (b.next(2) ? " + " + text() : "");
      case 16: {
        // A chain of Elsif and Else whose conditions are each decided
        // from their memos or not (a comparison of texts), and a branch
        // that joins a text of another length.
        static const char* const kCmp[] = {" > ", " >= ", " < ", " = ", " <> "};
        std::string c2 = b.next(3) == 0 ? t + " = " + sv() : iv() + kCmp[b.next(5)] + "len(" + sv() + ")";
        return "If len(" + t + ")" + kCmp[b.next(5)] + cnt() + " Then\n    " + t + " = mid$(" + t + ", " +
               cnt() + ", " + cnt() + ")\n  Elsif " + c2 + " Then\n    I2 = I2 + len(" + t +
               ")\n  Else\n    " + t + " = " + text() + " + " + t + "\n  Endif";
      }
      case 18: {
        // Comparisons of texts of every kind, alone or joined by And, Or,
        // Xor and Not with one another and with comparisons of Integers
        // and of Decimals, in an Elsif chain.
        std::string c1 = tv() + kTextRel[b.next(6)] + tv();
        switch (b.next(5)) {
          case 0: c1 = "(" + c1 + ") And (" + tv() + kTextRel[b.next(6)] + tv() + ")"; break;
          case 1: c1 = "(" + c1 + ") Or (" + cond(1) + ")"; break;
          case 2: c1 = "Not (" + c1 + ") Xor (" + iv() + kTextRel[b.next(6)] + "len(" + tv() + "))"; break;
          default: break;
        }
        return "If " + c1 + " Then\n    I2 = I2 + 1\n  Elsif " + tv() + kTextRel[b.next(6)] + tv() +
               " Then\n    " + t + " = " + t + " + " + tc() + "\n  Else\n    " + elc() + " = " + text() +
               "\n  Endif";
      }
      case 19: {
        // A Case on a text variable or element (or a cut of one), its When
        // text constants (a list, Default or not), after the text was made
        // by the text way; or after a When of eleven more, so that those
        // lists come past the twelve constants a Case's memo holds.
        std::string v = b.next(2) ? sv() : elc();
        std::string c = (b.next(2) ? v + " = " + tv() + "\n  " : std::string()) + "Case " +
                        (b.next(4) == 0 ? cut_of(v) : v) + "\n" +
                        (b.next(2) ? "  When \"k1\", \"k2\", \"k3\", \"k4\", \"k5\", \"k6\", \"k7\", \"k8\", "
                                     "\"k9\", \"k10\", \"ab\"\n    I1 = I1 + 5\n"
                                   : "") +
                        "  When " + tc() + "\n    I1 = I1 + 1\n  When " + tc() + ", " + tc() + "\n    " + t +
                        " = " + t + " + " + tc() + "\n";
        if (b.next(2)) c += "  When " + tc() + ", " + tc() + ", " + tc() + "\n    I3 = I3 + 1\n";
        return c + (b.next(2) ? "  When Default\n    I2 = I2 + 1\n" : "") + "  Endcase";
      }
      case 20:
        // A While and a Repeat on a comparison of texts, the text grown
        // by the loop (a Char of 5 stops growing: the counter ends it); a
        // While through the array's elements at its counter (one past its
        // end at times: error 8 both ways).
        if (b.next(3) == 0)
          return "I3 = 0\n  While I3 < " + std::string(b.next(4) ? "6" : "7") + " And A(I3)" + kTextRel[b.next(6)] +
                 tv() + "\n    I3 = I3 + 1\n  Wend";
        if (b.next(2) != 0)
          return "I3 = 0\n  While I3 < 6 And S2" + std::string(kTextRel[b.next(6)]) + tv() +
                 "\n    I3 = I3 + 1\n    S2 = S2 + " + tc() + "\n  Wend";
        return "I3 = 0\n  Repeat\n    I3 = I3 + 1\n    " + elc() + " = " + tv() + " + " + tc() +
               "\n  Until I3 >= 6 Or " + tv() + kTextRel[b.next(6)] + tv();
      case 21: {
        // Characters joined by chr$ of an Integer (0 none; outside
        // 0..65535, error 8 both ways; some outside Latin-1), or the
        // digits of num$ of one (negative, or past 32 bits: a Decimal's).
        static const char* const kCode[] = {"65 + mod(K, 26)", "0", "-1", "65536", "90 - mod(I1, 3)",
                                            "8364 - mod(K, 2) * 8100"};
        return t + " = " + (b.next(2) ? t + " + " : std::string()) + (b.next(3) ? "chr$(" : "num$(") +
               (b.next(4) != 0 ? std::string(kCode[b.next(6)]) : ix(1)) + ")" + (b.next(2) ? " + " + text() : "");
      }
      case 22:
        // instr of a constant in a text (\"\" found at the start unless past
        // the end; a negative start, error 8 both ways) compared.
        return "If instr(" + cnt() + ", " + (b.next(3) ? t : elc()) + ", " + tc() + ")" + kTextRel[b.next(6)] +
               (b.next(2) ? iv() : cnt()) + " Then\n    I2 = I2 + 1\n  Else\n    " + t + " = " + t + " + " + tc() +
               "\n  Endif";
      case 24:
        // Cuts at computed places, of a variable or an element.
        return (b.next(3) ? t : elc()) + " = " + cut_of(b.next(3) ? sv() : elc());
      case 25: {
        // instr, ascii, len and val of texts of every kind into an Integer
        // (cuts at computed places among them), alone or in a sum.
        static const char* const kOfText[] = {"ascii(", "len(", "val("};
        return (b.next(2) ? "I2 = " : "I3 = I3 + ") +
               (b.next(3) ? "instr(" + place() + ", " + ti() + ", " + ti() + ")" : kOfText[b.next(3)] + ti() + ")");
      }
      case 26: return "A(mod(" + ix(1) + ", 3)) = func FGRD(" + iv() + ")";
      // Joins of cuts of variables and elements at computed places, into
      // a variable, an element or the array's first element, a number's
      // digits among them.
      case 27: {
        std::string to = b.next(3) == 0 ? "A" : b.next(2) ? t : elc();
        std::string r = cut_of(b.next(2) ? sv() : elc()) + " + " + cut_of(tv());
        if (b.next(2)) r += " + num$(" + (b.next(2) ? ix(1) : any(1)) + ")";
        return to + " = " + (b.next(3) == 0 ? to + " + " : std::string()) + r;
      }
      // Numbers read from texts (val of cuts and of a number's digits, instr
      // and len of cuts) into Decimals and Integers, in sums.
      case 28:
        switch (b.next(4)) {
          case 0: return dv() + " = " + dv() + " + val(" + cut_of(tv()) + ")";
          case 1: return dv() + " = val(num$(" + any(1) + ")) - " + dv();
          case 2: return "I2 = mod(I2 + instr(" + place() + ", " + tv() + ", " + cut_of(tv()) + ") * 3, 1000)";
          default: return "I3 = len(" + cut_of(tv()) + ") + len(" + tv() + " + " + tv() + ")";
        }
      // A Case on a cut, a join or a number's digits, and on an Integer
      // read from a text.
      case 29: {
        static const char* const kTexts[] = {"\"ab\"", "\"a\"", "\"\"", "\"1\"", "\"7\"", "\"-3\"", "\"Zz\""};
        if (b.next(2)) {
          std::string sel = b.next(3) == 0 ? "num$(" + ix(1) + ")" : b.next(2) ? cut_of(tv()) : tv() + " + " + tc();
          return "Case " + sel + "\n  When " + kTexts[b.next(7)] + ", " + kTexts[b.next(7)] + "\n    I1 = I1 + 1\n  When " +
                 kTexts[b.next(7)] + "\n    " + t + " = " + t + " + " + tc() + "\n  When Default\n    I2 = I2 + 1\n  Endcase";
        }
        return "Case " + std::string(b.next(2) ? "len(" + cut_of(tv()) + ")" : "instr(1, " + tv() + ", " + tc() + ")") +
               "\n  When 0\n    I1 = I1 + 1\n  When 1, 2\n    " + t + " = " + t + " + " + tc() + "\n  When 3, " + ix(1) +
               "\n    I3 = I3 + 2\n  Endcase";
      }
      // A text grown and cut by a loop (a counter of its own ends it).
      case 30:
        return "I3 = 0\n  Repeat\n    I3 = I3 + 1\n    " + t + " = mid$(" + t + ", 2, 20) + chr$(96 + I3)\n  Until I3 >= 5 Or instr(1, " +
               t + ", " + tc() + ") > " + cnt();
      default: return "Call TAPP(" + (b.next(3) != 0 ? t : elc()) + ")";  // (an element: a Variable parameter)
    }
  };
  bool after_loop = false;  // statements after the main loop (and its label DONE)
  auto stmt = [&]() -> std::string {
    std::string d = dv(), i = iv();
    if (b.next(3) == 0) return text_stmt();
    switch (b.next(79)) {
      case 0: return d + " = " + d + " + " + dv();
      case 1: return d + " = " + d + " - " + iv();
      case 2: return d + " += " + dc();
      case 3: return d + " -= " + iv();
      case 4: return d + " = " + d + " + mod(" + iv() + ", " + kDiv[b.next(5)] + ")";
      case 5: return i == "K" ? "I1 = I1 + mod(K, 7)" : i + " = " + i + " + mod(K, " + kDiv[b.next(5)] + ")";
      case 6: return i == "K" ? "I2 = I2 + K" : i + " = " + i + " + " + iv();
      case 7: return i == "K" ? "I3 -= 1" : i + " -= " + ic();
      case 8: return d + " = " + dv() + " * " + dc() + " + " + iv();
      case 9: return d + " = arr(" + d + " * 1.0001 + " + dv() + ", 0.01)";
      case 10: {
        std::string e = "E(" + el() + ")";
        return e + " = " + e + " + " + dv();
      }
      case 11: {
        std::string t = "T(" + el() + ")";
        return t + " = " + t + " + mod(K, 3) * " + iv();
      }
      case 12: return d + " = " + d + " / " + dv();
      case 13: return i == "K" ? "I1 = I1 * 3" : i + " = " + i + " * " + iv();
      case 14: return "Call ADD(" + iv() + ", " + d + ")";
      case 15: return "Call ACC(" + d + ", " + dv() + ")";
      case 16: return d + " = func TWICE(" + dv() + ")";
      case 17: return i == "K" ? "I1 = func NEXTN(I1)" : i + " = func NEXTN(" + i + ")";
      case 18:
        return "If " + d + " > " + dv() + " Then\n    I1 = I1 + 1\n  Else\n    " + d + " = " + d +
               " + " + iv() + "\n  Endif";
      case 19: return d + " = " + dv();
      case 20: return d + " = " + d + " + " + d;
      case 21: return i == "K" ? "I2 = " + d : i + " = " + d;
      case 22: return "Gosub BUMP";
      case 23: {
        // An inner loop over I3: steps either way (a Decimal one too), and
        // bounds at the ends of 32 bits, where a step leaves what an
        // Integer holds.
        static const char* const kInner[] = {"1 To 3", "3 To 1 Step -1", "2147483645 To 2147483647",
                                             "-2147483646 To -2147483647 Step -1", "5 To 4",
                                             "0 To 6 Step 2", "1 To 6 Step 1.5"};
        std::string range = kInner[b.next(7)];
        switch (b.next(11)) {
          case 0: return "For I3 = " + range + "\n    " + d + " = " + d + " + I3\n  Next";
          // An empty body (Next after Next), then the variable read.
          case 1: return "For I3 = " + range + "\n  Next\n  " + d + " = " + d + " + I3";
          // The body moves the loop variable itself, and the variable of a
          // bound already taken.
          case 2:
            return "For I3 = 1 To 9\n    I3 = I3 " + std::string(b.next(2) ? "* 2" : "+ 1") + "\n    " + d +
                   " = " + d + " + I3\n  Next";
          case 3:
            return "For I3 = mod(I1, 5) To mod(I2, 5) + 3 Step " + std::string(b.next(2) ? "1" : "2") +
                   "\n    I2 = I2 - 1\n    " + d + " = " + d + " + I3\n  Next";
          // Nested loops left by Break, one level or both.
          case 4:
            return "For I3 = " + range + "\n    For I2 = 1 To 3\n      If I2 > 1 Then\n        Break " +
                   std::string(b.next(2) ? "2" : "1") + "\n      Endif\n      " + d + " = " + d +
                   " + I2\n    Next\n  Next";
          // Left by Goto with its frame (and the outer loop's) still there.
          case 5:
            if (after_loop) return "For I3 = " + range + "\n  Next";  // DONE lies behind
            return "For I3 = " + range + "\n    If I3 > 1 Then\n      Goto DONE\n    Endif\n  Next";
          // An element as the loop variable.
          case 6: return "For T(2) = " + range + "\n    " + d + " = " + d + " + T(2)\n  Next";
          // Bounds reading the Decimal the body sums (held in working form):
          // an Integer start by the flat way, a Decimal limit by the general.
          case 7:
            return "For I3 = int(max(min(" + d + ", 4), -4)) To min(" + d + ", 5)\n    " + d + " = " + d +
                   " + I3\n  Next";
          // Computed bounds: a limit that is a quotient (a Decimal when not
          // whole), the loop variable read by its own bounds, a step read
          // from a variable, a loop never entered.
          case 9:
            return "For I3 = mod(I1, 3) To mod(I2, 7) / 2\n    " + d + " = " + d + " + I3\n  Next";
          case 10:
            return "For I3 = mod(I3, 4) + " + std::string(b.next(2) ? "4" : "0") + " To mod(I3, 4) + 2 Step " +
                   std::string(b.next(2) ? "abs(mod(I1, 2)) + 1" : "-1") + "\n    " + d + " = " + d +
                   " + I3\n  Next";
          // A Decimal loop variable: never Next's memo of Integers.
          default: return "For " + d + " = 0.5 To 3 Step 0.75\n  Next";
        }
      }
      // Parameters by reference bound to other targets from call to call:
      // an element, a parameter passed on (an alias of an alias), a
      // callee that declares more than its parameters.
      case 24: return "Call ADD(" + iv() + ", E(" + ex() + "))";
      case 25: return "Call PASS(" + (i == "K" ? std::string("I3") : i) + ", " + d + ")";
      case 26: return "Call MORE(" + iv() + ", " + (b.next(2) != 0 ? d : "E(" + ex() + ")") + ")";
      case 27: return d + " = " + any(0);
      // Integer targets, whole and elements, given Integers or two
      // Integers' quotient (whole or not, by 0: the general way's Integer,
      // its conversion, its error).
      case 28:
      case 29: {
        const std::string t = b.next(2) != 0 ? (i == "K" ? std::string("I3") : i) : "T(" + ix(2) + ")";
        if (b.next(3) != 0) return t + " = " + ix(0);
        return t + " = (" + ix(1) + ") / " + (b.next(2) != 0 ? std::string(kDiv[b.next(5)]) : iv());
      }
      case 30: return "E(mod(" + ix(1) + ", 3)) = " + any(0);
      case 31: return d + " = " + ix(0) + " * " + paren(dc());
      // Elements of an array wider than the working forms' slots, and a
      // whole array (its first element) as the target.
      case 32: {
        std::string f = "F(mod(K * " + std::to_string(1 + b.next(9)) + ", 20))";
        return f + " = " + f + " + " + any(1);
      }
      case 33: return "F(" + ix(1) + ") = " + any(0);
      case 34: return "E = " + any(0);
      // Value parameters given expressions (values, not references) as
      // well as variables, from call to call, a condition's truth among them.
      case 35: return "Call ADD(" + (b.next(4) == 0 ? cond(1) : ix(1)) + ", " + d + ")";
      case 36: return "Call ACC(" + d + ", " + any(1) + ")";
      case 37: return d + " = func TWICE(" + any(1) + ")";
      // Sums of other shapes, taken in the loop's own pass once kept, and
      // Integer totals that leave 32 bits after a few rounds.
      case 38: {
        std::string t = i == "K" ? std::string("I1") : i;
        switch (b.next(6)) {
          case 0: return t + " = mod(K, 7) + " + t;
          case 1: return t + " = " + t + " - abs(K - 5)";
          case 2:
            // An Integer left of a Decimal, taken by the Decimal step.
            return b.next(2) != 0 ? d + " = " + d + " - K * 2"
                                  : d + " = " + d + " + " + iv() + " * " + paren(dc()) + " - mod(" + iv() +
                                        ", " + kDiv[b.next(5)] + ")";
          case 3: return t + " = " + t + " + 1073741824";
          case 4:
            // Nested shapes whose variables and constants the steps take
            // as their own operands, left or right, beside stacked ones.
            switch (b.next(4)) {
              case 0:
                return t + " = mod(" + t + " * " + paren(ic()) + " + mod(" + iv() + ", " + kDiv[b.next(5)] +
                       ") * 7 + 3, " + kDiv[b.next(5)] + ")";
              case 1:
                return d + " = (" + d + " + " + dv() + " * 2) - (" + dv() + " - " + paren(dc()) + ") * 3 + " +
                       iv();
              case 2:
                return "E(mod(" + iv() + " * 7 + 3, 3)) = E(mod(" + iv() + ", 3)) + " + dv() + " * " +
                       paren(ic()) + " - " + iv();
              default:
                return d + " = " + paren(dc()) + " * (" + iv() + " + " + ix(2) + ") - " + iv() + " * " +
                       paren(dc()) + " + " + paren(dc()) + " - mod(" + iv() + ", " + kDiv[b.next(5)] + ")";
            }
          default: return t + " -= 1073741824";
        }
      }
      // Calls of a label through the process cache: of the program's own
      // process by a constant name, and by a name made at each call; of a
      // second process a few times in a row (its entry, idle after each
      // call, is taken back by the next).
      case 39:
        switch (b.next(3)) {
          case 0: return "Call ADD(" + iv() + ", " + d + ") From \"FZ\"";
          case 1: return "Call ADD(" + iv() + ", " + d + ") From FZ";
          default:
            return "Call LADD(" + iv() + ", " + d + ") From \"LB\"\n  Call LADD(" + ix(1) + ", " + dv() +
                   ") From \"LB\"\n  Call LTOT(" + (i == "K" ? std::string("I2") : i) + ") From LB";
        }
      // By a name evaluated at each call: a constant one, and one that
      // stays or changes between the two processes from call to call,
      // made there or read from a Char variable.
      case 40:
        switch (b.next(3)) {
          case 0: return "Call ACC(" + d + ", " + any(1) + ") From = \"F\" + \"Z\"";
          case 1:
            return "Call ADD(" + iv() + ", " + d + ") From = mid$(\"FZLB\", 1 + 2 * abs(mod(" + iv() + ", 2)), 2)";
          default:
            return "S2 = mid$(\"FZLB\", 1 + 2 * abs(mod(" + iv() + ", 2)), 2)\n  Call ADD(" + iv() + ", " + d +
                   ") From = S2";
        }
      // Four parameters whose names share their first eight characters,
      // an array bound by reference or an element, a value or a variable,
      // from call to call; and an array of two dimensions bound by
      // reference (its class L takes dimension entries: not kept with its
      // binding) with an array copied to a Value parameter.
      case 41:
        return "Call WIDE(" + ix(1) + ", " + (b.next(2) != 0 ? d : "E(" + ex() + ")") + ", " + any(1) +
               ", " + (b.next(2) != 0 ? "T" : "T(" + el() + ")") + ")";
      case 42: return "Call GRID(G, " + (b.next(2) != 0 ? "T" : "T(" + el() + ")") + ", " + d + ")";
      // Calls kept by their instruction: of no parameter; with an
      // argument whose func calls another label first (the plan taken
      // last moves between the two); of more parameters than the records
      // kept on the stack; of a callee that fails halfway when its value
      // is 0 (the call unwinds).
      case 43: return b.next(4) == 0 ? "Call HALT(" + iv() + ")" : "Call NOPAR";
      case 44: return "Call ADD(func NEXTN(" + iv() + "), " + d + ")";
      case 45:
        return "Call NINE(" + iv() + ", " + (i == "K" ? std::string("I2") : i) + ", " + d + ", " + ix(1) +
               ", " + dv() + ", " + any(1) + ", E(" + el() + "), " + iv() + ", " + d + ")";
      // Calls of no parameter (their classes kept empty from call to
      // call), one whose callee declares a variable on some calls only,
      // and recursive calls of a few levels, with and without parameters.
      case 46:
        switch (b.next(3)) {
          case 0: return "Call NOPL";
          case 1: return i == "K" ? "I2 = I2 + func ONE" : i + " = " + i + " - func ONE";
          default: return "Call NOP From \"FZ\"";
        }
      // Callees whose bodies start with conditions and loops: an If
      // chain on a text parameter, a Case, a Repeat and a While (one that
      // may fail halfway); Value parameters of each type, given variables,
      // elements (at computed indexes too) and values, changed by their
      // callee (which fails on some calls); Funprogs whose Ends in each
      // branch give texts and Decimals; a func changing a Decimal total by
      // name (failing on some calls) between two reads of a total; a func
      // of a text (a variable, an element) changing a global Decimal.
      case 47:
        switch (b.next(9)) {
          case 0: return "ZN = mod(K, 4)\n  Call ZREC";
          case 1: return d + " = " + d + " + func DEEP(mod(" + iv() + ", 5))";
          case 2:
            if (b.next(2) != 0) return d + " = " + d + " + func TLEN(" + text() + ")";
            return "Call TPICK(" + text() + ")";
          case 3: return "Call CPICK(mod(" + iv() + ", 4))";
          case 5:
            return "Call VMIX(" + (b.next(2) ? iv() : "T(" + (b.next(2) ? el() : ix(1)) + ")") + ", " +
                   (b.next(2) ? dv() : "E(" + (b.next(2) ? el() : ix(1)) + ")") + ", " +
                   (b.next(2) ? text() : "A(mod(" + ix(1) + ", " + (b.next(3) ? "6" : "7") + "))") + ")";
          case 6: return (b.next(3) ? "S" + std::to_string(1 + b.next(3)) : i) + " = func FGRD(" + ix(1) + ")";
          case 7:
            return "If func FGRD(" + iv() + ") = " + tc() + " Then\n    " + d + " = " + d + " + func FDGR(" +
                   ix(1) + ")\n  Endif";
          case 8: return d + " = " + d + " - func FDGR(" + iv() + ")";
          case 4: return d + " = " + d + " + func FDSET(" + iv() + ") - " + d;
          default: return "Call LOOPS(" + iv() + ")";
        }
      // Values grown past 32 digits: products and sums that round, arr of
      // them (quotients of 17 digits, or of 10^30 and more).
      case 48: return d + " = arr(" + d + " * " + big() + " + " + dv() + ", " + kStep[b.next(12)] + ")";
      case 49: return d + " = " + d + " * " + big() + " - " + any(1);
      case 50: return d + " = " + dv() + " - " + d + " * " + big();
      // Results made by the flat way (Integer End expressions: elements,
      // built-ins, one that leaves 32 bits, one whose index leaves its
      // array), and callees holding joins and cuts of texts and Decimal
      // sums, with a parameter and with none.
      case 51:
        switch (b.next(4)) {
          case 0: return (i == "K" ? std::string("I2") : i) + " = func MIXF(" + iv() + ", " + ix(1) + ")";
          case 1: return d + " = " + d + " - func MIXF(" + ix(1) + ", K)";
          case 2: return "Call TXS(" + ix(1) + ")";
          default: return "Call TXN";
        }
      // A variable declared ahead of the others in the loop's second
      // round: the caller's variables move in their class between two
      // calls passing the same names by reference.
      case 52: return "If K = 2 Then\n    Decimal C0\n  Endif\n  Call ADD(" + iv() + ", " + d + ")";
      // Calls whose record is in use when they run again: a func whose
      // second argument is a func of its own label (recursive at both),
      // and a Call whose second argument's func calls the label holding
      // that Call.
      case 53:
        if (b.next(2) != 0) return d + " = " + d + " + func SELF(mod(" + iv() + ", 6), " + iv() + ")";
        return "Call SREC(" + (b.next(2) != 0 ? d : "E(" + el() + ")") + ", mod(" + iv() + ", 6))";
      // Calls From filling their instruction's own records: an argument's
      // func (its call takes a record of its own), an element passed by
      // reference, and a recursion of the same instruction (its records in
      // use while it runs again).
      case 54:
        switch (b.next(3)) {
          case 0: return "Call ADD(func NEXTN(" + iv() + "), " + d + ") From \"FZ\"";
          case 1: return "Call ADD(T(" + el() + "), " + (b.next(2) != 0 ? d : "E(" + el() + ")") + ") From FZ";
          default: return "Call FREC(" + d + ", mod(" + iv() + ", 4)) From \"FZ\"";
        }
      // Decimal totals near the limits of their slot's 64-bit form (2^63
      // at scales 0, -1, -8 and beyond), grown and shrunk by Integers and
      // Decimal variables of either sign across those limits and across 0.
      case 55: {
        static const char* const kNear[] = {"9223372030412324867", "-9223372030412324867",
                                            "92233720304123248.67", "0.0000000000000001",
                                            "-0.00000000000000001", "9999999999999999999999999999999.5",
                                            "-2147483647.5", "922337203685477580.7"};
        switch (b.next(6)) {
          case 0: return d + " = " + kNear[b.next(8)];
          case 1: return d + " = " + d + (b.next(2) ? " + " : " - ") + iv();
          case 2: return d + " = " + d + (b.next(2) ? " + " : " - ") + dv();
          // Totals of an element or of a mod of an expression.
          case 3: return d + " = " + d + (b.next(2) ? " + E(" : " - E(") + el() + ")";
          case 4: return (i == "K" ? std::string("I1") : i) + " = " + (i == "K" ? std::string("I1") : i) +
                         " + mod(K * " + std::to_string(1 + b.next(5)) + ", 7)";
          default: return d + (b.next(2) ? " += " : " -= ") + ic();
        }
      }
      // Runs ended by an End reached in odd places: inside a loop of the
      // callee (its result made by the flat way or not), in a label the
      // callee went to by Gosub, just after a Decimal total, and an End
      // whose result is left to the general way at some calls only.
      case 57:
        switch (b.next(3)) {
          // Never the main loop's variable: FLOOP's result would push K
          // away from its bound for hundreds of millions of rounds.
          case 0: {
            const std::string t = i == "K" ? std::string("I1") : i;
            return t + " = " + t + " - func FLOOP(" + ix(1) + ")";
          }
          case 1: return "Call ENDG(" + iv() + ", " + d + ")";
          default: return d + " = " + d + " + func FMIX(" + iv() + ")";
        }
      // A func's value stored by an assignment: into an element, a whole
      // array, a target of another type (a Decimal into an Integer, a
      // text into a number), a target the callee itself writes, a name
      // the assignment declares, from a callee that fails on some calls
      // or declares a global, and funcs nested in the arguments.
      case 58:
        switch (b.next(6)) {
          case 0: return "T(" + el() + ") = func NEXTN(T(" + el() + "))";
          case 1: return "E(mod(" + ix(1) + ", 3)) = func TWICE(" + any(1) + ")";
          case 2: return "F(" + ix(1) + ") = func NEXTN(" + iv() + ")";
          case 3: return "E = func FMIX(" + iv() + ")";
          case 4: return (i == "K" ? std::string("I2") : i) + " = func TWICE(" + dv() + ")";
          default: return d + " = func NEXTN(func NEXTN(" + iv() + ") + " + iv() + ")";
        }
      // ... and calls whose class keeps its leading Local variables from
      // one call to the next (each call finds them cleared), a recursion
      // of such calls among them, one whose levels declare another
      // local on some levels, before or after the deeper call, or a
      // leading one again of another type before it, and one that kills
      // its class on some calls (its zone goes: the plans that read its
      // locals, its End's and an argument's, made again), a recursion
      // whose deeper levels kill the class their callers share with them
      // and declare its locals again, and one whose levels fail at some
      // depths, caught by the Onerrgo of the level above (its local read
      // after the failed call).
      case 59:
        switch (b.next(11)) {
          case 0: return "I1 = func FSET(" + iv() + ")";
          case 1: return (i == "K" ? std::string("I3") : i) + " = func FFAIL(" + iv() + ")";
          case 2: return "NV = func FDCL(" + iv() + ")";
          case 3: return (b.next(2) ? "I2" : "D2") + std::string(" = func FTXT(") + iv() + ")";
          case 4:
            // (LTTC's class holds more than a first block's variables;
            // LDCL declares another local, or one of its locals again
            // with another type, after making them, on some calls. LTTC
            // and LDIV take Decimals by value of any magnitude, far ones
            // the working form refuses among them, and by reference
            // variables and elements, into quotients and arr. LRD's
            // local, left in working form at its End, is passed by
            // reference to a callee that changes it and to its own
            // recursion; its recursion by a global takes its class again.
            // LTXT keeps more than eight locals, texts of constant lengths
            // among them, and declares one again with another length on
            // some calls. LARR keeps arrays of constant dimensions, of one
            // and two, with bounds, of texts, and declares them again with
            // others on some calls. RBYR passes its Variable parameter
            // down its recursion, to ADD and into an assignment to itself,
            // and its Const parameter down as a Const one or the depth in
            // its place. LSEE calls LPEEK, whose local has the name of
            // LSEE's, also after LSEE killed its local or its class (list
            // L written again) and declared it again. LMID declares its
            // locals after statements: one of a global's name after
            // reading the global, one in a loop's body, one again of
            // another type on some calls, a text. LWHL declares them in a
            // While's body, two a declaration, more than a first block
            // holds: a Decimal total's again, one of another type on some
            // turns.)
            switch (b.next(11)) {
              case 10: return b.next(2) ? "Call LMID(" + iv() + ")" : "Call LWHL(" + iv() + ", " + d + ")";
              case 9: return "Call LSEE(" + iv() + ")";
              case 0: return "Call LOCS(" + iv() + ")";
              case 6: return "Call LTXT(" + iv() + ", " + d + ")";
              case 7: return "Call LARR(" + iv() + ", " + d + ")";
              case 8:
                return "I3 = mod(I3 + func RBYR(mod(" + iv() + ", 6), " +
                       (b.next(2) ? d : "E(" + el() + ")") + ", " + i + "), 1000)";
              case 1: return "Call LDCL(" + iv() + ")";
              case 2: return "Call LTTC(" + any(1) + ", " + iv() + ", E(" + el() + "))";
              case 3: return "Call LDIV(" + (b.next(2) ? d : "E(" + el() + ")") + ", " + any(1) + ")";
              case 4: return "Call LRD(mod(" + iv() + ", 5), " + d + ")";
              default: return "Call LTTC(" + dv() + ", " + iv() + ", " + d + ")";
            }
          case 5:
            // (LRAZ clears its local by Raz at odd depths, LRQX declares a
            // variable by a computed name at even ones, after the deeper
            // call: the caller's values put back under them. LRTW walks a
            // tree, each level setting its Decimal and text before its two
            // deeper calls and reading them after; LRBG's locals take more
            // than 64 bytes.)
            switch (b.next(5)) {
              case 1: return "I3 = mod(I3 + func LRAZ(" + iv() + "), 1000)";
              case 2: return "I3 = mod(I3 + func LRQX(" + iv() + "), 1000)";
              case 3: return "D2 = D2 + func LRTW(abs(mod(" + iv() + ", 4)))";
              case 4: return "D3 = D3 - func LRBG(abs(mod(" + iv() + ", 9)))";
              default: return "I3 = mod(I3 + func LREC(" + iv() + "), 1000)";
            }
          case 6: return "I3 = mod(I3 + func LRDC(" + iv() + "), 1000)";
          case 7: return "I3 = mod(I3 + func LKIL(" + iv() + "), 1000)";
          case 8: return "I3 = mod(I3 + func LRKL(mod(" + iv() + ", 7)), 1000)";
          case 9: return "I3 = mod(I3 + func LERR(mod(" + iv() + ", 3) + 4), 1000)";
          default: return "S1 = func FTXT(" + iv() + ")";
        }
      // Branches and loops on conditions of any shape: If, one Elsif or
      // two, Else or not; Case on an Integer or a Decimal; While and Repeat with a
      // counter of their own (I3, which the body leaves alone) beside the
      // condition, after a Decimal total (its working form read by the
      // condition).
      case 60:
        switch (b.next(3)) {
          case 0:
            return "If " + cond(0) + " Then\n    " + d + " = " + d + " + " + iv() + "\n  Elsif " + cond(0) +
                   " Then\n    I1 = I1 + 1\n" + (b.next(2) ? "  Elsif " + cond(0) + " Then\n    I2 = I2 + 1\n" : "") +
                   (b.next(3) ? "  Else\n    " + d + " = " + d + " - " + paren(dc()) + "\n" : "") + "  Endif";
          case 1: {
            // When lists of Integer constants alone (with or without
            // Default), or with a Decimal and a variable, or of Integer
            // variables and expressions; after a When of eleven more or
            // not, so that those lists come past the twelve constants a
            // Case's memo holds.
            const int lists = b.next(3);
            const bool ints = lists == 0;
            std::string c = "Case " + (b.next(2) ? "mod(" + ix(1) + ", 5)" : any(1)) + "\n" +
                            (b.next(2) ? "  When 5, 6, 8, 9, 10, 11, 13, 14, 15, 16, -1\n    I1 = I1 + 3\n" : "") +
                            "  When 0, " +
                            paren(ic()) + "\n    I1 = I1 + 1\n  When " +
                            (ints        ? std::string("1, 2")
                             : lists == 1 ? paren(dc()) + ", 2, " + iv()
                                          : iv() + ", " + ix(1) + ", " + iv() + " - 1") + "\n    " + d +
                            " = " + d + " + 1\n";
            return c + (ints && b.next(2) ? "" : "  When Default\n    I2 = I2 + 1\n") + "  Endcase";
          }
          default:
            return d + " = " + d + " + " + paren(dc()) + "\n  If " + d + (b.next(2) ? " > " : " <= ") + dv() +
                   " Then\n    " + d + " = " + d + " - " + iv() + "\n  Endif";
        }
      case 61:
        if (b.next(2) != 0)
          return "I3 = 0\n  While I3 < 3 And (" + cond(0) + ")\n    I3 = I3 + 1\n    " + d + " = " + d +
                 " + I3\n  Wend";
        return "I3 = 0\n  Repeat\n    I3 = I3 + 1\n    " + d + " = " + d + " + " + paren(dc()) +
               "\n  Until I3 >= 3 Or (" + cond(0) + ")";
      // Quotients into Decimals and Integers (a quotient not whole into
      // an Integer), elements of two dimensions as targets.
      case 62:
        switch (b.next(6)) {
          case 0: return d + " = " + ix(1) + " / " + ix(1);
          case 1: return (i == "K" ? std::string("I1") : i) + " = " + ix(1) + " / " + ix(1);
          case 2: return "W(" + ix2(1, 3) + ", " + ix2(1, 4) + ") = " + ix(0);
          case 3: return "G(" + ix2(1, 2) + ", " + ix2(1, 3) + ") = " + any(0);
          case 4: return d + " = func QUOT(" + any(1) + ", " + ix(1) + ")";
          // A func's value that is two Integers' quotient: an Integer when
          // whole, else a Decimal (into an Integer, as its type stores it).
          default:
            return b.next(2) != 0 ? (i == "K" ? std::string("I2") : i) + " = func IQUO(" + ix(1) + ", " +
                                        ix(1) + ")"
                                  : d + " = " + d + " + func IQUO(" + iv() + ", " + paren(ic()) + ")";
        }
      // A body of many assignments, each its own instruction with its own
      // plan (more than one block of the unit's plans), and a variable
      // declared, used and killed at each turn (the plans reading it
      // made again at the next).
      case 63: {
        std::string r = "Integer KV\n  KV = KV + K\n  " + d + " = " + d + " + KV\n  Kill KV";
        for (int n = 10 + b.next(60); n > 0; --n)
          r += "\n  " + (n % 2 != 0 ? d + " = " + d + " + " + std::to_string(n) : i == "K" ? "I1 = I1 + " + std::to_string(n) : i + " = " + i + " - " + std::to_string(n));
        return r;
      }
      // Funcs of Integer arguments alone called just after a Decimal
      // total (its working form kept through the call): one writing the
      // caller's Decimals by name, a recursion holding its local through
      // the deeper call, one given an Integer by reference, one that
      // kills and declares again, or clears, a Decimal of its caller's on
      // some calls, one failing on some calls under its caller's Onerrgo
      // (and one whose End, first thing of its run, calls such a func);
      // the value of the one that kills a Decimal stored into that Decimal
      // (found again after the calls that declared it anew).
      case 64: {
        const std::string head = d + " = " + d + " + " + paren(dc()) + "\n  " + d + " = ";
        switch (b.next(6)) {
          case 0: return head + d + " - func GDW(" + iv() + ")";
          case 1: return head + "func HRQ(mod(" + iv() + ", 5)) + " + d;
          case 2: return head + d + " + func VIR(I2)";
          case 3: return head + d + " + func GKD(" + iv() + ")";
          case 4: return "D2 = func GKD(" + iv() + ")";
          default: return "Call OEG(" + iv() + ")";
        }
      }
      // A Decimal loop variable: constant, computed and negative steps of either
      // type, a bound read once though the body changes its variable,
      // the variable moved by the body, left by Break or Goto, a step the
      // value cannot take exactly near 32 digits, a bound or a body that fails.
      case 65: {
        // (o, which the body sums into, and the bound's D2 are never the
        // loop variable: the loops end within a few turns.)
        std::string v = b.next(4) == 0 ? "E(1)" : d, o = dv(), x = dv();
        if (o == v) o = "F(3)";
        const std::string lim = v == "D2" ? "D3" : "D2";
        switch (b.next(12)) {
          case 0: return "For " + v + " = 0.5 To 3 Step 0.75\n  Next";
          case 1: return "For " + v + " = " + x + " To " + x + " + 2 Step 0.25\n    " + o + " = " + o +
                         " + " + v + "\n  Next";
          case 2: return "For " + v + " = 3 To -1.5 Step -0.5\n    " + o + " = " + o + " - " + v + "\n  Next";
          case 3: return "For " + v + " = 0.125 To 7 Step " + (b.next(2) ? "2" : "abs(mod(I1, 3)) + 1") +
                         "\n    " + o + " = " + o + " + " + v + "\n  Next";
          case 4: return "For " + v + " = -1 To min(" + lim + ", 4) Step abs(" + dv() + ") + 0.25\n    " + lim +
                         " = " + lim + " - 1\n    " +
                         o + " = " + o + " + " + v + "\n  Next";
          case 5: return "For " + v + " = 2 To 0 Step -(abs(" + dv() + ") + 0.5)\n    If " + v +
                         " < 1 Then\n      Break\n    Endif\n    " + o + " = " + o + " + " + v + "\n  Next";
          case 6: return "For " + v + " = 0 To 4 Step 0.5\n    " + v + " = " + v + " + " + (b.next(2) ? "0.25" : "abs(I1)") +
                         "\n  Next";
          case 7: return "For " + v + " = 99999999999999999999999999999990 To 1e32 Step " +
                         (b.next(2) ? "0.5" : "3") + "\n  Next";
          // Left by Goto (its frame and the outer loop's still there), a
          // limit that fails where I1 is a multiple of 4 and lies below
          // the start where I1 is negative (never entered).
          case 8:
            if (after_loop) return "For " + v + " = " + x + " To " + x + " + 3 / mod(I1, 4)\n  Next";
            return "For " + v + " = " + x + " To " + x + " + 3 / mod(I1, 4) Step 0.5\n    " + o + " = " + o +
                   " + " + v + "\n    If " + v + " > " + x + " + 1 Then\n      Goto DONE\n    Endif\n  Next";
          // Never entered (the variable left at its start), up and down,
          // computed bounds of both types; a computed step of 0 where I1 is
          // a multiple of 3 (error 41).
          case 9: return "For " + v + " = " + x + " + 0.5 To " + x + "\n    " + o + " = " + o + " + 1\n  Next";
          case 10: {
            static const char* const kSteps[] = {"-0.25", "0.125", "mod(I1, 3) * 0.25"};
            return "For " + v + " = mod(I1, 3) To mod(I1, 3) + " + (b.next(2) ? "1" : "0.25") + " Step " +
                   kSteps[b.next(3)] + "\n    " + o + " = " + o + " + " + v + "\n  Next";
          }
          default: return "For " + v + " = 0.5 To 2 Step 0.5\n    " + o + " = " + o + " / (" + v + " - 1)\n  Next";
        }
      }
      // A run of statements of mixed kinds that the loop's pass goes
      // through from plan to plan: a Gosub, an If's chain, and an Integer
      // that overflows every few turns in the middle, under an Onerrgo of
      // the program whose handler resumes after it.
      case 66:
        return "Onerrgo OVF\n  I2 = I2 + K\n  Gosub BUMP\n  ZN = ZN * 9 + K\n  If ZN > 5000 Then\n    I3 = I3 + 1\n"
               "  Elsif ZN > 50 Then\n    I1 = I1 - 1\n  Endif\n  " + d + " = " + d + " + 0.25";
      // Arrays by reference: whole, a range of them, of lower bounds 0, 1
      // and 2 (R), taken by parameters of their own lower bounds or of the
      // argument's (a()), read and written at computed indexes (outside
      // the range on some calls: error 8 both ways), passed on, their
      // elements passed to funcs by value and by reference (changed
      // there); texts' lengths.
      case 67: {
        static const char* const kInts[] = {"T", "T(1..2)", "R", "R(3..5)"};
        static const char* const kDecs[] = {"E", "F", "F(5..8)", "E(1..2)"};
        if (b.next(3) == 0) return "Call ATXT(" + std::string(b.next(2) ? "A" : "A(1..2)") + ", " + iv() + ")";
        if (b.next(4) == 0) return "Call AOPN(" + std::string(kInts[b.next(4)]) + ", " + ix(1) + ")";
        return "Call AREF(" + std::string(kInts[b.next(4)]) + ", " + kDecs[b.next(4)] + ", " + ix(1) + ")";
      }
      // Decimals just summed (held in working form) given by name to a Call: a Value
      // parameter changed by the callee (its argument stays), an argument changed by name
      // and through a Variable parameter (at times the same Decimal as the Value one), a
      // callee failing on some calls (caught when the program set an Onerrgo) and calling
      // itself with its own Value parameter.
      case 68: {
        const std::string t = dv();
        return d + " = " + d + " + " + paren(dc()) + "\n  " + t + " = " + t + " - 0.25\n  Call VDN(" + d + ", " + t +
               ", " + iv() + ")";
      }
      // Totals of Decimal elements over an inner loop, a total held through
      // its For: a row of G at computed indexes into an element of E, times
      // a Decimal or less an element of F, up to a bound that reaches past
      // the row on some turns (error 8 both ways, resumed after OVF).
      case 69: {
        std::string t = "E(" + el() + ")";
        return d + " = " + d + " + 0.5\n  For I3 = 0 To mod(I2, 4)\n    " + t + " = " + t + " + G(mod(K, 2), I3)" +
               (b.next(2) ? " * " + dv() : " - F(" + ix(1) + ")") + "\n  Next\n  " + d + " = " + d + " + " + t;
      }
      // A run of mixed statements (as case 66's) under a tracer that
      // Commit switches on and off from within the run (on a statement the
      // loop's pass would step or jump over itself), a Return, and a Case
      // whose When value's plan reads what the Gosub just changed (the
      // While a few turns at most, whatever I2 was drawn as).
      case 70: {
        static const int kTraced[] = {0, ST_WEND, ST_NEXT, kOpAssign, ST_GOSUB, ST_RETURN, ST_CASE, ST_ENDIF};
        oracle_trace().opcode = kTraced[b.next(8)];
        return "Onerrgo OVF\n  Commit\n  Gosub BUMP\n  Case mod(K, 3)\n  When mod(I1, 3)\n    ZN = ZN * 9 + K\n"
               "  When 1\n    I3 = I3 + 1\n  Endcase\n  While I2 < K And I2 > K - 7\n    I2 = I2 + 2\n  Wend\n  If ZN > 500 Then\n"
               "    I3 = I3 - 1\n  Else\n    " + d + " = " + d + " + 0.25\n  Endif";
      }
      // A run of mixed statements (as case 70's) under a tracer that
      // Commit switches from within the run, with a variable declared at
      // each turn and killed at its end (the plans reading it made again),
      // an If's chain of an Elsif on texts and one on Integers, an If on
      // texts, a Case, Gosubs and an Integer that overflows now and then.
      case 72: {
        static const int kTraced[] = {0, ST_IF, ST_NEXT, kOpAssign, ST_GOSUB, ST_RETURN, ST_CASE, ST_ENDIF};
        oracle_trace().opcode = kTraced[b.next(8)];
        return "Onerrgo OVF\n  Commit\n  Integer KV\n  KV = I1 + K\n  Gosub BUMP\n  If KV > 40 Then\n"
               "    I3 = I3 + KV\n  Elsif S2 = \"ab\" Then\n    ZN = ZN * 9 + KV\n  Elsif mod(KV, 3) = 1 Then\n    " +
               d + " = " + d + " + KV\n  Else\n    I2 = mod(I2 + KV, 1000)\n  Endif\n  If S1 > S2 Then\n"
               "    I1 = I1 - 1\n  Endif\n  Case mod(KV, 4)\n  When 1\n    ZN = ZN * 9 + 1\n  When 2\n"
               "    Gosub BUMP\n  Endcase\n  Kill KV";
      }
      // A Call of six parameters of mixed kinds, its arguments in the
      // instruction's own records: an Integer by reference, beside it the
      // same one again (two aliases of one variable) or an element at a
      // computed index (past the array at times: error 8 both ways), values
      // and variables given to Value parameters the callee changes (their
      // arguments stay), a Decimal by reference; the callee also changes
      // its arguments by name.
      case 71: {
        const std::string p = i == "K" ? std::string("I2") : i;
        return "Call MIX6(" + p + ", " + (b.next(3) == 0 ? p : "T(" + ex() + ")") + ", " + any(1) + ", " +
               (b.next(2) ? dv() : dc()) + ", " + (b.next(2) ? d : "E(" + ex() + ")") + ", " + (b.next(2) ? iv() : ix(1)) + ")";
      }
      // Funcs whose arguments their caller's plan makes (sums, products, an element at a
      // computed index, past the array at times: error 8 both ways), beside variables
      // passed by reference and constants the call loads; in a condition; with a Decimal or
      // a func among them (the call evaluates them all then). The callee starts with
      // conditions of Integers and Decimals joined by And and Or in an Elsif chain.
      case 73: {
        const std::string t = i == "K" ? "I2" : i;
        switch (b.next(5)) {
          case 0: return d + " = " + d + " + func FCND(" + ix(1) + ", " + dv() + ", " + iv() + ")";
          case 1: return t + " = mod(" + t + " + func FCND(" + iv() + " * 3, " + dv() + ", T(" + ex() + ") - 1), 1000)";
          case 2:
            return "If func FCND(" + ix(1) + ", " + d + ", " + t + ") > " + ic() + " Then\n    " + d + " = " + d +
                   " + 1\n  Endif";
          case 3: return d + " = " + d + " - func FCND(K - 1, " + d + " * 2, func NEXTN(" + iv() + "))";
          default: return t + " = mod(" + t + " + func FCND(2, " + dv() + ", " + ic() + "), 1000)";
        }
      }
      // Locals declared in a While's and a Repeat's body, each turn.
      case 74:
        if (b.next(2) != 0)
          return "I3 = 0\n  While I3 < 3\n    Local Integer LW\n    Local Decimal LD\n    LW = LW + I3 + K\n"
                 "    LD = LD + LW * 0.5\n    " + d + " = " + d + " + LD\n    I3 = I3 + 1\n  Wend";
        return "I3 = 0\n  Repeat\n    Local Decimal LD\n    LD = LD + " + any(1) + "\n    I3 = I3 + 1\n    " + d + " = " +
               d + " - LD\n  Until I3 >= 2 Or LD > " + dv();
      // Variable parameters bound to elements at computed indexes (past
      // their array at times: error 8 both ways), beside the callee's
      // writes of those arrays by name; of two dimensions too.
      case 75:
        switch (b.next(4)) {
          case 0: return "Call VELM(T(" + ex() + "), E(" + ex() + "), " + ix(1) + ")";
          case 1: return "Call ADD(" + ix(1) + ", F(mod(" + ix(1) + ", 20)))";
          case 2: return "Call ACC(G(" + ix2(1, 2) + ", " + ix2(1, 3) + "), " + any(1) + ")";
          default: return "Call LTOT(T(" + ex() + ")) From \"LB\"";
        }
      // Decimals through arr, ar2, int and abs, compared with Integers
      // either way round.
      case 76:
        switch (b.next(3)) {
          case 0:
            return "If int(" + d + ") = " + d + " Then\n    I1 = I1 + 1\n  Elsif abs(" + d + ") < " + iv() +
                   " Then\n    " + d + " = " + d + " * 2\n  Elsif ar2(" + d + " * " + paren(ic()) + ") >= " + iv() +
                   " + 0.5 Then\n    I2 = I2 + 1\n  Endif";
          case 1: return d + " = ar2(" + d + " / " + dv() + ") + int(" + any(1) + ") - abs(" + iv() + " - " + d + ")";
          default:
            return (i == "K" ? std::string("I1") : i) + " = int(arr(" + any(1) + ", " + kStep[b.next(16)] + ")) + (" +
                   iv() + " > " + dv() + ")";
        }
      // Funcs inside conditions and inside sums, in an If and a While.
      case 77:
        switch (b.next(3)) {
          case 0:
            return "If func TWICE(" + d + ") > func NEXTN(" + iv() + ") + " + d + " Then\n    " + d + " = " + d +
                   " + func FMIX(" + iv() + ") * func NEXTN(" + iv() + ")\n  Endif";
          case 1:
            return "I3 = 0\n  While I3 < 3 And func NEXTN(I3) <= func FCND(" + ix(1) + ", " + dv() + ", " + iv() +
                   ")\n    I3 = I3 + 1\n    " + d + " = " + d + " - func TWICE(" + dv() + ") * 0.25\n  Wend";
          default:
            return d + " = " + d + " + func TWICE(" + d + ") - func FDSET(" + iv() + ") + func NEXTN(" + iv() + ") * 0.5";
        }
      // Gosubs within a Subprog and a Funprog: in a loop over a local, one
      // Gosub inside another, a recursion called from the Gosub's label.
      case 78:
        if (b.next(2) != 0) return "Call GSUB(" + iv() + ", " + d + ")";
        return d + " = " + d + " + func GFN(abs(mod(" + iv() + ", 4)))";
      default: return d + " = " + d + " + " + dc();
    }
  };
  std::string s = "#<TmrTL> @(#) 1.0.0.0 Oracle\n";
  s += "Integer I1, I2, I3, K, ZN\nDecimal D1, D2, D3\nInteger T(3), W(3, 4), R(2..5)\nDecimal E(3), F(20), G(2, 3)\n";
  s += "Char S1(12), S2(5), S3\nChar A(6)(3)\nS1 = " + tc() + "\nS2 = " + tc() + "\nU = \"\"\n";
  s += "I1 = " + ic() + "\nI2 = " + ic() + "\nI3 = " + ic() + "\n";
  s += "D1 = " + dc() + "\nD2 = " + dc() + "\nD3 = " + dc() + "\n";
  s += "For K = 1 To " + std::to_string(1 + b.next(40)) + "\n";
  int body = 1 + b.next(8);
  for (int k = 0; k < body; ++k) s += "  " + stmt() + "\n";
  s += "Next\nDONE\n";
  after_loop = true;
  int after = b.next(4);
  for (int k = 0; k < after; ++k) s += "  " + stmt() + "\n";
  s += "End\n";
  s += "BUMP\nI1 = I1 + K\nD2 = D2 + 0.5\nReturn\nOVF\nZN = K\nResume\n";
  s += "Subprog ADD(a, b)\nValue Integer a\nVariable Decimal b\nb = b + a\nEnd\n";
  s += "Subprog ACC(x, y)\nVariable Decimal x\nValue Decimal y\ny = y * 0.5\nx = x - y\nx += 0.25\nEnd\n";
  // Counted loops over a parameter by reference and over a local
  // variable of a call's class.
  s += "Subprog PASS(p, q)\nVariable Integer p\nVariable Decimal q\nCall ADD(p, q)\np = p + 1\n"
       "For p = p To p + 1\nNext\nCall ADD(p, E(1))\nEnd\n";
  s += "Subprog MORE(a, b)\nValue Integer a\nVariable Decimal b\nInteger w\nw = a * 2\n"
       "b = b - w\nFor w = 1 To mod(a, 3) + 1\n  b = b + w\nNext\nEnd\n";
  s += "Subprog TAPP(t)\nVariable Char t\nt = t + \"q\"\nt = mid$(t, 2, 9)\nEnd\n";
  s += "Subprog WIDE(QUANTITYABCD, QUANTITYABCE, QUANTITYABCF, QUANTITYABDD)\n"
       "Value Integer QUANTITYABCD\nVariable Decimal QUANTITYABCE\nValue Decimal QUANTITYABCF\n"
       "Variable Integer QUANTITYABDD\nQUANTITYABCE = QUANTITYABCE + QUANTITYABCD - QUANTITYABCF\n"
       "QUANTITYABDD = mod(QUANTITYABDD + QUANTITYABCD, 1000)\nEnd\n";
  s += "Subprog GRID(g, t, s)\nVariable Decimal g\nValue Integer t\nVariable Decimal s\n"
       "g(1, 2) = g(1, 2) + t + 0.5\ns = s + g(1, 2)\nt = 5\nEnd\n";
  s += "Subprog NOPAR\nI3 = I3 + 2\nD3 = D3 - 0.25\nEnd\n";
  s += "Subprog HALT(h)\nValue Integer h\nI2 = I2 + 1\nh = 100 / mod(h, 9)\nI2 = I2 + h\nEnd\n";
  s += "Subprog NINE(n1, n2, n3, n4, n5, n6, n7, n8, n9)\nValue Integer n1\nVariable Integer n2\n"
       "Variable Decimal n3\nValue Integer n4\nValue Decimal n5\nValue Decimal n6\n"
       "Value Decimal n7\nValue Integer n8\nVariable Decimal n9\n"
       "n2 = mod(n2 + n1 + n4 - n8, 1000)\nn3 = n3 + n5 - n6\nn9 = n9 + n7\nEnd\n";
  s += "Subprog MIX6(mp, mq, mr, ms, mt, mu)\nVariable Integer mp, mq\nValue Integer mr\nValue Decimal ms\n"
       "Variable Decimal mt\nValue Integer mu\nmp = mod(mp + mr, 1000)\nmq = mq + 1\nI3 = mod(I3 + mq - mp, 1000)\n"
       "mr = mr * 2\nms = ms * 3 + mr\nmt = mt + ms - mu\nmu = mu + 7\nD2 = D2 + mu\nEnd\n";
  s += "Funprog TWICE(x)\nValue Decimal x\nEnd x + x\n";
  s += "Subprog VDN(v, t, n)\nValue Decimal v\nVariable Decimal t\nValue Integer n\nv = v * 2 + t\nt = t + v\n"
       "D2 = D2 - 0.5\nIf mod(n, 5) = 3 Then\n  v = v / 0\nEndif\nIf mod(n, 3) = 1 Then\n  Call VDN(v, t, n - 1)\n"
       "Endif\nt = t - v / 4\nEnd\n";
  s += "Funprog QUOT(x, n)\nValue Decimal x\nValue Integer n\nEnd x / n\n";
  s += "Funprog IQUO(a, n)\nValue Integer a\nValue Integer n\nEnd a / n\n";
  s += "Funprog NEXTN(a)\nValue Integer a\nEnd a + 1\n";
  s += "Funprog FCND(n, d, m)\nValue Integer n\nValue Decimal d\nValue Integer m\nIf d > 1.5 And n < 4 Then\n"
       "  End n * 2 + m\nElsif n = 3 Or d < 0 Then\n  End n + 7\nElsif mod(m, 4) = 1 Then\n  End m - n\nEndif\nEnd n + m\n";
  s += "Subprog NOP\nI1 = I1 + K\nD1 = D1 + 0.5\nEnd\n";
  s += "Subprog NOPL\nI2 = I2 + clanbs([L], 1)\nIf mod(K, 3) = 0 Then\n  Integer W\n  W = K\n  I3 = I3 + W\nEndif\nD2 = D2 - K\nEnd\n";
  s += "Funprog ONE\nEnd K - 1\n";
  s += "Funprog MIXF(p, q)\nValue Integer p\nValue Integer q\nIf p > 30 Then\n  End q * 1073741824\nEndif\n"
       "If q < -20 Then\n  End T(q + 22)\nEndif\nEnd mod(p * 3, 7) - abs(q) + T(2) + min(p, q)\n";
  s += "Subprog TXS(a)\nValue Integer a\nS1 = S1 + \"x\"\nS1 = right$(S1, 5)\nD3 = D3 + a\nEnd\n";
  s += "Subprog TXN\nS2 = \"ab\" + S2\nS2 = left$(S2, 4)\nD2 = D2 - 0.25\nEnd\n";
  s += "Subprog ZREC\nIf ZN > 0 Then\n  ZN = ZN - 1\n  D3 = D3 + ZN\n  Call ZREC\nEndif\nEnd\n";
  s += "Funprog TLEN(t)\nValue Char t\nD2 = D2 + len(t) * 0.5\nEnd len(t) - 1\n";
  s += "Subprog TPICK(t)\nValue Char t\nIf t = \"ab\" Then\n  I1 = I1 + 1\nElsif t < S1 Then\n  I2 = I2 + 1\n"
       "Else\n  D1 = D1 + 0.5\nEndif\nEnd\n";
  // (VMIX's parameters named apart from the caller's variables, K and E
  // among them: such a name makes each call bind by the general checks.)
  s += "Subprog VMIX(vk, ve, vc)\nValue Integer vk\nValue Decimal ve\nValue Char vc\nvk = vk * 2 + len(vc)\n"
       "ve = ve * 3 + vk\nvc = vc + \"zz\"\nI2 = mod(I2 + vk + 100 / mod(len(vc), 5), 1000)\nD3 = D3 + ve\n"
       "S2 = vc\nEnd\n";
  s += "Funprog FGRD(n)\nValue Integer n\nIf n >= 7 Then\n  End \"HIGH\"\nElsif n < 2 Then\n  End \"LOW\"\n"
       "Elsif n = 4 Then\n  End S1\nEndif\nEnd \"MEDIUM\"\n";
  s += "Funprog FDGR(n)\nValue Integer n\nIf n >= 7 Then\n  End 2.5\nElsif n < 2 Then\n  End n * 0.25\n"
       "Elsif n = 4 Then\n  End D2\nEndif\nEnd 3\n";
  s += "Subprog CPICK(c)\nValue Integer c\nCase c\nWhen 1, 3\n  I1 = I1 + 1\nWhen 2\n  D1 = D1 + 0.25\n"
       "When Default\n  I2 = mod(I2 + c, 1000)\nEndcase\nEnd\n";
  s += "Subprog LOOPS(a)\nValue Integer a\na = mod(a, 9)\nRepeat\n  a = a - 1\n  D1 = D1 + a\nUntil a < 3\nWhile a > -2\n"
       "  a = a - 1\n  I2 = mod(I2 + 100 / mod(a, 4), 1000)\nWend\nEnd\n";
  s += "Subprog VELM(p, q, n)\nVariable Integer p\nVariable Decimal q\nValue Integer n\n"
       "T(abs(mod(n, 4))) = T(abs(mod(n, 4))) + 1\np = mod(p * 2 + n, 1000)\nq = q + p + E(1)\n"
       "E(abs(mod(n, 3))) = E(abs(mod(n, 3))) - 0.5\nq = q + 0.25\nEnd\n";
  s += "Subprog GSUB(a, b)\nValue Integer a\nVariable Decimal b\nLocal Integer w\nLocal Decimal z\n"
       "For w = 1 To abs(mod(a, 3)) + 1\n  Gosub GS1\nNext\nIf mod(a, 2) = 0 Then\n  Gosub GS2\nEndif\n"
       "b = b + z\nEnd\nGS1\nz = z + w * 0.5 + a\nI2 = mod(I2 + w, 1000)\nReturn\n"
       "GS2\nGosub GS1\nz = z * 2\nb = b - a\nReturn\n";
  s += "Funprog GFN(n)\nValue Integer n\nLocal Decimal r\nr = n * 0.5\nGosub GF1\nEnd r\n"
       "GF1\nIf n > 0 Then\n  r = r + func GFN(n - 1)\nEndif\nReturn\n";
  s += "Funprog DEEP(n)\nValue Integer n\nIf n <= 0 Then\n  End 0.5\nEndif\nEnd n + func DEEP(n - 1)\n";
  s += "Funprog SELF(n, m)\nValue Integer n\nValue Integer m\nIf n <= 0 Then\n  End m\nEndif\n"
       "End func SELF(n - 1, func SELF(n - 1, m)) + n\n";
  s += "Subprog SREC(b, a)\nVariable Decimal b\nValue Integer a\nIf a > 0 Then\n  Call SREC(b, func SRF(a))\n"
       "Endif\nb = b + a\nEnd\n";
  s += "Funprog SRF(x)\nValue Integer x\nCall SREC(D3, x - 2)\nEnd x - 1\n";
  s += "Funprog FLOOP(n)\nValue Integer n\nInteger w\nFor w = 1 To 3\n  If w = mod(n, 4) Then\n"
       "    End w * 2 + n\n  Endif\nNext\nEnd n - T(1)\n";
  s += "Subprog ENDG(a, b)\nValue Integer a\nVariable Decimal b\nb = b + a\nIf mod(a, 3) = 1 Then\n"
       "  Gosub ENDL\nEndif\nb = b + 0.5\nEnd\nENDL\nI3 = I3 + 1\nb = b + a\nEnd\n";
  s += "Funprog FMIX(n)\nValue Integer n\nIf mod(n, 2) = 0 Then\n  End n * 0.25\nEndif\nEnd n + 1\n";
  s += "Funprog FSET(n)\nValue Integer n\nI1 = I1 + n\nEnd I1 * 2\n";
  s += "Funprog FDSET(n)\nValue Integer n\nD2 = D2 + n * 0.25\nIf mod(n, 7) = 3 Then\n  D3 = D3 / 0\nEndif\nEnd D2 - n\n";
  s += "Funprog FFAIL(n)\nValue Integer n\nEnd 100 / mod(n, 3) + n\n";
  s += "Funprog FDCL(n)\nValue Integer n\nIf mod(n, 3) = 0 Then\n  Global Integer GW\n  GW = GW + n\nEndif\n"
       "End n - 1\n";
  s += "Funprog FTXT(n)\nValue Integer n\nIf n > 5 Then\n  End \"ab\"\nEndif\nEnd n\n";
  s += "Subprog LOCS(a)\nValue Integer a\nLocal Integer v\nLocal Decimal e, f\nv = v + mod(a, 50)\n"
       "e = e + v * 0.5 + f\nf = 1\nD1 = D1 + e\nI2 = mod(I2 + v, 1000)\nEnd\n";
  s += "Subprog LTXT(a, b)\nValue Integer a\nVariable Decimal b\nLocal Char c(4), e(0)\n"
       "Local Integer v1, v2, v3, v4, v5\nLocal Decimal w1, w2\nLocal Char f\nc = c + num$(a)\n"
       "e = e + \"ab\"\nf = f + c\nv1 = v1 + a\nv5 = v5 + v1 * 2\nw2 = w2 + v5 * 0.5 + w1\n"
       "If mod(a, 4) = 1 Then\n  Local Char c(abs(mod(a, 7)) + 1)\n  c = c + \"xyzxyzxyz\"\nEndif\n"
       "b = b + len(c) + len(e) * 10 + len(f) * 100 + w2\nEnd\n";
  s += "Subprog LARR(a, b)\nValue Integer a\nVariable Decimal b\nLocal Integer t(3), r(2..4)\n"
       "Local Decimal g(2, 3)\nLocal Char c(3)(4)\nLocal Integer v\nv = v + abs(mod(a, 3))\n"
       "t(v) = t(v) + a\nr(v + 2) = r(3) + a\ng(mod(v, 2), v) = g(1, 1) + a * 0.5\n"
       "c(v) = c(v) + num$(a)\nIf mod(a, 4) = 1 Then\n  Local Integer t(5)\n  t(4) = a\nEndif\n"
       "If mod(a, 3) = 2 Then\n  Local Decimal g(abs(mod(a, 4)) + 3, 3)\n  g(v, 2) = a\nEndif\n"
       "b = b + sum(t) * 2 + sum(r) + sum(g) + len(c(0)) + len(c(1)) * 10 + v\nEnd\n";
  s += "Funprog RBYR(n, acc, c)\nValue Integer n\nVariable Decimal acc\nConst Integer c\n"
       "acc = acc + n * 0.5 + c\nIf n > 0 Then\n  If mod(n, 2) = 0 Then\n"
       "    I3 = mod(I3 + func RBYR(n - 1, acc, c), 1000)\n  Else\n    Call ADD(n, acc)\n"
       "    acc = acc - func RBYR(n - 1, acc, n)\n  Endif\nEndif\nEnd n + c\n";
  s += "Subprog LTTC(h, k, t)\nValue Decimal h\nValue Integer k\nVariable Decimal t\n"
       "Local Decimal r, v\nr = 1 + (5.5 + k * 7.25) / 100 + v\nv = arr(h * r / 3, 0.01)\n"
       "t = t + v\nEnd\n";
  s += "Subprog LDIV(x, y)\nVariable Decimal x\nValue Decimal y\nLocal Decimal q\n"
       "q = arr(x / y, 0.01)\nx = x - q * y + q / 4\nEnd\n";
  s += "Subprog LDCL(a)\nValue Integer a\nLocal Integer v\nLocal Decimal e\nv = v + mod(a, 7)\n"
       "If mod(a, 3) = 0 Then\n  Local Integer z\n  z = v + 1\n  I2 = mod(I2 + z, 1000)\nEndif\n"
       "If mod(a, 5) = 0 Then\n  Local Decimal v\n  v = a * 0.5\nEndif\ne = e + v\nD1 = D1 + e\nEnd\n";
  s += "Subprog LMID(a)\nValue Integer a\nI2 = mod(I2 + a, 1000)\nLocal Integer I2\nI2 = mod(a, 7)\n"
       "Local Integer j\nFor j = 1 To mod(a, 3) + 1\n  Local Decimal w\n  w = w + I2 * 0.5 + j\n  D1 = D1 + w\nNext\n"
       "If mod(a, 4) = 1 Then\n  Local Decimal I2\n  I2 = a * 0.25\nEndif\nLocal Char c(3)\nc = c + num$(a)\n"
       "D2 = D2 + I2 + len(c)\nEnd\n";
  s += "Subprog LWHL(a, b)\nValue Integer a\nVariable Decimal b\nLocal Integer m\nm = abs(mod(a, 900)) + 1\n"
       "Local Integer s, c\nLocal Decimal e\nWhile m > 0\n  Local Integer d, q\n  d = mod(m, 10) + q\n  s = s + d\n"
       "  If d > 4 Then\n    Local Decimal h, p\n    h = h + d * 0.5 + p\n    c = c + 1\n    e = e + h\n  Endif\n"
       "  If mod(a + m, 7) = 3 Then\n    Local Decimal d\n    d = m * 0.25\n    e = e + d\n  Endif\n"
       "  If mod(m, 3) = 2 Then\n    b = b + e\n    Local Decimal e\n  Endif\n  m = int(m / 10)\nWend\n"
       "b = b + e + s * 2 + c\nEnd\n";
  s += "Subprog LRD(n, b)\nValue Integer n\nVariable Decimal b\nLocal Decimal q\nq = b * 0.5 + n\n"
       "If n > 2 Then\n  Call LRD(n - 1, D3)\nEndif\nIf n = 2 Then\n  Call LRD(1, q)\nEndif\n"
       "If n = 1 Then\n  Call ADD(n, q)\nEndif\nb = b + q / 4\nEnd\n";
  s += "Funprog LKIL(n)\nValue Integer n\nLocal Integer a, w\na = mod(n, 7)\nw = a * 3 + 1\n"
       "If mod(n, 3) = 0 Then\n  Kill [L]\n  Local Integer a, w\n  a = 2\n  w = a + 5\nEndif\n"
       "End func NEXTN(w * 2 - 1) + a\n";
  s += "Subprog LSEE(a)\nValue Integer a\nLocal Integer q\nq = mod(a, 9) + 1\nCall LPEEK(q)\n"
       "If mod(a, 4) = 1 Then\n  Kill q\n  Integer q\n  q = 7\n  Call LPEEK(q)\nEndif\n"
       "If mod(a, 4) = 0 Then\n  Kill [L]\n  Local Integer q\n  q = func NEXTN(5)\n  Call LPEEK(q)\nEndif\n"
       "D2 = D2 + q\nEnd\n";
  s += "Subprog LPEEK(p)\nValue Integer p\nLocal Integer q\nq = p + 1\nI2 = mod(I2 + q * 3, 1000)\nEnd\n";
  s += "Funprog LREC(n)\nValue Integer n\nLocal Integer v, w\nv = mod(n, 5)\nIf v > 0 Then\n"
       "  w = func LREC(n - 1)\nEndif\nEnd v + w\n";
  s += "Funprog LRTW(n)\nValue Integer n\nLocal Decimal s\nLocal Char t(4)\nt = chr$(65 + mod(n, 5)) + num$(n)\n"
       "s = n * 0.25 + D1\nIf n > 12 Then\n  End s\nEndif\ns = s + func LRTW(2 * n + 1) + func LRTW(2 * n + 2)\n"
       "If left$(t, 1) = \"B\" Then\n  s = s * 2\nEndif\nEnd s + len(t)\n";
  s += "Funprog LRBG(n)\nValue Integer n\nLocal Char u(70)\nLocal Decimal a, c\nLocal Integer w\n"
       "u = left$(\"abcdefghij\", n + 1) + num$(D2)\na = n * 1.5\nw = n * 3\nIf n > 0 Then\n"
       "  c = func LRBG(n - 1)\nEndif\nEnd a + c * 2 + w + len(u)\n";
  s += "Funprog LRAZ(n)\nValue Integer n\nLocal Integer v, w\nv = mod(n, 5)\nIf v > 0 Then\n"
       "  w = func LRAZ(n - 1) + v\nEndif\nIf mod(n, 2) = 1 Then\n  Raz v\nEndif\nEnd v + w\n";
  s += "Funprog LRQX(n)\nValue Integer n\nLocal Integer v\nv = mod(n, 4)\nIf v > 0 Then\n"
       "  v = func LRQX(n - 1) + v\nEndif\nIf mod(n, 2) = 0 Then\n  Assign \"LQ\" + \"X\" With v * 2\n"
       "  v = LQX + v\nEndif\nEnd v\n";
  s += "Funprog LRDC(n)\nValue Integer n\nLocal Integer v, w\nv = mod(n, 5)\nIf v = 2 Then\n"
       "  Local Decimal z\n  z = n * 0.5\n  D2 = D2 + z\nEndif\nIf v = 3 Then\n  Local Decimal w\n"
       "  w = n * 0.25\nEndif\nIf v > 0 Then\n"
       "  w = w + func LRDC(n - 1)\nEndif\nIf v = 4 Then\n  Local Integer y\n  y = w + 1\n"
       "  w = y * 2\nEndif\nEnd v + w\n";
  s += "Funprog LRKL(n)\nValue Integer n\nLocal Integer v, w\nv = mod(n, 6) + 1\nIf n > 0 Then\n"
       "  w = func LRKL(n - 1)\nEndif\nIf mod(n, 3) = 1 Then\n  Kill [L]\n  Local Integer v, w\n"
       "  v = 4\nEndif\nEnd v * 2 + w\n";
  s += "Funprog LERR(n)\nValue Integer n\nLocal Integer v\nIf mod(n + 1, 4) <> 0 Then\n"
       "  Onerrgo LTRAP\n"
       "Endif\nv = n + 1\nIf n > 0 Then\n  v = v + func LERR(n - 1)\nEndif\nEnd v + 100 / mod(n + 1, 4)\n"
       "LTRAP\nI2 = mod(I2 + v, 1000)\nEnd v * 3\n";
  s += "Subprog FREC(b, a)\nVariable Decimal b\nValue Integer a\nIf a > 0 Then\n"
       "  Call FREC(b, a - 1) From \"FZ\"\nEndif\nb = b + a * 2\nEnd\n";
  s += "Funprog GDW(n)\nValue Integer n\nD1 = D1 * 0.5 + n\nD2 = D2 - D1\nEnd D1 + D3\n";
  s += "Funprog HRQ(n)\nValue Integer n\nLocal Decimal q\nIf n > 0 Then\n  q = q + n * 0.75 + D2\n"
       "  q = q - func HRQ(n - 1)\nEndif\nEnd q\n";
  s += "Funprog VIR(i)\nVariable Integer i\ni = mod(i + 7, 1000)\nD3 = D3 + i\nEnd D3 * 0.5\n";
  s += "Funprog GKD(n)\nValue Integer n\nD2 = D2 + n\nIf mod(n, 4) = 1 Then\n  Kill D2\n"
       "  Global Decimal D2\nEndif\nIf mod(n, 4) = 2 Then\n  Raz D3\nEndif\nEnd D2 + 1\n";
  s += "Subprog OEG(a)\nValue Integer a\nOnerrgo OET\nD3 = D3 + 0.5\nD3 = D3 + func FEZ(a)\n"
       "D3 = D3 + func FEND(a)\nD1 = D1 + D3\nEnd\nOET\nI1 = mod(I1 + 1, 1000)\nResume\n";
  s += "Funprog FEZ(n)\nValue Integer n\nD3 = D3 * 2\nEnd D3 / mod(n, 3)\n";
  s += "Funprog FEND(n)\nValue Integer n\nIf n < -90 Then\n  End 0\nEndif\nEnd func FFAIL(n + 1) * 2 + func NEXTN(n)\n";
  s += "Subprog AREF(a, e, n)\nVariable Integer a(1..)\nVariable Decimal e(0..)\nValue Integer n\nInteger w\n"
       "For w = 1 To 2\n  a(w) = mod(a(w) + n * w, 1000)\n  e(abs(mod(n + w, 2))) = e(abs(mod(n + w, 2))) + a(mod(n, 2) + 1) * 0.5\n"
       "  If a(w) > e(1) Then\n    I2 = mod(I2 + a(w), 1000)\n  Endif\nNext\ne(abs(mod(n, 3))) = e(abs(mod(n, 3))) - a(1)\n"
       "Call AOWN(a, n)\nEnd\n";
  s += "Subprog AOPN(a, n)\nVariable Integer a()\nValue Integer n\nInteger w\nFor w = 1 To 2\n"
       "  a(2) = mod(a(2) + n * w, 1000)\n  I3 = mod(I3 + a(2), 1000)\nNext\nFor w = 1 To 3\n"
       "  I3 = mod(I3 + func NEXTN(a(abs(mod(n + w, 4)) + 1)), 1000)\n  D3 = D3 + func VIR(a(2))\n"
       "  D3 = D3 + func VIR(a(abs(mod(n * w, 3)) + 1))\nNext\n"
       "Call AOWN(a, n)\nEnd\n";
  s += "Subprog AOWN(b, n)\nVariable Integer b(5..)\nValue Integer n\nb(mod(n, 2) + 5) = b(mod(n, 2) + 5) - 1\n"
       "D3 = D3 + b(5) * 0.5 + b(6)\nEnd\n";
  s += "Subprog ATXT(c, n)\nVariable Char c()(0..)\nValue Integer n\n"
       "I2 = mod(I2 + len(c(abs(mod(n, 3)))) * 3 + len(c(1)), 1000)\nc(abs(mod(n, 3))) = c(abs(mod(n, 3))) + \"k\"\nEnd\n";
  return s;
}

// The runtime, once per process: true when it is ready.
inline bool oracle_ready() {
  static const bool ready = [] {
    if (!fuzz_memory() || !fuzz_files()) return false;
    const std::string& root = fuzz_folder("tmr_oracle_");
    if (root.empty()) return false;
    std::error_code ec;
    std::filesystem::create_directories(root + "/APP/TRT", ec);
    if (ec) return false;
    setenv("TMRDIR", root.c_str(), 1);
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    fld_set(0, "APP", "");
    set_prg_loader(kLoaderFiles);
    int v = 0, s = 0;
    if (set_test_classes(ClassOrder::kSession, &v, &s) < 0 || ini_nodes() < 0 ||
        ini_exec(nullptr) < 0)
      return false;
    exec_reg(ST_CALL, call_i);
    exec_reg(ST_VBCALL, call_i);
    exec_reg(ST_COMMIT, oracle_switch);
    ExecLoader l{prg_load, rls_prg, use_prg, lab_trc, set_chain, unit_result};
    exec_set_loader(&l);
    if (ini_evt() < 0) return false;
    raz_err();
    return true;
  }();
  return ready;
}

// The second process the programs call (LB): labels of parameters alone
// (the generated programs', ADD as FZ's with another body), and for the
// edge rows labels with leading locals, an error under Onerrgo and one
// left to the caller, and a call back into FZ's FBAK.
inline const char* oracle_library() {
  return "#<TmrTL> @(#) 1.0.0.0 Oracle library\nEnd\n"
         "Subprog LADD(a, b)\nValue Integer a\nVariable Decimal b\nb = b + a * 3 - 0.5\nEnd\n"
         "Subprog LTOT(n)\nVariable Integer n\nn = mod(n + 7, 1000)\nEnd\n"
         "Subprog ADD(a, b)\nValue Integer a\nVariable Decimal b\nb = b - a * 2 + 0.25\nEnd\n"
         "Subprog LLOC(a, b)\nValue Integer a\nVariable Decimal b\nLocal Integer w\nLocal Decimal z\n"
         "w = w + a\nz = z + 0.25\nb = b + w * 2 + z\nEnd\n"
         "Subprog LDIV(a, b)\nValue Integer a\nVariable Decimal b\nOnerrgo LDTRAP\nb = b + 6 / mod(a, 3)\n"
         "End\nLDTRAP\nb = b + 1000\nResume\n"
         "Subprog LBAK(a, b)\nValue Integer a\nVariable Decimal b\nb = b + a * 0.5\n"
         "Call FBAK(b, a) From \"FZ\"\nEnd\n"
         "Subprog LBAD(a, b)\nValue Integer a\nVariable Decimal b\nb = b + 6 / mod(a, 3)\nEnd\n";
}

// Compiles `text` into the process `name` of the application folder.
// False when it does not compile (or cannot be written for lack of
// memory).
inline bool oracle_compile_as(const std::string& text, const char* name) {
  CodeUnit* c = cmp_ctx();
  bool ok = false;
  if (cmp_text(text.c_str()) == 0 && ins_pass(c, 1) == 0) {
    cmp_unit_lines(c, 0);
    FileRef ref;
    std::string path = fuzz_folder("tmr_oracle_") + "/APP/TRT/" + name + ".tmr";
    ok = fn_build(ref, "", path.c_str(), "", "", "", nullptr) >= 0 &&
         wr_unit(ref, c, 't', 'L', "Oracle", "") == 0;
  }
  raz_ctx(c);
  raz_err();
  return ok;
}

// Compiles `text` into the process FZ (and, the first time, the second
// process LB). False as oracle_compile_as.
inline bool oracle_compile(const std::string& text) {
  static bool library = false;
  if (!library) {
    if (!oracle_compile_as(oracle_library(), "LB")) return false;
    library = true;
  }
  return oracle_compile_as(text, "FZ");
}

// What one run left.
struct OracleRun {
  int result = 0;
  int error = 0;
  std::string vars;  // the bytes of each variable of V, by name
};

// Runs process FZ from new classes, with the short ways on or off.
inline OracleRun oracle_run(bool short_ways) {
  static const char* const kNames[] = {"I1", "I2", "I3", "K", "D1", "D2", "D3", "T",
                                       "E",  "F",  "S1", "S2", "S3", "A", "U", "G", "ZN",
                                       "NV", "GW", "R"};
  OracleRun out;
  for (int c = 1; c <= kClassCount; ++c) del_class(c);
  int v = 0, s = 0;
  prc_test_reset();
  lab_test_reset();
  if (set_test_classes(ClassOrder::kSession, &v, &s) < 0) {
    out.result = -1000;
    return out;
  }
  raz_err();
  exec_short_ways(short_ways);
  ld_exec(&exec_master);  // (no tracer)
  oracle_trace().seen = 0;
  CodeUnit* u = nullptr;
  out.result = prg_load("FZ", &u);
  if (out.result >= 0) {
    out.result = call_lab(u, "", nullptr, kRunNewL, 0);
    rls_prg(u);
  }
  exec_short_ways(true);
  ld_exec(&exec_master);
  out.error = err_last();
  raz_err();
  out.vars += "traced" + std::to_string(oracle_trace().seen) + ";";
  for (const char* name : kNames) {
    VarDesc* d = nullptr;
    out.vars += name;
    if (fnd_var(v, name, &d) != 1) {
      out.vars += "-;";
      continue;
    }
    const uint8_t* p = adr_var(d, nullptr, 0);
    int n = d->ndims > 1 ? siz_var(d) : var_esize(d) * (d->ndims == 1 && d->dim > 1 ? d->dim : 1);
    if (p != nullptr) out.vars.append(reinterpret_cast<const char*>(p), static_cast<size_t>(n));
    out.vars += ";";
  }
  return out;
}

// Empty when both ways agree on the program just compiled, else what
// differs.
inline std::string oracle_diff() {
  OracleRun a = oracle_run(true);
  OracleRun b = oracle_run(false);
  std::string why;
  if (a.result != b.result)
    why += "result " + std::to_string(a.result) + " / " + std::to_string(b.result) + "; ";
  if (a.error != b.error)
    why += "error " + std::to_string(a.error) + " / " + std::to_string(b.error) + "; ";
  if (a.vars != b.vars) why += "variables differ; ";
  return why;
}

}  // namespace tmr::testkit
