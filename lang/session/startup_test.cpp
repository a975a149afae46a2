// startup_test.cpp - the runtime's command line, the start-up error frame,
// the launcher's arguments, the start-up's system-variable accessors, the
// search order reset and the stack of running units.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/session/startup.h"
#include "lang/session/startup_internal.h"
#include "lang/session/startup_launcher.h"
#include "lang/vars/vars.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

// argv built from words, kept alive (and writable) by the object.
class Args {
 public:
  // Each pointer in ptrs_ points into a string in words_, which is filled first and never resized
  // afterwards, so the pointers stay valid. The trailing null matches the usual argv[argc] entry.
  // The strings are writable, which lets st_opts overwrite password bytes in place.
  explicit Args(std::vector<std::string> words) : words_(std::move(words)) {
    for (auto& w : words_) ptrs_.push_back(w.data());
    ptrs_.push_back(nullptr);
  }
  // The count leaves out the trailing null pointer.
  int argc() const { return static_cast<int>(words_.size()); }
  char** argv() { return ptrs_.data(); }
  const std::string& word(int i) const { return words_[i]; }

 private:
  std::vector<std::string> words_;
  std::vector<char*> ptrs_;
};

// The Args object lives until st_opts returns, so argv is valid for the whole parse.
int parse(std::vector<std::string> words, StartSettings* s) {
  Args a(std::move(words));
  return st_opts(a.argc(), a.argv(), s);
}

TEST(StartOptions, FlagsModeAndSettings) {
  StartSettings s;
  ASSERT_EQ(parse({"tamrol", "-abgkmu", "-lFRA", "-o", "USR", "-e", "Soc/Rt", "-s", "1801",
                   "-x", "srvu", "-z", "APP"},
                  &s),
            0);
  // In "-abgkmu" the letters are taken as separate flags, and "-lFRA" takes its value from the
  // same word.
  EXPECT_EQ(s.mode, kModeBackground);
  EXPECT_TRUE(s.test && s.fixed_mem && s.kerberos && s.mono && s.mono_app);
  EXPECT_FALSE(s.version);
  EXPECT_STREQ(s.lang, "FRA");
  EXPECT_STREQ(s.user, "USR");
  EXPECT_STREQ(s.regpath, "Soc/Rt");
  EXPECT_STREQ(s.service, "1801");
  EXPECT_STREQ(s.srv_user, "srvu");
  EXPECT_STREQ(s.folder, "APP");
  // With neither -r nor a "SRV@APP" word, the server stays empty.
  EXPECT_STREQ(s.server, "");
  EXPECT_STREQ(s.program, "tamrol");

  // The order of the flags matters. -p sets the mode and -a adds kModeBackground to it. So "-p -a"
  // gives pipe|background, while "-a -p" gives pipe alone.
  ASSERT_EQ(parse({"tamrol", "-p", "-a"}, &s), 0);
  EXPECT_EQ(s.mode, kModePipe | kModeBackground);
  ASSERT_EQ(parse({"tamrol", "-a", "-p"}, &s), 0);
  EXPECT_EQ(s.mode, kModePipe);
  ASSERT_EQ(parse({"tamrol", "-v"}, &s), 0);
  EXPECT_TRUE(s.version);
  // s still holds kModePipe from the previous call, yet the mode comes back as kModeBackground. So
  // st_opts does not carry the mode over between calls.
  EXPECT_EQ(s.mode, kModeBackground);
}

TEST(StartOptions, ServerBeforeTheFolder) {
  StartSettings s;
  // The positional word is split at '@' into the server and the folder.
  ASSERT_EQ(parse({"tamrol", "SRV@APP"}, &s), 0);
  EXPECT_STREQ(s.server, "SRV");
  EXPECT_STREQ(s.folder, "APP");
  // -r overrides the server part even though it comes before the positional word.
  ASSERT_EQ(parse({"tamrol", "-r", "MINE", "SRV@APP"}, &s), 0);
  EXPECT_STREQ(s.server, "MINE");
  EXPECT_STREQ(s.folder, "APP");
  // The folder is emptied when no positional word is given, again showing that fields are reset on
  // each call.
  ASSERT_EQ(parse({"tamrol"}, &s), 0);
  EXPECT_STREQ(s.folder, "");
}

