// screen_compiler.cpp - msk_comp: a screen source into its compiled screen.
#include "devtools/compiler/screen_compiler.h"

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/screens/screens.h"
#include "core/units/units.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"

namespace tmr {

namespace {

// Reads the source's header again, in a zone of its own.
int src_header(const FileRef& src, UnitHeader* h) {
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return -err_last();
  int slot = tmf_open(zone, src, "r");
  if (slot < 0) return slot;  // the zone went with the failed open
  int r = rd_hdr(slot, h);
  tmf_close(slot);
  tmg_free(zone);
  return r < 0 ? r : 0;
}

int compile(const FileRef& src, UnitHeader* h) {
  int r = cmp_file(src, kSrcScreen);
  if (r < 0) return r;  // the context is emptied by cmp_file
  cmp_unit_lines(cmp_ctx(), cmp_src_lines());
  r = msk_flat(cmp_ctx());
  if (r >= 0) r = src_header(src, h);
  return r;
}

}  // namespace

int msk_comp(const char* folder, const char* mask) {
  FileRef src;
  int r = fn_build(src, "ECR", mask, "srm", folder, "", nullptr);
  if (r < 0) return r;
  UnitHeader h{};
  r = compile(src, &h);
  if (r >= 0) {
    FileRef out;
    r = fn_build(out, "ECR", mask, "msk", folder, "", nullptr);
    if (r >= 0) r = scr_write(out, cmp_ctx(), h.title, h.text);
  }
  raz_ctx(cmp_ctx());
  return r < 0 ? r : 0;
}

}  // namespace tmr
