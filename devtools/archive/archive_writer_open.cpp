// archive_writer_open.cpp - opening and closing the archive of a run.
//
// NOTES
// The files are opened by the reader's openers (core/units/archive.h), so the
// writer and the readers create a missing archive the same way.
#include <cstring>
#include <initializer_list>

#include "core/units/units.h"
#include "core/sys/sys.h"
#include "devtools/archive/archive_writer_internal.h"

namespace tmr {

int arch_open(AtxCtx* ctx, const char* folder, int keep) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->retry_ms = kAtxRetryMs;
  ctx->pid = static_cast<int>(trace_pid());
  AtxSlot s{};
  int r = keep != 0 ? atx_opdat(kAtxDataName, folder, &s) : 0;
  if (r >= 0) r = atx_opind(folder, &s);
  if (r < 0) {
    if (s.dat != 0) loc_close(s.dat);
    return r;
  }
  ctx->dat = s.dat;
  ctx->ind = s.ind;
  ctx->created = s.dat_created;
  std::memcpy(ctx->dat_path, s.dat_ref.full, sizeof ctx->dat_path);
  std::memcpy(ctx->ind_path, s.ind_ref.full, sizeof ctx->ind_path);
  return 0;
}

int arch_close(AtxCtx* ctx) {
  int first = aw_unhold(ctx->dat);  // a hold left by a failure ends here
  for (int* fn : {&ctx->dat, &ctx->ind}) {
    if (*fn == 0) continue;
    int r = loc_close(*fn);
    if (first == 0 && r < 0) first = r;
    *fn = 0;
  }
  atx_tra_close(ctx);
  return first;
}

}  // namespace tmr
