// fsr_requests.cpp - one builder per table command: each builds the
// request from the open-table descriptor, sends it with the table's server
// handle on the table's channel and reads the answer.
#include <cstring>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/wire/wire.h"
#include "data/table_client/table_client.h"
#include "data/table_slots/table_slots.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

int g_opened_now = 0;

const char* origin_of(int keep) {
  if (!keep) fsr_origin()[0] = 0;
  return fsr_origin();
}

// Sends body tb on the table's channel with its handle, then reads the
// status.
int req_status(const FilDesc* d, int h, const TabBody& tb) {
  int r = w_req(d->conn, h, tb.b, tb.n);
  return r < 0 ? r : fsrsta(d->conn, d->kind);
}

// A table's part of a read answer: its packed selection image (when the
// selection names fields of it) unpacked into its record, or else its
// record image.
int rd_img(const FilDesc* d, int slot, bool packed, uint8_t* target, int32_t len) {
  int plen = 0;
  if (packed && (d->sellen[slot] & kSelWhole) == 0) {
    plen = sel_imglen(slot, d->selunit, d->selroot);
    if (plen < 0) return plen;
  }
  if (plen == 0) return r_raw(d->conn, target, len);
  std::vector<uint8_t> scratch(static_cast<size_t>(plen));
  int r = r_raw(d->conn, scratch.data(), plen);
  return r < 0 ? r : sb2cb(slot, d->selunit, d->selroot, scratch.data(), plen);
}

// Reads the answer of a found record: the image of the table read, the
// 4-byte trailer, then for a Link the image of each joined table into that
// table's own record buffer. With a packed selection (`packed`), the
// records of the table and its joined tables are cleared first and each
// selected table's fields are unpacked into them.
int rd_ans(FilDesc* d, int status, int mode, bool packed) {
  if (status < 0 || status > kTabNear || (mode & kModeExist)) return status;
  packed = packed && d->selunit != nullptr && d->selroot > 0;
  if (packed) {
    int s = zon_slot(d->zone);
    if (s > 0) raz_fil(s);
  }
  // A Link's base image goes to the base's buffer in use (a loop over the
  // Link swaps it), not to the copy of its pointer the Link was made with.
  FilDesc* b = d->lnkno != 0 ? gt_fil(d->base) : d;
  if (b == nullptr || b->recbuf == nullptr) return seterr(E_BADANSWER, "rd_rec");
  int r = rd_img(d, d->base, packed, b->recbuf, b->reclen);
  uint8_t trailer[kTabTrailer];
  if (r >= 0) r = r_raw(d->conn, trailer, kTabTrailer);
  for (int i = 0; r >= 0 && d->lnkno != 0 && i < d->nlinked && i < kFsrLinked; ++i) {
    FilDesc* l = gt_fil(d->linked[i]);
    if (l == nullptr || l->recbuf == nullptr) return seterr(E_BADANSWER, "rd_rec");
    r = rd_img(d, d->linked[i], packed, l->recbuf, l->reclen);
  }
  return r < 0 ? r : status;
}

// The answer of a read is packed when a selection is active and the read
// asks for it (0x10) or the selection holds for every read (Extended).
bool sel_read(const FilDesc* d, int flags) {
  return d->selroot > 0 && ((flags & kModeSel) != 0 || d->selext != 0);
}

// Reads of local tables served by a direct call (fsr_direct).
bool g_direct = true;

// A read of d may be served by a direct call: a local text or binary
// table without a Link on an in-process channel, no protocol trace or
// channel dump running (they show each request).
bool direct_read(const FilDesc* d, int h) {
  if (!g_direct || d->lnkno != 0 || h < 1 || h > 255) return false;
  if (d->kind != TK_BINARY && d->kind != TK_TEXT) return false;
  ComChannel* ch = chnptr(d->conn);
  return ch != nullptr && ch->after_send == srv_cb && tra_get(2) == nullptr &&
         chn_getdbg() == nullptr;
}

// The image of a direct read's answer taken into the record buffer, as
// rd_ans takes it from the reply stream.
struct DirectAns {
  FilDesc* d;
  bool packed;
  int images;
  int err;
};