TEST(StartOptions, UsageCases) {
  const std::vector<std::vector<std::string>> cases = {
      {"tamrol", "-q"},          {"tamrol", "-aq"},        {"tamrol", "-?"},
      {"tamrol", "A", "B"},      {"tamrol", "-l"},         {"tamrol", "-c", "0", "1", "x"},
      {"tamrol", "-c", "0", "x", "7", "(client=h,port=1,srv=s)"},
  };
  for (const auto& c : cases) {
    StartSettings s;
    // Each malformed line must return 1. The case's second word is printed so that a failing case
    // can be identified.
    EXPECT_EQ(parse(c, &s), 1) << c[1];
  }
}

TEST(StartOptions, LongValuesAreCut) {
  StartSettings s;
  std::string lang(400, 'L');
  // Values that are too long are cut to fit rather than rejected, and the parse still returns 0.
  ASSERT_EQ(parse({"tamrol", "-l", lang, "-s", std::string(400, 'S')}, &s), 0);
  // One byte of each array is kept for the terminator, so 400 characters become sizeof - 1.
  EXPECT_EQ(std::strlen(s.lang), sizeof s.lang - 1);
  EXPECT_EQ(std::strlen(s.service), sizeof s.service - 1);
}

TEST(StartOptions, PasswordsAreWipedFromArgvAndTheEnvironment) {
  sys_setenv(kEnvPassword, "envpw");
  sys_setenv(kEnvSrvPassword, "envsrv");
  Args a({"tamrol", "-w", "secret", "-ysrvsecret", "APP"});
  StartSettings s;
  ASSERT_EQ(st_opts(a.argc(), a.argv(), &s), 0);
  EXPECT_STREQ(s.password, "secret");
  EXPECT_STREQ(s.srv_password, "srvsecret");
  // "secret" (argv[2], 6 bytes) is zeroed in place in the caller's argv.
  EXPECT_EQ(std::string(a.argv()[2], 6), std::string(6, '\0'));
  // For an attached value, only the bytes after the option letter are cleared.
  EXPECT_EQ(std::string(a.argv()[3]), "-y");  // the option letter stays
  // The environment variables are removed once read, even when the command line supplied the
  // passwords.
  EXPECT_EQ(sys_getenv(kEnvPassword), nullptr);
  EXPECT_EQ(sys_getenv(kEnvSrvPassword), nullptr);

  sys_setenv(kEnvPassword, "envpw");
  sys_setenv(kEnvSrvPassword, "envsrv");
  // Without -w or -y, the passwords come from the environment, which is then cleared.
  ASSERT_EQ(parse({"tamrol", "APP"}, &s), 0);
  EXPECT_STREQ(s.password, "envpw");
  EXPECT_STREQ(s.srv_password, "envsrv");
  EXPECT_EQ(sys_getenv(kEnvPassword), nullptr);
  EXPECT_EQ(sys_getenv(kEnvSrvPassword), nullptr);
}

TEST(StartOptions, LauncherArguments) {
  // /dev/null supplies a real descriptor above 2 to stand for the launcher's socket.
  int spare = sys_open_readonly("/dev/null");
  ASSERT_GT(spare, 2);
  StartSettings s;
  std::string sock = std::to_string(spare);
  // Handles 0 and 1 are where they must go already: nothing moves.
  ASSERT_EQ(parse({"tamrol", "-c", "-a", "0", "1", sock, "(client=PC12,port=1801,srv=2)"}, &s),
            0);
  EXPECT_EQ(s.mode, kModeClient | kModeBackground);
  EXPECT_STREQ(s.client_host, "PC12");
  // The launcher's parameter string is copied unchanged into TMRCLIENT.
  EXPECT_STREQ(sys_getenv("TMRCLIENT"), "(client=PC12,port=1801,srv=2)");
  // Closing the descriptor again fails because st_opts already closed it.
  EXPECT_LT(sys_close(spare), 0);  // the launcher's socket was closed
  // Clears the error state left by the failed close.
  raz_err();
  // -c sets the mode, so the earlier -a is lost. With "-c -a" (above), the background bit is kept.
  ASSERT_EQ(parse({"tamrol", "-a", "-c", "0", "1", "2", "(client=PC12)"}, &s), 0);
  EXPECT_EQ(s.mode, kModeClient);
  // Removes TMRCLIENT so that later tests start without it.
  sys_setenv("TMRCLIENT", nullptr);
}

