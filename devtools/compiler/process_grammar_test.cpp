// process_grammar_test.cpp - process texts compiled into instructions and
// nodes (listings written by hand from the statement forms), and faults
// with their messages and positions.
#include <gtest/gtest.h>

#include <string>

#include "core/units/units.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/front_end_testkit.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

// One process text and the listing that compile() is expected to return for it. The two must match
// exactly as strings, so every instruction row, including the trailing empty statement that the
// closing line end produces, has to appear.
struct ListingCase {
  // Process source text. Statements are split by line ends or by " : ", and a bare name on its own
  // line is a label line.
  const char* text;
  // Expected listing, one row per instruction numbered from 1: the statement code, then "/" and
  // the variant when one is set, then "->" and the next instruction when linked, then the operand
  // forms separated by "|". Rows are joined by line ends.
  const char* listing;
};

// Every text ends with a line end and so with an empty statement.
const ListingCase kListings[] = {
    // assignments and expressions
    {"x = 1 + 2 * 3", "1:255 ->2 309=X | 258(302=1; 260(302=2; 302=3))\n2:0"},
    {"a += 1\nb -= 2\nc *= 3\nd /= 4",
     "1:255/43 ->2 309=A | 302=1\n2:255/45 ->3 309=B | 302=2\n"
     "3:255/42 ->4 309=C | 302=3\n4:255/47 ->5 309=D | 302=4\n5:0"},
    {"[A] = [B:C]", "1:255/1 ->2 [A] | [B:C]\n2:0"},
    {"A(1, 2..5, 7) = 0", "1:255 ->2 309=A(302=1, 302=2, 302=7; 0, 302=5, 0) | 302=0\n2:0"},
    {"x = not a = b : y = a - b - c",
     "1:255 ->2 309=X | 271(257(309=A); 309=B)\n2:255 ->3 309=Y | 259(259(309=A; 309=B); 309=C)\n3:0"},
    {"x = a and b xor c : y = a or b and c",
     "1:255 ->2 309=X | 266(309=A; 265(309=B; 309=C))\n"
     "2:255 ->3 309=Y | 264(309=A; 266(309=B; 309=C))\n3:0"},
    {"x = a ^ b ^ c : y = 1 - (-2)",
     "1:255 ->2 309=X | 262(262(309=A; 309=B); 309=C)\n"
     "2:255 ->3 309=Y | 259(302=1; 256(302=2))\n3:0"},
    {"d = [2024/12/31] : [S]stat1(2) = 'x'",
     "1:255 ->2 309=D | 307=155229\n2:255 ->3 310[S]=26(302=2) | 306=\"x\"\n3:0"},
    {"x = abs(-1) + min(1, 2) + pi + sigma(I = 1, 2, I)",
     "1:255 ->2 309=X | 258(258(258(30=1(256(302=1)); 73=2(302=1, 302=2)); 1); "
     "90=4(302=1, 302=2, 309=I, 309=I))\n2:0"},
    {"x = func P.L(1, [V]) + nbrecord([F:T])",
     "1:255 ->2 309=X | 258(80(352=P.L; 302=1, 322=[V]); 83[314]=1([F:T]))\n2:0"},
    // labels, jumps, calls, subprograms
    {"L1\nGoto L1", "1:254 ->2 L1\n2:11 ->3 L1\n3:0"},
    {"$L1\nGosub L1 From 'P'", "1:254 ->2 L1\n2:12 ->3 L1 | 306=\"P\"\n3:0"},
    {"Onerrgo\nResume L From = p\nOnintgo M",
     "1:51 ->2\n2:52 ->3 L | 312={309=P}\n3:80 ->4 M\n4:0"},
    {"Call S(1, [V]) From 'P'", "1:99/1 ->2 S | 306=\"P\" | 302=1, 322=[V]\n2:0"},
    {"Vbcall 'X' With 1, 2", "1:172/3 ->2 306=\"X\" | 0 | 302=1, 302=2\n2:0"},
    {"Subprog S(A, B)\nStorpro T", "1:100 ->2 S | 313=A, 313=B\n2:167 ->3 T\n3:0"},
    {"Funprog F(A)\nfunc G", "1:180 ->2 F | 313=A\n2:180 ->3 G\n3:0"},
    {"End\nReturn x + 1", "1:13 ->2\n2:14 ->3 258(309=X; 302=1)\n3:0"},
    {"Dbgaff 1\nNointer", "1:59 ->2 302=1\n2:55 ->3\n3:0"},
    {"Assign a With b", "1:107 ->2 309=A | 309=B\n2:0"},
    // program statements
    {"Sleep 5\nSetmdu 1\nSetcod(2)", "1:106 ->2 302=5\n2:157 ->3 302=1\n3:134 ->4 302=2\n4:0"},
    {"Setmode A, B\nSetmode", "1:132 ->2 313=A, 313=B\n2:132 ->3\n3:0"},
    {"Run 'P'\nChain\nMen = x", "1:22 ->2 306=\"P\"\n2:58 ->3\n3:33 ->4 312={309=X}\n4:0"},
    {"Report 'R' With 1, 2", "1:97 ->2 0 | 306=\"R\" | 94(302=1, 302=2)\n2:0"},
    {"System With 1 Using V", "1:90 ->2 0 | 271(309=V; 306) | 94(302=1)\n2:0"},
    {"Additm 'a', 'b' Titled 't' To m At 3",
     "1:53/{302=3} ->2 306=\"t\" | 306=\"a\", 306=\"b\" | 309=M\n2:0"},
    {"Blk A Using B", "1:159 ->2 309=A | 309=B\n2:0"},
    {"Kill A, [C]B, [D]", "1:61 ->2 311=A, 311=[C]B, 311=[D]\n2:0"},
    {"Raz A(1), [D]", "1:60 ->2 309=A(302=1), 311=[D]\n2:0"},
    {"Sorta 3 A, B Order By x Desc", "1:125/123 ->2 309=A, 309=B | 309=X | 302=3\n2:0"},
    {"Insa 1, 2 A, B\nDela 1 C", "1:126 ->2 302=1, 302=2 | 309=A, 309=B\n2:127 ->3 302=1 | 309=C\n3:0"},
    {"Inftxt 'a' At 2\nInfimg 'i' Image 1 Coded 2, 3",
     "1:160 ->2 306=\"a\" | 302=2\n2:161 ->3 306=\"i\" | 302=1 | 302=2, 302=3\n3:0"},
    {"Calliu 'F' With 1, [V] Using [M:S]", "1:196/[M:S] ->2 0 | 306=\"F\" | 302=1, 322=[V]\n2:0"},
    {"Calliu e From V With 1", "1:196 ->2 309=V | 309=E | 302=1\n2:0"},
    {"Setlob V With 1, 2\nSaxparse V", "1:186 ->2 309=V | 0(302=1, 302=2)\n2:203 ->3 309=V\n3:0"},
    // sequential files
    {"Close Local File [A], [B]\nClose Mask", "1:129/76 ->2 20 | {[A], [B]}\n2:129 ->3 21\n3:0"},
    {"Default [A], [B]\nDefault Global\nDefault File [T]\nDefault Mask 'X'",
     "1:57 ->2 315([A]), 315([B])\n2:57/75 ->3\n3:57/20 ->4 [T]\n4:57 ->5 21 | 306=\"X\"\n5:0"},
    {"Openi 'f', 2 Using [F:X]\nOpeno", "1:47 ->2 306=\"f\" | 302=2 | [F:X]\n2:48 ->3\n3:0"},
    {"Rdseq A, B Using [F:X]", "1:50 ->2 0 | 309=A, 309=B | [F:X]\n2:0"},
    {"Wrseq a;;b\nWrseq", "1:49 ->2 0 | 309=A, 0, 309=B\n2:49 ->3 0 | 0\n3:0"},
    {"Getseq 1, A, B\nPutseq 2, C", "1:86 ->2 302=1 | 309=A, 309=B\n2:87 ->3 302=2 | 309=C\n3:0"},
    {"Seek Last - 5 Using [F:X]\nSeek 3", "1:89 ->2 29 | 256(302=5) | [F:X]\n2:89 ->3 0 | 302=3\n3:0"},
    {"Iomode tmrium 1", "1:192 ->2 302=1 | 0 | 93\n2:0"},
    {"Optmrd Using 'host'\nOptmrd 1 With 2 Using [C]",
     "1:212/1 ->2 0 | 0 | 306=\"host\"\n2:212 ->3 302=1 | 302=2 | [C]\n3:0"},
    {"Opsock 'h', 80 Using [C]", "1:124 ->2 306=\"h\" | 302=80 | [C]\n2:0"},
    // events and declarations
    {"Onkey 129 Gosub L", "1:12 L\n2:101 ->3 302=129 | 1\n3:0"},
    {"Global Onevent E Gosub L\nLocal Onevent", "1:12 L\n2:150/75 ->3 E | 1\n3:150/76 ->4\n4:0"},
    {"Extern Global Integer A, B(10)", "1:36/302 ->2 95 | 75 | 309=A, 309=B(302=10)\n2:0"},
    {"Char S(20), T(5)(3)\nSchar U",
     "1:38/378 ->2 0 | 0 | 309[{302=20}]=S, 309[{302=5}]=T(302=3)\n2:189/306 ->3 0 | 0 | 309=U\n3:0"},
    {"Value Integer A, B(1..2, 3) Sized 5",
     "1:36/302 ->2 302=5 | 103 | 309[1]=A, 309[1]=B(302=1, 302=3; 302=2, 0)\n2:0"},
    {"Variable Char S()(2..)", "1:38/378 ->2 0 | 102 | 309[1]=S(302=2; 0)\n2:0"},
    // tables
    {"Read K = 1; 2", "1:16/309 ->2 309=K | 271 | 302=1, 302=2\n2:0"},
    {"Readlock [C] First\nLook", "1:43/322 ->2 [C] | 28\n2:19/322 ->3 0 | 35\n3:0"},
    {"Readlock K = 1 With lockwait = 5",
     "1:43/309 309=K | 271 | 302=1\n2:43/255 ->3 1 | 302=5\n3:0"},
    {"Read K Hint Key 'IX'\nRead [C] Nohint",
     "1:16/309 309=K\n2:16/179 ->4 1 | 306=\"IX\"\n3:16/322 [C] | 35\n4:16/176 ->5 3\n5:0"},
    {"Write\nDelete [C]", "1:17/322 ->2\n2:15/322 ->3 [C] | 335=35\n3:0"},
    {"Delete Where Key K = 1", "1:15/322 ->2 0 | 335=271(302=1; 114=K)\n2:0"},
    {"Delete [C] Key K(2) Desc >= 3",
     "1:15/322 ->2 [C] | 335=268(302=3; 114=K(123; 302=2))\n2:0"},
    {"Update [C] With A = 1, B = 2",
     "1:255 ->2 309=A | 302=1\n2:255 309=B | 302=2\n3:149/321 ->4 321=[C](335=35) | 0 | 1\n4:0"},
    // compound assignments combine with the field's current value
    {"Update [C] With A += 1, B *= 2",
     "1:255/43 ->2 309=A | 302=1\n2:255/42 309=B | 302=2\n3:149/321 ->4 321=[C](335=35) | 0 | 1\n4:0"},
    {"File 'T' [T], [U] Where x > 1", "1:20 ->2 315={306=\"T\"}([T]), 314([U]; 267(309=X; 302=1))\n2:0"},
    {"Link [A] With K = 1, 2 As [B] Where x = 1 Order By y Desc",
     "1:16/309 309=K | 6 | 302=1, 302=2\n"
     "2:128/{271(309=X; 302=1), 114[1](332(309=Y))} ->3 [A] | 1 | [B]\n3:0"},
    {"Filter [C] Where x = 1 Order With Key I = 2",
     "1:111 ->2 0 | 321=[C](271(309=X; 302=1); 327[1]=I(302=2))\n2:0"},
    {"Columns [C](a, b) Extended\nColumns With Mask [M:A]",
     "1:63 ->2 [C] | 309=A, 309=B | 133\n2:63/21 ->3 0 | {[M:A]}\n3:0"},
    {"Lock [C], 'T' From 'S' With lockwait = 3",
     "1:41 ->2 314=[C], 306=\"T\"(; 306=\"S\") | 302=3\n2:0"},
    {"Trbegin 'T' [C], [D]\nCommit\nRollback",
     "1:77 ->2 315={306=\"T\"}([C]), 314([D])\n2:78 ->3\n3:79 ->4\n4:0"},
    {"Anasql From a Sql b Using V\nExecsql From a Sql 'q'\nEndstor",
     "1:182 ->2 0[166](309=A; 309=B) | 309=V\n2:188 ->3 0[166](309=A; 306=\"q\")\n3:168 ->4\n4:0"},
    {"Srldapbs b Filter f With A As 'x' Using [L]\nNxldap",
     "1:206 ->2 111(309=B; 309=F) | 115(309=A; 306=\"x\") | [L]\n2:209 ->3\n3:0"},
    // blocks and loops
    {"For i = 1 To 10 Step 2\n x = i\nNext i",
     "1:1/1 ->2 309=I | 0 | 302=1, 302=10, 302=2\n2:0 ->3\n3:255 ->4 309=X | 309=I\n4:3 ->5 309=I\n5:0"},
    {"For i = 1, 3, 7\nNext", "1:1/2 ->2 309=I | 0 | 302=1, 302=3, 302=7\n2:0 ->3\n3:3 ->4\n4:0"},
    {"While a\n Break\nWend",
     "1:0 ->2\n2:83/1 ->3\n3:0 ->5\n4:5/1 ->1 309=A\n5:6/1 ->6 0 | 0 | 4\n6:0"},
    {"Repeat\n x = 1\nUntil x",
     "1:0 ->2\n2:255 ->3 309=X | 302=1\n3:0 ->5\n4:88/1 ->1\n5:91/1 ->6 309=X | 0 | 4\n6:0"},
    {"If a Then\n x = 1\nElsif b\n x = 2\nElse\n x = 3\nEndif",
     "1:0 ->2\n2:255 ->3 309=X | 302=1\n3:0\n4:0 ->5\n5:255 ->6 309=X | 302=2\n6:0\n"
     "7:56 ->11 309=B | 4\n8:0 ->9\n9:255 ->10 309=X | 302=3\n10:0\n11:9 ->13 0 | 8\n"
     "12:7 ->7 309=A | 1\n13:0"},
    {"If a x = 1 Endif", "1:255 309=X | 302=1\n2:7 ->3 309=A | 1\n3:0"},
    {"Case x\nWhen 1, 2\n y = 1\nWhen Default\n y = 2\nEndcase",
     "1:0 ->2\n2:255 ->3 309=Y | 302=1\n3:0\n4:92 ->8 302=1, 302=2 | 1\n5:0 ->6\n"
     "6:255 ->7 309=Y | 302=2\n7:0\n8:92 0 | 5\n9:84 ->10 309=X | 0 | 4\n10:0"},
    {"For i = 1 To 2\n While a\n Break\n Wend\nNext",
     "1:1/1 ->2 309=I | 0 | 302=1, 302=2\n2:0 ->6\n3:0 ->4\n4:83/2 ->5\n5:0 ->7\n"
     "6:5/2 ->3 309=A\n7:6/2 ->8 0 | 1 | 6\n8:3 ->9\n9:0"},
    {"For K From 1 To 9 Where x > 0 Maxrows 5 With Lock\n y = 1\nNext",
     "1:16/309 309=K\n"
     "2:1/4 ->3 1 | 0 | 267(309=X; 302=0), 0, 130(302=5), 0, 302=1, 0, 302=9\n"
     "3:255 ->4 309=Y | 302=1\n4:3 ->5\n5:0"},
    {"For [C] Hint Key 'I' To 3 With Nohint\nNext",
     "1:16/311 &[C] | 306=\"I\"\n2:1/11 ->3 1 | 0 | 0, 0, 2, 0, 302=3\n3:0 ->4\n4:3 ->5\n5:0"},
    {"For (Integer A, Char B) From c Sql 'q' As [R]\nNext",
     "1:166/{0[166](309=C; 306=\"q\")} ->2 0[302](; 309=A), 0[378](; 309=B) | 0 | [R]\n"
     "2:0 ->3\n3:3 ->4\n4:0"},
    // screens and boxes
    {"Affzo [M:P] A, 3-5, B(2)", "1:23 ->2 [M:P] | 313=A, 302=3(3; 5), 313[{302=2}]=B\n2:0"},
    {"Insli [M:P] TB(n) With [M:Q]", "1:210/[M:Q] ->2 [M:P] | 313=TB | 309=N\n2:0"},
    {"Titcol 1 'a' For COL\nEnvzo", "1:165/COL ->2 0 | 302=1 | 306=\"a\"\n2:190 ->3\n3:0"},
    {"Titled [ ] 'T'\nSetmok [M:P] With 1",
     "1:146 ->2 0 | 0 | 306=\"T\"\n2:119 ->3 [M:P] | 0 | 302=1\n3:0"},
    {"Errbox 'm' At (1, 2) Titled 't' With 3 Using R Sleep 4",
     "1:137/{302=4} ->2 334={0(306=\"m\")}(302=1, 302=2; 306=\"t\") | 94(302=3) | 309=R\n2:0"},
    {"Dlgbox Mask 'S' [M:S] As [D]", "1:67 ->2 326={21={315={306=\"S\"}([M:S])}}(; [D])\n2:0"},
    {"Dlgbox Mask 'S' [M:S] Button 'OK' Titled 't' Folder Mask [M:T] Listbox L a As [D]",
     "1:67 ->2 326[{24[334]={334={309=L}(334={309=A})}}]="
     "{21={315={306=\"S\"}([M:S])}(142={306=\"OK\"}; 306=\"t\")}(32={314([M:T])}; [D])\n2:0"},
    {"Boxact [B] Folder 2\nEnable 1, 2\nDiscombo 3 From V\nHlpbox 'h'",
     "1:144 ->2 [B] | 302=2\n2:64 ->3 302=1, 302=2\n3:155 ->4 302=3 | 309=V\n"
     "4:136 ->5 306=\"h\"\n5:0"},
    {"Chgstl [M:P] A With 's'\nTransmask [M:A] To [M:B]\nSaizo B With [M:C]",
     "1:199 ->2 [M:P] | 313=A | 306=\"s\"\n2:121 ->3 [M:A] | 0 | [M:B]\n"
     "3:193 ->4 0 | 313=B | [M:C]\n4:0"},
    {"Saizo [M:P] A, B\nSaizo", "1:193 ->2 [M:P] | 313=A, 313=B\n2:193 ->3\n3:0"},
    {"Chgtbk [M:P] 3 With 't'\nChgfmt V With 'f', 'g'",
     "1:184 ->2 [M:P] | 1 | 306=\"t\"\n2:183 ->3 309=V | 306=\"f\", 306=\"g\"\n3:0"},
    {"Pick [B] LST Hint Key 'K'\nFormula 'x' As [F]\nField [B] 1, 2\nBoxinp [B] Using A, B",
     "1:153 ->2 [B] | LST | 306=\"K\"\n2:117 ->3 [F] | 306=\"x\"\n3:118 ->4 [B] | 302=1, 302=2\n"
     "4:145 ->5 [B] | 0 | 309=A, 309=B\n5:0"},
    {"Listbox V a, b Using 2 Titled 't' Sized (3, 4) Coded 5 At (1, 1) As [B]",
     "1:24 ->2 24[325]={334={309=V}(334={309=A, 309=B}(302=2; 306=\"t\"); 302=3, 302=4)}(302=5)"
     " | 302=1, 302=1 | [B]\n2:0"},
    {"Choose [C] Where a = 1 Using b, c Using 2 Sized (3, 4) Starting At 5",
     "1:108 ->2 24=11(334={309=B, 309=C}(302=2); 302=3, 302=4) | 0 | 302=5\n2:0"},
    // more forms
    {"Opldap h, p, u, w With Ssl 1 Using [L]",
     "1:204 ->2 1=2(309=U; 309=W) | [L] | 197={302=1}\n2:0"},
    {"Callws 1 Using [A], [B] h:p@q",
     "1:202 ->2 302=1 | {[A], [B]} | 0={309=H}(309=P; 309=Q)\n2:0"},
    {"Sorta A(1), B Asc", "1:125/122 ->2 309=A(302=1), 309=B\n2:0"},
    {"Local Onkey 130 Titled 'x' Goto L",
     "1:11 L\n2:101/76 ->3 302=130 | 1 | 306=\"x\"\n3:0"},
    {"Local Date [V]D(2..3)", "1:71/307 ->2 0 | 76 | 309=[V]D(302=2; 302=3)\n2:0"},
    {"Case x\nEndcase", "1:84 ->2 309=X\n2:0"},
    {"If a\nElsif b\nEndif",
     "1:0 ->2\n2:0\n3:0 ->4\n4:0\n5:56 ->7 309=B | 3\n6:7 ->5 309=A | 1\n7:0"},
    {"Update Where a = 1 With B = 2\nFilter",
     "1:255 309=B | 302=2\n2:149/321 ->3 321(271(309=A; 302=1)) | 0 | 1\n3:111 ->4 0 | 321(0)\n4:0"},
    {"File (a, b) From 'T' As [C]", "1:20 ->2 320={315={306=\"T\"}}([C]; 309=A, 309=B)\n2:0"},
    {"File (Integer A) From Variable V As [C]",
     "1:20 ->2 320[102]={309=V}([C]; 0[302](; 309=A))\n2:0"},
    {"Seek Curr + 2\nRead K\nRewrite [C] = 1",
     "1:89 ->2 35 | 302=2\n2:16/309 ->3 309=K\n3:18/322 ->4 [C] | 271 | 302=1\n4:0"},
};