void take_image(void* ctx, int i, const uint8_t* img, int32_t len) {
  auto* a = static_cast<DirectAns*>(ctx);
  a->images++;
  if (i != 0 || a->err < 0) return;
  FilDesc* d = a->d;
  if (a->packed) {
    int s = zon_slot(d->zone);
    if (s > 0) raz_fil(s);
  }
  if (d->recbuf == nullptr) {
    a->err = seterr(E_BADANSWER, "rd_rec");
    return;
  }
  int plen = 0;
  if (a->packed && (d->sellen[d->base] & kSelWhole) == 0) {
    plen = sel_imglen(d->base, d->selunit, d->selroot);
    if (plen < 0) {
      a->err = plen;
      return;
    }
  }
  // The answer carries as many bytes as the client reads: anything else
  // is not the answer of this read.
  if (len != (plen == 0 ? d->reclen : plen)) {
    a->err = seterr(E_BADANSWER, "rd_rec");
  } else if (plen == 0) {
    if (len > 0) std::memcpy(d->recbuf, img, static_cast<size_t>(len));
  } else {
    int r = sb2cb(d->base, d->selunit, d->selroot, img, plen);
    if (r < 0) a->err = r;
  }
}

// rd_rec's request served by a direct call: the same status, error and
// record as through the channel.
int rd_direct(FilDesc* d, int h, int word, int parts, int mode, const uint8_t* kv, int flags) {
  DirectAns a{d, sel_read(d, flags) && d->selunit != nullptr && d->selroot > 0, 0, 0};
  int res = tab_rdnow(d->kind, h, word, parts, rd_mode(mode, flags), kv, d->lnkno, "", take_image,
                      &a);
  int r = fsrsta_of(d->conn, d->kind, res);
  if (r < 0 || r > kTabNear || (flags & kModeExist)) return r;
  if (a.err < 0) return a.err;
  return a.images > 0 ? r : seterr(E_BADANSWER, "rd_rec");
}

int key_word(const FilDesc* d, int key, int hint, int* srvkey) {
  if (key == 0) {
    *srvkey = 0;
  } else {
    if (key < 0 || key > kKeyParts || key > d->nbind || d->keyptr[key] == nullptr)
      return seterr(E_NOKEY, d->name);
    *srvkey = d->keyptr[key]->srvkey;
  }
  return (hint & 0xff) * 256 + (*srvkey & 0xff);
}

// Uploads a compiled unit after body tb (whose section table is in it)
// and reads the status.
int upload(const FilDesc* d, int h, const TabBody& tb, const CodeUnit* u, const uint8_t* sizes,
           int largest) {
  int r = w_msg(d->conn, h, tb.n, tb.b);
  if (r < 0) return r;
  std::vector<uint8_t> work(static_cast<size_t>(largest > 0 ? largest : 1));
  r = snd_sec(d->conn, sizes, u, work.data(), static_cast<int>(work.size()));
  if (r >= 0) r = run_srv(d->conn);
  return r < 0 ? r : fsrsta(d->conn, d->kind);
}

}  // namespace

int wr_chk(const FilDesc* d, int openmode) {
  if (d->flags & kFdeViewFlag) return seterr(E_NOTAVAIL, "VIEW");
  if (openmode != 0 && (openmode & 0x04) == 0 && (openmode & 0x20) == 0)
    return seterr(E_ACCESS, d->name);
  return 0;
}

int fsropn(FilDesc* d, int flags, const char* number) {
  const char* path = std::strchr(d->path, '!');
  path = path == nullptr ? d->path : path + 1;
  TabBody tb;
  int r = tab_open(&tb, d->kind, flags, number != nullptr ? number : d->name, d->abbr, path,
                   d->nfields, d->nkeys, d->reclen);
  if (r < 0) return r;
  const FilKey* keys[kKeyParts];
  for (int i = 0; i < d->nkeys && i < kKeyParts; i++) keys[i] = &d->keys[i];
  // A result table of SQL: its text follows the descriptors (made first,
  // so that a failure sends nothing).
  SqlLines sql;
  if (flags & kOpenSql) {
    SqlSrc src{d->sqltext, static_cast<VarDesc*>(d->sqlvar), d->sqlvar_first, d->sqlvar_count};
    r = sql_prep(src, &sql);
    if (r < 0) return r;
  }
  r = w_msg(d->conn, 0, tb.n, tb.b);
  if (r >= 0) r = snd_descs(d->conn, d->fields, d->nfields, keys, d->nkeys);
  if (r >= 0 && (flags & kOpenSql)) r = snd_sql(d->conn, sql);
  if (r >= 0) r = run_srv(d->conn);
  if (r >= 0) r = fsrsta(d->conn, d->kind);
  if (r != 0) return r;
  uint8_t handle = 0;
  r = r_byte(d->conn, &handle);
  if (r < 0) return r;
  g_opened_now++;
  return handle;
}

int fsr_opencount() { return g_opened_now; }

bool fsr_direct(bool on) {
  bool was = g_direct;
  g_direct = on;
  return was;
}
void fsr_closecount() {
  if (g_opened_now > 0) g_opened_now--;
}

