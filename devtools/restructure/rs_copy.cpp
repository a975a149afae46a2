// rs_copy.cpp - the tables the engine opens (NEW in slot 1, OLD in slot 2)
// and the copy of the rows from OLD to NEW.
//
// NOTES
// - The copy reads the source to its end (never only as many rows as its
//   count announced) and compares the rows written with the rows read;
//   rows refused as duplicates (status 3) are counted and fail the copy.
// - Each value goes from its source field to the same-named destination
//   field through the value layer, is read back and compared: a value
//   that the destination would change fails the copy (error 10 named
//   "<table>.<field>"). An empty source element (all bytes zero) stays
//   empty.
// - Commits every `step` rows (the progress start callback sets it).
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "data/table_client/table_client.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "devtools/restructure/restructure.h"
#include "lang/eval/eval.h"

namespace tmr {

namespace {

bool all_zero(const uint8_t* p, int n) {
  for (int i = 0; i < n; ++i)
    if (p[i] != 0) return false;
  return true;
}

// The base name of a table's full name (after its last "/").
const char* base_of(const char* name) {
  const char* slash = std::strrchr(name, '/');
  return slash != nullptr ? slash + 1 : name;
}

int refuse(const FilDesc* d, const char* field) {
  char text[300];
  std::snprintf(text, sizeof text, "%s.%s", base_of(d->name), field);
  return seterr(E_TYPE, text);
}

// One element: the value at src (type gt, size gs) into dst (ft, fs);
// 0, or -1 when the value cannot be kept as it is.
bool text_type(int type) {
  return type == VT_TEXT8 || type == VT_TEXTZ || type == VT_TEXT16 || type == VT_LONGTEXT;
}

int move_value(const uint8_t* src, int gt, int gs, uint8_t* dst, int ft, int fs) {
  EvalTemp v, back, orig;
  if (ld_val(&v.v, src, gt, gs, 0) < 0) return -1;
  // A number going into a text takes its written form.
  if (text_type(ft) && !text_type(gt) && gt != VT_BINARY && valstr(&v.v) < 0) return -1;
  if (st_val(dst, ft, fs, &v.v, 0) < 0) return -1;
  if (ld_val(&back.v, dst, ft, fs, 0) < 0 || ld_val(&orig.v, src, gt, gs, 0) < 0) return -1;
  if (text_type(ft) && !text_type(gt) && gt != VT_BINARY && valstr(&orig.v) < 0) return -1;
  int res = 0;
  if (cmpval(&orig.v, &back.v, &res) < 0 || res != 0) return -1;
  return 0;
}

// The record of src into dst's record buffer (cleared first).
int move_record(const FilDesc* dst, const FilDesc* src) {
  std::memset(dst->recbuf, 0, static_cast<size_t>(dst->reclen));
  for (int i = 0; i < dst->nfields; ++i) {
    const FldDesc& f = dst->fields[i];
    const FldDesc* g = nullptr;
    for (int j = 0; j < src->nfields && g == nullptr; ++j)
      if (std::strcmp(src->fields[j].name, f.name) == 0) g = &src->fields[j];
    if (g == nullptr) continue;
    int fe = valsiz(f.type, f.size), ge = valsiz(g->type, g->size);
    for (int e = 0; e < g->dim; ++e) {
      const uint8_t* sp = src->recbuf + g->offset + static_cast<int64_t>(e) * ge;
      if (all_zero(sp, ge)) continue;
      if (e >= f.dim) return refuse(src, f.name);
      uint8_t* dp = dst->recbuf + f.offset + static_cast<int64_t>(e) * fe;
      if (move_value(sp, g->type, g->size, dp, f.type, f.size) < 0) {
        raz_err();
        return refuse(src, f.name);
      }
    }
  }
  return 0;
}

}  // namespace

int tbl_open(const FilDesc* d, const char* abbr, int slot) {
  ZoneHandle z = tmg_new(fil_rel, purge_ok);
  if (z == 0) return -E_NOMEM;
  FilDesc copy = *d;
  int flags = slot == 2 ? 0x08 : 0;  // the old table is only read
  int r = fil_ld(&copy, z, slot, abbr, flags, 0, nullptr);
  if (r >= 0) r = set_filnam(slot, abbr, d->name, 0);
  if (r < 0) {
    if (tmg_index(z) != 0) tmg_free(z);
    return r;
  }
  return 0;
}

int tbl_copy(int dst, int src, const RsProgress* prg, int readkey, int quick) {
  FilDesc* d = gt_fil(dst);
  FilDesc* s = gt_fil(src);
  if (d == nullptr || s == nullptr) return -E_NOTFOUND;
  int32_t c = 0;
  int r = nbrecord(src, 0, &c);
  if (r < 0) return r;
  int32_t step = 1;
  if (prg != nullptr && prg->start != nullptr) prg->start(prg->ctx, c, &step);
  if (step < 1) step = 1;
  // The old table's next number, asked with its read-only bit set aside
  // (the client refuses the request on a table opened to be read): the
  // new table goes on from there.
  int32_t q = 0;
  const int16_t opened = s->flags;
  s->flags = static_cast<int16_t>(s->flags & ~0x08);
  r = gt_uniqid(src, &q);
  s->flags = opened;
  if (r < 0) {
    raz_err();
    q = 0;
  }
  r = fsrtrb();
  if (r < 0) return r;
  int32_t read = 0, written = 0, dups = 0;
  if (quick) {
    r = tbl_copyrows(src, dst, &written);
    read = c;
  } else {
    // A range over the whole table, read on as a For loop reads: a server
    // table reads on through its selection, not through a key.
    r = rd_recrng(src, readkey, 0, 0, nullptr, nullptr, RM_FIRST, 0, 0);
    while (r >= 0 && r <= kTabNear) {
      ++read;
      r = move_record(d, s);
      if (r < 0) break;
      r = wr_reco(dst);
      if (r < 0) break;
      if (r == kTabDup) ++dups;
      else if (r == 0) ++written;
      else {
        r = seterr(E_INVALID, base_of(d->name));
        break;
      }
      if (prg != nullptr && prg->step != nullptr) prg->step(prg->ctx, written, 0);
      if (written % step == 0) {
        r = fsrcom();
        if (r >= 0) r = fsrtrb();
        if (r < 0) break;
      }
      r = rd_reco1(src, readkey, 0, 0, RM_NEXT, nullptr, kModeSel, 0);
      if (r < 0) {
        int e = -r;
        raz_err();
        r = seterr(e == E_FORMAT ? E_FORMAT : e, base_of(s->name));
      }
    }
  }
  if (r < 0) {
    fsrrol();
    return r;
  }
  if (prg != nullptr && prg->step != nullptr) prg->step(prg->ctx, written, 1);
  r = fsrcom();
  if (prg != nullptr && prg->end != nullptr) prg->end(prg->ctx);
  if (r < 0) return r;
  char text[300];
  if (dups > 0) {
    std::snprintf(text, sizeof text, "%s: %d", base_of(d->name), dups);
    return seterr(E_DUPKEY, text);
  }
  // Every row read must be in the new table.
  int32_t now = 0;
  r = nbrecord(dst, 0, &now);
  if (r < 0) return r;
  if (now != written || written != read) {
    std::snprintf(text, sizeof text, "%s: %d / %d", base_of(s->name), now, read);
    return seterr(E_INVALID, text);
  }
  return c < q ? q : c + 1;
}

}  // namespace tmr
