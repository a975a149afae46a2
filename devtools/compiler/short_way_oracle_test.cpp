// short_way_oracle_test.cpp - the short ways against the general way on
// programs chosen for their edges (a Decimal total reaching 32 digits and
// the range check, a failing statement after sums, totals kept through
// calls and by-reference parameters) and on seeded random programs of the
// fuzz target's table.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "devtools/compiler/short_way_oracle_testkit.h"

namespace tmr {
namespace {

using testkit::oracle_compile;
using testkit::oracle_diff;
using testkit::oracle_run;

std::string program(const std::string& body) {
  return "#<TmrTL> @(#) 1.0.0.0 Oracle\n"
         "Integer I1, I2, I3, K\nDecimal D1, D2, D3\nInteger T(3)\nDecimal E(3), F(20)\n" +
         body +
         "End\nSubprog ADD(a, b)\nValue Integer a\nVariable Decimal b\nb = b + a\nEnd\n";
}

struct EdgeCase {
  const char* what;
  const char* body;
  int error;       // the error number both runs end with (0: none)
  const char* d1;  // D1's value at the end (null: not checked)
  int traced = 0;  // the opcode whose tracer Commit switches (0: the jumps at the branches' ends)
};

// Whether a run's variables hold `name` with the raw Decimal `value`.
bool holds_decimal(const testkit::OracleRun& run, const char* name, const char* value) {
  Decimal d;
  uint8_t raw[kDecRawSize];
  if (dcbasc(&d, value) < 0 || dcbraw(&d, raw) < 0) return false;
  std::string want = std::string(name) + std::string(reinterpret_cast<const char*>(raw), kDecRawSize) + ";";
  return run.vars.find(want) != std::string::npos;
}

TEST(ShortWayOracle, EdgesGiveTheGeneralWaysBytesAndErrors) {
  ASSERT_TRUE(testkit::oracle_ready());
  // More kept sums in a loop than a way's pool of memos holds (256): the
  // memos the first 200 sums ran in the second turn are taken again by the
  // branch's, before the third turn runs them.
  std::string wide = "For K = 1 To 3\n";
  for (int n = 1; n <= 200; ++n) wide += "  D1 = D1 + " + std::to_string(n) + "\n";
  wide += "  If K = 2 Then\n";
  for (int n = 1; n <= 100; ++n) wide += "    D2 = D2 + " + std::to_string(n) + "\n";
  wide += "  Endif\n  D3 = D1 + D2\nNext\nD1 = D1 * 10000 + D2\n";
  // Calls whose arguments hold variables while a func among them declares
  // globals: FDCL declares AW (before every name of the class, so that all
  // its descriptors move) when its argument is 3, GN forty globals (past the
  // room of the class's descriptors and data).
  auto declaring = [](const std::string& main) {
    return main +
           "End\nFunprog FDCL(n)\nValue Integer n\nIf n = 3 Then\n  Global Integer AW\nEndif\nEnd n\n"
           "Funprog GN(n)\nValue Integer n\nIf n = 3 Then\n  Global Integer A01, A02, A03, A04, A05, A06, A07, A08\n"
           "  Global Integer A09, A10, A11, A12, A13, A14, A15, A16, A17, A18, A19, A20, A21, A22, A23, A24\n"
           "  Global Integer A25, A26, A27, A28, A29, A30, A31, A32, A33, A34, A35, A36, A37, A38, A39, A40\n"
           "  Global Integer AB(2000)\nEndif\nEnd n\n"
           "Subprog PUT(n, m)\nValue Integer n\nValue Integer m\nD1 = D1 + n * m\nEnd\n"
           "Subprog PUTV(n, m)\nValue Integer n\nVariable Integer m\nm = m + n\nEnd\n"
           "Subprog PUTE(m, n)\nVariable Integer m\nValue Integer n\nm = m + n\nEnd\n"
           "Subprog P9(a, b, c, d, e, f, g, h, i)\nValue Integer a, b, c, d, e, f, g, h, i\nD1 = D1 + a * b\nEnd\n"
           "Subprog PUTD(t, m)\nVariable Integer t(func FDCL(K) - K + 3)\nVariable Integer m\nm = m + 1\nEnd\n"
           "Subprog PAD\n";
  };
  // `calls` three times for each K of 1 to 4 (I2 = K * 10), `tail` after
  // each K's calls, `last` after the loop.
  auto turns = [&declaring](const std::string& calls, const std::string& tail, const std::string& last) {
    return declaring("For K = 1 To 4\n  I2 = K * 10\n  For I3 = 1 To 3\n" + calls + "  Next\n" + tail + "Next\n" +
                     last);
  };
  const std::string after = turns("    Call PUT(func FDCL(K), I2)\n", "", "");
  const std::string before = turns("    Call PUT(I2, func FDCL(K))\n", "", "");
  const std::string nine = turns("    Call P9(I2, func FDCL(K), I1, I1, I1, I1, I1, I1, I1)\n"
                                 "    Call P9(func FDCL(K), I2, I1, I1, I1, I1, I1, I1, I1)\n", "", "");
  const std::string written =
      turns("    Call PUTV(func FDCL(K), I2)\n", "  D1 = D1 * 100 + I2\n", "D1 = D1 * 10 + AW\n");
  const std::string grown = turns("    Call PUTV(func GN(K), I2)\n", "  D1 = D1 * 100 + I2\n", "D1 = D1 * 10 + A01\n");
  const std::string dimmed = turns("    Call PUTD(T, I2)\n", "  D1 = D1 * 100 + I2\n", "D1 = D1 * 10 + AW\n");
  const std::string element = turns("    Call PUTE(T(I3 - 1), func FDCL(K))\n", "",
                                    "D1 = T(0) * 10000 + T(1) * 100 + T(2)\n");
  const std::string sorted = declaring("For K = 0 To 19\n  F(K) = 20 - K\nNext\nSorta func FDCL(3) F\n"
                                       "D1 = F(0) * 100 + F(2) + F(3) / 100\n");
  const std::string opened = declaring("For K = 0 To 19\n  F(K) = K\nNext\nInsa func FDCL(3) F\n"
                                       "D1 = F(2) * 10000 + F(3) * 100 + F(4)\n");
  const EdgeCase kCases[] = {
      {"more kept sums in a loop than the memos' pool holds", wide.c_str(), 0, "603005050"},
      {"a kept call's argument after a func that declares", after.c_str(), 0, "900"},
      {"a kept call's argument before a func that declares", before.c_str(), 0, "900"},
      {"nine arguments around a func that declares, in either order", nine.c_str(), 0, "1800"},
      {"a Variable parameter after a func that declares, written by its callee", written.c_str(), 0, "132639520"},
      {"a Variable parameter after a func that declares past the class's room", grown.c_str(), 0, "132639520"},
      {"an element by reference before a func that declares", element.c_str(), 0, "101010"},
      {"a parameter's dimension given by a func that declares", dimmed.c_str(), 0, "132333430"},
      {"a Sorta count given by a func that declares", sorted.c_str(), 0, "1820.17"},
      {"an Insa position given by a func that declares", opened.c_str(), 0, "20003"},
      // Decimal elements summed in loops, totals held through the For of
      // an inner loop: a grid by rows; a total past 32 digits mid-sum
      // (1e30 + 1.5 rounded at the 32nd digit); an element at a bad index
      // under an Onerrgo whose handler resumes after it.
      {"a grid of Decimal elements totalled by rows",
       "Decimal G(2, 3)\nFor I1 = 0 To 1\n  For I2 = 0 To 2\n    G(I1, I2) = I1 * 10 + I2 + 0.5\n  Next\nNext\n"
       "For I1 = 0 To 1\n  D2 = D2 + 1\n  E(I1) = 0\n  For I2 = 0 To 2\n    E(I1) = E(I1) + G(I1, I2)\n  Next\n"
       "  D1 = D1 + E(I1)\nNext\nD1 = D1 * 100 + E(1) + D2 / 100\n",
       0, "3934.52"},
      {"elements summed past 32 digits",
       "D1 = 999999999999999999999999999999\nF(0) = 0.25\nF(1) = 0.75\nF(2) = 1.5\nFor K = 0 To 2\n"
       "  D1 = D1 + F(K)\nNext\n",
       0, "1000000000000000000000000000002"},
      {"an element at a bad index under Onerrgo",
       "Onerrgo TRAP\nE(0) = 1.5\nE(1) = 2.25\nFor K = 0 To 4\n  D1 = D1 + E(K)\n  D2 = D2 + 1\nNext\n"
       "D1 = D1 * 100 + D2 * 10 + D3\nEnd\nTRAP\nD3 = D3 + 1\nResume\n",
       0, "427"},
      // Decimal loops: negative steps, a start and a limit at other scales
      // than the step's, a variable held in its slot before the For, a
      // limit and a bound changed by the body (read once, at the For).
      {"a Decimal loop of a negative step",
       "D2 = D2 + 7\nFor D2 = 3 To 0 Step -0.75\n  D1 = D1 + D2\nNext\nD1 = D1 * 100 + D2\n", 0, "749.25"},
      {"a Decimal loop from an integer down past a limit between its steps",
       "For D2 = 10 To 1.5 Step -2.25\n  D1 = D1 + D2\nNext\nD1 = D1 * 100 + D2\n", 0, "2651"},
      {"loops whose bounds change in their bodies",
       "D3 = 2\nI2 = 3\nE(0) = 0.5\nE(1) = 1.25\nE(2) = 2\nFor K = 1 To I2\n  D1 = D1 + E(mod(K, 3))\n"
       "  I2 = I2 + 5\nNext\nFor D2 = 0 To D3 Step 0.5\n  D1 = D1 + D2\n  D3 = D3 - 1\nNext\n"
       "D1 = D1 * 100 + I2 + D3\n",
       0, "890"},
      // Inner loops entered at every turn of an outer one: never entered
      // (the variable left at its start), a limit read once though the body
      // changes what it reads, the variable moved by the body, steps down,
      // left by Break, the same variable's loop in a Gosub, a step of 0 and
      // a bound that fails at a later entry, an Integer up to a quotient,
      // Decimal loops of computed bounds and one never entered.
      {"inner loops never entered", "For K = 1 To 3\n  For I2 = K + 1 To K\n    D1 = D1 + 1\n  Next\n"
       "  D1 = D1 * 10 + I2\nNext\n", 0, "234"},
      {"an inner limit read once at each entry",
       "I1 = 3\nFor K = 1 To 2\n  For I2 = 1 To I1\n    I1 = I1 + 1\n    D1 = D1 + 1\n  Next\nNext\n"
       "D1 = D1 * 100 + I1\n", 0, "912"},
      {"an inner loop's variable moved by its body",
       "For K = 1 To 2\n  For I2 = 1 To 10\n    I2 = I2 * 3\n    D1 = D1 + 1\n  Next\n  D1 = D1 * 100 + I2\nNext\n",
       0, "21513"},
      {"an inner loop's variable read by its own bounds",
       "I2 = 5\nFor K = 1 To 2\n  For I2 = I2 - 4 To I2\n    D1 = D1 + 1\n  Next\nNext\nD1 = D1 * 100 + I2\n", 0,
       "1007"},
      {"inner loops stepping down from computed bounds",
       "For K = 1 To 2\n  For I2 = K + 3 To K Step -2\n    D1 = D1 * 10 + I2\n  Next\nNext\n", 0, "4253"},
      {"inner loops left by Break",
       "For K = 1 To 3\n  For I2 = 1 To 5\n    If I2 = K Then\n      Break\n    Endif\n    D1 = D1 + 1\n  Next\nNext\n"
       "D1 = D1 * 10 + I2\n", 0, "33"},
      {"an inner loop's variable stepped by a loop in a Gosub",
       "For K = 1 To 2\n  For I2 = 1 To 2\n    Gosub INNER\n    D1 = D1 * 10 + I2\n  Next\nNext\n"
       "D1 = D1 * 100 + D2\nEnd\nINNER\nFor I2 = 5 To 6\n  D2 = D2 + I2\nNext\nReturn\n", 0, "7722"},
      {"an inner step of 0 at the second entry",
       "I1 = 1\nFor K = 1 To 2\n  For I2 = 1 To 2 Step I1\n    D1 = D1 + 1\n  Next\n  I1 = 0\nNext\n", 41, "2"},
      {"an inner bound failing at the second entry",
       "I1 = 2\nFor K = 1 To 2\n  For I2 = 1 To 6 / I1\n    D1 = D1 + 1\n  Next\n  I1 = 0\nNext\n", 53, "3"},
      {"an inner Integer loop up to a quotient",
       "For K = 1 To 2\n  For I2 = 1 To 7 / 2\n    D1 = D1 + I2\n  Next\nNext\nD1 = D1 * 10 + I2\n", 0, "124"},
      {"inner Decimal loops of computed bounds",
       "For K = 1 To 2\n  For D2 = K / 2 To K Step 0.25\n    D1 = D1 + D2\n  Next\nNext\nD1 = D1 * 100 + D2\n", 0,
       "977.25"},
      {"a Decimal loop whose sum the working form cannot make, its variable read after it",
       "D2 = 99999999999999999999999999999999\nD3 = -7\nFor K = 1 To 2\n  For D1 = 2 To 0 Step -(abs(D2) + 0.5)\n  Next\n"
       "  D3 = D1\nNext\nD1 = D3 + 99999999999999999999999999999990\n", 0, "-8"},
      {"a Decimal loop whose limit has more places than its step",
       "For D2 = 0 To 1.125 Step 0.5\n  D1 = D1 + D2\nNext\nD1 = D1 * 100 + D2\n", 0, "151.5"},
      {"inner Decimal loops never entered",
       "For K = 1 To 2\n  For D2 = K + 0.5 To K Step 0.5\n    D1 = D1 + 1\n  Next\n  D1 = D1 * 10 + D2\nNext\n", 0,
       "17.5"},
      // Decimal loops entered again: their memo lost in the body (a
      // declaration: the general Next goes on from the bounds kept in
      // working form), a limit failing at the second entry under Onerrgo
      // (the variable not yet given its start), left by Goto three times
      // (their frames left there), and one in a func, its locals new at
      // each call.
      {"an inner Decimal loop whose memo a declaration in its body loses",
       "For K = 1 To 2\n  For D2 = 0.5 To 1.75 Step 0.25\n    If D2 = 1 Then\n      Kill D3\n      Decimal D3\n"
       "    Endif\n    D1 = D1 + D2\n  Next\nNext\nD1 = D1 * 100 + D2\n",
       0, "1352"},
      {"an inner Decimal loop's limit failing at its second entry under Onerrgo",
       "Onerrgo TRAP\nI1 = 2\nFor K = 1 To 2\n  For D2 = 0.5 To 3 / (I1 * 2 - K * 2) Step 0.5\n    D1 = D1 + D2\n"
       "  Next\nNext\nD1 = D1 * 100 + D2 * 10 + D3\nEnd\nTRAP\nD3 = D3 + 1\nResume\n",
       0, "321"},
      {"a Decimal loop left by Goto and entered again",
       "AGAIN\nK = K + 1\nFor D2 = K * 2 To 20 Step 0.5\n  If D2 > K * 2 + 0.75 Then\n    Goto OUT\n  Endif\n"
       "  D1 = D1 + D2\nNext\nOUT\nIf K < 3 Then\n  Goto AGAIN\nEndif\nD1 = D1 * 100 + D2\n",
       0, "2557"},
      {"a Decimal loop in a func whose caller takes its result in working form",
       "For K = 1 To 3\n  D1 = D1 + func FDL(K) * 2\nNext\nEnd\n"
       "Funprog FDL(n)\nValue Integer n\nDecimal s, x\nFor x = 0.5 To n Step 0.5\n  s = s + x\nNext\nEnd s + 0.25\n"
       "Subprog PAD\n",
       0, "35.5"},
      // Events between two runs of the caller's kept plans: a process
      // loaded, a callee declaring a global; and a recursion deeper than
      // the nesting the flat way runs in (its plans left to the general
      // way there, kept above).
      {"a process loaded between two runs of the caller's kept plans",
       "For K = 1 To 4\n  D1 = D1 + K\n  If K = 3 Then\n    Call LADD(K, D2) From \"LB\"\n  Endif\n"
       "  D1 = D1 + D2\nNext\n",
       0, "27"},
      {"a callee declaring a global between two runs of the caller's kept plans",
       "For K = 1 To 4\n  D1 = D1 + K\n  Call GD(K)\n  D1 = D1 + I1\nNext\nEnd\n"
       "Subprog GD(a)\nValue Integer a\nIf a = 2 Then\n  Global Integer GZ\n  GZ = 5\nEndif\nI1 = I1 + a\nEnd\n"
       "Subprog PAD\n",
       0, "30"},
      // A callee whose local has the name of its caller's, called again
      // after the caller killed its local and declared it again, and
      // after it killed its class (list L written again) and declared it.
      {"a callee's local of its caller's local's name",
       "For K = 1 To 4\n  Call LSEE(K)\nNext\nD1 = I2 * 1000 + D2\nEnd\n"
       "Subprog LSEE(a)\nValue Integer a\nLocal Integer q\nq = a * 10\nCall LPEEK(q)\n"
       "If a = 3 Then\n  Kill q\n  Integer q\n  q = 7\n  Call LPEEK(q)\nEndif\n"
       "If a = 2 Then\n  Kill [L]\n  Local Integer q\n  q = 21\n  Call LPEEK(q)\nEndif\nD2 = D2 + q\nEnd\n"
       "Subprog LPEEK(p)\nValue Integer p\nLocal Integer q\nq = p + 1\nI2 = I2 + q\nEnd\nSubprog PAD\n",
       0, "134078"},
      // Calls of one label made again and again, each after a call that changed what the next
      // one finds: its local killed, then its class; an Onerrgo set in the callee's level and
      // trapped there; an element passed by reference at another index each turn and passed on;
      // an argument's func calling the same label; a recursion through a Variable parameter.
      // KL: D2 = 3 + 6 + 9 + 12 + 15, D3 = 50. OE: D2 = 1 + .. + 5, two traps. INCE: T(1) = 2 + 5,
      // T(2) = 3 + 6, T(0) = 4 + 7. VIA: I1 = 1 + .. + 4, I2 = 10 + .. + 40. DOWN(n): n * (n + 1).
      {"a callee's local killed at one call and its class at another",
       "For K = 1 To 5\n  Call KL(K, D2)\nNext\nD1 = D2 * 100 + D3\nEnd\n"
       "Subprog KL(a, b)\nValue Integer a\nVariable Decimal b\nLocal Integer q\nq = a * 2\nb = b + a + q\n"
       "If a = 2 Then\n  Kill q\nEndif\nIf a = 4 Then\n  Kill [L]\n  Local Integer q\n  q = 50\n  D3 = D3 + q\nEndif\n"
       "End\nSubprog PAD\n",
       0, "4550"},
      {"a callee setting Onerrgo at every other call",
       "For K = 1 To 5\n  Call OE(K)\n  D1 = D1 + 1\nNext\nD1 = D1 * 10000 + D2 * 100 + D3\nEnd\n"
       "Subprog OE(a)\nValue Integer a\nIf mod(a, 2) = 0 Then\n  Onerrgo OTRAP\n  D2 = D2 + E(a + 2)\nEndif\n"
       "D2 = D2 + a\nEnd\nOTRAP\nD3 = D3 + 10\nResume\nSubprog PAD\n",
       0, "51520"},
      {"an element by reference at another index each call, passed on",
       "For K = 1 To 6\n  Call INCE(T(mod(K, 3)), K)\nNext\nD1 = T(0) * 10000 + T(1) * 100 + T(2)\nEnd\n"
       "Subprog INCE(x, n)\nVariable Integer x\nValue Integer n\nCall INCV(x, n)\nx = x + 1\nEnd\n"
       "Subprog INCV(y, m)\nVariable Integer y\nValue Integer m\ny = y + m\nEnd\nSubprog PAD\n",
       0, "110709"},
      {"an argument's func calling the label of the call",
       "For K = 1 To 4\n  Call ADDQ(func VIA(K), I1)\nNext\nD1 = I1 * 100 + I2\nEnd\n"
       "Funprog VIA(n)\nValue Integer n\nCall ADDQ(n * 10, I2)\nEnd n\n"
       "Subprog ADDQ(a, b)\nValue Integer a\nVariable Integer b\nb = b + a\nEnd\nSubprog PAD\n",
       0, "1100"},
      {"a recursion by Call through a Variable parameter",
       "For K = 1 To 4\n  Call DOWN(K, I1)\nNext\nD1 = I1\nEnd\n"
       "Subprog DOWN(n, s)\nValue Integer n\nVariable Integer s\nLocal Integer t\nt = n\ns = s + t\n"
       "If n > 1 Then\n  Call DOWN(n - 1, s)\nEndif\ns = s + t\nEnd\nSubprog PAD\n",
       0, "40"},
      // A func called by the evaluator with an argument reading a total
      // the loop holds in working form: the total is assigned the func's
      // value, then read again (the third call is the kept one).
      {"a func of a held total called by the evaluator in a loop",
       "D2 = 0.0000001\nFor K = 1 To 3\n  D2 = func TWICE(D3 * D2)\n  D2 = D2 + K\n  D2 = D2 + D2\nNext\n"
       "D1 = D2\nEnd\nFunprog TWICE(x)\nValue Decimal x\nEnd x + x\nSubprog PAD\n",
       0, "6"},
      // A func that changes a variable, called after a min over that
      // variable, in a condition the flat way leaves to the evaluator in
      // its first turn (a Decimal past 64 bits): the func runs once a turn.
      {"a func after a min of the variable it changes",
       "D2 = 99999999999999999999999999999999\nI1 = 7\nFor K = 1 To 3\n"
       "  If (min(I1, 5) >= func LESS3(0)) Or (D2 > 0) Then\n    I1 = I1 + 1\n  Endif\nNext\nD1 = I1\n"
       "End\nFunprog LESS3(n)\nValue Integer n\nI1 = I1 - 3\nEnd I1 * 2 + n\nSubprog PAD\n",
       0, "1"},
      {"a recursion deeper than the flat way's nesting", "D1 = func DP(120)\nEnd\n"
       "Funprog DP(k)\nValue Integer k\nIf k < 1 Then\n  End 0\nEndif\nEnd func DP(k - 1) + k\nSubprog PAD\n",
       0, "7260"},
      // Conditions at a call's start decided from the kept plans: a comparison whose variable
      // is declared again a Decimal between two calls; an Elsif chain whose second condition
      // reads an element outside its array (the If's executor raises the error).
      {"a comparison at a call's start whose variable is declared again a Decimal",
       "For K = 1 To 4\n  Call CMP\n  If K = 2 Then\n    Kill I3\n    Decimal I3\n    I3 = 2.5\n  Endif\nNext\nEnd\n"
       "Subprog CMP\nIf I3 < 2 Then\n  D1 = D1 * 10 + K\nElse\n  D1 = D1 * 10 + 9\nEndif\nEnd\nSubprog PAD\n",
       0, "1299"},
      {"an Elsif chain at a call's start whose second condition fails",
       "For K = 1 To 4\n  Call LADR\nNext\nEnd\nSubprog LADR\nIf K < 2 Then\n  D1 = D1 + 1\nElsif T(K) > 5 Then\n"
       "  D1 = D1 + 100\nElsif K = 2 Then\n  D1 = D1 + 10\nEndif\nEnd\nSubprog PAD\n",
       8, "11"},
      // Funcs whose Integer arguments their caller's plan makes: one read after an
      // earlier func of the same sum changed it, a recursion of two made beside one by
      // reference (its body starting with an If and an Elsif), an element outside its
      // array under an Onerrgo whose handler resumes after it, a sum past 32 bits.
      {"a func's argument read after an earlier func changed it",
       "For K = 1 To 3\n  I1 = K\n  D1 = D1 * 100 + func SETI(I1) + func INC(I1 + 1)\nNext\nEnd\n"
       "Funprog SETI(n)\nValue Integer n\nI1 = I1 + n\nEnd I1 * 2\nFunprog INC(a)\nValue Integer a\nEnd a + 1\n"
       "Subprog PAD\n",
       0, "81420"},
      {"a recursion of made arguments beside one by reference",
       "D1 = func FB(12, 3, D2)\nD1 = D1 * 1000 + D2\nEnd\nFunprog FB(k, s, t)\nValue Integer k\nValue Integer s\n"
       "Variable Decimal t\nIf k < 2 Then\n  t = t + 1\n  End k * s\nElsif k = 2 Then\n  t = t + 1\n  End s\nEndif\n"
       "End func FB(k - 1, s, t) + func FB(k - 2, s, t)\nSubprog PAD\n",
       0, "432144"},
      {"a func's argument outside its array under Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 4\n  D1 = D1 + func INC(T(K) + 1)\n  D2 = D2 + 1\nNext\n"
       "D1 = D1 * 100 + D2 * 10 + D3\nEnd\nTRAP\nD3 = D3 + 1\nResume\nFunprog INC(a)\nValue Integer a\nEnd a + 1\n"
       "Subprog PAD\n",
       0, "442"},
      {"a func's argument past 32 bits", "I1 = 2147483647\nD1 = 5 + func INC(I1 + 1)\nEnd\n"
       "Funprog INC(a)\nValue Integer a\nEnd a + 1\nSubprog PAD\n", 13, nullptr},
      // Funcs whose End of a value follows their parameters at once (or an assignment): a Decimal
      // stored by an Integer func assignment, a value that fails under the caller's Onerrgo (its
      // handler resumes after the statement), a text, and a recursion through such a func and
      // another whose End follows an If.
      {"a func's whole Decimal value into an Integer",
       "For K = 1 To 4\n  I1 = func DB(K)\n  I2 = I2 + I1\nNext\nD1 = I2\nEnd\n"
       "Funprog DB(n)\nValue Integer n\nEnd n * 2.5 - n * 0.5\nSubprog PAD\n",
       0, "20"},
      {"a func's End failing under the caller's Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 4\n  D1 = D1 + func INV(K)\n  D2 = D2 + 1\nNext\n"
       "D1 = D1 * 100 + D2 * 10 + D3\nEnd\nTRAP\nD3 = D3 + 1\nResume\nFunprog INV(n)\nValue Integer n\n"
       "I3 = n - 2\nEnd 12 / I3\nSubprog PAD\n",
       0, "641"},
      {"a func's text value",
       "Char C1(8)\nFor K = 8 To 11\n  C1 = func CODE(K)\n  I2 = I2 * 10 + len(C1)\nNext\nD1 = I2\nEnd\n"
       "Funprog CODE(x)\nValue Integer x\nEnd \"C\" + num$(x)\nSubprog PAD\n",
       0, "2233"},
      {"a recursion through an End of calls and an End after an If", "D1 = func EV(6)\nEnd\n"
       "Funprog EV(k)\nValue Integer k\nIf k = 0 Then\n  End 1\nEndif\nEnd func OD(k - 1) * 2\n"
       "Funprog OD(k)\nValue Integer k\nEnd func EV(k) + k * 3\nSubprog PAD\n",
       0, "406"},
      {"a recursion whose If ends in either way, of a Decimal and of an Integer",
       "D1 = func HV(5)\nEnd\nFunprog HV(k)\nValue Integer k\nIf k > 0 Then\n  End func HV(k - 1) * 3 + 0.5\n"
       "Else\n  End k + 2\nEndif\nEnd 0\nSubprog PAD\n",
       0, "546.5"},
      {"a total past 32 digits rounds", "D1 = 99999999999999999999999999999990\n"
                                        "For K = 1 To 20\n  D1 = D1 + K\n  D2 = D2 - 0.5\nNext\n", 0, nullptr},
      {"a total past the range check", "D1 = 9.99999999999999e79\nD2 = 1e78\n"
                                       "For K = 1 To 30\n  D1 = D1 + D2\nNext\n", 13, nullptr},
      {"small totals in working form", "D1 = 0.5\nFor K = 1 To 1000\n  D1 = D1 + K\n  D2 += 0.01\n"
                                       "  D3 = D3 - D1\nNext\n", 0, "500500.5"},
      {"a failing statement after sums", "D1 = 0.5\nFor K = 1 To 5\n  D1 = D1 + K\n  D2 = D1 / D3\nNext\n",
       -1, "1.5"},
      {"a total read by the general way", "For K = 1 To 9\n  D1 = D1 + K\n  E(1) = D1 * 2\n"
                                          "  D2 = D2 + D1\nNext\n", 0, "45"},
      {"a total given by reference", "D1 = 0.25\nFor K = 1 To 9\n  D1 = D1 + K\n  Call ADD(K, D1)\n"
                                     "  D1 -= 0.125\nNext\n", 0, "89.125"},
      {"a total of itself", "D1 = 1.5\nFor K = 1 To 60\n  D1 = D1 + D1\nNext\n", 0, nullptr},
      {"built-ins in operand position", "I2 = 20\nFor K = 1 To 40\n"
                                        "  I1 = max(0, I1 - abs(mod(K, 9) - 4), mod(K, 8)) + min(K, 7, I2)\n"
                                        "  I3 = mod(I3 * 31 + I1 * 7 + 3, 1000003)\n"
                                        "  I2 = min(max(I2 - 1, -K), mod(-K, 4) + 25, 30)\nNext\n", 0, nullptr},
      {"the product -2147483648", "I1 = -65536\nD1 = I1 * 32768 - 1\nI2 = I1 * 32768\n", 0,
       "-2147483649"},
      {"an element target out of range", "For K = 1 To 5\n  T(K) = T(K - 1) + K\nNext\n", 8, nullptr},
      {"an Integer product past 32 bits", "I1 = 2147483647\nFor K = 1 To 3\n"
                                          "  D1 = (I1 - K) * 2 + 1\n  I2 = (I1 - K) * 2 + 1\nNext\n",
       -1, "4294967293"},
      {"nested Decimal products that round", "D1 = 1.5\nD2 = 0.25\nFor K = 1 To 60\n"
                                             "  D1 = (D1 + D2 * 2) - (D2 - 0.25) * 3 + K * D1\nNext\n",
       13, nullptr},
      {"Decimal elements of mixed expressions", "For K = 1 To 30\n"
                                                "  E(mod(K, 3)) = E(mod(K, 3)) + K * 0.01 - mod(K, 7)\n"
                                                "  D1 = D1 - E(mod(K, 3)) * 2\nNext\n", 0, "933.7"},
      {"operands taken by their steps, beside stacked ones", "For K = 1 To 5\n"
                                                             "  D1 = D1 + K * 0.01 - mod(K, 7)\n"
                                                             "  D2 = 0.5 * (K + 1) - D1\nNext\nD1 = D1 + D2\n",
       0, "3"},
      {"Integers and Decimals on either side", "D2 = 0.25\nI1 = 3\nFor K = 1 To 9\n"
                                               "  D1 = K - D2 * 2 + (I1 - D2) - (D2 - K) * K\n"
                                               "  D2 = 1 + D2 + K * D2\nNext\n",
       0, nullptr},
      // (Each sum its own plan: more than one block of the unit's plans.)
      {"many plans and a variable killed at each turn",
       "For K = 1 To 30\n  Integer KV\n  KV = KV + K\n  D1 = D1 + KV\n  Kill KV\n  D1 = D1 + 1\n"
       "  D2 = D2 + 2\n  D3 = D3 + 3\n  I1 = I1 + 4\n  D1 = D1 - 5\n  D2 = D2 - 6\n  D3 = D3 - 7\n"
       "  I2 = I2 + 8\n  D1 = D1 + 9\n  D2 = D2 + 10\n  D3 = D3 + 11\n  I3 = I3 + 12\n  D1 = D1 + 13\n"
       "  D2 = D2 + 14\n  D3 = D3 + 15\n  I1 = I1 - 16\nNext\n",
       0, "1005"},
      {"working forms seen by other statements",
       "D1 = 0.5\nFor K = 1 To 30\n  D1 = D1 * 1.5 + E(mod(K, 3))\n  E = D1 - K\n"
       "  If D1 > 100 Then\n    D1 = D1 - 100\n  Endif\n  Call ADD(K, E(1))\n  D2 = E(0) + E\n"
       "  D3 = D3 + E(1)\nNext\n",
       0, nullptr},
      {"more elements than working forms", "For K = 1 To 200\n"
                                           "  F(mod(K * 7, 20)) = F(mod(K * 7, 20)) + K * 0.5\n"
                                           "  F(mod(K, 20)) = F(mod(K * 3, 20)) - F(mod(K, 20)) * 2\n"
                                           "  D1 = D1 + F(mod(K, 20))\nNext\n",
       0, nullptr},
      // Loops entered at every turn with totals held in working form: a
      // Decimal loop variable whose total was just summed, of Integer
      // bounds (stored by the general way: its slot written back first),
      // an element at an index read from a total, and a start read
      // through its slot beside a limit of the general way's.
      {"inner loops over totals held in working form",
       "D1 = 0.5\nFor K = 1 To 6\n  D2 = D2 + K\n  For D2 = K To 9 Step 2\n  Next\n  D3 = D3 + D2\n"
       "  For T(mod(int(D3), 3)) = 1 To 2\n  Next\n  I2 = I2 * 4 + T(0) + T(2) * 2\n  T(0) = 0\n  T(2) = 0\n"
       "  D1 = D1 + 1.25\n  For I3 = int(D1) To sqr(D1) * 2\n    I1 = I1 + I3\n  Next\nNext\n"
       "D1 = D1 * 1000 + I1 + D3 + I2\n",
       0, "15444"},
      {"a value list of a total held in working form",
       "For K = 1 To 3\n  D1 = D1 + K\n  For D2 = D1, D1 * 2\n    D3 = D3 + D2\n  Next\nNext\nD1 = D3\n", 0, "30"},
      {"loops moved in their bodies, empty and left", "For K = 1 To 20\n  K = K + 1\n"
                                                      "  For I3 = 1 To K\n  Next\n  I1 = I1 + I3\nNext\n"
                                                      "For K = 1 To 9\n  If K = 4 Then\n    Goto DONE\n"
                                                      "  Endif\nNext\nDONE\nD1 = I1 * 100 + K\n",
       0, "12004"},
      {"arr of halves either way", "D2 = 0.00005\nFor K = 1 To 9\n  D1 = arr(K * D2 - 0.00025, 0.0001)\n"
                                   "  D3 = D3 * 3 + D1\n  E(mod(K, 3)) = arr(D2 * K * 5, 0.001)\nNext\n",
       0, "0.0002"},
      {"arr of long values and far steps", "D2 = 12345678901234567890123456789.05\nFor K = 1 To 9\n"
                                           "  D1 = arr(D2 + K * 0.1, 0.1)\n  D3 = arr(D2 * 1000 + 0.5, 1000)\n"
                                           "  E(1) = arr(D2 - K, 1e28)\n  E(2) = arr(D2 * 0.001, 1e-20)\nNext\n",
       0, "12345678901234567890123456790"},
      {"arr of a quotient rounded in its digits first", "D2 = 123456789012345678901234567894.95\n"
                                                        "For K = 1 To 3\n  D1 = arr(D2, 10)\nNext\n",
       0, "123456789012345678901234567900"},
      {"Decimal min and max of equal values and far scales",
       "D2 = 0.5\nD3 = 1e30\nFor K = 1 To 12\n  D1 = max(D2 * K, D3 * 0.000000000000000000000000000001 * K, -D3)\n"
       "  D2 = min(D2 - 0.125, D1 * -1, E(mod(K, 3)))\n  E(mod(K, 3)) = min(D1, 0.25 * K) + max(D2, D3)\n"
       "  F(K) = max(D2 * 4, K * 1.5, 0.5)\n  F(0) = min(F(K), K * 1.0, 7.25)\nNext\n",
       0, "12"},
      {"int of Decimals either side of 0 and of 32 bits", "D2 = 0.75\nD3 = 2147483645.5\nFor K = 1 To 9\n"
                                                          "  D2 = (D2 - 0.25) * -7\n  I1 = int(D2) + int(-D2)\n"
                                                          "  I2 = int(D2 * 0.01) - int(-D3)\n  D1 = int(D3 + K * 0.5)\n"
                                                          "  I3 = int(D3 + K * 0.25)\n  T(1) = int(D2 * 0.00000000000000000001)\n"
                                                          "  T(2) = int(E(1) - 0.5)\nNext\n",
       50, "2147483647"},
      {"division by constants", "D2 = 0.1\nFor K = 1 To 12\n  D1 = D2 / 4 * K + K / 0.5 - (-D2) / -0.0625\n"
                                "  D3 = (D3 + D1) / 1.25\n  I1 = I1 + K / 4\n  I2 = I2 + int((D2 * 0 + K) / 3)\n  E(2) = E(2) + D1 / -8\n"
                                "  D2 = D2 / 0.5\nNext\n",
       0, "-2638.4"},
      {"totals of mod by constants of a negative dividend", "I2 = -2147483647\nI2 = I2 - 1\nFor K = 1 To 3\n"
                                                             "  I1 = I1 + mod(I2, -1)\n  I3 = I3 + mod(I2, -5)\n"
                                                             "  D1 = D1 + mod(I2, 7)\n  T(1) = T(1) + mod(I2, 0)\nNext\n",
       13, "-4"},
      {"counted loops over an element and nested", "For K = 1 To 3\n  For T(2) = K To 4\n"
                                                    "    D1 = D1 + T(2) * 10 + T(1)\n  Next\nNext\n"
                                                    "For I3 = 1 To 2\n  Call ADD(I3, D1)\nNext\n",
       0, "263"},
      {"calls through the process cache", "D1 = 0.5\nFor K = 1 To 9\n  Call ADD(K, D1) From \"FZ\"\n"
                                          "  Call ADD(K * 2, D1) From = \"F\" + \"Z\"\nNext\n",
       0, "135.5"},
      // A name evaluated at each call that stays or changes: FZ, LB, LB,
      // FZ, FZ, LB (FZ's ADD adds a; LB's takes 2a off and adds 0.25).
      {"calls by a name that stays or changes",
       "For K = 1 To 6\n  Call ADD(K, D1) From = mid$(\"FZFZLBLB\", 1 + 2 * mod(K, 4), 2)\nNext\n", 0,
       "-11.25"},
      {"arr of a step that is no power of ten", "D2 = 1.37\nFor K = 1 To 9\n  D1 = arr(D2 * K, 0.25)\n"
                                                "  D3 = arr(D2 * K, 0)\n  I1 = arr(K * 7, 10)\nNext\n",
       0, "12.25"},
      {"arr of steps that are no power of ten, halves either way",
       "For K = -9 To 9\n  D2 = K * 0.025\n  D1 = D1 + arr(D2, 0.05) * 1000 + arr(-D2 * 3, 0.15)\n"
       "  D3 = arr(D2 * 123456789, 7)\n  E(1) = arr(K * 0.0000000007, 0.0000000003)\nNext\n",
       0, "0"},
      {"an Integer target given two Integers' quotient, whole", "I2 = 1234567\nFor K = 1 To 9\n"
                                                              "  I1 = (I2 - mod(I2, 10)) / 10\n"
                                                              "  T(mod(K, 3)) = (K * 6) / -3\n  I3 = (K * 10) / -5\n"
                                                              "  I2 = I1 + 123456\nNext\nD1 = I1 + T(1) + I3\n",
       0, "13685"},
      {"an Integer target given a quotient that is not whole", "I2 = 1234567\nFor K = 1 To 9\n  I1 = I2 / 4\n"
                                                               "  T(mod(K, 3)) = (I2 + K) / 3\n  I3 = K / -5\nNext\n",
       0, nullptr},
      {"an Integer target given a quotient by 0", "For K = 1 To 3\n  I1 = (K * 2) / (K - 2)\nNext\n", 53, nullptr},
      {"texts appended past their declared length", "Char S1(12), S2(255)\nFor K = 1 To 9\n  S1 = S1 + \"abc\"\n"
                                                     "  S2 = S1 + S2\nNext\nD1 = len(S1) * 1000 + len(S2)\n",
       0, "12090"},
      {"a text appended, its length tested, cut", "S3 = \"\"\nFor K = 1 To 100\n  S3 = S3 + \"abc\"\n"
                                                  "  If len(S3) > 60 Then\n    S3 = mid$(S3, 20, 30)\n"
                                                  "  Endif\nNext\nD1 = len(S3)\n",
       0, "36"},
      {"texts read and cleared by other statements", "Char A(4)(3), S1(6)\nFor K = 1 To 7\n"
                                                     "  S1 = S1 + \"xy\"\n  A(1) = S1 + A(1)\n"
                                                     "  If S1 = \"xyxyxy\" Then\n    Raz S1\n  Endif\n"
                                                     "  A = A + S1\nNext\nD1 = len(A(1)) * 10 + len(S1)\n",
       0, "42"},
      {"texts compared while held", "Char S1(9)\nS2 = \"xyxy\"\nFor K = 1 To 12\n  S1 = S1 + \"xy\"\n"
                                    "  If S1 = S2 Or len(S1) > 7 Then\n    I1 = I1 + K\n  Endif\n"
                                    "  S1 = left$(S1, 7)\nNext\nD1 = I1\n",
       0, "74"},
      {"text elements appended up to one past the array", "Char A(4)(3)\nFor K = 0 To 5\n"
                                                           "  A(K) = A(K) + \"ab\"\n  If len(A(K)) > 3 Then\n"
                                                           "    I1 = I1 + K\n  Endif\nNext\n",
       8, nullptr},
      {"a cut by a negative count", "I1 = -1\nS1 = \"abc\"\nFor K = 1 To 3\n  S1 = S1 + \"d\"\n"
                                    "  S1 = left$(S1, I1)\nNext\n",
       -1, nullptr},
      {"a number joined to a text", "S1 = \"a\"\nFor K = 1 To 3\n  S1 = S1 + \"b\"\n  S1 = S1 + K\nNext\n",
       10, nullptr},
      {"a value grown past 32 digits, rounded by arr", "D1 = 123456789012345678901.2345\nD2 = 0.37\n"
                                                      "For K = 1 To 40\n  D1 = arr(D1 * 1.0001 + D2, 0.0001)\n"
                                                      "  D3 = D3 * 1.0000731 + D1\n  E(1) = arr(D1 * 123.7 - K, 0.001)\n"
                                                      "  E(2) = arr(D3 * 0.01, 0.1)\nNext\n",
       0, nullptr},
      {"a difference cut below the 17th digit, not rounded", "D2 = 1\nD3 = -0.000000000000000000000000000000006\n"
                                                             "For K = 1 To 3\n  D1 = D2 + D3\n  E(1) = D3 * K + D2\nNext\n",
       0, "1"},
      // instr's texts beside an instr of their own: in the first text's
      // index (2, A(2) = "xz": 2) and in the start (1: 2), each turn 22.
      {"an instr in another instr's index and start",
       "Char S1(12)\nChar A(6)(3)\nS1 = \"bab\"\nA(2) = \"xz\"\nFor K = 1 To 3\n"
       "  I1 = instr(1, A(instr(1, S1, \"a\")), \"z\")\n  I2 = instr(instr(1, S1, \"b\"), A(2), \"z\")\n"
       "  D1 = D1 * 100 + I1 * 10 + I2\nNext\n",
       0, "222222"},
      // I1 / I1 is the Integer 1: its sum with 2147483647 overflows.
      {"a whole quotient of two Integers added to an Integer past 32 bits",
       "I1 = 2147483647\nI2 = 6\nFor K = 1 To 3\n  D1 = I2 / 3 + K + I2 / K\nNext\nD1 = I1 / I1 + I1\n", 13, "7"},
      {"a quotient of 17 digits rounded before arr rounds it",
       "D2 = 0.12345678901234567890123456789495\nFor K = 1 To 3\n"
       "  D1 = arr(D2, 0.00000000000000000000000000001)\n  E(1) = arr(-D2 * K, 0.00000000000000000000000000001)\nNext\n",
       0, "0.1234567890123456789012345679"},
      // Quotients of more digits than 64 bits hold, rounded by arr: a
      // Decimal by an Integer, an Integer by a Decimal, two Integers, two
      // Decimals, either sign (D1: 2 x (0.46 + 0.91 x 2 + 1.37 x 3 +
      // 1.83 x 4)); then a rounding that leaves more digits than 64 bits.
      {"arr of quotients that are not whole",
       "For K = -4 To 4\n  D2 = K * 1.37\n  D1 = D1 + arr(D2 / 3, 0.01) * K\n  E(1) = E(1) + arr(K / 7, 0.001)\n"
       "  E(2) = arr(10 / (D2 - 0.5), 0.0001)\n  F(1) = arr(D2 / -0.7, 1)\nNext\n",
       0, "27.42"},
      {"arr of a quotient to more digits than 64 bits hold", "D2 = 12345678901.25\nFor K = 1 To 3\n"
                                                            "  D1 = arr(D2 * K / 7, 0.000000000001)\nNext\n",
       0, "5291005243.392857142857"},
      {"a total refused beside an element held 16 slots away", "D1 = 99999999999999999999999999999999\n"
                                                               "For K = 1 To 3\n  F(16) = F(16) + K * 0.5\n"
                                                               "  F = F + D1\n  D2 = D2 + F(16)\nNext\nD1 = F(16)\n",
       0, "3"},
      {"arr of a quotient of 10^30 or more, kept", "D2 = 123456789012345678901234567890.12\nFor K = 1 To 3\n"
                                                  "  D1 = arr(D2, 0.1)\n  E(1) = arr(-D2 * K, 0.1)\nNext\n",
       0, "123456789012345678901234567890.12"},
      {"products and sums of 32 digits near 1e40 up to the range check",
       "D1 = 3.3333333333333333333333333333333e39\nD2 = -98765432109876543210987654321.5\nFor K = 1 To 30\n"
       "  D3 = D1 * 1.7 - D2 * K\n  D1 = D1 * 37 + D2\n  E(mod(K, 3)) = D3 - D1 * 0.5\nNext\n",
       13, nullptr},
      {"a kept Value parameter given values of either type", "For K = 1 To 9\n  Call ADD(K * 3, D1)\n"
                                                           "  Call ADD(K * 0.75 + 2, D1)\n  Call ADD(-K, E(1))\nNext\n",
       0, nullptr},
      // A func of Value parameters alone given, from one call to the next,
      // values of another type than its last binding's (K / 2 a Decimal
      // when K is odd): the second found so after the first is stored, or
      // the first; then as many values of its types and one more.
      {"a func's values of other types than its last binding's, then one too many",
       "For K = 1 To 6\n  D1 = D1 + func FV(K + 0, K / 2)\n  D1 = D1 + func FV(K / 2 * 2, 0.5)\nNext\n"
       "D2 = func FV(1, 0.5, 3)\nEnd\n"
       "Funprog FV(a, b)\nValue Integer a\nValue Decimal b\nEnd a * 100 + b\n",
       E_PARAMS, "4213.5"},
      {"calls kept by their instruction until an argument fails", "For K = 1 To 9\n  Call ADD(K, D1)\n"
                                                                 "  Call ADD(K * 2, E(mod(K, 3)))\n"
                                                                 "  Call ADD(100 / (K - 7), D2)\nNext\n",
       -1, "28"},
      // An element found again by its index alone while nothing is
      // declared, found anew after a func of an earlier argument declares,
      // and an index leaving the array on a later call.
      // Leading locals of two types cleared at once at each call, one of
      // them killed and declared again on some calls (its field then lies
      // apart): each call starts from zeros (D1: the sum of 1.5 a + 1).
      {"leading locals cleared at once, one declared again on some calls",
       "For K = 1 To 6\n  Call LOC3(K, D1)\nNext\nEnd\nSubprog LOC3(a, b)\nValue Integer a\n"
       "Variable Decimal b\nLocal Integer x, y\nLocal Decimal z\nx = x + a\ny = y + 1\nz = z + a * 0.5\n"
       "b = b + x + y + z\nIf mod(a, 2) = 0 Then\n  Kill y\n  Local Integer y\n  y = 7\nEndif\nEnd\nSubprog PAD\n",
       0, "37.5"},
      {"elements at computed indexes passed by reference from call to call",
       "For K = 1 To 6\n  Call ADD(func FD(K), E(mod(K, 3)))\n  Call ADD(K, E(K - 1))\n"
       "  D1 = D1 + E(mod(K + 1, 3))\nNext\nEnd\nFunprog FD(n)\nValue Integer n\nIf mod(n, 3) = 0 Then\n"
       "  Global Integer GW\n  GW = GW + n\nEndif\nEnd n - 1\nSubprog PAD\n",
       8, nullptr},
      // (The body ends the program and brings labels of its own before
      // the one every program has.)
      {"calls of no parameter: kept, declaring on some calls, recursive",
       "For K = 1 To 9\n  Call NOP\n  I3 = mod(K, 4)\n  Call DOWN\n  Call NOP\nNext\nEnd\n"
       "Subprog NOP\nI2 = I2 + clanbs([L], 1)\nI1 = I1 + K\nD1 = D1 + I1\nIf mod(K, 3) = 0 Then\n  Integer W\n  W = W + K\n"
       "  D1 = D1 + W\nEndif\nEnd\n"
       "Subprog DOWN\nIf I3 > 0 Then\n  I3 = I3 - 1\n  D1 = D1 * 2 + I3\n  Call DOWN\n  Call NOP\nEndif\n",
       0, "139811"},
      {"a func's Integer result past 32 bits, then an element out of its array",
       "For K = 1 To 9\n  D1 = D1 + func BIG(K)\n  I2 = I2 + func BIG(-K + 3)\nNext\nEnd\n"
       "Funprog BIG(n)\nValue Integer n\nIf n < 0 Then\n  End T(n)\nEndif\nEnd n * 536870912 + 1\n"
       "Subprog PAD\n",
       8, "5368709124"},
      // Values of one operation of two Integer operands (an argument, an
      // End) made with no run of their plan, past 32 bits: the product and
      // the difference go on as Decimals, the sum fails.
      {"a func's argument and End of one operation past 32 bits",
       "For K = 1 To 4\n  D1 = D1 + func PM(K - 1)\nNext\nFor K = 1 To 4\n  D2 = D2 + func PD(-K)\nNext\n"
       "I1 = 2147483647\nD3 = func PS(I1)\nEnd\nFunprog PM(n)\nValue Integer n\nEnd n * 1073741824\n"
       "Funprog PD(n)\nValue Integer n\nEnd n - 2147483646\nFunprog PS(n)\nValue Integer n\nEnd n + 1\n"
       "Subprog PAD\n",
       13, "6442450944"},
      {"a func's Decimal result past the range check, another below it",
       "D1 = 1e70\nD2 = 3e-70\nFor K = 1 To 12\n  D2 = func TENTH(D2)\n  D1 = func TEN(D1) + 0\nNext\nEnd\n"
       "Funprog TEN(x)\nValue Decimal x\nEnd x * 10\nFunprog TENTH(x)\nValue Decimal x\nEnd x / 10\n"
       "Subprog PAD\n",
       13, "1e79"},
      {"totals across the limits of their 64-bit form",
       "D1 = 9223372030412324867\nD2 = -9223372030412324867\nD3 = 0.0000000000000001\nE = 0.00000000000000001\n"
       "I1 = 2147483647\nFor K = 1 To 4\n  D1 = D1 + I1\nNext\nFor K = 1 To 4\n  D2 = D2 - I1\nNext\n"
       "For K = 1 To 4\n  D3 = D3 + I1\nNext\nFor K = 1 To 4\n  E -= I1\nNext\nFor K = 1 To 1\n  D1 = D1 - I1\n"
       "  D2 += I1\nNext\n",
       0, "9223372036854775808"},
      {"totals across 0 and held beside a product", "D1 = -6\nD2 = 0.25\nFor K = 1 To 4\n  D1 = D1 + K\n"
       "  D2 = D2 * 3 + D1\n  D1 = D1 - 1\nNext\n", 0, "0"},
      {"calls run again while their records are in use",
       "For K = 1 To 6\n  D1 = D1 + func SELF(K, K)\n  Call SREC(D2, mod(K, 5))\nNext\nD1 = D1 * 1000 + D2\nEnd\n"
       "Funprog SELF(n, m)\nValue Integer n\nValue Integer m\nIf n <= 0 Then\n  End m\nEndif\n"
       "End func SELF(n - 1, func SELF(n - 1, m)) + n\n"
       "Subprog SREC(b, a)\nVariable Decimal b\nValue Integer a\nIf a > 0 Then\n  Call SREC(b, func SRF(a))\n"
       "Endif\nb = b + a\nEnd\n"
       "Funprog SRF(x)\nValue Integer x\nCall SREC(D3, x - 2)\nEnd x - 1\nSubprog PAD\n",
       0, "240021"},
      {"a second process called a few times in a row",
       "For K = 1 To 5\n  Call LADD(K, D1) From \"LB\"\n  Call LADD(K, D1) From LB\n  I1 = K\n"
       "  Call LTOT(I1) From \"LB\"\n  D2 = D2 + I1\nNext\n",
       0, "85"},
      // The second process's labels: leading locals that start at zero at
      // each call (D1: 2 * (1 + 2 + 3 + 4) + 4 * 0.25), a division by zero
      // at K = 3 trapped in the callee (D2: 6 + 3 + 1000 + 6), and a
      // recursion going from one process to the other and back (D3: 30 +
      // 1 + 20 + 0.5 + 10).
      {"a second process's locals, trapped error and recursion back into the caller's",
       "For K = 1 To 4\n  Call LLOC(K, D1) From \"LB\"\n  Call LDIV(K, D2) From \"LB\"\nNext\n"
       "Call FBAK(D3, 3)\nD1 = D1 * 10000 + D2 * 10 + D3\nEnd\n"
       "Subprog FBAK(b, a)\nVariable Decimal b\nValue Integer a\nb = b + a * 10\nIf a > 0 Then\n"
       "  Call LBAK(a - 1, b) From \"LB\"\nEndif\nEnd\n",
       0, "220211.5"},
      // The second process called again and again: within a recursion
      // that goes from one process to the other and back, whose calls
      // into the caller's process look it up by name while the second
      // one runs (D1: 3 + 6 + 9 - 1.5; D3: 10, 30.5, 61.5); and under the
      // caller's Onerrgo, failing at K = 3 (a division by zero), its
      // handler resuming after the Call (D2: 6 + 3 + 6 + 3, and 1000).
      {"a second process called in a recursion of the caller's, and failing under the caller's Onerrgo",
       "For K = 1 To 3\n  Call LADD(K, D1) From \"LB\"\n  Call FBAK(D3, K)\nNext\n"
       "Onerrgo CTRAP\nFor K = 1 To 5\n  Call LBAD(K, D2) From \"LB\"\nNext\n"
       "D1 = (D1 * 1000 + D3) * 10000 + D2\nEnd\nCTRAP\nD2 = D2 + 1000\nResume\n"
       "Subprog FBAK(b, a)\nVariable Decimal b\nValue Integer a\nb = b + a * 10\nIf a > 0 Then\n"
       "  Call LBAK(a - 1, b) From \"LB\"\nEndif\nEnd\n",
       0, "166021018"},
      // A func alone assigned whose callee moves the loop's variable on:
      // K 1, 3, 5, 7, 9 (I1 twice each), the loop left at 11.
      {"a func alone assigned whose callee moves the loop's variable",
       "For K = 1 To 9\n  I1 = func BUMP(K)\n  D2 = D2 + I1\nNext\nD1 = D2 * 10000 + I1 * 100 + K\nEnd\n"
       "Funprog BUMP(n)\nValue Integer n\nK = K + 1\nEnd n * 2\nSubprog PAD\n",
       0, "501811"},
      {"a func's value stored into targets of every kind",
       "For K = 1 To 9\n  I1 = func TWO(K)\n  T(mod(K, 3)) = func TWO(K)\n  D1 = func TWO(K) + D1\n"
       "  D2 = func TWO(K)\n  I2 = func HALF(K)\n  E = func TWO(I1)\n  E(mod(K, 3)) = func HALF(K)\nNext\n"
       "D1 = D1 * 1000 + I1 * 10 + T(0)\nEnd\n"
       "Funprog TWO(n)\nValue Integer n\nEnd n * 2\nFunprog HALF(n)\nValue Integer n\nEnd n * 0.5\n"
       "Subprog PAD\n",
       0, "90198"},
      {"a recursion's leading locals declared again of another type on some levels",
       "For K = 1 To 7\n  D1 = D1 * 10 + func RL(K)\nNext\nEnd\n"
       "Funprog RL(n)\nValue Integer n\nLocal Integer a, b\na = a + n / 4\nIf mod(n, 3) = 0 Then\n"
       "  Local Decimal a\n  a = a + n / 4\nEndif\nIf n > 1 Then\n  b = func RL(n - 1)\n"
       "  b = b + func RL(n - 2) + a\nEndif\nIf mod(n, 4) = 1 Then\n  Local Decimal b\n  b = n / 8\nEndif\n"
       "End a + b\nSubprog PAD\n",
       0, nullptr},
      // (Texts of a constant length among the locals a class keeps; on
      // some calls one declared again with another length, a constant or
      // an evaluated one, which the next call's declaration undoes.)
      {"leading locals of constant lengths, declared again with others on some calls",
       "For K = 1 To 6\n  Call LCH(K)\nNext\nEnd\n"
       "Subprog LCH(a)\nValue Integer a\nLocal Char s(3), w(0)\nLocal Char t\ns = s + \"abcd\"\n"
       "w = \"123456789012345678901234567890123\"\nt = t + \"z\"\nIf mod(a, 2) = 0 Then\n"
       "  Local Char s(5)\n  s = s + \"abcdefg\"\nEndif\nIf mod(a, 3) = 0 Then\n  Local Char t(a)\n"
       "  t = t + \"zzzzzzzzz\"\nEndif\nD1 = D1 * 100 + len(s) + len(w) + len(t)\n",
       0, "343636363441"},
      // (Arrays of constant dimensions among the locals a class keeps;
      // every other call declares them again with other dimensions of as
      // many elements, which the next call's declarations undo: the kept
      // class's arrays are found of another shape and declared again,
      // not only cleared.)
      {"leading local arrays, declared again with other dimensions on some calls",
       "For K = 1 To 6\n  Call LAR(K)\nNext\nEnd\n"
       "Subprog LAR(a)\nValue Integer a\nLocal Integer t(3)\nLocal Decimal d(2, 2)\n"
       "t(mod(a, 3)) = t(mod(a, 3)) + a\nd(mod(a, 2), 1) = a * 0.5\nIf mod(a, 2) = 0 Then\n"
       "  Local Integer t(2..4)\n  Local Decimal d(1, 4)\n  t(4) = a\n  d(0, 3) = a\nEndif\n"
       "D1 = D1 * 100 + sum(t) + sum(d) * 10\n",
       0, "62218443066"},
      // A func alone assigned whose type changes from call to call (an
      // Integer on odd calls, a whole Decimal on even ones) into an
      // Integer and a Decimal; a func in an element's index; a Decimal
      // func assigned to a local of its own recursion; an Integer func
      // into a text at the end (error 10 both ways).
      {"a func alone assigned, of a type changing between calls, in an index, down a recursion",
       "Char S(8)\nFor K = 1 To 4\n  I1 = func MIX(K)\n  D2 = func MIX(K)\n"
       "  T(func IDX(K)) = func MIX(K) + K\n  D1 = D1 * 10 + I1 + D2\nNext\nD3 = func RD(3)\n"
       "D1 = (D1 * 1000 + T(0) * 100 + T(1)) * 100 + D3\nS = func MIX(3)\nEnd\n"
       "Funprog MIX(n)\nValue Integer n\nIf mod(n, 2) = 0 Then\n  End n * 0.5\nEndif\nEnd n\n"
       "Funprog IDX(n)\nValue Integer n\nEnd mod(n, 2)\n"
       "Funprog RD(n)\nValue Integer n\nLocal Decimal a\nIf n = 0 Then\n  End 0.5\nEndif\n"
       "a = func RD(n - 1)\nEnd a * 2 + n\nSubprog PAD\n",
       10, "226460615"},
      {"a func writing its own target, declaring a global, then failing",
       "For K = 1 To 6\n  I1 = func FSET(K)\n  NV = func FDCL(K)\n  D1 = I1 * 100 + NV\n"
       "  I3 = func FFAIL(K)\nNext\nEnd\n"
       "Funprog FSET(n)\nValue Integer n\nI1 = I1 + n\nEnd I1 * 2\n"
       "Funprog FDCL(n)\nValue Integer n\nIf mod(n, 3) = 0 Then\n  Global Integer GW\n  GW = GW + n\nEndif\n"
       "End n - 1\nFunprog FFAIL(n)\nValue Integer n\nEnd 100 / mod(n, 3) + n\nSubprog PAD\n",
       -1, "2202"},
      // A Decimal func alone assigned, its value made in working form by its
      // End, killing and declaring again a variable of its caller on even
      // calls (the caller's plan then no longer holds: the value goes to
      // the general way) then not.
      {"a Decimal func alone assigned whose call breaks its caller's plan on some calls",
       "For K = 1 To 4\n  D2 = func FDG(K)\n  D1 = D1 * 10 + D2 * 4\nNext\nEnd\n"
       "Funprog FDG(n)\nValue Integer n\nIf mod(n, 2) = 0 Then\n  Kill D3\n  Global Decimal D3\nEndif\n"
       "End n * 0.25 + 0.5\nSubprog PAD\n",
       0, "3456"},
      // Funcs assigned alone at a callee's start, before its other statements
      // (called where its run starts, before the run is set up): the next
      // statements read what the func changed, a variable killed and
      // declared again on one call; then a recursion failing at its deepest
      // level, the error ending each level's run.
      {"funcs assigned alone at a callee's start, changing what the next statements read",
       "For K = 1 To 4\n  D1 = D1 * 10 + func G(K)\nNext\nEnd\n"
       "Funprog G(n)\nValue Integer n\nLocal Integer a, b\na = func H(n)\nb = a + I1\nIf b > 5 Then\n"
       "  b = b - 5\nEndif\nEnd b\nFunprog H(n)\nValue Integer n\nI1 = I1 + n\nIf n = 3 Then\n  Kill D3\n"
       "  Global Decimal D3\nEndif\nEnd n * 2\nSubprog PAD\n",
       0, "3283"},
      {"a recursion of funcs assigned alone at its levels' start, failing at the deepest",
       "I1 = 5\nD1 = func FE(4)\nEnd\nFunprog FE(n)\nValue Integer n\nLocal Integer a\nIf n = 0 Then\n"
       "  End 100 / mod(I1, 5)\nEndif\na = func FE(n - 1)\nEnd a + n\nSubprog PAD\n",
       53, nullptr},
      // Funcs assigned in a loop's body, which the loop runs in its own pass: one
      // switching a tracer in the assignments' place from within its run (each
      // assignment after it seen by the tracer), one declaring a global that its
      // caller's next statements read (GV: 6, 14), funcs in an index down a
      // recursion (RI of 1 to 4: 1, 1, 2, 2), one failing alone and within a sum
      // under Onerrgo, its handler resuming (K = 2: D1 kept, K = 3: I1 kept).
      {"a func switching a tracer in the assignments' place from within its caller's loop",
       "For K = 1 To 5\n  I1 = func SW(K)\n  D1 = D1 * 10 + I1\nNext\nEnd\n"
       "Funprog SW(n)\nValue Integer n\nIf n = 4 Then\n  Commit\nEndif\nEnd n + 1\nSubprog PAD\n",
       0, "23456", kOpAssign},
      {"a func declaring a global that its caller's next statements read",
       "For K = 1 To 4\n  I1 = func GD(K)\n  If K > 2 Then\n    GV = GV + I1\n  Endif\n  D1 = D1 * 10 + I1\nNext\n"
       "D1 = D1 * 100 + GV\nEnd\nFunprog GD(n)\nValue Integer n\nIf n = 3 Then\n  Global Integer GV\nEndif\n"
       "End n * 2\nSubprog PAD\n",
       0, "246814"},
      {"funcs in an index down a recursion",
       "For K = 0 To 2\n  T(K) = K * 2\nNext\nFor K = 1 To 4\n  D1 = D1 * 10 + func RI(K)\nNext\nEnd\n"
       "Funprog RI(n)\nValue Integer n\nIf n = 0 Then\n  End 0\nEndif\nI2 = T(func RI(n - 1)) + n\n"
       "End mod(I2, 3)\nSubprog PAD\n",
       0, "1122"},
      // Funcs assigned alone whose arguments are made before the call, each an
      // Integer and one operation: a Decimal func of two (24.5, 44, 63.5, 83),
      // then one whose argument passes 32 bits at K = 3 (error 13; D1: 5, 56).
      {"a func alone of two made arguments",
       "For K = 1 To 4\n  D2 = func TWO(K * 2, 10 - K)\n  D1 = D1 * 100 + D2\nNext\nEnd\n"
       "Funprog TWO(a, b)\nValue Integer a\nValue Integer b\nEnd a * 10 + b * 0.5\nSubprog PAD\n",
       0, "24946433"},
      {"a func alone whose made argument passes 32 bits",
       "I1 = 2147483645\nFor K = 1 To 4\n  I2 = func DEC(I1 + K)\n  D1 = D1 * 10 + I2 - 2147483640\nNext\nEnd\n"
       "Funprog DEC(a)\nValue Integer a\nEnd a - 1\nSubprog PAD\n",
       13, "56"},
      {"a func failing alone and within a sum under Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 4\n  I1 = func FF(K)\n  D1 = D1 * 10 + I1 + func FF(K + 1) * 0\nNext\n"
       "D1 = D1 * 10 + D3\nEnd\nTRAP\nD3 = D3 + 1\nResume\nFunprog FF(n)\nValue Integer n\nEnd 12 / mod(n, 3)\n"
       "Subprog PAD\n",
       0, "12722"},
      // Ends whose value calls funcs. A recursion whose leaves fail at K = 1
      // (a division by zero three levels down), ending each level's End and
      // trapped by the caller's Onerrgo (I1 kept: 0), else FR(3) = 2 FR(1) +
      // FR(0) = 30, 16, 11; then D3 = 1.
      {"an End of funcs failing at depth under the caller's Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 4\n  I1 = func FR(3)\n  D1 = D1 * 10 + I1\nNext\nD1 = D1 * 10 + D3\nEnd\n"
       "TRAP\nD3 = D3 + 1\nResume\nFunprog FR(n)\nValue Integer n\nIf n < 2 Then\n  End 12 / (K - n)\nEndif\n"
       "End func FR(n - 1) + func FR(n - 2)\nSubprog PAD\n",
       0, "31711"},
      // Decimal values: DH(0..4) = 1, 1.5, 1.75, 2.375, 2.9375. MIX gives an
      // Integer up to 3, a Decimal from 4 on, so FJ's kept plan meets a Decimal
      // where it made an Integer at K = 3 (its values handed to the general
      // way: 6 * 2 + 2.0), and again at K = 4 once made anew (2.0 * 2 + 2.5).
      {"an End of Decimal funcs",
       "For K = 1 To 4\n  D1 = D1 * 100 + func DH(K)\nNext\nEnd\n"
       "Funprog DH(n)\nValue Integer n\nIf n < 2 Then\n  End n * 0.5 + 1\nEndif\n"
       "End func DH(n - 1) * 0.5 + func DH(n - 2)\nSubprog PAD\n",
       0, "1517740.4375"},
      {"an End of funcs whose type changes",
       "For K = 1 To 4\n  D1 = D1 * 100 + func FJ(K)\nNext\nEnd\n"
       "Funprog FJ(n)\nValue Integer n\nEnd func MIX(n) * 2 + func MIX(n + 1)\n"
       "Funprog MIX(n)\nValue Integer n\nIf n >= 4 Then\n  End n * 0.5\nEndif\nEnd n * 2\nSubprog PAD\n",
       0, "8141406.5"},
      {"an End of text funcs",
       "Char S(8)\nFor K = 1 To 3\n  S = func TJ(K)\n  D1 = D1 * 10 + len(S)\nNext\nEnd\n"
       "Funprog TJ(n)\nValue Integer n\nEnd func TC(n) + func TC(n + 1)\n"
       "Funprog TC(n)\nValue Integer n\nEnd left$(\"abcd\", n)\nSubprog PAD\n",
       0, "357"},
      // RV(n, c) adds 1 to c, sets its local a to 2n; RV(0), RV(1) = 3n, else
      // RV(n - 1, c) + RV(n - 2, a) + a, a read after the second call added
      // to it through its Variable parameter (n - 2 at most, 1 at least):
      // RV(2..4) = 8, 18, 36, and I1 (read after the call) 2, 3, 4.
      {"an End of a recursion of locals and Variable parameters, read after the calls",
       "For K = 1 To 3\n  I1 = 0\n  D1 = D1 * 1000 + func RV(K + 1, I1) + I1\nNext\nEnd\n"
       "Funprog RV(n, c)\nValue Integer n\nVariable Integer c\nLocal Integer a\nc = c + 1\na = n * 2\n"
       "If n < 2 Then\n  End a + n\nEndif\nEnd func RV(n - 1, c) + func RV(n - 2, a) + a\nSubprog PAD\n",
       0, "10021040"},
      // GE(n), I2 = g before: g + n + (g + n) + n (g + 2n), I2 then g + 2n:
      // 4, 20, 54.
      {"an End of funcs changing a global the End reads after them",
       "For K = 1 To 3\n  D1 = D1 * 100 + func GE(K)\nNext\nEnd\n"
       "Funprog GE(n)\nValue Integer n\nEnd I2 + func BUMP(n) + I2 + func BUMP(n) * I2\n"
       "Funprog BUMP(n)\nValue Integer n\nI2 = I2 + n\nEnd n\nSubprog PAD\n",
       0, "42054"},
      {"conditions of Integers and Decimals either way round, joined and turned",
       "D2 = 2.5\nFor K = 1 To 6\n  If K > D2 Then\n    D1 = D1 + 1\n  Endif\n"
       "  If K >= D2 Or K = 2 Then\n    D1 = D1 + 10\n  Endif\n"
       "  If D2 < K And Not (K <= 4) Then\n    D1 = D1 + 100\n  Endif\n"
       "  If (K > 2) Xor (D2 > K) Then\n    D1 = D1 + 1000\n  Endif\nNext\n",
       0, "6254"},
      {"And and Or decided before an element outside its array, then not",
       "For K = 0 To 3\n  If K > 0 And T(K - 1) >= 0 Then\n    D1 = D1 + 1\n  Endif\n"
       "  If K = 0 Or T(K - 1) >= 0 Then\n    D1 = D1 + 10\n  Endif\n"
       "  I1 = K\n  While I1 > 0 And (D2 < 1 Or T(I1 - 1) >= 0)\n    I1 = I1 - 1\n    D1 = D1 + 100\n"
       "  Wend\nNext\nIf I1 > 0 Or T(I1 - 1) > 0 Then\n  D1 = 0\nEndif\n",
       8, "643"},
      {"Decimals compared with Integer constants and with variables of other scales",
       "D2 = -0.5\nD3 = 1\nFor K = 1 To 8\n  D2 = D2 + 0.25\n  If D2 > 0 Then\n    D1 = D1 + 1\n  Endif\n"
       "  If D2 <= 0 Or D2 = 1 Then\n    D1 = D1 + 10\n  Endif\n"
       "  If D2 * 100 >= 25 And D2 <> 1 Then\n    D1 = D1 + 100\n  Endif\n"
       "  If D3 - D2 < D2 Then\n    D1 = D1 + 1000\n  Endif\n"
       "  If D2 * 1e30 > 2147483647 Then\n    D1 = D1 + 10000\n  Endif\nNext\n",
       0, "64536"},
      {"a Decimal variable taken by a step, its value past the 64-bit form",
       "D2 = 9223372036854775808\nD3 = -0.5\nFor K = 1 To 3\n  D1 = D1 + D2\n  If D1 > D2 Then\n"
       "    I1 = I1 + 1\n  Endif\n  E(1) = D3 * D2 / D2 - D3\n  E(2) = E(2) - D3 * D3\nNext\nD1 = D1 + I1\n",
       0, "27670116110564327426"},
      {"sums of three variables, arr of their products at halves of either sign",
       "D2 = -0.125\nD3 = 0.5\nFor K = 1 To 4\n  E(1) = D2 * D3 * K\n  D1 = arr(E(1), 0.01) + D1 - D3\n"
       "  E(2) = E(2) + arr(D3 * D3 * K / 10, 0.01)\nNext\nD1 = D1 + E(2)\n",
       0, "-2.37"},
      {"While and Repeat on a Decimal total",
       "While D2 < 10.5\n  D2 = D2 + 0.75\n  I1 = I1 + 1\nWend\n"
       "Repeat\n  I2 = I2 + 1\n  D3 = D3 + I2 * 0.5\nUntil D3 >= 20 Or I2 = 100\nD1 = I1 * 100 + I2\n",
       0, "1409"},
      {"Case on an Integer and on a Decimal",
       "For K = 1 To 7\n  Case mod(K, 4)\n  When 0, 3\n    D1 = D1 + 1\n  When 1\n    D1 = D1 + 10\n"
       "  When Default\n    D1 = D1 + 100\n  Endcase\n  Case K * 0.5\n  When 1, 2.5\n    D1 = D1 + 1000\n"
       "  When Default\n    D1 = D1 + 0\n  Endcase\nNext\n",
       0, "2223"},
      {"ar2 of halves either way, of a wide value and of an Integer",
       "D2 = 12345678901234567.125\nFor K = 1 To 4\n  D1 = D1 + ar2(K * -0.125 + 0.3)\n"
       "  D3 = ar2(D2 - K * 0.25) + ar2(K)\n  E(1) = ar2(D3 * 0.001 - 0.0005)\nNext\n",
       0, "-0.05"},
      {"quotients of Integers, whole, exact and rounded",
       "For K = 1 To 8\n  I1 = K * 3\n  D1 = D1 + I1 / 4 + mod(K, 3) / K\nNext\n",
       0, "30.042857142857142857142857142857"},
      {"a quotient by 0", "For K = 1 To 3\n  D1 = D1 + K / (3 - K)\nNext\n", 53, "2.5"},
      {"quotients of Decimals and Integers by variables",
       "D2 = 0.3\nD3 = 7\nFor K = 1 To 9\n  D1 = D1 + (K + 0.5) / D2 - D3 / K\n"
       "  E(mod(K, 3)) = E(mod(K, 3)) * 3 / (D1 - D3) + K / 7 * D2\nNext\n",
       0, nullptr},
      {"Case with more When values than its memo's twelve, on Integers then on texts",
       "Char V(3)\nFor K = 1 To 20\n  Case K\n  When 1, 2, 3, 4, 5\n    D1 = D1 + 1\n"
       "  When 6, 7, 8, 9, 10, 11, 12, 13\n    D1 = D1 + 10\n  When 14, 15\n    D1 = D1 + 100\n"
       "  When 17\n    D1 = D1 + 1000\n  Endcase\nNext\nFor K = 0 To 15\n  V = chr$(65 + K)\n  Case V\n"
       "  When \"A\", \"B\", \"C\", \"D\", \"E\", \"F\", \"G\", \"H\", \"I\", \"J\", \"K\"\n"
       "    D1 = D1 + 10000\n  When \"L\", \"MM\"\n    D1 = D1 + 100000\n  When \"M\", \"N\"\n"
       "    D1 = D1 + 200000\n  When \"O\"\n    D1 = D1 + 1000000\n  When Default\n"
       "    D1 = D1 + 10000000\n  Endcase\nNext\n",
       0, "11611285"},
      {"When values of variables, sums and elements that change, then an element outside its array",
       "Integer W(3)\nI1 = 2\nFor K = 1 To 8\n  W(mod(K, 3)) = K\n  Case mod(K, 4)\n  When I1, I1 + 1\n"
       "    D1 = D1 + 1\n  When W(1), W(2) - 5\n    D1 = D1 + 10\n  When Default\n    D1 = D1 + 100\n"
       "  Endcase\n  I1 = mod(I1 + 1, 4)\nNext\nCase 1\nWhen W(I1 + 5)\n  D1 = 0\nEndcase\n",
       8, "710"},
      // When values changed between turns and read again after a call (a
      // new generation: their fields found again), then a sum that leaves
      // 32 bits before a value that holds (error 13 both ways).
      {"When values changed and read after a call, then a sum past 32 bits",
       "I2 = 5\nFor K = 1 To 5\n  Case K + 2\n  When I2 - 1, I1 + 1\n    D1 = D1 + 1\n"
       "  When I2, I1 - I1 + 7\n    D1 = D1 + 10\n  When Default\n    D1 = D1 + 100\n  Endcase\n"
       "  Call ADD(K, D2)\n  If K = 3 Then\n    I2 = 3\n    I1 = 2147483647\n  Endif\nNext\n",
       13, "111"},
      // Text conditions whose And and Or leave their right operand unread
      // where the left one decides (an element past its array there), an
      // Xor and an index the flat way computes, then an element past its
      // array read (error 8 both ways).
      {"text conditions of And, Or and Xor past an array's end, then reading past it",
       "Char V(4), C(3)(4)\nC(0) = \"ab\"\nC(1) = \"cd\"\nV = \"cd\"\nFor K = 0 To 5\n"
       "  If (K < 2 And C(K) = V) Or (K = 4 Xor K > 4) Then\n    D1 = D1 + 1\n  Endif\n"
       "  If K < 3 Or C(K - 3) <> V Then\n    D1 = D1 + 10\n  Endif\nNext\n"
       "If K > 0 And C(K) = V Then\n  D1 = 0\nEndif\n",
       8, "53"},
      {"an Integers' whole quotient as a Case's value",
       "For K = 1 To 6\n  Case K * 4 / 2\n  When 4\n    D1 = D1 + 1\n  When Default\n"
       "    D1 = D1 + 10\n  Endcase\nNext\n",
       0, "51"},
      {"an Integers' quotient as a func's value, whole or not",
       "For K = 1 To 6\n  D1 = D1 + func IQ(K * 3, 2)\n  I1 = I1 + func IQ(K * 4, 2)\nNext\n"
       "D1 = D1 + I1\nEnd\nFunprog IQ(a, n)\nValue Integer a\nValue Integer n\nEnd a / n\nSubprog PAD\n",
       0, "73.5"},
      {"elements of two dimensions at computed indexes",
       "Integer W(3, 4)\nDecimal G(2, 3)\nFor K = 1 To 30\n"
       "  W(mod(K, 3), mod(K * 7, 4)) = W(mod(K, 3), mod(K * 7, 4)) + W(2 - mod(K, 3), mod(K, 4)) + K\n"
       "  G(mod(K, 2), mod(K, 3)) = G(mod(K + 1, 2), 2 - mod(K, 3)) * 0.5 + W(1, mod(K, 4)) / 3\nNext\n"
       "D1 = W(0, 0) + W(1, 3) + W(2, 1) + G(1, 2)\n",
       0, nullptr},
      {"a second index past its dimension",
       "Integer W(3, 4)\nFor K = 1 To 5\n  W(1, K) = W(1, K - 1) + K\n  D1 = D1 + W(1, K)\nNext\n", 8, "10"},
      {"texts compared by every operator, elements at computed indexes",
       "Char S1(12), S2(12), A(6)(3)\nA(0) = \"ab\"\nA(1) = \"ab \"\nA(2) = \"B\"\nFor K = 0 To 8\n"
       "  S1 = A(mod(K, 3))\n  S2 = A(mod(K + 1, 3))\n  If S1 < S2 Then\n    D1 = D1 + 1\n  Endif\n"
       "  If S1 >= A(mod(K * 2, 3)) And S1 <> \"ab\" Then\n    D1 = D1 + 10\n"
       "  Elsif S2 > \"ab\" Or Not (S1 = \"B\") Then\n    D1 = D1 + 100\n  Endif\nNext\n",
       0, "336"},
      {"Case on texts read at computed indexes, then an index outside the array",
       "Char V(4), C(4)(5)\nC(0) = \"EUR\"\nC(1) = \"USD\"\nC(2) = \"GBP\"\nC(3) = \"CHF\"\nC(4) = \"JPY\"\n"
       "For K = 1 To 12\n  V = C(mod(K, 5))\n  Case V\n  When \"EUR\"\n    D1 = D1 + 1\n"
       "  When \"USD\", \"CHF\"\n    D1 = D1 + 10\n  When \"GBP\"\n    D1 = D1 + 100\n"
       "  When Default\n    D1 = D1 + 1000\n  Endcase\n  Case C(mod(K * 3, 6))\n  When \"JPY\"\n"
       "    D2 = D2 + 1\n  Endcase\nNext\nI1 = 7\nCase C(I1 - 2)\nWhen \"x\"\n  D1 = 0\nEndcase\n",
       8, "2352"},
      // Cuts of elements at computed indexes compared: a count of 0 and
      // one past the end, mid$ from 0 and past the end, right$ of 1 (the
      // whole text) and past the end, a trailing blank, an element emptied
      // after it held a longer text. By turn: 111, 1101, 1001, 0, 1100.
      {"cuts of elements at computed indexes compared with texts and constants",
       "Char V(4), C(6)(5)\nC(0) = \"abcdef\"\nC(1) = \"ab\"\nC(2) = \"ab \"\nC(3) = \"xabc\"\n"
       "C(4) = \"zzzz\"\nC(4) = \"\"\nV = \"ab\"\nFor K = 0 To 4\n  If left$(C(K), 2) = V Then\n"
       "    D1 = D1 + 1\n  Endif\n  If mid$(C(K), 2, 3) = \"bcd\" Or right$(C(K), 4) = \"bc\" Then\n"
       "    D1 = D1 + 10\n  Endif\n  If left$(C(K), K) < \"ab\" Then\n    D1 = D1 + 100\n  Endif\n"
       "  If mid$(C(mod(K + 1, 5)), K + 1, 2) > right$(V, 2) Then\n    D1 = D1 + 1000\n  Endif\nNext\n",
       0, "3313"},
      // Cuts of a text held in working form (grown by a join at each
      // turn) and a Case on a cut of an element; at the fourth turn a
      // negative count (error 50 both ways): 11, 101, 101, 11.
      {"cuts of a held text compared and a Case on a cut, then a negative count",
       "Char S1(12), C(4)(3)\nC(0) = \"EUR\"\nC(1) = \"USD\"\nC(2) = \"GBX\"\nFor K = 0 To 5\n"
       "  S1 = S1 + C(mod(K, 3))\n"
       "  If left$(S1, 3 * K + 3) = S1 And right$(S1, len(S1) - 2) = C(mod(K, 3)) Then\n"
       "    D1 = D1 + 1\n  Endif\n  Case left$(C(mod(K, 3)), 2)\n  When \"EU\"\n    D1 = D1 + 10\n"
       "  When \"US\", \"GB\"\n    D1 = D1 + 100\n  Endcase\n  If mid$(S1, 4, 2 - K) = \"US\" Then\n"
       "    D1 = D1 + 1000\n  Endif\nNext\n",
       50, "224"},
      // Elements at a variable minus a constant: three texts inserted in
      // order into a Char array by a While shifting the greater ones (And
      // leaves C(I2 - 1) unread at I2 = 0), the stops 1, 0, 4; "def" found
      // at 4 of the six joined; then an index whose difference leaves 32
      // bits (a Decimal, refused; 3 once cut to 32 bits).
      {"elements at a variable plus or minus a constant, then a difference past 32 bits",
       "Char V(4), S1(12), C(4)(6)\nC(0) = \"b\"\nC(1) = \"d\"\nC(2) = \"f\"\nI1 = 3\nFor K = 1 To 3\n"
       "  V = mid$(\"cae\", K, 1)\n  I2 = I1\n  While I2 > 0 And C(I2 - 1) > V\n    C(I2) = C(I2 - 1)\n"
       "    I2 = I2 - 1\n  Wend\n  C(I2) = V\n  I1 = I1 + 1\n  D1 = D1 * 10 + I2\nNext\n"
       "S1 = C(0) + C(1) + C(2) + C(3) + C(4) + C(5)\nD1 = D1 * 1000 + instr(1, S1, \"def\")\n"
       "I1 = -2147483647\nV = C(I1 - 2147483646)\n",
       50, "104004"},
      // num$ of Integers joined: negative, cut at the target's length, and
      // past 32 bits (a Decimal's digits, the general way's). By turn:
      // 10510, 11510, 10410, 10510.
      {"num$ of Integers joined, negative, cut and past 32 bits",
       "Char S1(8), S2(4), S3(12)\nFor K = 1 To 4\n  S1 = \"N\" + num$(K * 7 - 15) + \"/\" + num$(K)\n"
       "  S2 = S2 + num$(K * 1000)\n  S3 = num$(K * 1073741824)\n  If S1 = \"N-1/2\" Then\n"
       "    D1 = D1 + 1000\n  Endif\n  If S2 = \"1000\" Then\n    D1 = D1 + 10000\n  Endif\n"
       "  D1 = D1 + len(S1) * 100 + len(S3)\nNext\n",
       0, "42940"},
      // Text conditions (one reading a Decimal total by int) decided while
      // Decimals are held in working form: D1 0.75, 1.75, 101.75, 103.25,
      // 105, 205, 305, 305, 405 by turn, D3 their sum.
      {"text conditions beside Decimals held in working form",
       "Char V(4), C(4)(3)\nC(0) = \"ab\"\nC(1) = \"cd\"\nC(2) = \"ab\"\nD2 = 0.5\nFor K = 0 To 8\n"
       "  D2 = D2 + 0.25\n  V = C(mod(K, 3))\n  If V <> C(mod(K + 1, 3)) And int(D2) < 2 Then\n"
       "    D1 = D1 + D2\n  Elsif left$(V, 1) = \"a\" Then\n    D1 = D1 + 100\n  Endif\n"
       "  D3 = D3 + D1\nNext\nD1 = D1 + D3\n",
       0, "1937.5"},
      // A func of Integer arguments alone runs with its caller's Decimals
      // still in working form: a callee writing them, by its own name or
      // through a parameter by reference, the same label again one level
      // down (its local at the same place), an error caught by the
      // caller's Onerrgo, a Kill, a Raz or a declaration again of the
      // caller's variable, a local of the same name as the caller's.
      {"a caller's total written by the func it calls",
       "D1 = 0.5\nFor K = 1 To 5\n  D1 = D1 + 0.25\n  D1 = D1 + func GD(K)\n  D2 = D2 + D1\n"
       "  D3 = func GD(K) - D1\nNext\nEnd\n"
       "Funprog GD(n)\nValue Integer n\nD1 = D1 * 2\nD2 = D2 + D1\nEnd D1 + n\nSubprog PAD\n",
       0, nullptr},
      {"a caller's total given by reference, an Integer by reference beside it",
       "For K = 1 To 5\n  D1 = D1 + 0.5\n  D2 = D2 + func VR(D1, K)\n  I1 = K\n"
       "  D1 = D1 * 2 + func VI(I1)\nNext\nEnd\n"
       "Funprog VR(b, n)\nValue Decimal b\nValue Integer n\nEnd b * 2 + n\n"
       "Funprog VI(i)\nVariable Integer i\ni = i + 1\nD1 = D1 + i\nEnd D1 + 0.125\nSubprog PAD\n",
       0, nullptr},
      {"a recursion's local held through the deeper call",
       "For K = 1 To 6\n  D1 = D1 + func RQ(K)\n  D2 = D2 + func RA(K)\nNext\nEnd\n"
       "Funprog RQ(n)\nValue Integer n\nLocal Decimal q\nIf n > 0 Then\n  q = n * 0.5 + q\n"
       "  q = q + func RQ(n - 1)\nEndif\nEnd q\n"
       "Funprog RA(n)\nValue Integer n\nLocal Decimal q\nIf n > 0 Then\n  q = q + n * 0.25\n"
       "  q = func RA(n - 1) - q\nEndif\nEnd q * 2\nSubprog PAD\n",
       0, "28"},
      // Recursions whose levels each set their own locals before the
      // deeper calls and read them after: a tree's walk with a Decimal and
      // a text (TW(1) = (1.5 + 3.5 + 4.5) * 10, TW(2) = 2.5 + 5.5 + 6.5,
      // TW(0) = 0.5 + 95 + 14.5); locals past 64 bytes (BG(n) = (1.5n +
      // BG(n - 1)) * 10 + n + 1, BG(0) = 1); and a walk deep enough to
      // cross its frames' first block, made three times (3 * fib(15)).
      {"a tree's walk, each level's Decimal and text its own",
       "D1 = func TW(0)\nEnd\nFunprog TW(n)\nValue Integer n\nLocal Decimal s\nLocal Char t(4)\n"
       "t = chr$(65 + n) + num$(n)\ns = n + 0.5\nIf n > 2 Then\n  End s\nEndif\n"
       "s = s + func TW(2 * n + 1) + func TW(2 * n + 2)\nIf left$(t, 1) = \"B\" Then\n  s = s * 10\nEndif\n"
       "End s\nSubprog PAD\n",
       0, "110"},
      {"a recursion's locals past 64 bytes",
       "D1 = func BG(3)\nEnd\nFunprog BG(n)\nValue Integer n\nLocal Char u(70)\nLocal Decimal a\n"
       "u = left$(\"abcdefgh\", n + 1)\na = n * 1.5\nIf n > 0 Then\n  a = a + func BG(n - 1)\nEndif\n"
       "End a * 10 + len(u)\nSubprog PAD\n",
       0, "3079"},
      {"a recursion across its frames' first block, three times",
       "For K = 1 To 3\n  D1 = D1 + func FL(15)\nNext\nEnd\nFunprog FL(k)\nValue Integer k\n"
       "Local Integer a, b\nIf k < 2 Then\n  End k\nEndif\na = func FL(k - 1)\nb = func FL(k - 2)\n"
       "End a + b\nSubprog PAD\n",
       0, "1830"},
      {"an error in a func caught by its caller's Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 6\n  D1 = D1 + 0.5\n  D1 = D1 + func FE(K)\n  D2 = D2 + D1\nNext\nEnd\n"
       "TRAP\nD3 = D3 + D1\nResume\n"
       "Funprog FE(n)\nValue Integer n\nD1 = D1 * 2\nEnd D1 / mod(n, 3)\nSubprog PAD\n",
       0, nullptr},
      {"a func killing, clearing or declaring again its caller's total",
       "Global Decimal GD\nFor K = 1 To 6\n  GD = GD + 0.5\n  GD = GD + func FK(K)\n  D1 = D1 + GD\n"
       "  D2 = D2 + 0.5\n  D2 = D2 + func FR(K)\n  D3 = D3 + 1.5\n  D3 = D3 + func FA(K)\nNext\nEnd\n"
       "Funprog FK(n)\nValue Integer n\nGD = GD * 2\nIf mod(n, 2) = 0 Then\n  Kill GD\n"
       "  Global Decimal GD\n  GD = n\nEndif\nEnd n\n"
       "Funprog FR(n)\nValue Integer n\nD2 = D2 + n\nIf mod(n, 3) = 0 Then\n  Raz D2\nEndif\nEnd D2\n"
       "Funprog FA(n)\nValue Integer n\nD3 = D3 + n\nIf mod(n, 2) = 0 Then\n  Global Decimal D3\n"
       "Endif\nEnd D3 + 1\nSubprog PAD\n",
       0, nullptr},
      // One label called from two Calls in turn (each binding of the class
      // it keeps not the last one's), its parameter named as the caller's
      // K: the callee reads its own. Even turns add 11 x K to D1, odd ones
      // 11 x K + 10 to D2: 132 and 129.
      {"a kept class bound from two Calls in turn, a parameter of the caller's name",
       "For I1 = 1 To 6\n  K = 100\n  If mod(I1, 2) = 0 Then\n    Call SK(I1, D1)\n  Else\n"
       "    Call SK(I1 + 1, D2)\n  Endif\n  I2 = I2 + K\nNext\nD1 = D1 * 1000 + D2 + I2 - 600\nEnd\n"
       "Subprog SK(K, b)\nValue Integer K\nVariable Decimal b\nb = b + K * 10 + I1\nEnd\nSubprog PAD\n",
       0, "132129"},
      // An error three levels down caught by the Onerrgo of the level two
      // up, which resumes after its Call: the by-reference change made
      // before the error stays (K = 2 adds 21), the others add 111 and
      // 131; then a recursion failing at its deepest level, caught by the
      // program's Onerrgo: each level's local comes back at the next
      // call (RF(2) = -12 + 1 + 2, RF(4) = 12 + 10).
      {"errors unwinding several levels at once to a handler above them",
       "For K = 1 To 3\n  Call LV1(K)\nNext\nD1 = D1 * 10 + D2\nOnerrgo TRAP\nFor K = 1 To 3\n"
       "  D1 = D1 + func RF(K + 1)\nNext\nD1 = D1 * 10 + D3\nEnd\nTRAP\nD3 = D3 + 1\nResume\n"
       "Subprog LV1(a)\nValue Integer a\nLocal Integer q\nOnerrgo HND\nq = a * 10\nCall LV2(a, q)\n"
       "D1 = D1 + q\nEnd\nHND\nD2 = D2 + 1\nResume\n"
       "Subprog LV2(b, r)\nValue Integer b\nVariable Integer r\nr = r + 1\nCall LV3(b)\nr = r + 100\nEnd\n"
       "Subprog LV3(c)\nValue Integer c\nD3 = D3 + 12 / (c - 2)\nEnd\n"
       "Funprog RF(n)\nValue Integer n\nLocal Integer w\nw = n\nIf n = 0 Then\n  End 12 / (K - 2)\nEndif\n"
       "End func RF(n - 1) + w\nSubprog PAD\n",
       0, "26441"},
      {"a caller's Local Decimal held through a func declaring a local of its name",
       "For K = 1 To 4\n  Call LS(K)\nNext\nEnd\n"
       "Subprog LS(a)\nValue Integer a\nLocal Decimal lq\nlq = a * 0.5\nlq = lq + func SEEN\n"
       "D1 = D1 + lq\nEnd\n"
       "Funprog SEEN\nLocal Decimal lq\nlq = lq * 3 + K\nEnd lq + 0.5\nSubprog PAD\n",
       0, "17"},
      // Decimals held in working form through a Call naming them: a Value parameter
      // doubled (its argument D2 stays), D1 changed through the Variable parameter;
      // D1 0.5 + 2.5 x 21, D3 0.75 x 21. Then the callee changes D2 and D1 by name too,
      // and D3, which its caller reads only at the end: 100 x 39.5 + 27.
      {"Decimals held through a Call given them by name",
       "D1 = 0.5\nFor K = 1 To 6\n  D2 = D2 + 0.75\n  D1 = D1 + K\n  Call VV(D2, D1)\n  D3 = D3 + D2\nNext\n"
       "D1 = D1 * 100 + D3\nEnd\nSubprog VV(v, t)\nValue Decimal v\nVariable Decimal t\nv = v * 2\n"
       "t = t + v\nEnd\nSubprog PAD\n",
       0, "5315.75"},
      {"Decimals held through a Call changing them by name",
       "D1 = 0.5\nFor K = 1 To 4\n  D2 = D2 + 0.75\n  D1 = D1 + K\n  Call VN(D2, D1)\nNext\n"
       "D1 = D1 * 100 + D3\nEnd\nSubprog VN(v, t)\nValue Decimal v\nVariable Decimal t\nv = v * 2\n"
       "D2 = D2 + 1\nt = t + v\nD1 = D1 + 0.5\nD3 = D3 + v\nEnd\nSubprog PAD\n",
       0, "3977"},
      // The callee fails at K = 2 after changing D1 through its parameter: the caller's
      // Onerrgo reads D2 as it holds it; 1000 x 15 + 2.
      {"a callee given held Decimals failing under its caller's Onerrgo",
       "Onerrgo TRAP\nD1 = 1\nFor K = 1 To 3\n  D2 = D2 + 1\n  Call VE(D2, D1)\n  D1 = D1 + D2\nNext\n"
       "D1 = D1 * 1000 + D3\nEnd\nTRAP\nD3 = D3 + D2\nResume\nSubprog VE(v, t)\nValue Decimal v\n"
       "Variable Decimal t\nt = t + v\nv = v / (K - 2)\nt = t + v\nEnd\nSubprog PAD\n",
       0, "15002"},
      // Calls a loop runs in its own pass. The callee sets the loop variable K from 2 to
      // 5 and the limit's variable I1 to 3 (the limit stays 9): K of 1, 2, 6 to 9, then I1.
      // A callee switching the tracer of Next (K = 2, off at K = 4), then of Call itself:
      // the statements after each such Call seen as the switch left them. A callee failing
      // at K = 3 with no Onerrgo (12 / -2, 12 / -1, then 12 / 0). Calls in a Gosub's body
      // within a Repeat, one given a value: 1 + 2 + 3 + 4 and twice that.
      {"a Call whose callee changes the loop variable and the limit's variable",
       "I1 = 9\nFor K = 1 To I1\n  Call SKIP(K)\n  D1 = D1 * 10 + K\nNext\nD1 = D1 * 10 + I1\nEnd\n"
       "Subprog SKIP(a)\nVariable Integer a\nIf a = 2 Then\n  a = 5\n  I1 = 3\nEndif\nEnd\nSubprog PAD\n",
       0, "1567893"},
      {"a Call switching the tracer of Next from within its callee",
       "For K = 1 To 6\n  Call TR(K)\n  D1 = D1 * 10 + K\nNext\nEnd\n"
       "Subprog TR(a)\nValue Integer a\nIf a = 2 Or a = 4 Then\n  Commit\nEndif\nEnd\nSubprog PAD\n",
       0, "123456", ST_NEXT},
      {"a Call switching its own tracer from within its callee",
       "For K = 1 To 6\n  Call TR(K)\n  D1 = D1 * 10 + K\nNext\nEnd\n"
       "Subprog TR(a)\nValue Integer a\nIf a = 2 Or a = 4 Then\n  Commit\nEndif\nEnd\nSubprog PAD\n",
       0, "123456", ST_CALL},
      {"a Call failing in a While with no Onerrgo",
       "While K < 5\n  K = K + 1\n  Call DV(K)\nWend\nEnd\n"
       "Subprog DV(a)\nValue Integer a\nD1 = D1 * 10 + 12 / (a - 3)\nEnd\nSubprog PAD\n",
       53, "-72"},
      {"Calls in a Gosub's body within a Repeat",
       "Repeat\n  K = K + 1\n  Gosub TWO\nUntil K = 4\nD1 = D1 * 100 + D2\nEnd\n"
       "TWO\nCall ADD(K, D1)\nCall ADD(K * 2, D2)\nReturn\n",
       0, "1020"},
      // Each call of three levels adds 33 v + 63 to D1: 10 x (33 x 3 + 189) + 3.
      {"a recursion given its own Value parameter",
       "For K = 1 To 3\n  D2 = K * 0.5\n  Call REC(D2, D1, 3)\n  D3 = D3 + D2\nNext\nD1 = D1 * 10 + D3\nEnd\n"
       "Subprog REC(v, t, n)\nValue Decimal v\nVariable Decimal t\nValue Integer n\nt = t + v\nv = v + 1\n"
       "If n > 1 Then\n  Call REC(v, t, n - 1)\nEndif\nt = t + v * 10\nEnd\nSubprog PAD\n",
       0, "2883"},
      // A recursion passing its own local to its Variable parameter: each
      // level writes its caller's local (I1 3; the levels' x 5, 3, 1, 0).
      {"a recursion whose Variable parameter names its caller's local",
       "D1 = func RL(3, I1)\nD1 = D1 * 10 + I1\nEnd\nFunprog RL(n, v)\nValue Integer n\nVariable Integer v\n"
       "Local Integer x\nx = n\nv = v + n\nIf n > 0 Then\n  I2 = func RL(n - 1, x)\nEndif\nEnd x\nSubprog PAD\n",
       0, "53"},
      // Calls of six parameters: I1 given twice (both aliases see each
      // other's writes and the callee's by name), K to a Value parameter the
      // callee changes (the loop's count stays), D2 by reference. Each call
      // makes I1 (I1 + 1) x 2 + 3: 15, 35, 75; D2 gains K / 2 + 10 K + I1:
      // 25.5, 81.5, 188. Then I2 by reference gains K (6); then an element
      // at an index a func computes, once a call (I3 counts them), T(1)
      // gaining 1 + 3, T(0) 2.
      {"six parameters of mixed kinds, one variable given twice",
       "I1 = 5\nFor K = 1 To 3\n  Call SIX(I1, I1, I2, K, K * 0.5, D2)\nNext\nD1 = I1 * 1000 + I2 * 10 + D2\n"
       "End\nSubprog SIX(a, b, e, v, w, t)\nVariable Integer a, b, e\nValue Integer v\nValue Decimal w\n"
       "Variable Decimal t\na = a + 1\nb = b * 2\nI1 = I1 + 3\ne = e + v\nv = v * 10\nt = t + w + v + a\nEnd\n"
       "Subprog PAD\n",
       0, "75248"},
      {"six parameters, an element at an index a func computes",
       "I1 = 5\nFor K = 1 To 3\n  Call SIX(I1, I1, T(func TI(K)), K, K * 0.5, D2)\nNext\n"
       "D1 = I3 * 10000000 + I1 * 1000 + T(0) * 100 + T(1) * 10 + D2\n"
       "End\nSubprog SIX(a, b, e, v, w, t)\nVariable Integer a, b, e\nValue Integer v\nValue Decimal w\n"
       "Variable Decimal t\na = a + 1\nb = b * 2\nI1 = I1 + 3\ne = e + v\nv = v * 10\nt = t + w + v + a\nEnd\n"
       "Funprog TI(n)\nValue Integer n\nI3 = I3 + 1\nEnd mod(n, 2)\nSubprog PAD\n",
       0, "30075428"},
      // A recursion of six parameters, each level passing its own on (aliases
      // of aliases, an element, a Value Decimal it doubled, which its caller's
      // level still reads as it gave it): I1 (I1 + 1) x 2 at each of three
      // levels, 14 then 126; T(K) gains 3 + 2 + 1; D2 gains 2^(3-n) K / 2 on
      // the way down, n + w on the way back: 20, then 54.
      {"a recursion of six parameters passing them on",
       "For K = 1 To 2\n  Call R6(3, I1, I1, T(K), K * 0.5, D2)\nNext\nD1 = I1 * 1000 + T(1) * 100 + T(2) * 10 + D2\n"
       "End\nSubprog R6(n, a, b, e, w, t)\nValue Integer n\nVariable Integer a, b, e\nValue Decimal w\n"
       "Variable Decimal t\na = a + 1\nb = b * 2\ne = e + n\nw = w * 2\nt = t + w\nIf n > 1 Then\n"
       "  Call R6(n - 1, a, b, e, w, t)\nEndif\nt = t + n + w\nEnd\nSubprog PAD\n",
       0, "126714"},
      // A callee naming by name what its caller gives it by reference, so
      // that the two resolve one reference of the unit each in its own
      // generation: an element at an index computed at each call (1, 2, 0,
      // 1) gains K; I2 through s gains T(1) and itself: 1, 3, 7, 19.
      {"a callee naming its arguments' variables, an element at a computed index",
       "For K = 1 To 4\n  Call NB(T(mod(K, 3)), I2)\nNext\nD1 = T(0) * 1000 + T(1) * 100 + T(2) * 10 + I2\n"
       "End\nSubprog NB(e, s)\nVariable Integer e, s\ne = e + K\ns = s + T(1) + I2\nEnd\nSubprog PAD\n",
       0, "3539"},
      // Texts copied into a shorter one, then picked by a Case whose
      // constants differ by a trailing blank, by their length, after their
      // first four characters; elements compared with the copy:
      // 1 + 10 + 100 + 100 (cut to "abcde") + 1000 + 10000, 1000000 for
      // "abcdefg" itself, 0.5 for each copy equal to its element (all but
      // the cut one).
      {"texts copied, cut and picked by a Case, compared with their elements",
       "Char V(5), C(7)(6)\nC(0) = \"ab\"\nC(1) = \"ab \"\nC(2) = \"abcde\"\nC(3) = \"abcdefg\"\n"
       "C(4) = \"abcd\"\nC(5) = \"\"\nFor K = 0 To 5\n  V = C(K)\n  Case V\n  When \"ab\"\n"
       "    D1 = D1 + 1\n  When \"ab \"\n    D1 = D1 + 10\n  When \"abcde\"\n    D1 = D1 + 100\n"
       "  When \"abcd\", \"abc\"\n    D1 = D1 + 1000\n  When \"\"\n    D1 = D1 + 10000\n"
       "  When Default\n    D1 = D1 + 100000\n  Endcase\n  Case C(K)\n  When \"abcdefh\", \"abcdef\"\n"
       "    D1 = D1 + 5000000\n  When \"abcdefg\"\n    D1 = D1 + 1000000\n  Endcase\n"
       "  If C(K) = V Then\n    D1 = D1 + 0.5\n  Endif\nNext\n",
       0, "1011213.5"},
      // Equality of fields of eight characters and more, one text a
      // prefix of the other, or longer by a blank: only "abc" = "abc" (100),
      // "abc" <> "abc " (10) and the two texts of ten (1000) hold.
      {"texts of long fields equal or not by a character at their ends",
       "Char P(12), Q(20)\nFor K = 1 To 2\n  P = \"abc\"\n  Q = \"abcd\"\n  If P = Q Then\n"
       "    D1 = D1 + 1\n  Endif\n  Q = \"abc \"\n  If P <> Q Then\n    D1 = D1 + 10\n  Endif\n"
       "  Q = \"abc\"\n  If P = Q Then\n    D1 = D1 + 100\n  Endif\n  P = \"abcdefghij\"\n"
       "  Q = P\n  If P = Q Then\n    D1 = D1 + 1000\n  Endif\n  Q = Q + \"k\"\n  If Q = P Then\n"
       "    D1 = D1 + 10000\n  Endif\n  Q = \"abcdefgh\"\n  If P = Q Or Q = \"abcdefghi\" Then\n"
       "    D1 = D1 + 100000\n  Endif\nNext\n",
       0, "2220"},
      {"a caller's total changed by name in the func it calls, read again after it",
       "For K = 1 To 3\n  D1 = D1 + 0.5\n  D2 = D2 + func PART(K) - D1\nNext\nD1 = D1 * 100 + D2\nEnd\n"
       "Funprog PART(n)\nValue Integer n\nD1 = D1 + 0.25\nEnd D1 * n\nSubprog PAD\n",
       0, "231"},
      {"a total read again after a func that changed it, in an End its plan leaves to the evaluator",
       "For K = 1 To 4\n  D2 = D2 + func EM(K)\nNext\nD1 = D1 * 100 + D2\nEnd\n"
       "Funprog EM(n)\nValue Integer n\nEnd D1 + func GM(n) + D1\n"
       "Funprog GM(n)\nValue Integer n\nD1 = D1 + 1\nEnd n / 2\nSubprog PAD\n",
       0, "421"},
      // BUMP makes D1 K / 2 before PART's End reads it (the evaluator's way,
      // for len): PART(K) = K + K / 2 + 2, 85.5 for K = 1..9; D1 4.5.
      {"a total changed by a func the evaluator calls, read by it after the call",
       "For K = 1 To 9\n  D2 = D2 + func PART(K)\nNext\nD1 = D1 * 100 + D2\nEnd\n"
       "Funprog PART(n)\nValue Integer n\nEnd func BUMP(n) + D1 + len(\"ab\")\n"
       "Funprog BUMP(n)\nValue Integer n\nD1 = D1 + 0.5\nEnd n\nSubprog PAD\n",
       0, "535.5"},
      {"a func's Decimal compared with the total it changes",
       "For K = 1 To 6\n  D1 = D1 + 0.5\n  If func HALF(K) >= D1 - 1 Then\n    D2 = D2 + 1\n  Endif\nNext\n"
       "D1 = D1 * 10 + D2\nEnd\nFunprog HALF(n)\nValue Integer n\nD1 = D1 + 0.5\nEnd n * 0.75\nSubprog PAD\n",
       0, "64"},
      {"While and Repeat on a text grown by joins",
       "Char S1(12)\nWhile S1 < \"aaaa\"\n  S1 = S1 + \"a\"\n  D1 = D1 + 1\nWend\n"
       "Repeat\n  S1 = S1 + \"b\"\n  D1 = D1 + 10\nUntil S1 >= \"aaaabbb\" Or len(S1) > 10\n",
       0, "34"},
      // An array searched for a text held in working form (a cut of W; no
      // Decimal held beside it, whose write-back would write it back too):
      // by If and Break, "" found at 2, "a" at 4, "ab" at 1 (not "ab " at
      // 0), "abc" nowhere, "abcd" at 3, "abcde" (longer than the elements)
      // nowhere; then by a While up to one past the end (error 8 both
      // ways, D1 counting the five turns before).
      {"an array searched for held texts, then past its end",
       "Char V(12), W(5), C(4)(5)\nW = \"abcde\"\nC(0) = \"ab \"\nC(1) = \"ab\"\nC(3) = \"abcd\"\nC(4) = \"a\"\n"
       "For K = 0 To 5\n  V = left$(W, K)\n  I2 = -1\n  For I1 = 0 To 4\n    If C(I1) = V Then\n      I2 = I1\n"
       "      Break\n    Endif\n  Next\n  I3 = I3 * 10 + I2 + 1\nNext\nD1 = I3\nV = W + \"zz\"\n"
       "For K = 1 To 2\n  I1 = 0\n  While C(I1) <> V\n    I1 = I1 + 1\n    D1 = D1 + 1\n  Wend\nNext\n",
       8, "352045"},
      // A While and a Repeat whose texts change in their bodies: a held
      // text grown up to its field's length (5) while below an element,
      // 1, 2, then 9 turns (the counter ends "abbbb" < "b"); an element
      // cut anew until it equals a held "c", at the third turn.
      {"a While and a Repeat on texts their bodies change",
       "Char S1(5), W(4), C(3)(4)\nW = \"abcd\"\nC(0) = \"ab\"\nC(1) = \"abb\"\nC(2) = \"b\"\nFor K = 0 To 2\n"
       "  S1 = left$(W, 1)\n  I1 = 0\n  While S1 < C(K) And I1 < 9\n    S1 = S1 + \"b\"\n    I1 = I1 + 1\n"
       "  Wend\n  D1 = D1 * 10 + I1\nNext\nS1 = mid$(W, 3, 1)\nRepeat\n  I2 = I2 + 1\n"
       "  C(2) = mid$(W, I2, 1)\nUntil C(2) = S1 Or I2 >= 5\nD1 = D1 * 10 + I2\n",
       0, "1293"},
      // Callees whose runs start with an If, a Case, a Gosub, an If whose
      // branch fails, an If chain on a text: each run ends before its
      // state is set up, or goes on from where that stopped.
      {"a recursion starting with an If", "D1 = func FB(12)\nEnd\n"
       "Funprog FB(k)\nValue Integer k\nIf k < 2 Then\n  End k\nEndif\nEnd func FB(k - 1) + func FB(k - 2)\n"
       "Subprog PAD\n",
       0, "144"},
      {"a callee's If chain on a text", "For K = 1 To 6\n  Call TP(chr$(mod(K, 3) + 97) + \"b\")\nNext\nEnd\n"
       "Subprog TP(t)\nValue Char t\nIf t = \"ab\" Then\n  D1 = D1 + 1\nElsif t < \"m\" Then\n"
       "  D1 = D1 + 10\nElse\n  D1 = D1 + 100\nEndif\nEnd\nSubprog PAD\n",
       0, "42"},
      {"a callee starting with a Case", "For K = 1 To 6\n  Call KC(mod(K, 4))\nNext\nEnd\n"
       "Subprog KC(k)\nValue Integer k\nCase k\nWhen 0, 1\n  D1 = D1 + 1\nWhen 2\n  D1 = D1 + 10\n"
       "When Default\n  D1 = D1 + 100\nEndcase\nEnd\nSubprog PAD\n",
       0, "123"},
      // A Call of Integer arguments alone runs with its caller's Decimals
      // still in working form. A callee changing the caller's total by
      // name, failing at K = 3 and 6 (D1 then 2.25 and 4.5, D3 counting the
      // errors): D2 = 0.75 + 1.5 + 2.25 + 3 + 3.75 + 4.5. A callee calling
      // itself, killing and declaring again a total of its caller at n = 2:
      // D1 1.25, 3.5, 7.75, 14; GT 0.5, 10, 10.5, 10; D2 = 1.75 + 13.5 +
      // 18.25 + 24. A Call given a total it holds as a Value argument:
      // D2 = 0.5 * 1 + 1 * 2 + 1.5 * 3 + 2 * 4.
      {"a Call changing its caller's total by name, failing under the caller's Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 6\n  D1 = D1 + 0.5\n  Call BUMP(K)\n  D2 = D2 + D1\nNext\n"
       "D1 = D1 * 1000 + D2 + D3 * 100000\nEnd\nTRAP\nD3 = D3 + 1\nResume\n"
       "Subprog BUMP(n)\nValue Integer n\nD1 = D1 + 0.25\nIf mod(n, 3) = 0 Then\n  D1 = D1 / (n - n)\n"
       "Endif\nEnd\nSubprog PAD\n",
       0, "204515.75"},
      {"a Call calling itself, killing and declaring again its caller's total",
       "Global Decimal GT\nFor K = 1 To 4\n  GT = GT + 0.5\n  D1 = D1 + 0.25\n  Call KD(K)\n"
       "  D2 = D2 + GT + D1\nNext\nD1 = D1 * 100 + D2\nEnd\n"
       "Subprog KD(n)\nValue Integer n\nIf n > 2 Then\n  Call KD(n - 2)\nEndif\nD1 = D1 + n\n"
       "If n = 2 Then\n  Kill GT\n  Global Decimal GT\n  GT = 10\nEndif\nEnd\nSubprog PAD\n",
       0, "1457.5"},
      {"a Call given its caller's total as a Value argument",
       "For K = 1 To 4\n  D1 = D1 + 0.5\n  Call VB(D1, K)\nNext\nD1 = D1 * 100 + D2\nEnd\n"
       "Subprog VB(x, n)\nValue Decimal x\nValue Integer n\nD2 = D2 + x * n\nEnd\nSubprog PAD\n",
       0, "215"},
      {"a callee starting with a Gosub", "For K = 1 To 3\n  Call GS(K)\nNext\nEnd\n"
       "Subprog GS(a)\nValue Integer a\nGosub GL\nD1 = D1 + 1\nEnd\nGL\nD1 = D1 + a\nReturn\n"
       "Subprog PAD\n",
       0, "9"},
      {"a callee's If whose branch fails, caught by the caller's Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 5\n  Call DV(K)\n  D2 = D2 + D1\nNext\nEnd\n"
       "TRAP\nD3 = D3 + 1\nResume\n"
       "Subprog DV(a)\nValue Integer a\nIf a > 1 Then\n  D1 = D1 + 12 / (a - 3)\nEndif\nD1 = D1 + 0.5\nEnd\n"
       "Subprog PAD\n",
       0, "8"},
      // Value parameters of each type, given elements, a whole variable
      // and a value, changed by the callee (the later calls of each loop
      // bound into the class the last one kept, as it bound it; names of
      // their own: a parameter named as a variable of the caller, K or E,
      // would make each call bind by the general checks): the caller's variables keep
      // their values, a text parameter keeps its argument's length (3 for
      // an element of A, 4 for S1: the join cut there) and characters.
      {"Value parameters changed by their callee",
       "Char A(3)(3), S1(4)\nA(0) = \"ab\"\nA(1) = \"cde\"\nA(2) = \"f\"\nS1 = \"wxy\"\nT(1) = 7\n"
       "E(2) = 0.5\nD2 = 0.25\nFor K = 0 To 5\n  Call VM(T(mod(K, 3)), E(mod(K, 3)), A(mod(K, 3)))\nNext\n"
       "For K = 0 To 5\n  Call VM(K, D2, S1)\nNext\nD1 = D1 + T(1) * 10000 + E(2) * 100000 + D2 * 1000000\n"
       "D1 = D1 + (len(A(0)) + len(A(1)) * 10 + len(A(2)) * 100 + len(S1) * 1000) * 10000000\nEnd\n"
       "Subprog VM(ip, dp, tp)\nValue Integer ip\nValue Decimal dp\nValue Char tp\nip = ip * 2\n"
       "dp = dp + 1\ntp = tp + \"zz\"\nD1 = D1 + ip + dp + instr(1, \"abz cde fzz wxyz\", tp) * 100\nEnd\n"
       "Subprog PAD\n",
       0, "31320380872.5"},
      // Ends in each branch of a Funprog's If chain giving texts (cut by
      // the caller's Char of 4) and Decimals.
      {"Ends in each branch giving texts and Decimals",
       "Char S1(4)\nFor K = 1 To 9\n  S1 = func FG(K)\n  If S1 = \"HIGH\" Then\n    D1 = D1 + 100\n"
       "  Elsif S1 = \"LOW\" Then\n    D1 = D1 + 10\n  Endif\n  D1 = D1 + len(S1) + func FD(K)\nNext\nEnd\n"
       "Funprog FG(n)\nValue Integer n\nIf n >= 7 Then\n  End \"HIGH\"\nElsif n < 3 Then\n  End \"LOW\"\n"
       "Endif\nEnd \"MEDIUM\"\nFunprog FD(n)\nValue Integer n\nIf n >= 7 Then\n  End 0.5\n"
       "Elsif n < 3 Then\n  End n * 0.25\nEndif\nEnd 2\nSubprog PAD\n",
       0, "364.25"},
      // A Variable parameter passed down a recursion: what the deepest
      // level writes is read at every level above, the target changing
      // from one call to the next; a Const
      // parameter passed on to a Variable one refuses the deepest write;
      // the target killed at the deepest level, declared again or not.
      {"a Variable parameter written five levels down, its target changing between calls",
       "For K = 1 To 4\n  If mod(K, 2) = 1 Then\n    I1 = K\n    D1 = D1 * 100 + func RW(5, I1)\n  Else\n"
       "    I3 = K\n    D1 = D1 * 100 + func RW(5, I3)\n  Endif\nNext\nD1 = D1 * 10000 + I1 * 100 + I3\nEnd\n"
       "Funprog RW(n, v)\nValue Integer n\nVariable Integer v\nIf n > 0 Then\n"
       "  I2 = func RW(n - 1, v)\n  End v + n\nEndif\nv = v + 10\nEnd 0\nSubprog PAD\n",
       0, "161718191314"},
      {"a Const parameter passed on down a recursion of Variable ones",
       "For K = 1 To 3\n  I1 = K\n  If K < 3 Then\n    D1 = D1 * 100 + func RV(3, I1)\n  Else\n"
       "    D1 = D1 * 100 + func RC(I1)\n  Endif\nNext\nEnd\n"
       "Funprog RC(c)\nConst Integer c\nEnd func RV(3, c)\n"
       "Funprog RV(n, v)\nValue Integer n\nVariable Integer v\nIf n > 0 Then\n"
       "  End func RV(n - 1, v) + 1\nEndif\nv = v + 5\nEnd v\nSubprog PAD\n",
       62, "910"},
      // Arrays by reference read and written at computed indexes (in
      // loops: a statement's first run in a call is the general way's): a
      // target of lower bound 2, an alias of lower bound 1 of it (its
      // indexes one below the target's), that alias passed on to one of
      // lower bound 0 (an alias of an alias), Decimal elements; a range
      // of the target whose index past it fails though the target has
      // that element; len of elements of a text array by reference, one
      // past its range failing.
      {"an array by reference at computed indexes, of its own lower bound, passed on",
       "Integer R(2..5)\nFor K = 2 To 5\n  R(K) = K * 10\nNext\nFor K = 1 To 2\n  Call BYA(R, E, K)\nNext\n"
       "D1 = D1 * 1000 + E(0) + E(1) + E(2) + R(4)\nEnd\n"
       "Subprog BYA(a, e, n)\nVariable Integer a()\nVariable Decimal e()\nValue Integer n\nInteger w\n"
       "For w = 2 To 5\n  a(w) = a(w) + n * w\n  e(mod(w, 3)) = e(mod(w, 3)) + a(w) * 0.5\nNext\n"
       "Call BYB(a, n)\nEnd\n"
       "Subprog BYB(b, n)\nVariable Integer b(1..)\nValue Integer n\nInteger w\nFor w = n To n + 1\n"
       "  b(w + 1) = b(w + 1) * 2\nNext\nCall BYC(b, n)\nEnd\n"
       "Subprog BYC(c, n)\nVariable Integer c(0..)\nValue Integer n\nInteger w\nFor w = 1 To 2\n  D1 = D1 + c(n - 1) + c(3)\n"
       "Next\nEnd\nSubprog PAD\n",
       0, "558398.5"},
      {"a range of an array by reference, an index past the range",
       "Integer R(2..5)\nFor K = 2 To 5\n  R(K) = K * 10\nNext\nCall BYR(R(3..4))\nEnd\n"
       "Subprog BYR(a)\nVariable Integer a()\nInteger w\nFor w = 3 To 5\n  a(w) = a(w) + 1\n  D1 = D1 + a(w)\nNext\n"
       "End\nSubprog PAD\n",
       8, "72"},
      // One parameter of dimensions left to the argument, given by each
      // call another array or range: the same site twice with the same
      // array, then a range, another array, that array killed and declared
      // again of another size and lower bound between two calls of one
      // site, each passed on (an alias of an alias); an index inside the
      // target but past the range fails.
      {"a parameter of open dimensions given arrays and ranges of other shapes",
       "Integer R(2..5), S(3)\nFor K = 2 To 5\n  R(K) = K * 10\nNext\nFor K = 0 To 2\n  S(K) = K + 1\nNext\n"
       "For K = 1 To 6\n  If K = 5 Then\n    Kill S\n    Integer S(2..6)\n    S(6) = 7\n  Endif\n"
       "  If K = 4 Or K = 5 Then\n    Call SUMA(S, 6 * K - 24)\n  Elsif mod(K, 3) = 0 Then\n"
       "    Call SUMA(R(3..4), 5 - mod(K, 2))\n  Else\n    Call SUMA(R, K + 1)\n  Endif\nNext\nEnd\n"
       "Subprog SUMA(a, n)\nVariable Integer a()\nValue Integer n\nD1 = D1 * 100 + a(n)\na(n) = a(n) + 1\n"
       "Call SUMB(a, n)\nEnd\nSubprog SUMB(b, n)\nVariable Integer b()\nValue Integer n\nD2 = D2 + b(n)\n"
       "End\nSubprog PAD\n",
       8, "2030400107"},
      // An element of an array by reference passed to funcs in a loop, by
      // reference (changed there) and by value (reading the change): an
      // array of lower bound 0, one of lower bound 2, the first killed and
      // declared again of other bounds between two calls; a range whose
      // index past it fails (at the third turn) though the target has that
      // element.
      {"an element of an array by reference as a func's argument",
       "Integer R(2..5), S(3)\nFor K = 2 To 5\n  R(K) = K\nNext\nFor K = 0 To 2\n  S(K) = K + 5\nNext\n"
       "For K = 1 To 4\n  If K = 3 Then\n    Kill S\n    Integer S(1..4)\n    S(3) = 4\n  Endif\n"
       "  If K = 1 Then\n    Call ELA(S, -1)\n  Elsif K = 2 Then\n    Call ELA(R, 1)\n  Else\n"
       "    Call ELA(S, 0)\n  Endif\nNext\nCall ELA(R(3..4), 2)\nEnd\n"
       "Subprog ELA(a, n)\nVariable Integer a()\nValue Integer n\nInteger w\nFor w = 1 To 3\n"
       "  I1 = func ELR(a(n + w))\n  D1 = D1 * 10 + func ELV(a(n + w))\nNext\nEnd\n"
       "Funprog ELV(x)\nValue Integer x\nEnd x\nFunprog ELR(y)\nVariable Integer y\ny = y + 1\nEnd y\n"
       "Subprog PAD\n",
       8, "67834511522656"},
      // An element at a computed index bound to a Variable parameter,
      // another element of the same array at each call: the callee's
      // change in the caller's element; a Decimal element of an array by
      // reference passed on, the callee reading the same element by its
      // own name (D2 stays 0); an index past the array (error 8, what the
      // callee did before it kept); the array killed and declared again
      // of other bounds between calls, another array's element between
      // two of the same; a recursion binding another element at each
      // level, each level writing its own after the deeper calls; a
      // callee failing under the caller's Onerrgo after writing; elements
      // of texts; elements of two arrays in turn, then one of another type
      // (error 10).
      {"elements at computed indexes bound to a Variable parameter",
       "For K = 1 To 6\n  Call BMP(T(mod(K * 2, 3)), K)\nNext\nD1 = (T(0) * 10000 + T(1) * 100 + T(2)) * 100 + D2\n"
       "End\nSubprog BMP(x, v)\nVariable Integer x\nValue Integer v\nx = x * 2 + v\nD2 = D2 + x\nEnd\n"
       "Subprog PAD\n",
       0, "12090633"},
      {"a Decimal element of an array by reference passed on, read by name too",
       "For K = 1 To 5\n  Call EOUT(E, K)\nNext\nD1 = E(0) * 10000 + E(1) * 100 + E(2) + D2\nEnd\n"
       "Subprog EOUT(a, n)\nVariable Decimal a()\nValue Integer n\nCall EIN(a(mod(n, 3)), n)\nEnd\n"
       "Subprog EIN(x, n)\nVariable Decimal x\nValue Integer n\nx = x + n * 0.5\nD2 = D2 + x - E(mod(n, 3))\n"
       "End\nSubprog PAD\n",
       0, "15253.5"},
      {"an element bound past its array",
       "For K = 1 To 5\n  Call BMD(T(K - 1), K)\nNext\nEnd\n"
       "Subprog BMD(x, v)\nVariable Integer x\nValue Integer v\nx = x * 2 + v\nD1 = D1 * 10 + x\nEnd\n"
       "Subprog PAD\n",
       8, "123"},
      {"elements of an array declared again between calls and of another array",
       "Integer U(2..4)\nFor K = 1 To 6\n  If K = 4 Then\n    Kill U\n    Integer U(1..5)\n  Endif\n"
       "  If K = 5 Then\n    Call BMD(T(2), K)\n  Else\n    Call BMD(U(min(K + 1, 5)), K)\n  Endif\nNext\n"
       "D1 = D1 * 100 + U(5) + T(2) * 1000000000\nEnd\n"
       "Subprog BMD(x, v)\nVariable Integer x\nValue Integer v\nx = x * 2 + v\nD1 = D1 * 10 + x\nEnd\n"
       "Subprog PAD\n",
       0, "5012346414"},
      {"a recursion binding another element at each level",
       "For K = 1 To 2\n  D1 = D1 * 1000 + func RX(3, T(mod(K, 3)))\nNext\n"
       "D1 = D1 * 1000 + T(0) * 100 + T(1) * 10 + T(2)\nEnd\n"
       "Funprog RX(n, v)\nValue Integer n\nVariable Integer v\nIf n > 0 Then\n"
       "  I2 = func RX(n - 1, T(mod(n, 3)))\nEndif\nv = v + n\nEnd v\nSubprog PAD\n",
       0, "3005435"},
      {"a callee failing under Onerrgo after writing its element",
       "Onerrgo TRAP\nFor K = 1 To 4\n  Call BDV(T(mod(K, 3)), K)\nNext\n"
       "D1 = (D1 * 1000 + T(0) * 100 + T(1) * 10 + T(2)) * 10 + D2\nEnd\nTRAP\nD2 = D2 + 1\nResume\n"
       "Subprog BDV(x, v)\nVariable Integer x\nValue Integer v\nx = x + v\nD1 = D1 * 10 + 6 / mod(v, 2)\n"
       "x = x + 1\nEnd\nSubprog PAD\n",
       0, "664622"},
      {"elements of a text array bound to a Variable parameter",
       "Char C(4)(3)\nFor K = 1 To 5\n  Call CAP(C(mod(K, 3)))\nNext\n"
       "D1 = len(C(0)) * 100 + len(C(1)) * 10 + len(C(2))\nEnd\n"
       "Subprog CAP(t)\nVariable Char t\nt = t + \"ab\"\nEnd\nSubprog PAD\n",
       0, "244"},
      {"elements of two Integer arrays in turn, then a Decimal element",
       "Integer U(3)\nFor K = 1 To 6\n  If K = 6 Then\n    Call BMD(E(0), K)\n  Elsif K = 3 Or K = 4 Then\n"
       "    Call BMD(U(K - 3), K)\n  Else\n    Call BMD(T(mod(K, 3)), K)\n  Endif\nNext\nEnd\n"
       "Subprog BMD(x, v)\nVariable Integer x\nValue Integer v\nx = x * 2 + v\nD1 = D1 * 10 + x\nEnd\n"
       "Subprog PAD\n",
       10, "12349"},
      // Decimals held in working form through Calls whose arguments read
      // texts (an element, a whole text the text way holds) but no Decimal
      // field, the callee adding to a global one; an argument reading a
      // held Decimal written back before it.
      {"Decimals held through Calls of text arguments",
       "Char C(3)(4), S(8)\nC(0) = \"ab\"\nC(1) = \"cde\"\nC(2) = \"f\"\nFor K = 1 To 6\n  D2 = D2 + 1\n"
       "  S = S + \"y\"\n  Call TADD(0, 0, S)\n  Call TADD(K, D2 + 0, C(mod(K, 3)))\nNext\nD1 = D1 * 100 + I1\nEnd\n"
       "Subprog TADD(k, d, c)\nValue Integer k\nValue Decimal d\nValue Char c\nI1 = I1 + k + len(c)\n"
       "D1 = D1 + d * 0.25\nc = c + \"z\"\nEnd\nSubprog PAD\n",
       0, "579"},
      {"len of elements of a text array by reference",
       "Char A(4)(4)\nA(1) = \"ab\"\nA(2) = \"xyz\"\nFor K = 1 To 3\n  Call BYT(A, K)\nNext\nEnd\n"
       "Subprog BYT(t, n)\nVariable Char t()(1..)\nValue Integer n\nInteger w\nFor w = 1 To 2\n"
       "  D1 = D1 * 10 + len(t(n + w))\nNext\nEnd\nSubprog PAD\n",
       8, "23300"},
      // Conditions calling funcs: the caller's variables the func changes
      // read after the call (D2 in the If, I1 in the Elsif), a While and
      // an Until on a func's value, then a func failing in an If (called
      // once: what it added before failing counted once).
      {"If, Elsif, While and Until calling funcs that change what they read",
       "D2 = 1\nFor K = 1 To 4\n  If func CF(K) * 4 > D2 Then\n    D1 = D1 + 1\n"
       "  Elsif func CF(K) + I1 > 6 Then\n    D1 = D1 + 10\n  Endif\nNext\nI1 = 0\n"
       "While func CW(2) < 5\n  D1 = D1 + 100\nWend\nRepeat\n  D1 = D1 + 1000\nUntil func CW(3) > 12\n"
       "For K = 1 To 3\n  If func CE(K) > 0 Then\n    D1 = D1 + 0.5\n  Endif\nNext\nEnd\n"
       "Funprog CF(n)\nValue Integer n\nI1 = I1 + n\nD2 = D2 + 2\nEnd n * 0.75\n"
       "Funprog CW(n)\nValue Integer n\nI1 = I1 + n\nEnd I1\n"
       "Funprog CE(n)\nValue Integer n\nD1 = D1 + 0.25\nEnd 100 / mod(n, 3)\nSubprog PAD\n",
       -1, "3231.75"},
      {"Decimal loop variables stepped either way, the last turn at the bound",
       "For D2 = 0.5 To 2 Step 0.25\n  D1 = D1 + D2\nNext\nFor D3 = 1 To -1 Step -0.5\n  D1 = D1 + D3 * 10\nNext\n"
       "D1 = D1 * 100 + D2 * 10 + D3\n",
       0, "896"},
      {"a Decimal loop's bound and step read once, its variable moved by the body, Break",
       "D2 = 3\nD3 = 0.5\nFor E(1) = 0 To D2 Step D3\n  D2 = D2 - 1\n  D3 = D3 * 2\n  D1 = D1 + E(1)\nNext\n"
       "For E(2) = 10 To 0 Step -1.5\n  E(2) = E(2) - 1\n  If E(2) < 4 Then\n    Break\n  Endif\n"
       "  D1 = D1 + E(2)\nNext\nD1 = D1 * 100 + E(2)\n",
       0, "3001.5"},
      {"a Decimal loop variable by an Integer step, killed and declared again in the body",
       "For D2 = 0.25 To 7 Step 3\n  D1 = D1 + D2\nNext\nD1 = D1 * 100 + D2\n"
       "For D3 = 1 To 3 Step 0.5\n  If D3 = 1.5 Then\n    Kill D3\n    Decimal D3\n    D3 = 2.25\n  Endif\n"
       "  D1 = D1 + D3\nNext\nD1 = D1 * 100 + D3\n",
       0, "99028.25"},
      {"a Decimal loop whose body fails, caught by Onerrgo and resumed",
       "Onerrgo TRAP\nFor D2 = 0.5 To 2 Step 0.5\n  D1 = D1 + 3 / (D2 - 1)\nNext\nD1 = D1 * 100 + D2 * 10 + D3\nEnd\n"
       "TRAP\nD3 = D3 + D2\nResume\n",
       0, "326"},
      // A run the loop's pass goes through from plan to plan, under a
      // tracer of the jumps that end the branches, which Commit switches
      // on in odd turns of K and off in even ones (the pass steps them
      // itself while it is off, the inner loop's way found then included,
      // and leaves them to the tracer while it is on), a Gosub whose Return leads back into the run, a
      // Case whose When value reads what the Gosub changed (read once, I3
      // would end 175035007), overflows in five turns caught and resumed.
      {"a run of plans under a tracer switched from within it, a Gosub, a When value it changes, an error",
       "Onerrgo OVF\nFor K = 1 To 8\n  Commit\n  For I2 = 1 To 4\n    Gosub BUMP\n    Case mod(K, 3)\n"
       "    When mod(I1, 3)\n      I3 = I3 * 5000 + K\n    When 2\n      D2 = D2 + 1\n    Endcase\n"
       "    If I3 > 1000 Then\n      D3 = D3 + 1\n    Else\n      D3 = D3 + 0.5\n    Endif\n  Next\nNext\n"
       "D1 = I1 * 100000 + I2 * 1000 + I3 + D2 * 10 + D3\nEnd\nBUMP\nI1 = I1 + K\nReturn\nOVF\nI3 = K\nResume\n",
       0, "14440124.5"},
      {"len of texts in Integer and Decimal values, held, elements, in a target's index",
       "Char S1(12), A(4)(3)\nS1 = \"ab \"\nA(1) = \"xyz\"\nFor K = 1 To 4\n  S1 = S1 + \"c\"\n"
       "  I1 = I1 + len(S1) * 10 + len(A(mod(K, 2)))\n  T(mod(len(S1), 3)) = len(A(1)) - K\nNext\n"
       "D1 = I1 * 1000 + T(0) * 100 + T(1) * 10 + T(2)\n",
       0, "225991"},
      {"len of an element outside its array",
       "Char A(4)(3)\nA(1) = \"ab\"\nFor K = 1 To 3\n  D1 = D1 + len(A(K * 5 - 4)) + 0.5\nNext\n",
       8, "2.5"},
      // Cuts at computed places (a zero length, a start past the end) and
      // instr of what they gave (an empty text found at the start), of a
      // text holding a character outside Latin-1: lengths 0, 1, 2, 0 by
      // mid$, found at 1, 3, 5, 1; right$ from 4 to 7: 3, 2, 1, 0.
      {"cuts at computed places and instr of their pieces",
       "Char S1(12), S2(5)\nS1 = \"ab\" + chr$(8364) + \"def\"\nFor K = 1 To 4\n"
       "  S2 = mid$(S1, 2 * K - 1, K - 1)\n  I1 = I1 * 10 + len(S2)\n  I2 = I2 * 10 + instr(1, S1, S2)\n"
       "  S2 = right$(S1, K + 3)\n  I3 = I3 * 10 + len(S2)\nNext\nD1 = I1 * 100000000 + I2 * 10000 + I3\n",
       0, "12013513210"},
      {"a cut's computed length below 0", "Char S1(12), S2(5)\nS1 = \"abc\"\nFor K = 1 To 3\n"
       "  S2 = mid$(S1, K, 2 - K)\n  D1 = D1 + len(S2)\nNext\n", 50, "1"},
      {"instr's computed start below 0", "Char S1(12)\nS1 = \"abc\"\nFor K = 1 To 3\n"
       "  I1 = instr(2 - K, S1, \"c\")\n  D1 = D1 + I1\nNext\n", 50, "6"},
      // instr into Integers of a text held in working form (grown by a
      // join at each turn: xa€ba to xa€baaaa), of elements (€b, "", ab)
      // and constants, at computed starts (0 counts as 1; the last
      // character's: found there; past the end: 0).
      {"instr of held texts, elements and constants at computed starts",
       "Char S1(12), A(4)(3)\nS1 = \"xa\" + chr$(8364) + \"b\"\nA(0) = chr$(8364) + \"b\"\nA(2) = \"ab\"\n"
       "For K = 0 To 3\n  S1 = S1 + \"a\"\n  I1 = I1 * 10 + instr(K, S1, A(mod(K, 3)))\n"
       "  I2 = I2 * 10 + instr(K + 5, S1, \"a\")\n  I3 = I3 * 10 + instr(len(S1) + K - 1, S1, \"\")\nNext\n"
       "D1 = I1 * 100000000 + I2 * 10000 + I3\n",
       0, "310356784600"},
      // ascii of elements (8364 for €b, 0 for "", 97), weighed by the
      // turn: 42111; of a text held in working form, grown at its front
      // (b, cb, dcb, edcb): 1234; of constants, "" and Z: 90 a turn.
      {"ascii of held texts, elements and constants",
       "Char S1(12), A(4)(3)\nA(0) = chr$(8364) + \"b\"\nA(2) = \"a\"\nFor K = 0 To 3\n"
       "  S1 = chr$(98 + K) + S1\n  I1 = I1 + ascii(A(mod(K, 3))) * (K + 1)\n"
       "  I2 = I2 * 10 + ascii(S1) - 97\n  I3 = I3 + ascii(\"\") + ascii(\"Z\")\nNext\n"
       "D1 = I1 * 100000000 + I2 * 1000 + I3\n",
       0, "4211101234360"},
      // ascii, len and val of cuts at computed places of a text holding a
      // character outside Latin-1 (a, €, 9, 0, 7), K from 0 to 6: mid$
      // from 0 and past the end empty (ascii 0), 97 + 8364 + 57 + 48 + 55
      // = 8621; right$ of 0 and 1 whole, then shorter: 5543210; val of 9,
      // 90, then 907 five times: 4634.
      {"ascii, len and val of cuts at computed places",
       "Char S1(12)\nS1 = \"a\" + chr$(8364) + \"907\"\nFor K = 0 To 6\n  I1 = I1 + ascii(mid$(S1, K, 1))\n"
       "  I2 = I2 * 10 + len(right$(S1, K))\n  I3 = I3 + val(mid$(S1, 3, K + 1))\nNext\n"
       "D1 = I1 * 100000000000 + I2 * 10000 + I3\n",
       0, "862155432104634"},
      // val of cut elements, digits alone (leading zeros) and not: a
      // Decimal, a sign, ten digits past 32 bits, each met twice:
      // 2 x (42 + 12.5 - 3 + 2147483648).
      {"val of cuts that are not digits alone",
       "Char A(12)(4)\nA(0) = \"0042\"\nA(1) = \"12.5\"\nA(2) = \"-3\"\nA(3) = \"2147483648\"\n"
       "For K = 0 To 7\n  D1 = D1 + val(left$(A(mod(K, 4)), 10))\nNext\n",
       0, "4294967399"},
      // A cut's computed count below 0 at the third and fourth turns,
      // under an Onerrgo resuming after it (I1 kept): 97 + 0 + 0 + 0, two
      // errors.
      {"ascii of a cut whose computed count falls below 0 under Onerrgo",
       "Onerrgo TRAP\nChar S1(12)\nS1 = \"abc\"\nFor K = 1 To 4\n  I1 = ascii(mid$(S1, K, 2 - K))\n"
       "  D1 = D1 + I1\nNext\nD1 = D1 * 10 + D3\nEnd\nTRAP\nD3 = D3 + 1\nResume\n",
       0, "972"},
      // instr of an element whose index is an instr of its own (2: z
      // found at 3 each turn), and ascii of a cut whose start is one, of an
      // element and of a constant (its start's pattern a constant too: z
      // each turn, 122).
      {"texts whose index or count holds a text of its own",
       "Char S1(12), A(4)(3)\nS1 = \"abc\"\nA(2) = \"xyz\"\nFor K = 1 To 3\n"
       "  I1 = I1 + instr(1, A(instr(1, S1, \"b\")), \"z\")\n  I2 = I2 + ascii(mid$(A(2), instr(1, S1, \"c\"), 1))\n"
       "  I3 = I3 + ascii(mid$(\"xyz\", instr(1, S1, \"c\"), 1))\nNext\nD1 = I1 * 1000000 + I2 * 1000 + I3\n",
       0, "9366366"},
      // A cut of an element outside its array (A(3) at the third turn):
      // yz, "", each plus 0.5.
      {"len of a cut of an element outside its array",
       "Char A(4)(3)\nA(1) = \"xyz\"\nFor K = 1 To 5\n  D1 = D1 + len(mid$(A(K), 2, 5)) + 0.5\nNext\n",
       8, "3"},
      // Texts from a func into a variable of 3 characters (HIGH cut to
      // HIG, "", LO€) and into elements, compared with constants longer
      // and shorter than them: I1 2 (HIG), I2 1 (""), I3 3 (LO€ after
      // LO); below HIGH: "", HIG, HIG; at or after HIGI: LO€ three times.
      {"texts from a func compared with constants",
       "Char S2(3), A(4)(3)\nFor K = 1 To 6\n  S2 = func TG(K)\n  A(mod(K, 3)) = func TG(7 - K)\n"
       "  If S2 = \"HIG\" Then\n    I1 = I1 + 1\n  Elsif S2 < \"LO\" Then\n    I2 = I2 + 1\n"
       "  Elsif S2 > \"LO\" Then\n    I3 = I3 + 1\n  Endif\n  If S2 < \"HIGH\" Then\n    T(1) = T(1) + 1\n"
       "  Endif\n  If A(mod(K, 3)) >= \"HIGI\" Then\n    T(2) = T(2) + 2\n  Endif\nNext\n"
       "D1 = I1 * 10000 + I2 * 1000 + I3 * 100 + T(1) * 10 + T(2)\nEnd\n"
       "Funprog TG(n)\nValue Integer n\nIf n >= 5 Then\n  End \"HIGH\"\nElsif n < 2 Then\n  End \"\"\n"
       "Endif\nEnd \"LO\" + chr$(8364)\nSubprog PAD\n",
       0, "21336"},
      // Calls whose class L is bound as the last call of their label
      // bound it, its variables changed on some calls only: the caller's
      // variables read after each call, the callee's own read after its
      // changes. A Local declared, killed and declared again of another
      // type (I1: 20, 60, 120 after calls 2, 4, 6; D2 3.5 + 6.5); the
      // recursion's class L killed by its deeper call, each level's local
      // read after it (97 a call); a level's parameter killed and
      // declared again as a Decimal before two recursions of a Value
      // Integer (0.5 - 5 a call); an error leaving a
      // recursion of leading locals at its second level, caught by the
      // caller's Onerrgo (no total added: D2 and D3 4 each).
      {"a callee's Local declared, killed and declared again of another type",
       "For K = 1 To 6\n  D1 = D1 + K\n  Call LD(K)\n  D1 = D1 + I1\nNext\nD1 = D1 * 100 + D2\nEnd\n"
       "Subprog LD(a)\nValue Integer a\nIf mod(a, 2) = 0 Then\n  Local Integer w\n  w = a * 10\n"
       "  I1 = I1 + w\n  Kill w\nEndif\nIf mod(a, 3) = 0 Then\n  Local Decimal w\n  w = a + 0.5\n"
       "  D2 = D2 + w\nEndif\nEnd\nSubprog PAD\n",
       0, "30110"},
      {"a recursion's class L killed by its deeper call",
       "For K = 1 To 3\n  D1 = D1 + func RKL(4)\nNext\nEnd\n"
       "Funprog RKL(n)\nValue Integer n\nLocal Integer w\nw = n * 10\nIf n > 0 Then\n"
       "  w = w + func RKL(n - 1)\nEndif\nIf n = 1 Then\n  Kill [L]\n  End 7\nEndif\nEnd w\n"
       "Subprog PAD\n",
       0, "291"},
      {"a recursion from a level whose parameter was declared again of another type",
       "For K = 1 To 2\n  D1 = D1 + func RP(1)\nNext\nEnd\n"
       "Funprog RP(n)\nValue Integer n\nIf n > 0 Then\n  Kill n\n  Local Decimal n\n  n = 0.5\n"
       "  D2 = func RP(-1)\n  End n + func RP(-5)\nEndif\nEnd n\nSubprog PAD\n",
       0, "-9"},
      // A callee's End whose value calls funcs, reached before anything
      // else of its run: a failing one ends that run with its error, caught
      // above (the caller's statement given up).
      {"an End calling a failing func, first thing of its run, caught by the caller's Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 4\n  D1 = D1 + func FE2(K)\nNext\nD1 = D1 + D2 * 1000\n"
       "End\nTRAP\nD2 = D2 + 1\nResume\n"
       "Funprog FE2(n)\nValue Integer n\nIf n < 0 Then\n  End 0\nEndif\nEnd func FQ(n) * 10 + func ID(n)\n"
       "Funprog FQ(n)\nValue Integer n\nEnd 6 / mod(n, 3)\nFunprog ID(n)\nValue Integer n\nEnd n\nSubprog PAD\n",
       0, "1157"},
      {"an error leaving a recursion, caught by the caller's Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 4\n  D1 = D1 + func RE(3)\n  D2 = D2 + 1\nNext\nD1 = D1 + D2 * 10 + D3 * 100\n"
       "End\nTRAP\nD3 = D3 + 1\nResume\n"
       "Funprog RE(n)\nValue Integer n\nLocal Integer w\nw = n\nIf n > 0 Then\n  w = w + func RE(n - 1)\n"
       "Endif\nIf n = 2 Then\n  w = w / 0\nEndif\nEnd w\nSubprog PAD\n",
       0, "440"},
      {"a recursion's target killed at its deepest level, declared again but at the last call",
       "Global Integer GK\nFor K = 1 To 3\n  GK = K\n  D1 = D1 * 100 + func RK(4, GK)\nNext\nEnd\n"
       "Funprog RK(n, v)\nValue Integer n\nVariable Integer v\nIf n > 0 Then\n"
       "  I2 = func RK(n - 1, v)\n  End v + n\nEndif\nKill GK\nIf K < 3 Then\n"
       "  Global Integer GK\n  GK = 20\nEndif\nEnd 0\nSubprog PAD\n",
       6, "2424"},
      // A recursion's levels share one class L whose caller's values wait
      // aside: each level reads its own locals after its deeper call
      // returns (each read after the func in its expression). 100 levels of
      // two locals: 3 * (1 + ... + 100). A deeper level's Raz of its local
      // (odd levels: 0 + n returned): 0, 1, 23, 3, 47. A deeper level's
      // variable declared by a computed name (Assign of a name not
      // declared: the class L's), read by that level alone: 0, 1, 9, 12,
      // 48.
      {"a recursion 100 levels deep with two locals",
       "D1 = func RD(100)\nEnd\n"
       "Funprog RD(n)\nValue Integer n\nLocal Integer a, b\na = n\nb = n * 2\nIf n > 0 Then\n"
       "  b = func RD(n - 1) + b\nEndif\nEnd b + a\nSubprog PAD\n",
       0, "15150"},
      {"a recursion's local cleared by Raz at its deeper levels",
       "D1 = func RZ(4)\nEnd\n"
       "Funprog RZ(n)\nValue Integer n\nLocal Integer a\na = n * 10\nIf n > 0 Then\n"
       "  a = func RZ(n - 1) + a\nEndif\nIf mod(n, 2) = 1 Then\n  Raz a\nEndif\nEnd a + n\n"
       "Subprog PAD\n",
       0, "47"},
      {"a recursion's levels declaring a variable by a computed name",
       "For K = 1 To 2\n  D1 = D1 * 100 + func RQ(4)\nNext\nEnd\n"
       "Funprog RQ(n)\nValue Integer n\nLocal Integer a\na = n\nIf n > 0 Then\n"
       "  a = func RQ(n - 1) + a\nEndif\nIf mod(n, 2) = 0 Then\n  Assign \"Q\" + \"X\" With a * 2\n"
       "  a = QX + a\nEndif\nEnd a\nSubprog PAD\n",
       0, "4848"},
      // Locals declared after a statement of the body, called again and
      // again (the class given back without them, each declared again at
      // its place): u of another type on calls 3 and 6, w of another
      // length on even calls (D1 2 + 4 + 0.75 + 8 + 10 + 1.5, D2 21, I1
      // 3 + 5 + 3 + 5 + 3 + 5); a Local of a loop's body, cleared at each
      // turn (6a a call); a Local shadowing a global after the global was
      // read, given by reference to a callee (D2 10 + 20 + 30, D3 3 + 5 +
      // 7, the global read after each call); a name declared at run time
      // between two Locals (WA on even calls, WB on odd ones); a
      // recursion's levels with their own Locals (0.75 n (n + 1)); an
      // error between two declarations on even calls, caught by the
      // caller's Onerrgo (D1 2 + 4).
      {"Locals after a statement, declared again of another type or length",
       "For K = 1 To 6\n  Call LMA(K)\nNext\nD1 = (D1 * 1000 + D2) * 100 + I1\nEnd\n"
       "Subprog LMA(a)\nValue Integer a\nLocal Integer t\nt = t + a\nLocal Integer u\nu = u + t * 2\n"
       "Local Char w(3)\nw = w + \"abcd\"\nIf mod(a, 3) = 0 Then\n  Local Decimal u\n  u = u + a / 4\nEndif\n"
       "If mod(a, 2) = 0 Then\n  Local Char w(5)\n  w = w + \"abcdefg\"\nEndif\n"
       "D1 = D1 + u\nD2 = D2 + t\nI1 = I1 + len(w)\nEnd\nSubprog PAD\n",
       0, "2627124"},
      // A leading Local declared again of another type after a Local of
      // the body: the class's later variables are not the run of appends
      // its end would take out (the next call must still find v).
      {"a leading Local declared again of another type after a Local of the body",
       "For K = 1 To 3\n  Call LDA(K)\nNext\nEnd\n"
       "Subprog LDA(a)\nValue Integer a\nLocal Integer v\nLocal Decimal e\nv = v + a\nLocal Integer z\nz = v + 1\n"
       "If a = 1 Then\n  Local Decimal v\n  v = 0.5\nEndif\ne = e + v\nD1 = D1 * 10 + e + z\nEnd\nSubprog PAD\n",
       0, "307"},
      {"a Local of a loop's body in a callee",
       "For K = 1 To 4\n  Call LLA(K)\nNext\nEnd\n"
       "Subprog LLA(a)\nValue Integer a\nLocal Integer j\nFor j = 1 To 3\n  Local Integer v\n  v = v + a * j\n"
       "  D1 = D1 + v\nNext\nEnd\nSubprog PAD\n",
       0, "60"},
      {"a Local shadowing a global after reading it, given by reference",
       "For K = 1 To 3\n  I2 = K * 10\n  Call LSA(K)\n  D1 = D1 * 100 + I2\nNext\n"
       "D1 = D1 * 1000 + D2 * 10 + D3\nEnd\n"
       "Subprog LSA(a)\nValue Integer a\nD2 = D2 + I2\nLocal Integer I2\nI2 = a\nCall LVA(I2)\nD3 = D3 + I2\nEnd\n"
       "Subprog LVA(v)\nVariable Integer v\nv = v * 2 + 1\nEnd\nSubprog PAD\n",
       0, "102030615"},
      {"a name declared at run time between two Locals",
       "For K = 1 To 4\n  Call LNA(K)\nNext\nD1 = D1 * 100 + D2\nEnd\n"
       "Subprog LNA(a)\nValue Integer a\nLocal Integer t\nt = a\nAssign \"W\" + chr$(65 + mod(a, 2)) With t * 3\n"
       "Local Integer u\nu = u + t\nD1 = D1 * 10 + u\nIf mod(a, 2) = 0 Then\n  D2 = D2 + WA\nElse\n"
       "  D2 = D2 + WB\nEndif\nEnd\nSubprog PAD\n",
       0, "123430"},
      {"a recursion's levels declaring Locals after a statement",
       "For K = 1 To 4\n  D1 = D1 * 100 + func RMA(K + 1)\nNext\nEnd\n"
       "Funprog RMA(n)\nValue Integer n\nIf n < 1 Then\n  End 0\nEndif\nLocal Integer x\nx = x + n\n"
       "Local Decimal y\ny = func RMA(n - 1) + x * 0.5\nEnd y + x\nSubprog PAD\n",
       0, "4591522.5"},
      // Locals declared in a While's body, turn after turn, and after a
      // statement, two names a declaration, more than a class's first
      // block holds (six), one of a global's name read before it (D2 1 +
      // 2 + 3): z is 0 after each declaration (I2 0); the digits' sums 10,
      // 11, 3 and the digits past 4 counted 1, 1, 0.
      {"Locals of a While's body and after a statement, two names a declaration",
       "For K = 1 To 3\n  I3 = K\n  Call LWA(K * 37)\nNext\nD1 = ((D1 * 1000 + I1) * 10 + I2) * 10 + D2\nEnd\n"
       "Subprog LWA(a)\nValue Integer a\nLocal Integer n\nn = a\nD2 = D2 + I3\nLocal Integer s, I3\nWhile n > 0\n"
       "  Local Integer d, z\n  I2 = I2 + z\n  d = mod(n, 10)\n  z = d\n  s = s + d\n  If d > 4 Then\n"
       "    I3 = I3 + 1\n  Endif\n  n = int(n / 10)\nWend\nD1 = D1 * 100 + s\nI1 = I1 * 10 + I3\nEnd\nSubprog PAD\n",
       0, "10110311006"},
      // A Local of a loop's body declared again as a Decimal on some turns
      // (the Integer declared again after it), and a Decimal total held
      // through the loop cleared by its declaration again at turn 3 (D2
      // the totals then, 6.25 + 5.75; e 7.5, then 7).
      {"a Local of a loop's body of another type on some turns, a total cleared",
       "For K = 1 To 2\n  Call LWB(K)\nNext\nD1 = D1 * 100 + D2\nEnd\n"
       "Subprog LWB(a)\nValue Integer a\nLocal Integer j\nLocal Decimal e\nWhile j < 5\n  j = j + 1\n"
       "  Local Integer v\n  v = v + j\n  If mod(j, 3) = a Then\n    Local Decimal v\n    v = v + j * 0.5\n"
       "  Endif\n  e = e + v + 0.25\n  If j = 3 Then\n    D2 = D2 + e\n    Local Decimal e\n  Endif\nWend\n"
       "D1 = D1 * 100 + e\nEnd\nSubprog PAD\n",
       0, "75712"},
      // A While's condition reading a global at its first test and the
      // Local of the same name its body declares at the next ones: 1 < 2
      // until the sixth turn's guard, 2 and 3 end the loop at once.
      {"a While's condition reading a global, then the Local its body declares",
       "For K = 1 To 3\n  I3 = 0\n  Call LWC(K)\nNext\nEnd\n"
       "Subprog LWC(a)\nValue Integer a\nLocal Integer t\nWhile I3 < 2\n  Local Integer I3\n  I3 = I3 + a\n"
       "  t = t + 1\n  If t > 5 Then\n    I3 = 9\n  Endif\nWend\nD1 = D1 * 10 + t\nEnd\nSubprog PAD\n",
       0, "611"},
      {"an error between two Locals caught by the caller's Onerrgo",
       "Onerrgo TRAP\nFor K = 1 To 4\n  Call LEA(K)\n  D2 = D2 + 1\nNext\nD1 = D1 * 100 + D2 * 10 + D3\nEnd\n"
       "TRAP\nD3 = D3 + 1\nResume\n"
       "Subprog LEA(a)\nValue Integer a\nLocal Integer t\nt = a\nI1 = 6 / mod(a, 2)\nLocal Integer u\nu = t + 1\n"
       "D1 = D1 + u\nEnd\nSubprog PAD\n",
       0, "642"},
      // A Local array whose size is a parameter, smaller and larger from
      // call to call (3, 1, 4, 2 elements), each element cleared by the
      // declaration: the sums 6, 1, 10, 3.
      {"a Local array sized by a parameter, of another size at each call",
       "For K = 1 To 4\n  Call LAD(mod(K * 3, 5))\nNext\nEnd\n"
       "Subprog LAD(a)\nValue Integer a\nLocal Integer j, s\nLocal Integer t(a)\nFor j = 0 To a - 1\n"
       "  t(j) = t(j) + j + 1\n  s = s + t(j)\nNext\nD1 = D1 * 100 + s\nEnd\nSubprog PAD\n",
       0, "6011003"},
      // A Local of a global's name declared on odd calls only: the even
      // calls read the global (10 K) after the If.
      {"a Local declared on some calls only, the global read on the others",
       "For K = 1 To 4\n  I2 = K * 10\n  Call LIF(K)\nNext\nEnd\n"
       "Subprog LIF(a)\nValue Integer a\nIf mod(a, 2) = 1 Then\n  Local Integer I2\n  I2 = a\nEndif\n"
       "D1 = D1 * 100 + I2\nEnd\nSubprog PAD\n",
       0, "1200340"},
      // Each level of a recursion reads the global I2 (100 K) before it
      // declares a Local of that name, after its deeper level declared
      // one: RW(n) = RW(n - 1) + 100 K + n + 1, RW(0) = 100 K + 1.
      {"a recursion's deeper Local not seen by the level above",
       "For K = 1 To 2\n  I2 = 100 * K\n  D1 = D1 * 1000 + func RW(2)\nNext\nEnd\n"
       "Funprog RW(n)\nValue Integer n\nLocal Integer r\nIf n > 0 Then\n  r = func RW(n - 1)\nEndif\n"
       "r = r + I2\nLocal Integer I2\nI2 = n + 1\nEnd r + I2\nSubprog PAD\n",
       0, "306606"},
      // Runs of kept assignments and conditions the loop's pass goes
      // through from plan to plan: an If's chain whose first Elsif the
      // text way decides (the text it reads changed in its branch); a
      // While on texts of another number of turns at each turn of the
      // loop, and a Case; a Return back to either of two Gosubs; a
      // variable declared at each turn and killed before the plan after
      // it; a tracer put in Endif's place from within the run.
      {"an If's chain whose Elsif the text way decides",
       "Char S1(5)\nS1 = \"ab\"\nFor K = 1 To 6\n  I1 = I1 + K\n  If I1 > 15 Then\n    D1 = D1 + 100\n"
       "  Elsif S1 = \"ab\" Then\n    D1 = D1 + K\n    S1 = \"cd\"\n  Elsif mod(K, 2) = 0 Then\n    D1 = D1 + 10\n"
       "  Else\n    D1 = D1 + 1\n  Endif\nNext\n",
       0, "123"},
      {"a While on texts of other turns at each turn, and a Case",
       "Char S1(8)\nFor K = 1 To 4\n  S1 = left$(\"aaa\", mod(K, 3))\n  While S1 < \"aaa\"\n    S1 = S1 + \"a\"\n"
       "    D1 = D1 + 1\n  Wend\n  Case mod(K, 3)\n  When 1\n    D1 = D1 + 10\n  When 2\n    D1 = D1 + 100\n"
       "  Endcase\nNext\n",
       0, "128"},
      {"a Return back to either of two Gosubs",
       "For K = 1 To 5\n  D1 = D1 + 1\n  Gosub ADDK\n  If mod(K, 2) = 0 Then\n    Gosub ADDK\n    D1 = D1 * 2\n"
       "  Endif\nNext\nEnd\nADDK\nD1 = D1 + K\nReturn\n",
       0, "60"},
      {"a variable declared and killed at each turn, read by the plan after it",
       "For K = 1 To 4\n  Integer KV\n  KV = KV + K * 2\n  D1 = D1 + KV\n  Kill KV\n  D1 = D1 + 1\nNext\n", 0, "24"},
      // A Funprog's first If, whose Elsifs the compiler lays before it
      // (the chain walked back): 3 * 100 + 2 * 10 + 1 + 4 * 1000. An If
      // and a Case met after a Call's executor, and an If of a func's
      // value, which the loop's pass leaves to its executor:
      // K = 3, 6 give 10 each, K = 5 100; the Case 1 for even K, 1000 for
      // odd; the func's If 10000 for K >= 4.
      {"a Funprog's If whose Elsifs lie before it",
       "For K = 0 To 9\n  D1 = D1 + func GR(K)\nNext\nEnd\n"
       "Funprog GR(n)\nValue Integer n\nIf n >= 7 Then\n  End 100\nElsif n < 2 Then\n  End 10\n"
       "Elsif n = 4 Then\n  End 1\nEndif\nEnd 1000\nSubprog PAD\n",
       0, "4321"},
      {"an If and a Case after a Call, and an If of a func",
       "For K = 1 To 6\n  Call ADD(K, D2)\n  If mod(K, 3) = 0 Then\n    D1 = D1 + 10\n  Elsif K > 4 Then\n"
       "    D1 = D1 + 100\n  Endif\n  Call ADD(1, D2)\n  Case mod(K, 2)\n  When 0\n    D1 = D1 + 1\n"
       "  When Default\n    D1 = D1 + 1000\n  Endcase\n  Call ADD(1, D2)\n  If func GR(K) > 500 Then\n"
       "    D1 = D1 + 10000\n  Endif\nNext\nEnd\n"
       "Funprog GR(n)\nValue Integer n\nIf n >= 4 Then\n  End 1000\nEndif\nEnd n\nSubprog PAD\n",
       0, "33123"},
      {"a tracer put in Endif's place from within the run",
       "For K = 1 To 6\n  D1 = D1 + K\n  If K > 2 Then\n    D1 = D1 + 1\n  Endif\n  If K = 3 Then\n    Commit\n"
       "  Endif\nNext\n",
       0, "25", ST_ENDIF},
  };
  for (const EdgeCase& c : kCases) {
    SCOPED_TRACE(c.what);
    testkit::oracle_trace().opcode = c.traced;
    ASSERT_TRUE(oracle_compile(program(c.body)));
    testkit::OracleRun general = oracle_run(false);
    if (c.error >= 0) {
      EXPECT_EQ(general.error, c.error);
    } else {
      EXPECT_NE(general.error, 0);
    }
    if (c.d1 != nullptr) {
      EXPECT_TRUE(holds_decimal(general, "D1", c.d1));
    }
    EXPECT_EQ(oracle_diff(), "");
  }
}

TEST(ShortWayOracle, RandomProgramsGiveTheGeneralWaysResults) {
  ASSERT_TRUE(testkit::oracle_ready());
  std::mt19937 rng(42);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bytes(16 + rng() % 48);
    for (uint8_t& x : bytes) x = static_cast<uint8_t>(rng());
    std::string text = testkit::oracle_program(bytes.data(), bytes.size());
    ASSERT_TRUE(oracle_compile(text)) << text;
    ASSERT_EQ(oracle_diff(), "") << text;
  }
}

}  // namespace
}  // namespace tmr