int rd_rec(FilDesc* d, int h, int key, int hint, int parts, int mode, const uint8_t* kv, int flags,
           int keep) {
  int srvkey = 0;
  int word = key_word(d, key, hint, &srvkey);
  if (word < 0) return word;
  if (srvkey >= 0) {
    d->currind = static_cast<uint8_t>(key);
    d->currlen = static_cast<uint8_t>(parts);
  }
  if (key != 0 && parts == 0 && mode != RM_NEXT && mode != RM_PREV) parts = d->keyptr[key]->rdlen;
  if ((ModeBits[mode & kModeMask] & kMbNeedKey) && kv == nullptr) return seterr(E_INVALID, "rd_reco1");
  // An origin text travels as UTF-8 and comes back cut to bytes: only the
  // empty one is sure to reach the driver as it is.
  const char* origin = origin_of(keep);
  if (origin[0] == '\0' && direct_read(d, h)) return rd_direct(d, h, word, parts, mode, kv, flags);
  TabBody tb;
  int r = tab_read(&tb, d->kind, word, parts, rd_mode(mode, flags), kv, d->lnkno, origin);
  if (r < 0) return r;
  r = req_status(d, h, tb);
  return rd_ans(d, r, flags, sel_read(d, flags));
}

int rd_rng(FilDesc* d, int h, int key, int hint, int parts, const uint8_t* lo, const uint8_t* hi,
           int mode, int32_t number, int keep) {
  int srvkey = 0;
  int word = key_word(d, key, hint, &srvkey);
  if (word < 0) return word;
  d->currind = static_cast<uint8_t>(key);
  d->currlen = static_cast<uint8_t>(parts);
  TabBody tb;
  int r = tab_range(&tb, d->kind, word, parts, mode, lo, hi, d->lnkno, number, origin_of(keep));
  if (r < 0) return r;
  r = req_status(d, h, tb);
  // A range read answers the selection's packed image whenever one is
  // active.
  return rd_ans(d, r, mode, d->selroot > 0);
}

int lk_rec(FilDesc* d, int h, int key, int hint, int parts, int mode, const uint8_t* kv, int flags,
           int keep) {
  return rd_rec(d, h, key, hint, parts, mode, kv, flags | kModeExist, keep);
}

int wr_rec(FilDesc* d, int h, int openmode) {
  int r = wr_chk(d, openmode);
  if (r < 0) return r;
  TabBody tb;
  r = tab_cmd(&tb, d->kind, TT_INSERT);
  if (r < 0) return r;
  const void* image[1] = {d->recbuf};
  const int len[1] = {d->reclen};
  r = w_reqv(d->conn, h, tb.b, tb.n, 1, image, len);
  return r < 0 ? r : fsrsta(d->conn, d->kind);
}

int rw_rec(FilDesc* d, int h, int openmode, int key, int parts, int mode, const uint8_t* kv,
           int flags) {
  int r = wr_chk(d, openmode);
  if (r < 0) return r;
  if ((mode & kModeMask) != RM_CURRENT) {
    // Read the record again under the lock of the update; a different
    // record found (status 2) is never overwritten unless the mode does
    // not require an equal key.
    std::vector<uint8_t> saved(d->recbuf, d->recbuf + d->reclen);
    r = rd_rec(d, h, key, 0, parts, mode, kv, flags, 1);
    std::memcpy(d->recbuf, saved.data(), saved.size());  // the image to write, whatever was read
    // Only the equal-key mode requires the very record asked for.
    int bits = ModeBits[mode & kModeMask];
    bool equal_needed = (bits & (kMbBelow | kMbAbove)) == 0;
    if (r != 0 && !(r == kTabNear && !equal_needed)) return r;
  }
  TabBody tb;
  r = tab_cmd(&tb, d->kind, TT_UPDATE);
  if (r < 0) return r;
  const void* image[1] = {d->recbuf};
  const int len[1] = {d->reclen};
  r = w_reqv(d->conn, h, tb.b, tb.n, 1, image, len);
  return r < 0 ? r : fsrsta(d->conn, d->kind);
}

int dl_rec(FilDesc* d, int h, int openmode, int32_t* deleted) {
  *deleted = 0;
  int r = wr_chk(d, openmode);
  if (r < 0) return r;
  TabBody tb;
  r = tab_cmd(&tb, d->kind, TT_DELETE);
  if (r >= 0) r = req_status(d, h, tb);
  if (r < 0) return r;
  uint8_t b[4];
  int rr = r_raw(d->conn, b, 4);
  if (rr < 0) return rr;
  if (r == 0) *deleted = wire_get32(b);
  return r;
}