TEST(Launcher, Arguments) {
  char host[256], service[256];
  char* three[] = {const_cast<char*>("0"), const_cast<char*>("1"), const_cast<char*>("9")};
  // With 3 words instead of 4, inicli returns -69 and records "tamrol" as the error's name.
  EXPECT_EQ(inicli(three, 3, host, service), -69);
  EXPECT_STREQ(err_name(), "tamrol");
  raz_err();
  char* bad[] = {const_cast<char*>("0"), const_cast<char*>("-1"), const_cast<char*>("9"),
                 const_cast<char*>("(client=a,port=1,srv=b)")};
  // A negative handle word is rejected as out of range.
  EXPECT_EQ(inicli(bad, 4, host, service), -E_BOUNDS);
  raz_err();
}

// The frame's bytes for a text.
std::vector<uint8_t> frame(const char* text) {
  uint8_t buf[2048];
  // A return of 0 (buffer too small) yields an empty vector.
  int n = st_errframe(buf, sizeof buf, text);
  return std::vector<uint8_t>(buf, buf + n);
}

TEST(StartError, FrameBytes) {
  const std::vector<uint8_t> abc = {0, 0, 17, 14, 1, 8, 15, 1, 0, 5, 0, 3, 'a', 'b', 'c',
                                    0, 2, 0,  0,  0};
  // Taken with the empty frame's 17 bytes, this 20-byte frame shows the frame length is 17 plus
  // the text's byte count.
  EXPECT_EQ(frame("abc"), abc);
  // UTF-8: the byte count counts bytes, the character count characters.
  std::vector<uint8_t> e = frame(" \xC3\xA9t\xC3\xA9");
  // The text " été" is 6 bytes (each é is 2) and 4 characters, so the frame is 17 + 6 = 23 bytes.
  ASSERT_EQ(e.size(), 3u + 5 + 4 + 6 + 5);
  EXPECT_EQ(e[8], 0);
  EXPECT_EQ(e[9], 8);    // 6 bytes + 2
  EXPECT_EQ(e[11], 4);   // 4 characters
  EXPECT_EQ(frame("").size(), 17u);
  uint8_t small[10];
  // A 10-byte buffer cannot hold the 20-byte frame. The call returns 0 rather than writing a
  // truncated frame.
  EXPECT_EQ(st_errframe(small, sizeof small, "abc"), 0);
}

// A descriptor named by the token of system variable `number`.
VarDesc sysvar(int number) {
  // Builds the two-byte token form that io_tmr, acc_hgup and acc_rob read to tell which variable
  // is addressed.
  VarDesc d{};
  d.name[0] = 2;
  d.name[1] = static_cast<char>(number);
  return d;
}

TEST(StartSysvars, IoTmr) {
  VarDesc mda = sysvar(SV_TMRMDA);
  EvalTemp v, work;
  v.v.type = VT_INT;
  v.v.integer = 2;
  // A value plus a work temp means a write. A value with a null work temp means a read into the
  // value. Both null means a clear.
  ASSERT_EQ(io_tmr(&mda, nullptr, 0, &v.v, &work.v), 0);
  EXPECT_EQ(sv_tmrmda, 2);
  v.v.integer = 3;
  // 3 is out of range: the call fails and the stored 2 is left as it was.
  EXPECT_EQ(io_tmr(&mda, nullptr, 0, &v.v, &work.v), -E_BOUNDS);
  EXPECT_EQ(sv_tmrmda, 2);
  int16_t one = 1;
  v.v.integer = 1;
  // tmrmda takes no index, so any index is rejected.
  EXPECT_EQ(io_tmr(&mda, &one, 1, &v.v, &work.v), -E_INDEX);
  EvalTemp text;
  ASSERT_EQ(val_text(&text.v, 10), 0);
  text.v.type = VT_LONGTEXT;
  EXPECT_EQ(io_tmr(&mda, nullptr, 0, &text.v, &work.v), -E_TYPE);
  EvalTemp out;
  ASSERT_EQ(io_tmr(&mda, nullptr, 0, &out.v, nullptr), 0);
  EXPECT_EQ(out.v.type, VT_INT);
  EXPECT_EQ(out.v.integer, 2);
  ASSERT_EQ(io_tmr(&mda, nullptr, 0, nullptr, nullptr), 0);  // clear
  EXPECT_EQ(sv_tmrmda, 0);

  VarDesc maxmem = sysvar(SV_MAXMEM);
  ASSERT_EQ(io_tmr(&maxmem, nullptr, 0, &out.v, nullptr), 0);
  // maxmem reports the memory manager's limit. Its 32-bit value is compared unsigned.
  EXPECT_EQ(static_cast<uint32_t>(out.v.integer), tmg_limit());

  VarDesc other = sysvar(SV_TMRTCT);
  raz_err();
  // io_tmr serves only some variables. For tmrtct it fails and names itself as the error's source.
  EXPECT_EQ(io_tmr(&other, nullptr, 0, &out.v, nullptr), -E_INVALID);
  EXPECT_STREQ(err_name(), "io_tmr");
  raz_err();

  VarDesc mbm = sysvar(SV_TMRMBM);  // its cache is not there
  v.v.integer = 100;
  EXPECT_EQ(io_tmr(&mbm, nullptr, 0, &v.v, &work.v), -E_NOTAVAIL);
  raz_err();
}

