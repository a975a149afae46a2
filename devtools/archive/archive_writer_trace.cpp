// archive_writer_trace.cpp - the archive trace of a folder (MCHTRA/atx.tra):
// what each writer did to the archive, one line at a time, each starting
// with the writer's process id.
//
// NOTES
// - The trace is appended to by every writer of the folder; it is opened
//   for one unit and closed after it. Its lines are kept in the context
//   and written with one append: at the end of the unit's writing, before
//   a pause for a busy lock (a writer that waits shows it), at close.
// - A trace that cannot be opened or written never stops the writing.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "devtools/archive/archive_writer_internal.h"

namespace tmr {

namespace {

// The date as ctime writes it ("Wed Jun 30 21:49:08 1993\n") and the
// milliseconds of the second.
void date_text(char out[32], unsigned short* ms) {
  int64_t now = sys_now_ms();
  *ms = static_cast<unsigned short>(now % 1000);
  std::tm tm{};
  sys_local_tm(now / 1000, &tm);
  if (std::strftime(out, 32, "%a %b %e %H:%M:%S %Y\n", &tm) == 0) out[0] = '\0';
}

}  // namespace

int atx_tra_open(AtxCtx* ctx, const char* folder, const char* unit) {
  atx_tra_close(ctx);
  FileRef ref;
  std::string context = "@";
  context += folder != nullptr ? folder : "";
  int r = fn_build(ref, "MCHTRA", "atx", "tra", context.c_str(), "", nullptr);
  if (r < 0) return r;
  int clean = err_first() == 0;
  char path[256];
  int fn = loc_guard(ref.full, path);  // MCHTRA may be a link out
  if (fn >= 0) fn = loc_open(ref.full, "a+");
  if (fn < 0) {
    // No trace (no MCHTRA folder, or one outside the installation):
    // nothing is traced, and the failed open is no error of the unit's.
    if (clean) raz_err();
    return fn;
  }
  ctx->trace = fn;
  ctx->tra_len = 0;
  if (ctx->pid == 0) ctx->pid = static_cast<int>(trace_pid());
  int64_t size = ctx->dat != 0 ? aw_size(ctx->dat) : 0;
  char date[32];
  unsigned short ms = 0;
  date_text(date, &ms);
  atx_tra(ctx, "%d | prcomp %s %s\tarchive.atx:%d octets\t%.19s.%hu %s\n", aw_pid(ctx),
          folder != nullptr ? folder : "", unit != nullptr ? unit : "",
          static_cast<int>(size < 0 ? 0 : size), date, ms,
          std::strlen(date) > 19 ? date + 19 : "");
  return 0;
}

int atx_tra_close(AtxCtx* ctx) {
  atx_tra_flush(ctx);
  if (ctx->trace != 0) loc_close(ctx->trace);
  ctx->trace = 0;
  ctx->tra_len = 0;
  return 0;
}

void atx_tra_flush(const AtxCtx* ctx) {
  if (ctx == nullptr || ctx->trace == 0 || ctx->tra_len == 0) return;
  // A trace that fails leaves the error state as it was.
  int16_t last = err_last();
  int32_t first = err_first();
  if (loc_fwrite(ctx->trace, ctx->tra_buf, ctx->tra_len) < 0 || loc_fflush(ctx->trace) < 0) {
    if (first == 0) raz_err();
    set_err_last(last);
  }
  ctx->tra_len = 0;
}

void atx_tra(const AtxCtx* ctx, const char* format, ...) {
  if (ctx == nullptr || ctx->trace == 0) return;
  char line[1024];
  va_list ap;
  va_start(ap, format);
  int n = std::vsnprintf(line, sizeof line, format, ap);
  va_end(ap);
  if (n < 0) return;
  if (n >= static_cast<int>(sizeof line)) n = sizeof line - 1;
  if (ctx->tra_len + n > kAtxTraceBuf) atx_tra_flush(ctx);
  std::memcpy(ctx->tra_buf + ctx->tra_len, line, static_cast<size_t>(n));
  ctx->tra_len += n;
}

}  // namespace tmr