// Runs the grammar tests under the CompilerTest fixture, with no members of its own, so each test
// reaches the compile context through cmp_text, cmp_ctx and compile.
class GrammarTest : public CompilerTest {};

// Every text in kListings is compiled and compared with its listing. EXPECT is used rather than
// ASSERT, so one wrong listing does not hide the rest.
TEST_F(GrammarTest, StatementsIntoInstructions) {
  // Streaming the source text into the failure message names the case that failed, because the
  // loop gives the cases no other label.
  for (const ListingCase& c : kListings) EXPECT_EQ(compile(c.text), c.listing) << c.text;
}

// The entry word is the first statement's instruction, which is not always
// the first instruction made.
TEST_F(GrammarTest, EntryWord) {
  // ASSERT stops the test if compilation fails. A failed compilation leaves the context empty, so
  // its entry word would mean nothing.
  ASSERT_EQ(cmp_text("While a\nWend\nx = 1"), 0);
  EXPECT_EQ(cmp_ctx()->entry, 3);  // the While, made after its body (two empty statements)
  // The two leading line ends make no instructions, so the assignment is instruction 1. The empty
  // statement from the text's end comes after it.
  ASSERT_EQ(cmp_text("\n\nx = 1"), 0);
  EXPECT_EQ(cmp_ctx()->entry, 1);  // empty lines before a statement give none
  // Checking the code of instruction 1 shows that the entry names the assignment itself, not an
  // empty statement made before it.
  EXPECT_EQ(gticod(cmp_ctx(), 1), kOpAssign);
}

