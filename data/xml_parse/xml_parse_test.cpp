// xml_parse_test.cpp - Saxparse on assembled processes: what the handlers
// find in the statement's class during and between their calls, and the
// class gone afterwards.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "data/table_builtins/table_builtins.h"
#include "data/xml_parse/xml_parse.h"
#include "lang/calls/calls.h"
#include "lang/exec/exec_loop_testkit.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {
namespace {

constexpr int kProbe = 230;  // an opcode without statement: the test's probe

std::vector<std::string> g_seen;

// The class Saxparse made for its work variables (0 when none).
int sax_class() {
  for (int c = 1; c <= kClassCount; ++c) {
    if (cls_exists(c) && std::strcmp(cls_name(c), "SAX") == 0) return c;
  }
  return 0;
}

// Records which work variables the statement's class holds.
int probe_i(CodeUnit* u, int i) {
  int c = sax_class();
  std::string s = c == 0 ? "no class" : std::to_string(inf_class(c, 1));
  for (const char* name : {"ATTR", "VALUE", "LOB0"}) {
    if (c != 0 && fnd_var(c, name, nullptr) == 1) s += std::string(" ") + name;
  }
  g_seen.push_back(s);
  return gtins(u, i)->next;
}

class SaxTest : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    g_seen.clear();
    ASSERT_EQ(exec_reg(kProbe, probe_i), 0);
    ASSERT_EQ(xml_exec_reg(), 0);
    for (int k = 0; k < kSaxKinds; ++k) sax_set(k, "");
  }
  void TearDown() override {
    for (int k = 0; k < kSaxKinds; ++k) sax_set(k, "");
    ExecTest::TearDown();
  }

  // A subprogram `name` with `params` (constant parameters) whose body is
  // the probe.
  static void sub(UnitAssembler& a, const char* name, std::initializer_list<const char*> params) {
    std::vector<int> nodes;
    for (const char* p : params) nodes.push_back(a.node(ND_IDENT, a.ide(p)));
    int s = a.ins(kStSubprog, 0, 0, a.link(nodes));
    LabelRec l = {static_cast<uint16_t>(a.ide(name)), static_cast<uint16_t>(s)};
    gc_add(&a.unit()->lab, &l, 1);
    a.ins(kProbe);
    a.end();
  }

  void set_doc(const char* text) {
    VarDesc* d = declare("DOC", VT_LONGTEXT, 2);
    TypedValue v{};
    v.type = VT_LONGTEXT;
    val_text(&v, 255);
    wst_seta(v.text, text, static_cast<int>(std::strlen(text)));
    ASSERT_EQ(st_var(d, nullptr, 0, &v), 0);
    tmp_free(&v);
  }
};

TEST_F(SaxTest, WorkVariablesLiveOnlyForTheirCall) {
  set_doc("<r a=\"1\" b=\"2\">text<s/></r>");
  sax_set(1, "START");
  sax_set(2, "FIN");
  sax_set(3, "TEXT");
  UnitAssembler a("MAIN");
  a.ins(ST_SAXPARSE, 0, a.var("DOC"));
  a.end();
  sub(a, "START", {"N", "C", "A", "V"});
  sub(a, "FIN", {"N"});
  sub(a, "TEXT", {"L"});
  EXPECT_EQ(run(a), 0);
  // STRU0, STRU1, INT0 always; ATTR and VALUE during a start of element,
  // LOB0 during text.
  const std::vector<std::string> want = {"5 ATTR VALUE", "4 LOB0", "5 ATTR VALUE", "3", "3"};
  EXPECT_EQ(g_seen, want);
  EXPECT_EQ(sax_class(), 0);
}

TEST_F(SaxTest, OperandErrors) {
  declare("I", VT_INT);
  struct Case {
    int kind;  // 0 a text constant, 1 an integer variable
    const char* name;
  } cases[] = {{0, "Saxparse"}, {1, "I"}};
  for (const Case& c : cases) {
    UnitAssembler a("MAIN");
    a.ins(ST_SAXPARSE, 0, c.kind == 0 ? a.text("<r/>") : a.var("I"));
    a.end();
    EXPECT_EQ(run(a), -E_ARGKIND);
    expect_error(E_ARGKIND, c.name);
    raz_err();
  }
}

TEST_F(SaxTest, LobSizeCodeHoldsTheWholeData) {
  struct Case {
    int64_t bytes;
    int code;
  } cases[] = {{0, 0}, {509, 0}, {510, 1}, {512, 1}, {600, 1}, {1021, 1}, {1022, 2}};
  for (const Case& c : cases) EXPECT_EQ(sax_lobcode(c.bytes), c.code) << c.bytes;
  EXPECT_LT(sax_lobcode(int64_t{1} << 40), 0);
  raz_err();
}

}  // namespace
}  // namespace tmr
