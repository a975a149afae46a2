// builtin_file_archive.cpp - atxinfo and filexist: units of the archives of
// folders.
//
// The archive of a folder is the file "archive" with the suffix "atx" in
// it. With an empty folder the folders of the folder table are tried in
// order from entry 0 (the session's own folder) until an empty entry. Both turn failures of the search into their
// result and leave no error behind.
//
// NOTES
// Archives held by the file server of another host are not reached:
// atx_get refuses them (error 25), which these built-ins report like any
// other failure of the search.
#include <string>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/builtins/builtin_file.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

constexpr int kArchTextMax = 255;

int arg_str(CodeUnit* u, const ExprNode& call, int i, const char* name, std::string* out) {
  EvalTemp t;
  int r = bi_eval(&t.v, u, &call, i);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return seterr(E_TYPE, name);
  char buf[kArchTextMax + 1];
  r = restostr(buf, sizeof buf, &t.v);
  if (r < 0) return r;
  *out = buf;
  return 0;
}

// The archive slot of a folder (on `server` when not empty).
int open_archive(const std::string& server, const std::string& folder) {
  std::string context = server.empty() ? folder : server + "@" + folder;
  FileRef ref;
  int r = fn_build(ref, "", "archive", "atx", context.c_str(), nullptr, nullptr);
  if (r < 0) return r;
  int conn = 0;
  return atx_get(ref, &conn);
}

// Runs `probe` (1 found, 0 not, or error) on the archive of the folder, or
// of each folder of the folder table in turn when it is empty.
template <typename Probe>
int search(const std::string& server, const std::string& folder, Probe probe) {
  if (!folder.empty()) {
    int slot = open_archive(server, folder);
    return slot < 0 ? slot : probe(slot);
  }
  // Entry 0 is the session's own folder.
  for (int k = 0; k < kFolderCount && fld_name(k)[0] != '\0'; ++k) {
    int slot = open_archive(fld_server(k), fld_name(k));
    if (slot < 0) return slot;
    int r = probe(slot);
    if (r != 0) return r;
  }
  return 0;
}

}  // namespace

int filexist_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  std::string server, folder, name;
  int r = arg_str(u, call, 1, "filexist", &server);
  if (r >= 0) r = arg_str(u, call, 2, "filexist", &folder);
  if (r >= 0) r = arg_str(u, call, 3, "filexist", &name);
  if (r < 0) return r;
  if (name.empty()) return val_setint(v, 0);
  r = search(server, folder, [&](int slot) { return atx_fnd(slot, name.c_str()) == 1 ? 1 : 0; });
  raz_err();
  return val_setint(v, r == 1 ? 1 : 0);
}

int atxinfo_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  std::string server, folder, name;
  int r = arg_str(u, call, 1, "atxinfo", &server);
  if (r >= 0) r = arg_str(u, call, 2, "atxinfo", &folder);
  if (r >= 0) r = arg_str(u, call, 3, "atxinfo", &name);
  if (r < 0) return r;
  int32_t k;
  r = bi_int(u, &call, 4, &k);
  if (r < 0) return r;
  if (k < 0 || k > 20) return seterr(E_BOUNDS, name.c_str());
  AtxHead h{};
  int got = search(server, folder, [&](int slot) {
    if (atx_fnd(slot, name.c_str()) != 1) return 0;
    int x = atx_hda(slot, name.c_str(), &h);
    return x < 0 ? x : 1;
  });
  if (got == 0) got = -E_NOTINARCHIVE;
  raz_err();
  std::string out;
  switch (k) {
    case 0: out = got == 1 ? "1" : "0"; break;
    case 5: out = std::to_string(got == 1 ? int64_t{h.v2} : int64_t{got}); break;
    case 7: out = std::to_string(got == 1 ? int64_t{h.v3} : int64_t{got}); break;
    case 9: out = std::to_string(got == 1 ? int64_t{h.v1} : int64_t{got}); break;
    case 20: out = got == 1 ? std::string(h.line2) : std::to_string(got); break;
    default: break;
  }
  return val_settext8(v, out.c_str());
}

}  // namespace tmr