// An empty statement: code 0 at position 0/0; other statements at their
// keyword, an assignment at its variable, an If at its condition.
TEST_F(GrammarTest, Positions) {
  // Goto L names a label that is never defined, yet cmp_text must return 0. Label definitions are
  // checked later, by the post-parse pass, not by the grammar.
  ASSERT_EQ(cmp_text("x = 1\n  If a > 1 : Goto L\nEndif"), 0);
  const CodeUnit* u = cmp_ctx();
  // One position per instruction. The ASSERT guards the gtist lookups below, which index the
  // positions by instruction number.
  ASSERT_EQ(u->ist.count, u->ins.count);
  // Formats a position as "line/col" so that a mismatch shows both numbers together.
  auto pos = [&](int i) {
    const SrcPos* p = gtist(u, i);
    return std::to_string(p->line) + "/" + std::to_string(p->col);
  };
  // 1 x = 1, 2 empty, 3 Goto, 4 empty, 5 If, 6 empty
  EXPECT_EQ(pos(1), "1/1");
  // Instruction 2 is the empty statement made for the line end after "x = 1", so it carries no
  // position.
  EXPECT_EQ(pos(2), "0/0");
  // Counting columns in "  If a > 1 : Goto L": two spaces, "If" at columns 3 to 4, "a" at 6, ">"
  // at 8, "1" at 10, ":" at 12, so Goto starts at column 14.
  EXPECT_EQ(pos(3), "2/14");
  // The If is placed at its condition "a", column 6 of the second source line, not at its keyword
  // in column 3.
  EXPECT_EQ(pos(5), "2/6");
  // Expression nodes keep the same rule as instructions: exactly one position record per node.
  EXPECT_EQ(u->est.count, u->exp.count);
}

