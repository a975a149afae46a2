// fsr_sql.cpp - the SQL text of a request and the two SQL connection
// commands: execute (13) and describe (16).
//
// The text source is one text, or the elements of an array variable from
// a storage position on (each element one line of the text block).
//
// NOTES
// - An element is sent by its text form (numbers and dates too); one
//   longer than a line (255 characters) is refused, not cut.
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Sends connection command `cmd` with the text block and reads the status.
// The lines are made before anything is sent, so that a failure leaves
// the stream in step.
int sql_cmd(int c, int kind, int cmd, const SqlSrc& src) {
  SqlLines lines;
  int r = sql_prep(src, &lines);
  if (r < 0) return r;
  TabBody tb;
  r = tab_cmd(&tb, kind, cmd);
  if (r >= 0) r = w_msg(c, 0, tb.n, tb.b);
  if (r >= 0) r = snd_sql(c, lines);
  if (r >= 0) r = run_srv(c);
  return r < 0 ? r : fsrsta(c, kind);
}

}  // namespace

int sql_prep(const SqlSrc& src, SqlLines* lines) {
  lines->clear();
  if (src.var == nullptr) {
    const char16_t* t = src.text != nullptr ? src.text : u"";
    if (std::char_traits<char16_t>::length(t) > static_cast<size_t>(kSqlLineChars))
      return seterr(E_BOUNDS, "snd_sql");
    lines->emplace_back(t);
    return 0;
  }
  if (src.count < 0) return seterr(E_BOUNDS, "snd_sql");
  int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
  int nd = give_vrange(src.var, sizes, lowers, kVarMaxDims);
  if (nd < 0) return nd;
  int64_t total = 1;
  for (int k = 0; k < nd; ++k) total *= sizes[k];
  if (src.first < 0 || src.first + static_cast<int64_t>(src.count) > total)
    return seterr(E_INDEX, src.var->name);
  for (int64_t p = src.first; p < src.first + static_cast<int64_t>(src.count); ++p) {
    int16_t idx[kVarMaxDims];
    int64_t rest = p;
    for (int k = nd - 1; k >= 0; --k) {
      idx[k] = static_cast<int16_t>(lowers[k] + rest % sizes[k]);
      rest /= sizes[k];
    }
    TypedValue v{};
    int r = ld_var(src.var, idx, nd, &v);
    if (r >= 0 && v.type != VT_LONGTEXT) r = valstr(&v);
    if (r >= 0) {
      const char16_t* t = v.text != nullptr ? wst_buf(v.text) : u"";
      // A line the server cannot hold whole is refused, never cut.
      if (std::char_traits<char16_t>::length(t) > static_cast<size_t>(kSqlLineChars))
        r = seterr(E_BOUNDS, src.var->name);
      else
        lines->emplace_back(t);
    }
    tmp_free(&v);
    if (r < 0) return r;
  }
  return 0;
}

int snd_sql(int c, const SqlLines& lines) {
  std::vector<const char16_t*> ptrs;
  for (const auto& l : lines) ptrs.push_back(l.c_str());
  return snd_sqlblk(c, ptrs.data(), static_cast<int>(ptrs.size()));
}

int exe_sql(int c, int kind, const SqlSrc& src) {
  int r = sql_cmd(c, kind, TC_EXECSQL, src);
  return r < 0 ? r : 0;
}

int dsc_sql(int c, int kind, const SqlSrc& src, uint16_t* out, int room) {
  int r = sql_cmd(c, kind, TC_DESCSQL, src);
  if (r < 0) return r;
  uint8_t head[2];
  r = r_raw(c, head, 2);
  if (r < 0) return r;
  int n = wire_get16u(head);
  if (n > kDscMax) return seterr(E_BADANSWER, "dsc_sql");
  for (int k = 0; k < n; ++k) {
    r = r_raw(c, head, 2);
    if (r < 0) return r;
    if (k < room) out[k] = static_cast<uint16_t>(wire_get16u(head));
  }
  return n;
}

}  // namespace tmr
