// builtin_frame_testkit.h - the fixture of the built-in functions' tests:
// expression texts compiled by the parser and run by the evaluator with
// the runtime's node table, in test mode, with the installation's French
// message file open as the session's language.
//
// Results are shown as short texts so that case tables stay readable:
//   "i:5" integer, "d:1.5" Decimal, "r:2.5" double (%.10g), "t:ab" text
//   (UTF-8), "D:20240131" date ("D:0" the empty date), or the error
//   "E13" / "E50 sin" (number and the first error's name).
//
// Every evaluation also checks that the zone memory in use after the
// result is freed is what it was before: a built-in that leaves a
// temporary's text zone behind fails the test that ran it.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "core/text/wstring_pool.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/session/session.h"
#include "tests/support/test_support.h"

namespace tmr {

class BuiltinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    raz_err();
    root_env_.set(TMR_INSTALL_TREE);
    inivol(nullptr);
    tmf_resv("/dev/null");
    ASSERT_EQ(tmf_init(7), 0);
    mess_test_reset();
    ASSERT_EQ(ini_mess("FRA"), 0);
    ASSERT_EQ(ini_cmp(&u_, 0), 0);
    node_fill_std(&table_);
    saved_ = node_use(&table_);
    date_set_test(1);
    ini_rnd();
    sv_tmrmda = 0;
  }

  void TearDown() override {
    sv_tmrmda = 0;
    date_set_test(0);
    node_use(saved_);
    mess_test_reset();
    tmf_init(0);
    tmg_test_end();
    root_env_.restore();
    inivol(nullptr);
    raz_err();
  }

  static void utf8(std::string* s, char16_t c) {
    if (c < 0x80) {
      *s += static_cast<char>(c);
    } else if (c < 0x800) {
      *s += static_cast<char>(0xC0 | (c >> 6));
      *s += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      *s += static_cast<char>(0xE0 | (c >> 12));
      *s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      *s += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  static std::string show(const TypedValue& v) { return testkit::value_text(v); }

  static std::string show_error(int r) {
    std::string s = "E" + std::to_string(-r);
    if (err_name()[0] != '\0') s += std::string(" ") + err_name();
    return s;
  }

  // Compiles `text` ("@" added) into a fresh context; the root node, or
  // the parse's negative error.
  int compile(const std::string& text) {
    if (u_.zone == 0 || tmg_index(u_.zone) == 0) {
      EXPECT_EQ(ini_cmp(&u_, 0), 0);
    }
    raz_cmp(&u_);
    raz_err();
    return cmp_str(&u_, ("@" + text).c_str());
  }

  // Evaluates node `root` with calcul and shows the result, checking that
  // no zone memory stays behind once the result's text is freed.
  std::string eval(int root) {
    raz_err();
    wst_pool_drain();
    uint32_t before = tmg_used();
    TypedValue v{};
    int r = calcul(&v, &u_, root);
    std::string s = r < 0 ? show_error(r) : show(v);
    tmp_free(&v);
    wst_pool_drain();  // texts kept for reuse are not left behind
    EXPECT_EQ(tmg_used(), before) << "memory left behind by " << s;
    return s;
  }

  // The value of an expression text.
  std::string value(const std::string& text) {
    int root = compile(text);
    if (root < 0) return "parse error " + std::to_string(-root);
    return eval(root);
  }

  CodeUnit u_{};
  NodeTable table_{};
  NodeTable* saved_ = nullptr;
  testkit::EnvGuard root_env_{"TMRDIR"};
};

}  // namespace tmr