// Labels: the name's identifier and the label line's instruction; a "$"
// line defines the same label as the bare name.
TEST_F(GrammarTest, Labels) {
  // Two labels are defined, first L1 by the "$L1" line and then S by "Subprog S". Instructions run
  // 1 assignment, 2 label, 3 Subprog, 4 Goto, 5 the final empty statement.
  ASSERT_EQ(cmp_text("x = 1\n$L1\nSubprog S\nGoto L1"), 0);
  CodeUnit* u = cmp_ctx();
  ASSERT_EQ(u->lab.count, 2);
  // Labels are numbered from 1 in the order their definitions appear in the text, so L1 is label 1
  // and S is label 2.
  const LabelRec* l1 = static_cast<const LabelRec*>(gc_item(&u->lab, 1));
  const LabelRec* s = static_cast<const LabelRec*>(gc_item(&u->lab, 2));
  EXPECT_EQ(listing::ide(u, l1->name), "L1");
  // A label line makes an instruction of its own, and the label records that instruction, which
  // carries the label code.
  EXPECT_EQ(gticod(u, l1->ins), kOpLabel);
  // A subprogram's label points at the Subprog instruction itself (code 100, as in the "Subprog
  // S(A, B)" listing) rather than at a separate label instruction.
  EXPECT_EQ(gticod(u, s->ins), 100);
  // lab_find maps an identifier to its 1-based label index. Label 1 shows that the "$" prefix and
  // a bare name define one and the same label.
  EXPECT_EQ(lab_find(u, l1->name), 1);
  // The Goto keeps the label's identifier in op 1, so the same lookup that the post-parse pass
  // would use finds label 1.
  EXPECT_EQ(lab_find(u, gtins(u, 4)->op1), 1);  // Goto L1 names the same label
}

