// builtin_file.cpp - filinfo, filpath and filcom: file names built from
// the arguments, a file's status fields, path and header title.
//
// NOTES
// The arguments of filpath and filcom (routine fil_args): directory, name
// and suffix (texts of at most 255, 255 and 12 characters), then the
// optional context folder (a text, or -1 for none, or 1 to 8 for that
// entry of the folder table), default volume and default server.
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/units/units.h"
#include "core/text/text.h"
#include "lang/builtins/builtin_file.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/eval/eval.h"

namespace tmr {
namespace {

constexpr int kTextMax = 255;
constexpr int kSuffixMax = 12;

// Argument i as an 8-bit text of at most `max` characters (error 10 named
// by the built-in when it is no text).
int arg_str(CodeUnit* u, const ExprNode& call, int i, int max, std::string* out) {
  EvalTemp t;
  int r = bi_eval(&t.v, u, &call, i);
  if (r < 0) return r;
  if (t.v.type != VT_LONGTEXT) return bi_err(E_TYPE, &call);
  char buf[kTextMax + 1];
  r = restostr(buf, max + 1, &t.v);
  if (r < 0) return r;
  *out = buf;
  return 0;
}

int fil_args(CodeUnit* u, const ExprNode& call, FileRef& ref) {
  std::string dir, name, suffix, context, volume, server;
  int r = arg_str(u, call, 1, kTextMax, &dir);
  if (r >= 0) r = arg_str(u, call, 2, kTextMax, &name);
  if (r >= 0) r = arg_str(u, call, 3, kSuffixMax, &suffix);
  if (r < 0) return r;
  bool has_context = false;
  if (bi_arg(u, &call, 4) != 0) {
    EvalTemp t;
    r = bi_eval(&t.v, u, &call, 4);
    if (r < 0) return r;
    if (t.v.type == VT_LONGTEXT) {
      char buf[kTextMax + 1];
      restostr(buf, sizeof buf, &t.v);
      context = buf;
      has_context = true;
    } else {
      int32_t k;
      r = exintg(&t.v, &k);
      if (r < 0) return r;
      if (k != -1) {
        if (k < 1 || k > 8 || fld_name(k)[0] == '\0') return bi_err(E_BOUNDS, &call);
        context = fld_server(k)[0] != '\0' ? std::string(fld_server(k)) + "@" + fld_name(k)
                                          : std::string(fld_name(k));
        has_context = true;
      }
    }
  }
  if (bi_arg(u, &call, 5) != 0 && (r = arg_str(u, call, 5, 1, &volume)) < 0) return r;
  if (bi_arg(u, &call, 6) != 0 && (r = arg_str(u, call, 6, kTextMax, &server)) < 0) return r;
  r = fn_build(ref, dir.c_str(), name.c_str(), suffix.c_str(),
               has_context ? context.c_str() : nullptr, volume.empty() ? nullptr : volume.c_str(),
               server.empty() ? nullptr : server.c_str());
  return r < 0 ? r : 0;
}

}  // namespace

int filpath_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  FileRef ref;
  int r = fil_args(u, call, ref);
  if (r < 0) return r;
  std::string out;
  if (ref.server != nullptr && ref.server[0] != '\0') out = std::string(ref.server) + "@";
  char path[256] = {};
  r = tmf_path(ref, path);
  set_err_last(static_cast<int16_t>(r < 0 ? r : 0));
  out += path;
  if (out.size() > static_cast<size_t>(kTextMax)) out.resize(kTextMax);
  int w = val_settext8(v, out.c_str());
  return r < 0 ? r : w;
}

int filcom_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  FileRef ref;
  int r = fil_args(u, call, ref);
  if (r < 0) return r;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -E_NOMEM;  // recorded by the zone layer
  int slot = tmf_open(z, ref, "r");
  if (slot < 0) return slot;  // the open's own error; its zone went with it
  UnitHeader h{};
  r = rd_hdr(slot, &h);
  tmf_close(slot);
  tmg_free(z);
  if (r <= 0) {
    raz_err();
    return val_settext8(v, "");
  }
  char16_t title[kTextMax + 1];
  if (u8tow(title, h.title, kTextMax + 1) < 0) title[0] = 0;
  return val_settext(v, title, -1);
}

int filinfo_f(TypedValue* v, CodeUnit* u, const ExprNode* n) {
  const ExprNode call = *n;
  std::string path;
  int r = arg_str(u, call, 1, kTextMax, &path);
  if (r < 0) return r;
  int32_t k;
  r = bi_int(u, &call, 2, &k);
  if (r < 0) return r;
  if (k < 0 || k > 10) return seterr(E_BOUNDS, path.c_str());
  FileRef ref;
  int64_t result = fn_build(ref, "", path.c_str(), "", nullptr, nullptr, nullptr);
  if (result >= 0) result = tmf_stat(ref, k + 1);
  raz_err();
  if (result > INT32_MAX) result = INT32_MAX;
  if (result < INT32_MIN) result = INT32_MIN;
  return val_setint(v, static_cast<int32_t>(result));
}

}  // namespace tmr