TEST(StartSysvars, HangUpProcesses) {
  VarDesc d = sysvar(SV_ACTIHGUP);
  EvalTemp name, work, out;
  ASSERT_EQ(val_text(&name.v, 20), 0);
  ASSERT_EQ(wst_seta(name.v.text, "ONHUP", 0), 0);
  name.v.type = VT_LONGTEXT;
  int16_t one = 1, two = 2;
  // Element 1 takes a long-text name. The other elements stay empty.
  ASSERT_EQ(acc_hgup(&d, &one, 1, &name.v, &work.v), 0);
  EXPECT_STREQ(st_hgup(1), "ONHUP");
  EXPECT_STREQ(st_hgup(0), "");
  ASSERT_EQ(acc_hgup(&d, &one, 1, &out.v, nullptr), 0);
  char back[32];
  ASSERT_GE(restostr(back, sizeof back, &out.v), 0);
  EXPECT_STREQ(back, "ONHUP");
  // Index 2 is rejected.
  EXPECT_EQ(acc_hgup(&d, &two, 1, &out.v, nullptr), -E_INDEX);
  EvalTemp number;
  number.v.type = VT_INT;
  // A number is refused where a text is expected.
  EXPECT_EQ(acc_hgup(&d, &one, 1, &number.v, &work.v), -E_TYPE);
  // Clearing empties element 1 again.
  ASSERT_EQ(acc_hgup(&d, nullptr, 0, nullptr, nullptr), 0);
  EXPECT_STREQ(st_hgup(1), "");
  raz_err();
}

TEST(StartSysvars, DirectoryAliases) {
  VarDesc d = sysvar(SV_TMRROB);
  EvalTemp name, work, out;
  ASSERT_EQ(val_text(&name.v, 20), 0);
  ASSERT_EQ(wst_seta(name.v.text, "SCREENS", 0), 0);
  name.v.type = VT_LONGTEXT;
  int16_t zero = 0, two = 2;
  // Setting alias 0 changes what dir_get(0) returns.
  ASSERT_EQ(acc_rob(&d, &zero, 1, &name.v, &work.v), 0);
  char dir[16];
  EXPECT_STREQ(dir_get(0, dir), "SCREENS");
  ASSERT_EQ(acc_rob(&d, &zero, 1, &out.v, nullptr), 0);
  char back[32];
  ASSERT_GE(restostr(back, sizeof back, &out.v), 0);
  EXPECT_STREQ(back, "SCREENS");
  EXPECT_EQ(acc_rob(&d, &two, 1, &out.v, nullptr), -E_INDEX);
  ASSERT_EQ(acc_rob(&d, nullptr, 0, nullptr, nullptr), 0);
  // Clearing restores the alias "ECR" rather than emptying it.
  EXPECT_STREQ(dir_get(0, dir), "ECR");

  VarDesc sax = sysvar(SV_TMRSAX);  // the XML layer is not there
  EXPECT_EQ(acc_rob(&sax, &zero, 1, &out.v, nullptr), -E_NOTAVAIL);
  raz_err();
}