// Loops: each keeps a value-stack word that receives its end instruction;
// the end instruction of an inner loop names the outer loop's word.
TEST_F(GrammarTest, LoopWords) {
  // Instructions follow the nested-loop listing: For 1, empty statements 2, 3 and 5, Break 4,
  // While 6, Wend 7, Next 8, empty 9. Then come Repeat and Until.
  ASSERT_EQ(cmp_text("For i = 1 To 2\n While a\n Break\n Wend\nNext\nRepeat : Until 1"), 0);
  // For 1, While 6, Wend 7, Next 8 (see the listing above); Repeat, Until.
  EXPECT_EQ(vstk_count(), 3);
  // Entry 1 belongs to the outer For and holds its Next, instruction 8.
  EXPECT_EQ(vstk_word(1), 8);
  // Entry 2 belongs to the While and holds its Wend, instruction 7. The Wend is made before the
  // Next, so the inner word holds the smaller instruction number.
  EXPECT_EQ(vstk_word(2), 7);
  // The Repeat's word is checked by the code of the instruction it names (91, Until) rather than
  // by its number, which depends on how many empty statements come before it.
  EXPECT_EQ(gticod(cmp_ctx(), vstk_word(3)), 91);
  // Index 0 is outside the entries, which are numbered from 1, and it reads as 0.
  EXPECT_EQ(vstk_word(0), 0);
}

