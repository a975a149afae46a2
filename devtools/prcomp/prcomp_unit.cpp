// prcomp_unit.cpp - compiling one source into the archive (prcomp2) or
// into its plain compiled file (wr_tmrf), and the run log's error lines.
//
// NOTES
// - The source is opened again after the compilation to read its header
//   (title, version, text), in a zone of its own: a failed open frees only
//   that zone.
#include <cstdio>
#include <cstring>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/post_pass.h"
#include "devtools/prcomp/prcomp.h"
#include "devtools/compiler/tool_startup.h"

namespace tmr {

namespace {

// The source of `name` in `folder`: TRT/name.src.
int src_ref(FileRef& ref, const char* folder, const char* name) {
  return fn_build(ref, "TRT", name, "src", folder, "", nullptr);
}

// Compiles the source and runs the post-parse pass, the positions then
// counted as the runtime reads them; the context is emptied after a
// failure.
int compile(const FileRef& src) {
  // The file every failure from here on names: its local path.
  char path[256];
  if (loc_path(src.full, path) >= 0) {
    tool_source(path);
  } else {
    raz_err();  // no local path: the file's own name then
    tool_source(src.full);
  }
  int r = cmp_file(src, kSrcProcess);
  if (r >= 0) r = ins_pass(cmp_ctx(), 1);
  if (r >= 0) cmp_unit_lines(cmp_ctx(), cmp_src_lines());
  if (r < 0) raz_ctx(cmp_ctx());
  return r < 0 ? r : 0;
}

// Opens the source in a zone of its own and reads its header. Returns the
// slot (its zone in *zone) or error (nothing left open).
int read_header(const FileRef& src, UnitHeader* h, ZoneHandle* zone) {
  *zone = tmg_new(nullptr, nullptr);
  if (*zone == 0) return -err_last();
  int slot = tmf_open(*zone, src, "r");
  if (slot < 0) return slot;  // the zone went with the failed open
  int r = rd_hdr(slot, h);
  if (r < 0) {
    tmf_close(slot);
    tmg_free(*zone);
    return r;
  }
  return slot;
}

// Writes a UTF-8 text of the message file as 8-bit text (as it is when it
// does not read as UTF-8).
void put8(int log, const char* text) {
  char t8[256];
  if (u8toa(t8, text, sizeof t8) < 0) {
    std::strncpy(t8, text, sizeof t8 - 1);
    t8[sizeof t8 - 1] = '\0';
  }
  tmf_fwrite(log, t8, static_cast<int>(std::strlen(t8)));
}

void close_source(int slot, ZoneHandle zone) {
  tmf_close(slot);
  tmg_free(zone);
}

// prcomp2 once the trace is open.
int compile_and_put(const char* folder, const char* name, AtxCtx* ctx) {
  FileRef src;
  int r = src_ref(src, folder, name);
  if (r < 0) return r;
  r = compile(src);
  if (r < 0) return r;
  UnitHeader h{};
  ZoneHandle zone = 0;
  int slot = read_header(src, &h, &zone);
  if (slot < 0) {
    raz_ctx(cmp_ctx());
    return slot;
  }
  ctx->src = slot;
  h.version[0] = -1;
  h.format = kUnitFormat;
  h.entry = static_cast<uint16_t>(cmp_ctx()->entry);
  h.type = 't';
  h.subtype = 'L';
  r = arch_put(ctx, cmp_ctx(), &h);
  raz_ctx(cmp_ctx());
  close_source(slot, zone);
  ctx->src = 0;
  return r < 0 ? r : 0;
}

}  // namespace

int prcomp2(const char* folder, const char* name, AtxCtx* ctx) {
  std::strncpy(ctx->name, name, sizeof ctx->name - 1);
  ctx->name[sizeof ctx->name - 1] = '\0';
  atx_tra_open(ctx, folder, ctx->name);
  int r = compile_and_put(folder, name, ctx);
  atx_tra_flush(ctx);  // the unit's trace lines, written at once
  return r;
}

int wr_tmrf(const char* folder, const char* name) {
  FileRef tmr;
  int r = fn_build(tmr, "TRT", name, "tmr", folder, "", nullptr);
  if (r < 0) return r;
  char path[kFileNameMax + 1];
  r = tmf_path(tmr, path);
  if (r > 0) r = tmf_remove(tmr);
  if (r < 0) return r;
  FileRef src;
  r = src_ref(src, folder, name);
  if (r < 0) return r;
  r = compile(src);
  if (r < 0) return r;
  UnitHeader h{};
  ZoneHandle zone = 0;
  int slot = read_header(src, &h, &zone);
  if (slot >= 0) {
    close_source(slot, zone);
    r = wr_unit(tmr, cmp_ctx(), 't', 'L', h.title, "");
  } else {
    r = slot;
  }
  raz_ctx(cmp_ctx());
  return r < 0 ? r : 0;
}

void log_err(const PrcompRun* run, const char* text) {
  if (run == nullptr || run->log == 0) return;
  char m[256];
  tool_mess(m, sizeof m, kToolMessError, err_last(), 0);
  put8(run->log, m);
  tmf_uput(run->log, "", '\n');
  int line = 0;
  int col = 0;
  stmt_srcpos(&line, &col);
  if (text != nullptr) {
    tmf_fwrite(run->log, text, static_cast<int>(std::strlen(text)));
  } else if (line != 0) {
    put8(run->log, tool_mess(m, sizeof m, kToolMessPlace, line, col));
  }
  char e[256];
  err_line(e);
  tmf_uput(run->log, "", '\n');
  put8(run->log, e);
  tmf_uput(run->log, "", '\n');
}

}  // namespace tmr
