// seq_channel_testkit.h - the fixture of the sequential-channel and
// start-up file tests: a private installation tree (TMRDIR) with a reserve
// file and a folder APP, 7 sequential-file slots, the classes S and V with
// the channels' system variables (tmrifs, tmrirs, tmrium, fstat, and
// tmrtlk, tmrmother for the start-up files) in S, the channel table, and a
// small builder of instructions.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "data/seq/seq_channel.h"
#include "data/startup/startup_file.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "lang/testing/class_lists.h"
#include "tests/support/test_support.h"

namespace tmr {

// Storage of the system variables the tests register.
struct ChanSysvars {
  char ifs[2];
  char irs[3];
  int32_t ium;
  uint8_t fstat;
  char tlk[256];
};
inline ChanSysvars g_csv;

inline int chan_test_sysv(int cls) {
  g_csv = ChanSysvars{};
  g_csv.irs[0] = '\n';
  int rc = 0;
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRIFS), VT_TEXT8, 1, 1, g_csv.ifs, nullptr);
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRIRS), VT_TEXT8, 2, 1, g_csv.irs, nullptr);
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRIUM), VT_INT, 0, 1, &g_csv.ium, nullptr);
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_FSTAT), VT_BYTE, 1, 1, &g_csv.fstat, nullptr);
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRTLK), VT_TEXT8, 255, 1, g_csv.tlk, nullptr);
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRMOTHER), VT_TEXT8, 12, 8, nullptr, acc_mother);
  return rc;
}

class ChanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tmp_.ok());
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    write("lan/FRA", "reserve\n");
    write("APP/.users", "");
    fld_set(0, "APP", "");
    tmf_resv((root_ + "/lan/FRA").c_str());
    raz_err();
    ASSERT_EQ(tmf_init(7), 0);
    set_sysv_init(chan_test_sysv);
    ASSERT_EQ(set_test_classes(ClassOrder::kSV, &v_, &s_), 0);
    ASSERT_EQ(ini_chan(), 0);
    ASSERT_EQ(ini_cmp(&u_, 0), 0);
  }

  void TearDown() override {
    for (int slot = 1; slot <= kSeqChanCount; ++slot)
      if (chn_get(slot) != nullptr) cl_iof(slot);
    if (tmg_index(u_.zone) != 0) tmg_free(u_.zone);
    EXPECT_EQ(tmf_init(0), 0);
    for (int c = 1; c <= kClassCount; ++c) del_class(c);
    set_sysv_init(nullptr);
    raz_err();
  }

  std::string path(const std::string& rel) const { return root_ + "/" + rel; }

  void write(const std::string& rel, const std::string& bytes) {
    std::filesystem::path p = std::filesystem::path(root_) / rel;
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }

  std::string read(const std::string& rel) const {
    std::ifstream in(path(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Names in the folder that start with `prefix`.
  int count_named(const std::string& prefix) const {
    int n = 0;
    for (const auto& e : std::filesystem::directory_iterator(root_))
      if (e.path().filename().string().rfind(prefix, 0) == 0) ++n;
    return n;
  }

  // ---- instructions ----

  // The node of an expression text ("A(2)", "\"x\"", "1+2").
  int expr(const std::string& text) {
    int n = cmp_str(&u_, ("@" + text).c_str());
    EXPECT_GT(n, 0) << text;
    return n;
  }
  // A list of expressions linked by next; "" is an empty item (code 0).
  int list(const std::vector<std::string>& items) {
    int first = 0, last = 0;
    for (const auto& t : items) {
      int n = t.empty() ? newep(&u_, 0, 0, 0, 0, 0, 0) : expr(t);
      if (last != 0) gtep(&u_, last)->next = static_cast<uint16_t>(n);
      if (first == 0) first = n;
      last = n;
    }
    return first;
  }
  // The class reference naming a channel ("" gives 0: none).
  int chan(const std::string& name) {
    if (name.empty()) return 0;
    ClassRef cr{static_cast<uint16_t>(stfide(&u_, name.c_str())), 0};
    return stfcla(&u_, &cr);
  }
  // Appends an instruction; returns its index.
  int ins(int opcode, int op1, int op2, int op3) {
    InstrRec r{static_cast<uint16_t>(opcode), 0, 0, static_cast<uint16_t>(op1),
               static_cast<uint16_t>(op2), static_cast<uint16_t>(op3)};
    int i = gc_add(&u_.ins, &r, 1);
    EXPECT_GT(i, 0);
    gtins(&u_, i)->next = static_cast<uint16_t>(i + 100);  // recognisable
    return i;
  }
  // Runs an executor on a new instruction: its result is the next index
  // (i + 100) on success, else the negative error.
  int run(int (*fn)(CodeUnit*, int), int opcode, int op1, int op2, int op3) {
    int i = ins(opcode, op1, op2, op3);
    int r = fn(&u_, i);
    return r == i + 100 ? 0 : r;
  }

  // Declares a variable of V.
  VarDesc* var(const char* name, int type, int sizecode, int32_t count = 0) {
    int32_t sizes[1] = {count};
    EXPECT_EQ(dcl_var(v_, name, type, sizecode, sizes, nullptr, count > 0 ? 1 : 0, nullptr), 0);
    VarDesc* d = nullptr;
    EXPECT_EQ(fnd_var(v_, name, &d), 1);
    return d;
  }
  // The text form of an element of V ("E<n>" when it cannot be loaded).
  std::string text_of(const char* name, int index = -1) {
    VarDesc* d = nullptr;
    if (fnd_var(v_, name, &d) != 1) return "?";
    EvalTemp t;
    int16_t idx[1] = {static_cast<int16_t>(index)};
    int rc = ld_var(d, idx, index >= 0 ? 1 : 0, &t.v);
    if (rc < 0) return "E" + std::to_string(-rc);
    if (t.v.type != VT_LONGTEXT && valstr(&t.v) < 0) return "?";
    std::string s;
    for (int k = 0; t.v.text != nullptr && k < t.v.text->len; ++k) {
      char16_t c = t.v.text->text[k];
      if (c < 0x80) {
        s += static_cast<char>(c);
      } else {
        s += "\\u" + std::to_string(c);
      }
    }
    return s;
  }

  // Sets tmrium (stored big-endian like every 302 field).
  void set_ium(int32_t n) {
    EvalTemp t;
    t.v.type = VT_INT;
    t.v.integer = n;
    const char token[3] = {static_cast<char>(KW_SYSVAR), static_cast<char>(SV_TMRIUM), '\0'};
    ASSERT_EQ(st_varnm(s_, token, 0, &t.v), 0);
  }

  static void expect_error(int number, const char* name) {
    EXPECT_EQ(err_first(), number);
    EXPECT_STREQ(err_name(), name);
    raz_err();
  }

  testkit::TempDir tmp_{"tmrchan"};
  std::string root_ = tmp_.path();
  testkit::EnvGuard dir_env_{"TMRDIR", root_};
  int v_ = 0;
  int s_ = 0;
  CodeUnit u_{};
};

}  // namespace tmr