// One text that the grammar refuses, and what cmp_text, cmp_errmsg and stmt_getpos must report for
// it.
struct FaultCase {
  const char* text;
  int error;    // cmp_text's result, negated
  int chapter;  // the message recorded
  int number;
  int line;     // the current statement position afterwards
  int col;
};

// The column is where the refusal was found. "x = 1 +" stops at column 8, just past the "+", and
// "x = (1 + 2" stops at 11, just past its last character. In "For i = 1 To 2 x = 1 Next" column 22
// is the "N" of Next, which gives the same message as a bare "Next".
const FaultCase kFaults[] = {
    // expressions
    {"x = 1 +", 5, 21, 18, 1, 8},
    {"x = (1 + 2", 5, 21, 42, 1, 11},
    {"x = abs 1", 5, 13, 2, 1, 9},
    {"x = abs(1, 2)", 5, 21, 31, 1, 5},
    {"x = 1 - -2", 5, 21, 30, 1, 7},
    {"x = 1 - (-2) + +3", 5, 21, 30, 1, 14},
    {"x = [24/12/31]", 5, 13, 56, 1, 5},
    {"x = [1", 5, 21, 49, 1, 7},
    {"x = A(1, 2", 5, 21, 42, 1, 11},
    {"x(1) 5", 5, 21, 48, 1, 6},
    {"stat1 5", 5, 21, 48, 1, 7},
    {"x 5", 5, 21, 25, 1, 3},  // "x" alone would be a label line
    {"x = func 5", 5, 21, 50, 1, 10},
    {"Call S From 5", 5, 21, 50, 1, 13},
    // statements refused by their first token
    {"Wend", 5, 21, 15, 1, 1},
    {"x = 1\nUntil x", 5, 21, 44, 2, 1},
    {"Next", 5, 21, 13, 1, 1},
    {"When 1", 5, 21, 45, 1, 1},
    {"Else", 5, 21, 16, 1, 1},
    {"Endif", 5, 21, 16, 1, 1},
    {"Elsif a", 5, 21, 16, 1, 1},
    {"If a\nWend\nEndif", 5, 21, 15, 2, 1},
    {"While a\nNext\nWend", 5, 21, 13, 2, 1},
    {"For i = 1 To 2 x = 1 Next", 5, 21, 13, 1, 22},
    {"Goto 5", 5, 21, 25, 1, 6},
    {"Close Foo", 5, 21, 25, 1, 7},
    {"Transmask [M:A] B", 5, 21, 5, 1, 1},
    {"Case x\nx = 1\nEndcase", 5, 21, 25, 2, 1},
    // refusals
    {"L1\nL1", 5, 21, 17, 2, 1},
    {"L\nSubprog L", 5, 21, 17, 2, 9},
    {"Funprog F\nfunc F", 5, 21, 17, 2, 6},
    {"Break", 5, 21, 13, 1, 1},
    {"While a\nWend\nBreak", 5, 21, 13, 3, 1},
    {"Iomode stat1 1", 5, 21, 18, 1, 8},
    {"Read K With lockwait = 1", 5, 21, 18, 1, 13},
    {"Readlock K With stat1 = 1", 5, 21, 18, 1, 17},
    {"Lock [C] With stat1 = 1", 5, 21, 18, 1, 15},
    {"File (a) From Send 'x' As [C]", 5, 21, 25, 1, 15},
};

