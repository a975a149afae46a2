// diag_str.cpp - dbgstr: the lists that govern name resolution as texts,
// fixed version texts, and the switches of the traces.
//
// Writes name a trace: 129 and 130 ask the server of the current default
// table to write its trace or log under a folder (the server confines the
// folder to its own trace area); 131, 132 and 133 open a local file that
// becomes the label-call trace, the process-loader trace or the debug log
// of the channels to servers of kind 5 (core/wire/channel_debug.h).
//
// NOTES
// - Local trace files are created private (mode 0600) and a symbolic link
//   at the path is refused (core/sys/fs/trace_file.h); a path that cannot be
//   opened fails the write with the system error, the old stream staying.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "lang/calls/calls.h"
#include "lang/debug/debug.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

DiagServices& diag_services();

namespace {

constexpr size_t kListText = 254;  // longest list text

// The streams opened through 131, 132 and 133.
std::FILE* g_streams[3] = {};

// Appends `item` unless the text would pass kListText; false when it was
// cut.
bool add_item(std::string* s, const std::string& item) {
  if (s->size() + item.size() > kListText) return false;
  *s += item;
  return true;
}

std::string list_text(int kind) {
  uint16_t list[kDftMax + 1] = {};
  int n = gt_dftl(kind, list, kDftMax + 1);
  std::string s;
  for (int k = 0; k < n; ++k) {
    int e = list[k];
    std::string item;
    if (kind == 0) {
      if (e == kKindEntryL) {
        item = ",[L]";
      } else if (e == kKindEntryF) {
        item = ",[F]";
      } else if (e == kKindEntryM) {
        item = ",[M]";
      } else {
        item = std::string(",") + dsp_class(e);
      }
    } else {
      item = std::string(",[") + cls_name(hook_inst(kind, e)) + "]";
    }
    if (!add_item(&s, item)) break;
  }
  if (!s.empty()) s[0] = ' ';
  return s;
}

int read_text(VarDesc* d, int i, std::string* out) {
  if (i == 0) {
    *out = list_text(0);
  } else if (i == 1 || i == 2) {
    *out = list_text(i == 1 ? 5 : 6);
  } else if (i == 57) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%f-%f", std::strtod("0.5", nullptr),
                  std::strtod("0,5", nullptr));
    *out = buf;
  } else if (i == 98) {
    out->clear();
  } else if ((i >= 99 && i <= 105) || i == 107 || i == 108) {
    *out = "2.1";
  } else if (i == 106) {
    *out = "[ ]3#";
  } else {
    return seterr(E_NOTAVAIL, sysv_name(d));
  }
  return 0;
}

// 131..133: the stream (null for an empty path) becomes the trace.
int set_stream(int which, const char* path) {
  std::FILE* f = nullptr;
  if (path[0] != '\0') {
    f = trace_fopen(path);
    if (f == nullptr) return sys_fail(sys_errno(), path);
  }
  if (which == 131) set_lab_trace(f);
  if (which == 132) set_prc_trace(f);
  if (which == 133) chn_setdbg(f);
  std::FILE*& slot = g_streams[which - 131];
  if (slot != nullptr) std::fclose(slot);
  slot = f;
  return 0;
}

}  // namespace

std::FILE* dbg_logstream() { return g_streams[2]; }

void diag_close_streams() {
  set_lab_trace(nullptr);
  set_prc_trace(nullptr);
  chn_setdbg(nullptr);
  for (std::FILE*& f : g_streams) {
    if (f != nullptr) std::fclose(f);
    f = nullptr;
  }
}

int io_dbgs(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  if (value == nullptr && work == nullptr && n == 0) return 0;  // declaration, Raz
  if (n != 1) return seterr(E_INVALID, "io_dbgs");
  const int i = idx[0];
  if (work == nullptr && value == nullptr) return 0;
  if (work == nullptr) {
    std::string s;
    int r = read_text(d, i, &s);
    if (r < 0) return r;
    value->type = VT_LONGTEXT;
    r = val_text(value, kValTextRoom);
    return r < 0 ? r : wst_seta(value->text, s.c_str(), static_cast<int>(s.size()));
  }
  if (i < 128 || i > 133) return seterr(E_READONLY, sysv_name(d));
  if (value == nullptr || value->type != VT_LONGTEXT) return seterr(E_TYPE, sysv_name(d));
  char path[256];
  int r = restostr(path, sizeof path, value);
  if (r < 0) return r;
  if (i <= 130) {
    const DiagServices& s = diag_services();
    if (s.server_trace == nullptr) return seterr(E_NOCLASS, sysv_name(d));
    r = s.server_trace(i, path);
    if (r < 0) return r;
    return i == 128 ? seterr(E_NOTAVAIL, sysv_name(d)) : 0;
  }
  return set_stream(i, path);
}

}  // namespace tmr
