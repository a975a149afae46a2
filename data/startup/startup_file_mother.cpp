// startup_file_mother.cpp - the accessor of `tmrmother`: the parent
// folders of the session, entries 1 to 8 of the folder table.
//
// A folder is accepted only when its sessions file ".users" exists; the
// entry then takes the folder and the server of the built name, so that
// the folder search of file names (fn_build) looks there in order.
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "data/startup/startup_file.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kMotherMax = 7;  // highest element

const char* var_name() { return kw_name(KW_SYSVAR, SV_TMRMOTHER); }

// Sets entry e to the folder named by `text` (empty: empties the entry).
int set_folder(int e, const char* text) {
  if (text[0] == '\0') return fld_set(e, "", "");
  FileRef ref;
  int rc = fn_build(ref, "", ".users", "", text, "", nullptr);
  if (rc < 0) return rc;
  char path[kFileNameMax + 1];
  rc = tmf_path(ref, path);
  if (rc < 0) return rc;
  if (rc == 0) return seterr(E_NOFOLDER, text);
  char folder[kFolderNameMax + 1] = {};
  std::strncpy(folder, ref.folder != nullptr ? ref.folder : "", kFolderNameMax);
  char server[256] = {};
  std::strncpy(server, ref.server != nullptr ? ref.server : "", sizeof server - 1);
  return fld_set(e, folder, server);
}

}  // namespace

int acc_mother(VarDesc* /*d*/, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (n > 1 || (n == 1 && (idx[0] < 0 || idx[0] > kMotherMax))) return seterr(E_INDEX, var_name());
  int e = (n == 1 ? idx[0] : 0) + 1;
  if (value != nullptr && work == nullptr) {
    int rc = val_text(value, kFolderNameMax);
    if (rc < 0) return rc;
    value->type = VT_LONGTEXT;
    return wst_seta(value->text, fld_name(e), 0);
  }
  if (value == nullptr) return fld_set(e, "", "");
  if (value->type != VT_LONGTEXT) return seterr(E_TYPE, var_name());
  char text[256];
  stutoa(text, value->text != nullptr ? value->text->text : u"", sizeof text);
  return set_folder(e, text);
}

}  // namespace tmr
