// archive_writer_efface.cpp - removing an entry: out of the chain, then its
// twelve blocks back into the free list.
//
// NOTES
// - Only an entry in use is removed: its header block's word says in use
//   and its header names its own position. The header's "#" is cleared
//   first, so a freed header never reads as one again, even where its
//   block is merged into a free block that begins before it.
// - A block already free is traced and left alone, never inserted twice.
// - FIRST_HDA follows the chain when the first entry is removed (0 when the
//   chain becomes empty).
#include <algorithm>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "devtools/archive/archive_writer_internal.h"

namespace tmr {

namespace {

// Sets link word `which` (0: previous, 1: next) of the header at `pos`.
int set_link(const AtxCtx* ctx, uint32_t pos, int which, uint32_t value) {
  int64_t links = hda_links(ctx->dat, pos);
  if (links < 0) return static_cast<int>(links);
  if (links == 0) return seterr(E_FORMAT, ctx->dat_path);
  return aw_write32(ctx->dat, links + 4 * which, value);
}

// Takes the entry out of the chain.
int unlink_entry(const AtxCtx* ctx, const AtxHead& h) {
  int pid = aw_pid(ctx);
  int r = 0;
  if (h.w1 != 0) {
    atx_tra(ctx, "%d | Efface() appel 1 de write_headera\n", pid);
    r = set_link(ctx, h.w1, 1, h.w2);
  }
  if (r >= 0 && h.w2 != 0) {
    atx_tra(ctx, "%d | Efface() appel 2 de write_headera\n", pid);
    r = set_link(ctx, h.w2, 0, h.w1);
  }
  uint32_t first = 0;
  if (r >= 0) r = aw_read32(ctx->dat, kAtxFirstHda, &first);
  if (r >= 0 && first == h.pos[0]) {
    atx_tra(ctx, "%d | Efface() appel 3 de write_headera\n", pid);
    atx_tra(ctx, "%d | le nouveau FIRST_HDA = $%X\n", pid, h.w2);
    r = aw_write32(ctx->dat, kAtxFirstHda, h.w2);
  }
  return r < 0 ? r : 0;
}

// Frees the entry's blocks, merging those that follow each other.
int free_blocks(const AtxCtx* ctx, const AtxHead& h, uint32_t now) {
  int64_t size = aw_size(ctx->dat);
  if (size < 0) return static_cast<int>(size);
  uint32_t pos[kAtxPositions];
  std::copy(h.pos, h.pos + kAtxPositions, pos);
  std::sort(pos, pos + kAtxPositions);
  AwBlock run{};
  bool open = false;
  for (int i = 0; i < kAtxPositions; ++i) {
    atx_tra(ctx, "%d | ar_sec[%d] = %u = $%X \n", aw_pid(ctx), i, pos[i], pos[i]);
    if (pos[i] < kAtxBlockWord || (i > 0 && pos[i] == pos[i - 1])) continue;
    AwBlock b;
    int r = aw_block(ctx->dat, size, pos[i] - kAtxBlockWord, &b);
    if (r < 0) return r;
    if (r == 0) {
      atx_tra(ctx, "%d | erreur dans set_free\n", aw_pid(ctx));
      continue;
    }
    r = set_free(ctx, b.start, b.end);
    if (r < 0) return r;
    if (r == 0) continue;  // already free
    if (open && run.end == b.start) {
      run.end = b.end;
      continue;
    }
    if (open) {
      atx_tra(ctx, "%d | libre debut %X fin %X\n", aw_pid(ctx), run.start, run.end);
      if ((r = ins_free(ctx->dat, run.start, run.end, now)) < 0) return r;
    }
    run = b;
    open = true;
  }
  if (open) {
    atx_tra(ctx, "%d | libre debut %X fin %X\n", aw_pid(ctx), run.start, run.end);
    int r = ins_free(ctx->dat, run.start, run.end, now);
    if (r < 0) return r;
  }
  atx_tra(ctx, "%d | FIN de ch_free_free\n", aw_pid(ctx));
  return 0;
}

}  // namespace

int atx_live(int dat, uint32_t pos) {
  int64_t size = aw_size(dat);
  if (size < 0) return static_cast<int>(size);
  if (pos < kAtxFirstEntry) return 0;
  AwBlock b;
  int r = aw_block(dat, size, pos - kAtxBlockWord, &b);
  if (r <= 0) return r;
  if (!b.used) return 0;
  AtxHead h;
  r = aw_writeout(dat);  // get_hda reads the file through its stream
  if (r >= 0) r = atx_fflush(dat);
  if (r >= 0) r = get_hda(dat, &h, pos);
  if (r == -E_FORMAT) {
    raz_err();
    return 0;
  }
  if (r < 0) return r;
  return r == 1 && h.pos[0] == pos ? 1 : 0;
}

int efface(AtxCtx* ctx) {
  if (ctx == nullptr || ctx->dat == 0) return seterr(E_INVALID, "efface");
  atx_tra(ctx, "%d | Debut Fonction efface()\n", aw_pid(ctx));
  uint32_t pos = ctx->hda;
  int r = atx_live(ctx->dat, pos);
  if (r < 0) return r;
  if (r == 0) return seterr(E_FORMAT, ctx->dat_path);
  AtxHead h;
  r = aw_writeout(ctx->dat);
  if (r >= 0) r = atx_fflush(ctx->dat);
  if (r >= 0) r = get_hda(ctx->dat, &h, pos);
  if (r < 0) return r;
  atx_tra(ctx, "%d | hdcur->ar_sec[0] = $%X \n", aw_pid(ctx), h.pos[0]);
  r = unlink_entry(ctx, h);
  const uint8_t none = 0;
  if (r >= 0) r = aw_write(ctx->dat, pos, &none, 1);  // no longer a header
  if (r >= 0) r = free_blocks(ctx, h, aw_now(ctx));
  if (r < 0) return r;
  uint32_t head = 0;
  if (ctx->trace != 0 && aw_read32(ctx->dat, kAtxFreeHead, &head) > 0)
    atx_tra(ctx, "Premier pointeur libre : $%X\n", head);
  return 0;
}

}  // namespace tmr
