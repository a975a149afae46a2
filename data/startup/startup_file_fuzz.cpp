// startup_file_fuzz.cpp - a start-up file "APL.ini" of arbitrary contents
// read and applied, as the runtime does at start-up with the files of the
// system folder, the home directory and the session's folder: the file is
// compiled as assignment lines and each constant stored into its system
// variable through the variable's own accessor (texts, integers, an
// indexed text array, the parent folders of tmrmother). Nothing may read
// or write past a variable, and the error state is clear afterwards.
//
// The input is the file, written in the session folder of a private
// installation (TMRDIR); the parent folders set by a run are cleared
// before the next.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "data/startup/startup_file.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "lang/testing/class_lists.h"
#include "tests/support/test_support.h"

namespace {

using namespace tmr;

char g_tlk[256];
char g_ifs[2];
int32_t g_ium;
char g_names[4][31];

int sysvars(int cls) {
  int rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRTLK), VT_TEXT8, 255, 1, g_tlk, nullptr);
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRIFS), VT_TEXT8, 1, 1, g_ifs, nullptr);
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRIUM), VT_INT, 0, 1, &g_ium, nullptr);
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRSAX), VT_TEXT8, 31, 4, g_names, nullptr);
  if (rc == 0) rc = add_var(cls, kw_tok(KW_SYSVAR, SV_TMRMOTHER), VT_TEXT8, 12, 8, nullptr, acc_mother);
  return rc;
}

std::string g_file;

// The session's folders and APP's start-up file, the keywords, the system
// variables and the classes, once (a set-up that fails stops the run).
bool start_up() {
  static testkit::TempDir root("tmrapl");
  static testkit::EnvGuard tmrdir("TMRDIR", root.path());
  root.write("APP/.users", "");
  root.write("PARENT/.users", "");
  g_file = root.file("APP/APL.ini");
  inivol(nullptr);
  for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
  fld_set(0, "APP", "");
  ini_kw();
  set_sysv_init(sysvars);
  int v = 0, s = 0;
  if (set_test_classes(ClassOrder::kSV, &v, &s) < 0) std::abort();
  raz_err();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = start_up();
  if (!ready || size > 8192) return 0;
  {
    std::ofstream f(g_file, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  apl_ini(nullptr, nullptr, 0);
  if (err_first() != 0) std::abort();  // the error state is clear afterwards
  if (g_tlk[255] != 0 || g_ifs[1] != 0) std::abort();
  for (int i = 1; i < kFolderCount; ++i) fld_set(i, "", "");
  return 0;
}