TEST(StartSysvars, TheStartupsVariablesAreRegistered) {
  int v = 0, s = 0;
  // The init hook must be set before ini_class so that the classes are built with the system
  // variables.
  set_sysv_init(sysv_ini);
  ASSERT_EQ(ini_class(&v, &s), 0);
  date_set_test(1);
  // The date is forced into test mode and the stored date zeroed, so the check below shows
  // st_sysvars filled it in.
  std::memset(sv_datesyst, 0, sizeof sv_datesyst);
  ASSERT_EQ(st_sysvars(), 0);
  ASSERT_EQ(st_sysvar_mda(), 0);
  ASSERT_EQ(st_sysvar_hgup(), 0);
  const int numbers[] = {SV_TMRTCT,   SV_TMRTLK, SV_TMRTMS, SV_TMRDCS,   SV_TMRMUA,  SV_TMRSES,
                         SV_TMRMBM,   SV_TMRMPR, SV_TMRMOTHER, SV_NOMAP, SV_TMRMSO,  SV_MAXMEM,
                         SV_TMRROB,   SV_TMRSAX, SV_PASSWORD, SV_TMRUSR, SV_TMRCTX,  SV_DATESYST,
                         14,          SV_TMRMDA, SV_ACTIHGUP};
  for (int n : numbers)
    EXPECT_NE(sysv_find(n), nullptr) << n;
  DateNum today = date_today();
  // The date is kept as three bytes, high first. Packing them as [0]<<16 | [1]<<8 | [2] gives the
  // DateNum.
  EXPECT_EQ((sv_datesyst[0] << 16) | (sv_datesyst[1] << 8) | sv_datesyst[2], today);
  // Through the class S: tmrdcs is the pivot year, tmrmda its accessor.
  EvalTemp out;
  ASSERT_EQ(ld_varnm(&out.v, s, kw_tok(KW_SYSVAR, SV_TMRDCS), 0), 0);
  EXPECT_EQ(out.v.integer, 1957);
  EvalTemp three;
  three.v.type = VT_INT;
  three.v.integer = 3;
  // A write through class S reaches the same accessor and the same range check as io_tmr.
  EXPECT_EQ(st_varnm(s, kw_tok(KW_SYSVAR, SV_TMRMDA), 0, &three.v), -E_BOUNDS);
  EXPECT_EQ(st_sysvars(), -E_DEFINED);  // registered once
  date_set_test(0);
  // Restores the global date mode and init hook so that later tests do not inherit them.
  set_sysv_init(nullptr);
  raz_err();
  del_class(v);
  del_class(s);
}

TEST(StartState, SearchOrderReset) {
  int v = 0, s = 0;
  ASSERT_EQ(ini_class(&v, &s), 0);
  // Every list ends with a 0 entry.
  const uint16_t lv[] = {static_cast<uint16_t>(v), 0};
  const uint16_t ls[] = {static_cast<uint16_t>(s), 0};
  st_dftl(kKindV, lv);
  st_dftl(kKindS, ls);
  uint32_t gen = symgen();
  // rst_dft rebuilds the search order (list 0) from the kind lists. It returns 5 entries: S, the
  // locals' entry, V, the modules' entry and the forms' entry.
  ASSERT_EQ(rst_dft(), 0);
  uint16_t order[8] = {};
  ASSERT_EQ(gt_dftl(0, order, 8), 5);
  const uint16_t want[] = {static_cast<uint16_t>(s), kKindEntryL, static_cast<uint16_t>(v),
                           kKindEntryM, kKindEntryF};
  EXPECT_EQ(std::memcmp(order, want, sizeof want), 0);
  // The declaration class becomes V.
  EXPECT_EQ(dcl_class(), v);
  // The reset also advances the symbol generation.
  EXPECT_NE(symgen(), gen);
  const uint16_t none[] = {0};
  st_dftl(kKindS, none);
  // With kind S's list empty, the reset fails with -E_NOCLASS.
  EXPECT_EQ(rst_dft(), -E_NOCLASS);
  raz_err();
  del_class(v);
  del_class(s);
}

TEST(StartState, RunningUnitsStack) {
  // Only the addresses of the units are compared, so their contents do not matter.
  CodeUnit units[2];
  while (st_unit_depth() > 0) st_unit_hook(nullptr);
  // A null pointer pops, and popping an empty stack changes nothing.
  st_unit_hook(nullptr);  // nothing to pop
  EXPECT_EQ(st_unit_depth(), 0);
  // The stack holds at most 255 entries. Pushes i = 0..254 are kept and the last 45 are dropped,
  // so position 255 holds units[254 % 2] = units[0].
  for (int i = 0; i < 300; ++i) st_unit_hook(&units[i % 2]);
  EXPECT_EQ(st_unit_depth(), 255);
  EXPECT_EQ(st_unit_at(1), &units[0]);
  EXPECT_EQ(st_unit_at(255), &units[0]);
  // Positions run from 1 (the bottom) to the depth. Position 0 and positions past the depth give
  // null.
  EXPECT_EQ(st_unit_at(256), nullptr);
  EXPECT_EQ(st_unit_at(0), nullptr);
  st_unit_hook(nullptr);
  EXPECT_EQ(st_unit_depth(), 254);
  // The pop removed i = 254, leaving i = 253 (units[1]) on top.
  EXPECT_EQ(st_unit_at(254), &units[1]);
  while (st_unit_depth() > 0) st_unit_hook(nullptr);
}

}  // namespace
}  // namespace tmr