namespace {
// A command answering a status and, when not negative, a 32-bit number.
int status_long(FilDesc* d, int h, const TabBody& tb, int32_t* out) {
  int r = req_status(d, h, tb);
  if (r < 0) return r;
  uint8_t b[4];
  int rr = r_raw(d->conn, b, 4);
  if (rr < 0) return rr;
  *out = wire_get32(b);
  return r;
}
}  // namespace

int nb_rec(FilDesc* d, int h, int formulas, int32_t* out) {
  if (d->kind == TK_SYSCMD || d->kind == TK_VIRTUAL) return seterr(E_INVALID, "nbrecord");
  TabBody tb;
  int r = formulas ? tab_long(&tb, d->kind, TT_COUNTIF, d->lnkno) : tab_cmd(&tb, d->kind, TT_COUNT);
  return r < 0 ? r : status_long(d, h, tb, out);
}

int uniq_rec(FilDesc* d, int h, int openmode, int32_t* out) {
  int r = wr_chk(d, openmode);
  if (r < 0) return r;
  TabBody tb;
  r = tab_cmd(&tb, d->kind, TT_NEXTSEQ);
  return r < 0 ? r : status_long(d, h, tb, out);
}

int lck_rec(FilDesc* d, int h, int lock) {
  if (d->flags & kFdeViewFlag) return seterr(E_NOTAVAIL, "VIEW");
  TabBody tb;
  int r = tab_cmd(&tb, d->kind, lock ? TT_LOCKTAB : TT_UNLOCKTAB);
  return r < 0 ? r : req_status(d, h, tb);
}

int cls_rec(FilDesc* d, int h) {
  TabBody tb;
  int r = tab_cmd(&tb, d->kind, TT_CLOSE);
  if (r >= 0) r = w_req(d->conn, h, tb.b, tb.n);
  fsr_closecount();
  return r;
}

int rst_rec(FilDesc* d, int h) {
  if (d->kind != TK_BINARY && d->kind != TK_ORACLE && d->kind != TK_ODBC && d->kind != TK_UDB) return 0;
  TabBody tb;
  if (tab_cmd(&tb, d->kind, TT_RESET) < 0 || req_status(d, h, tb) < 0) raz_err();
  return 0;
}

int snd_keys(FilDesc* d, int h, CodeUnit* u, const int* roots, int count, uint8_t* ids) {
  int sent[kKeyParts];
  int n = 0;
  for (int i = 0; i < count && n < kKeyParts; i++)
    if (roots[i] != 0) sent[n++] = roots[i];
  if (n == 0) return 0;
  uint8_t sizes[kSizeTable];
  int largest = 0;
  int r = sec_siz(u, sizes, &largest);
  TabBody tb;
  if (r >= 0) r = tab_keydcl(&tb, d->kind, sizes, n, d->lnkno, sent);
  if (r >= 0) r = upload(d, h, tb, u, sizes, largest);
  if (r < 0) return r;
  int rr = r_raw(d->conn, ids, n);
  return rr < 0 ? rr : r;
}

int att_frm(FilDesc* d, int h, CodeUnit* u, int root) {
  if (root < 0 || root > 32767) return seterr(E_PARAMS, "att_frm");
  uint8_t sizes[kSizeTable];
  int largest = 0;
  int r = sec_siz(u, sizes, &largest);
  TabBody tb;
  if (r >= 0) r = tab_frmatt(&tb, d->kind, sizes, root, d->lnkno);
  return r < 0 ? r : upload(d, h, tb, u, sizes, largest);
}

int det_frm(FilDesc* d, int h, int number) {
  TabBody tb;
  int r = tab_byte(&tb, d->kind, TT_FRMDET, number);
  return r < 0 ? r : req_status(d, h, tb);
}

int upd_frm(FilDesc* d, int h, int openmode, CodeUnit* u, int root, int32_t* updated) {
  *updated = 0;
  int r = wr_chk(d, openmode);
  if (r < 0) return r;
  uint8_t sizes[kSizeTable];
  int largest = 0;
  r = sec_siz(u, sizes, &largest);
  TabBody tb;
  if (r >= 0) r = tab_writef(&tb, d->kind, root, sizes);
  if (r >= 0) r = upload(d, h, tb, u, sizes, largest);
  if (r < 0) return r;
  uint8_t b[4];
  int rr = r_raw(d->conn, b, 4);
  if (rr < 0) return rr;
  *updated = wire_get32(b);
  return r;  // a positive status (1: a record was locked) is passed on
}

}  // namespace tmr