// Each fault is compiled in turn. The message, the position and the emptiness of the context are
// read before the next case overwrites them.
TEST_F(GrammarTest, Faults) {
  for (const FaultCase& c : kFaults) {
    // cmp_text returns the error negated. Every case here expects 5, which the stack overflow test
    // also gets.
    EXPECT_EQ(cmp_text(c.text), -c.error) << c.text;
    // Each output starts at -1, so a value that cmp_errmsg or stmt_getpos fails to set shows up as
    // a mismatch.
    int chapter = -1;
    int number = -1;
    cmp_errmsg(&chapter, &number);
    int line = -1;
    int col = -1;
    stmt_getpos(&line, &col);
    EXPECT_EQ(chapter, c.chapter) << c.text;
    EXPECT_EQ(number, c.number) << c.text;
    EXPECT_EQ(line, c.line) << c.text;
    EXPECT_EQ(col, c.col) << c.text;
    // A failed compilation leaves the context empty.
    EXPECT_EQ(cmp_ctx()->ins.count, 0) << c.text;
    // The failure also gives up the context's zone, leaving 0, as the fuzz target also requires of
    // any failed compilation.
    EXPECT_EQ(cmp_ctx()->zone, 0) << c.text;
  }
}

// A nesting deeper than the parser's stacks fails with the generator's
// text, and the next compilation starts cleanly.
TEST_F(GrammarTest, StackOverflow) {
  // 200 opening and 200 closing parentheses around "1", a text of 405 characters whose nesting
  // goes past the depth of the parser's stacks.
  std::string deep = "x = " + std::string(200, '(') + "1" + std::string(200, ')');
  // The overflow is reported with the same result, -5, as the ordinary syntax faults.
  EXPECT_EQ(cmp_text(deep.c_str()), -5);
  // The message comes from the parser generator itself rather than from the chapter and number
  // table that the other faults use.
  EXPECT_STREQ(cmp_errtxt(), "yacc stack overflow");
  // A plain assignment compiled right after the overflow gives its normal listing, so the parser's
  // stacks start again from empty.
  EXPECT_EQ(compile("x = 1"), "1:255 ->2 309=X | 302=1\n2:0");
}

}  // namespace
}  // namespace tmr
