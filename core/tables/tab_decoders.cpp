// tab_decoders.cpp - the argument decoder of each operation slot of the
// table server: what it reads from the body and the stream, the order in
// which it hands the arguments to the operation, and what it answers.
//
// NOTES
// - Every count and length from the body or the stream is checked before
//   use: key values are 0 or 500 bytes, descriptor counts and key, link and
//   index counts are bounded, field offsets lie inside the record, SQL
//   lines inside their area.
// - Decoders that use the server's state of table h (13, 14, 15, 24, 25,
//   27, 30, 31, 33, 38, 40, 44, 47) answer error 20 when h is not a
//   registered table; compiled sections announced by the body are then read
//   and dropped so that the stream stays in step.
// - An operation's negative result is answered as the status byte; the
//   decoder then returns normally so that decoding goes on.
#include <cstring>

#include "core/mem/mem.h"
#include "core/tables/tab_decoders.h"
#include "core/tables/tables.h"
#include "core/text/text.h"
#include "core/units/units.h"
#include "core/wire/wire.h"

namespace tmr {

namespace {

constexpr int kArea2 = 128;

// ---- compiled sections ----

struct Sections {
  int counts[kSecCount] = {};
  int raw[kSecCount] = {};
  int largest = 0;
  int err = 0;
};

Sections read_sections() {
  Sections s;
  for (int i = 0; i < kSecCount; ++i) {
    int size = rq_short() & 0xffff;
    int el = sec_wire_size(i);
    s.raw[i] = size;
    if (size > s.largest) s.largest = size;
    if (size % el != 0) {
      if (s.err == 0) s.err = seterr(E_BADANSWER, "rd_sizes");
    } else {
      s.counts[i] = size / el;
    }
  }
  return s;
}

// Reads and drops the sections the body announced.
void skip_sections(const Sections& s) {
  for (int size : s.raw)
    if (size > 0) r_qraw(dec_reply(), nullptr, size);
}

int receive(const Sections& s, ZoneHandle zone, CodeUnit** u) {
  *u = nullptr;
  if (s.err < 0) {
    skip_sections(s);
    return s.err;
  }
  return rcv_sec(dec_reply(), u, zone, s.counts);
}

// Frees the unit unless the operation took it (it cleared the unit's zone).
// An error of the release replaces a success.
int release(CodeUnit* u, int r) {
  int e = fre_unit(u);
  return r >= 0 && e < 0 ? e : r;
}

// The table h, checked, or null (error recorded in *err).
FsrTable* table_of(int h, int* err) {
  FsrTable* t = tbl_checked(h);
  *err = t != nullptr ? 0 : -E_NOTFOUND;
  return t;
}

// The unit announced by `s`, received into the zone of table h; when the
// table is not valid the sections are skipped and its error returned.
int receive_for(int h, const Sections& s, CodeUnit** u) {
  int err = 0;
  FsrTable* t = table_of(h, &err);
  if (t == nullptr) {
    *u = nullptr;
    skip_sections(s);
    return err;
  }
  return receive(s, t->zone, u);
}

// ---- SQL text blocks on the stream ----

// Reads the 2-byte count and the lines into a new area of `zone`.
int read_sql_block(ZoneHandle zone, char16_t** text) {
  *text = nullptr;
  uint8_t head[2];
  int r = r_qraw(dec_reply(), head, 2);
  if (r < 0) return r;
  int count = wire_get16u(head);
  size_t room = static_cast<size_t>(count) * kSqlLineChars + 1;
  char16_t* area = static_cast<char16_t*>(
      tmg_malloc(zone, room * sizeof(char16_t)));
  if (area == nullptr) {
    rd_sql(dec_reply(), count, nullptr, 0);  // keeps the stream in step
    return -err_last();
  }
  r = rd_sql(dec_reply(), count, area, static_cast<int>(room));
  if (r < 0) return r;
  *text = area;
  return 0;
}

// The SQL text of a request, read into a new zone (*zone, which the caller
// frees); with no zone to be had the text is read past and *zone stays 0.
int read_sql_text(ZoneHandle* zone, char16_t** text) {
  *text = nullptr;
  *zone = tmg_new(nullptr, nullptr);
  if (*zone == 0) {
    int r = -err_last();
    uint8_t head[2];
    if (r_qraw(dec_reply(), head, 2) >= 0) rd_sql(dec_reply(), wire_get16u(head), nullptr, 0);
    return r;
  }
  return read_sql_block(*zone, text);
}

// ---- read answers ----

// The images of a read's answer handed to `sink` in the order the answer
// carries them: the table read (its packed selection image when the link
// selects, the image then freed), then its linked tables.
void send_images(int h, DrvAnsList* ans, int link, bool sel_asked,
                 bool range, const ReadSink& sink) {
  FsrTable* t0 = tbl_ptr(h);
  if (t0 == nullptr) return;
  if (ans->n <= 0) {
    ans->n = 1;
    ans->t[0] = t0;
  }
  int n = ans->n < kAnsTables ? ans->n : kAnsTables;
  bool sel = link >= 0 && link < kFsrLinks && t0->links[link].unit != nullptr &&
             (range || sel_asked || t0->links[link].sel != 0);
  for (int i = 0; i < n; ++i) {
    FsrTable* t = ans->t[i];
    if (t == nullptr) break;
    if (sel && t->imglen > 0 && t->img != nullptr) {
      sink.image(sink.ctx, i, t->img, t->imglen);
      tmg_memfree(t->zone, t->img);
      t->img = nullptr;
      t->imglen = 0;
    } else if (t->reclen > 0 && t->rec != nullptr) {
      sink.image(sink.ctx, i, t->rec, t->reclen);
    } else {
      sink.image(sink.ctx, i, nullptr, 0);
    }
  }
}

// The reply stream as a read's answer: the result byte, each image, and
// the trailer of zeros after the first.
void wire_status(void*, int r) { dec_answer(r); }
void wire_image(void*, int i, const uint8_t* b, int32_t n) {
  static const uint8_t zero[kTabTrailer] = {};
  if (n > 0) w_raw(dec_reply(), b, n);
  if (i == 0) w_raw(dec_reply(), zero, kTabTrailer);
}
constexpr ReadSink kWireSink = {wire_status, wire_image, nullptr};

// A 2-byte length (0 or 500) and the key value. Returns 0 with *kv set
// (null for none) or an error.
int read_keyval(uint8_t* buf, const uint8_t** kv, const char* name) {
  *kv = nullptr;
  int n = rq_short();
  if (n == 0) return 0;
  if (n != kKeyValSize || rq_left() < kKeyValSize) {
    rq_skip();
    return seterr(E_BOUNDS, name);
  }
  rq_bytes(buf, kKeyValSize);
  buf[kKeyValSize] = 0;
  *kv = buf;
  return 0;
}

// ---- one decoder per slot ----

int d_bls(int h, int, ProtoFn f) {
  int b = rq_byte();
  int32_t l = rq_long();
  char s[kDecArea];
  int r = rq_str(s, kDecArea);
  if (r < 0) return dec_answer(r);
  return dec_answer(dec_as<OpBLS>(f)(h, b, l, s));
}

// Drops the descriptor arrays and SQL block of a refused open request.
void drop_open_blocks(int n, int k, int flags) {
  if (n > 0) r_qraw(dec_reply(), nullptr, n * kFldWire);
  if (k > 0) r_qraw(dec_reply(), nullptr, k * kKeyWire);
  if ((flags & kOpenSql) != 0) {
    uint8_t head[2];
    if (r_qraw(dec_reply(), head, 2) >= 0) rd_sql(dec_reply(), wire_get16u(head), nullptr, 0);
  }
}

int d_open(int h, int, ProtoFn f) {
  DrvOpenBlock blk{};
  blk.flags = rq_byte();
  int r = rq_str(blk.name, kDecArea);
  if (r >= 0) r = rq_str(blk.abbr, kDecArea);
  if (r >= 0) r = rq_str(blk.path, kDecArea);
  int n = rq_short();
  int k = rq_byte();
  blk.reclen = rq_long();
  if (r < 0) return dec_answer(r);
  if (n < 0 || k > kKeyParts || blk.reclen < 0) {
    drop_open_blocks(n, k, blk.flags);
    return dec_answer(seterr(E_BOUNDS, "rqu_open"));
  }
  blk.nfields = n;
  blk.nkeys = k;
  blk.zone = tmg_new(nullptr, purge_ok);
  if (blk.zone == 0) {
    drop_open_blocks(n, k, blk.flags);
    return dec_answer(-err_last());
  }
  blk.fields = static_cast<FldDesc*>(
      tmg_malloc(blk.zone, sizeof(FldDesc) * static_cast<size_t>(n + 1)));
  blk.keys = static_cast<SrvKeyDesc*>(
      tmg_malloc(blk.zone, sizeof(SrvKeyDesc) * kKeyParts));
  int err = 0;
  if (blk.fields == nullptr || blk.keys == nullptr) {
    err = -err_last();
    drop_open_blocks(n, k, blk.flags);
  } else {
    std::memset(blk.fields, 0, sizeof(FldDesc) * static_cast<size_t>(n + 1));
    std::memset(blk.keys, 0, sizeof(SrvKeyDesc) * kKeyParts);
    uint8_t w[kKeyWire];
    for (int i = 0; i < n && err == 0; ++i) {
      err = r_qraw(dec_reply(), w, kFldWire);
      if (err < 0) break;
      FldDesc* fd = &blk.fields[i];
      get_fld36(fd, w);
      int64_t end = static_cast<int64_t>(fd->offset) +
                    static_cast<int64_t>(valsiz(fd->type, fd->size)) *
                        (fd->dim > 1 ? fd->dim : 1);
      if (fd->offset < 0 || fd->dim < 0 || end > blk.reclen) {
        err = seterr(E_BOUNDS, "rqu_open");
        if (i + 1 < n) r_qraw(dec_reply(), nullptr, (n - i - 1) * kFldWire);
      }
    }
    if (err < 0 && err != -E_BOUNDS) return dec_answer(err);  // stream lost
    for (int i = 0; i < k; ++i) {
      int rr = r_qraw(dec_reply(), w, kKeyWire);
      if (rr < 0) {
        tmg_free(blk.zone);
        return dec_answer(rr);
      }
      get_key96(&blk.keys[i], w);
      if (blk.keys[i].nparts > kKeyParts && err == 0)
        err = seterr(E_BOUNDS, "rqu_open");
    }
    if ((blk.flags & kOpenSql) != 0) {
      int rr = read_sql_block(blk.zone, &blk.sql);
      if (rr < 0 && err == 0) err = rr;
    }
  }
  if (err < 0) {
    if (tmg_index(blk.zone) != 0) tmg_free(blk.zone);
    return dec_answer(err);
  }
  int res = dec_as<OpOpen>(f)(h, &blk);
  if (res < 0) {
    if (tmg_index(blk.zone) != 0) tmg_free(blk.zone);
    return dec_answer(res);
  }
  w_byte(dec_reply(), 0);
  w_byte(dec_reply(), res & 0xff);
  return res;
}

int d_tbl(int, int, ProtoFn f) {
  char s1[kDecArea], s2[kDecArea], s3[kDecArea];
  int r = rq_str(s1, kDecArea);
  if (r >= 0) r = rq_str(s2, kDecArea);
  if (r >= 0) r = rq_str(s3, kDecArea);
  int a = rq_byte();
  int b = rq_byte();
  int c = rq_short();
  int d = rq_short();
  int e = rq_short();
  Sections s = read_sections();
  if (r < 0) {
    skip_sections(s);
    return dec_answer(r);
  }
  CodeUnit* u = nullptr;
  r = receive(s, tmg_dzone(), &u);
  if (r < 0) return dec_answer(r);
  int res = dec_as<OpTbl>(f)(s1, s3, u, c, d, e, a, s2, b);
  return dec_answer(release(u, res));
}

int d_read(int h, int, ProtoFn f) {
  int key = rq_short() & 0xffff;
  int parts = rq_byte();
  int mode = rq_short() & 0xffff;
  uint8_t buf[kKeyValSize + 1];
  const uint8_t* kv = nullptr;
  int r = read_keyval(buf, &kv, "rqu_read");
  if (r < 0) return dec_answer(r);
  rq_byte();
  int link = rq_byte();
  char origin[kDecArea];
  r = rq_str(origin, kDecArea);
  if (r < 0) return dec_answer(r);
  return serve_read(h, key, parts, mode, kv, link, origin, f, kWireSink);
}

int d_range(int h, int, ProtoFn f) {
  int key = rq_short() & 0xffff;
  int parts = rq_byte();
  int mode = rq_short() & 0xffff;
  uint8_t buf1[kKeyValSize + 1], buf2[kKeyValSize + 1];
  const uint8_t* kv1 = nullptr;
  const uint8_t* kv2 = nullptr;
  int r = read_keyval(buf1, &kv1, "rqu_range");
  if (r >= 0) r = read_keyval(buf2, &kv2, "rqu_range");
  if (r < 0) return dec_answer(r);
  int link = rq_byte();
  int32_t number = rq_long();
  char origin[kDecArea];
  r = rq_str(origin, kDecArea);
  if (r < 0) return dec_answer(r);
  int err = 0;
  if (table_of(h, &err) == nullptr) return dec_answer(err);
  DrvAnsList ans{};
  int res = dec_as<OpRange>(f)(h, key, parts, kv1, kv2, mode, link, &ans, number,
                           origin);
  dec_answer(res);
  if (res >= 0 && res <= kTabNear && (mode & kModeExist) == 0)
    send_images(h, &ans, link, true, true, kWireSink);
  return res;
}

int d_rec(int h, int, ProtoFn f) {
  int err = 0;
  FsrTable* t = table_of(h, &err);
  if (t == nullptr) return dec_answer(err);
  if (t->reclen > 0) {
    int r = r_qraw(dec_reply(), t->rec, t->reclen);
    if (r < 0) return dec_answer(r);
  }
  return dec_answer(dec_as<OpV>(f)(h));
}

int d_keys(int h, int, ProtoFn f) {
  Sections s = read_sections();
  int n = rq_byte();
  int link = rq_byte();
  int err = 0;
  FsrTable* t = table_of(h, &err);
  if (t != nullptr && n > kKeyParts) err = seterr(E_BOUNDS, "rqu_keys");
  if (err < 0) {
    skip_sections(s);
    return dec_answer(err);
  }
  CodeUnit* u = nullptr;
  int r = receive(s, t->zone, &u);
  if (r < 0) return dec_answer(r);
  uint8_t roots[kKeyParts] = {};
  rq_bytes(roots, n);
  uint8_t out[kKeyParts] = {};
  int res = dec_as<OpKeys>(f)(h, u, roots, n, link, out);
  dec_answer(res);
  if (res >= 0) w_raw(dec_reply(), out, n);
  return res;
}

int d_att(int h, int, ProtoFn f) {
  Sections s = read_sections();
  int root = rq_short() & 0xffff;
  int link = rq_byte();
  CodeUnit* u = nullptr;
  int r = receive_for(h, s, &u);
  if (r < 0) return dec_answer(r);
  return dec_answer(dec_as<OpAtt>(f)(h, u, root, link));
}

int d_link(int h, int, ProtoFn f) {
  int n = rq_byte();
  Sections s = read_sections();
  uint8_t hs[kFsrLinked] = {}, ks[kFsrLinked] = {}, rs[kFsrLinked] = {};
  int err = 0;
  FsrTable* t = table_of(h, &err);
  if (t != nullptr && n > kFsrLinked) err = seterr(E_BOUNDS, "rqu_link");
  if (err < 0) {
    rq_skip();
    skip_sections(s);
    return dec_answer(err);
  }
  for (int i = 0; i < n; ++i) {
    hs[i] = static_cast<uint8_t>(rq_byte());
    ks[i] = static_cast<uint8_t>(rq_byte());
    rs[i] = static_cast<uint8_t>(rq_byte());
  }
  CodeUnit* u = nullptr;
  int r = receive(s, t->zone, &u);
  if (r < 0) return dec_answer(r);
  return dec_answer(dec_as<OpLink>(f)(h, u, n, hs, ks, rs));
}

int d_upd(int h, int, ProtoFn f) {
  int root = rq_byte();
  Sections s = read_sections();
  CodeUnit* u = nullptr;
  int r = receive_for(h, s, &u);
  if (r < 0) return dec_answer(r);
  int32_t out = 0;
  int res = dec_as<OpUpd>(f)(h, u, root, &out);
  return dec_answer_long(release(u, res), out);
}

int d_crix(int h, int, ProtoFn f) {
  int n = rq_byte();
  int x = rq_byte();
  int y = rq_short();
  int16_t nums[255] = {};
  for (int i = 0; i < n; ++i) nums[i] = static_cast<int16_t>(rq_short());
  Sections s = read_sections();
  CodeUnit* u = nullptr;
  int r = receive(s, tmg_dzone(), &u);
  if (r < 0) return dec_answer(r);
  r = tbl_ok(h);
  if (r < 0) return dec_answer(release(u, r));
  int res = dec_as<OpCrix>(f)(h, u, y, nums, n, x);
  return dec_answer(release(u, res));
}

int d_sql(int, int, ProtoFn f) {
  ZoneHandle z = 0;
  char16_t* text = nullptr;
  int r = read_sql_text(&z, &text);
  if (z == 0) return dec_answer(r);
  int res = r < 0 ? r : dec_as<OpSql>(f)(z, text);
  if (tmg_index(z) != 0) tmg_free(z);
  return dec_answer(res);
}

int d_dsc(int, int, ProtoFn f) {
  ZoneHandle z = 0;
  char16_t* text = nullptr;
  int r = read_sql_text(&z, &text);
  if (z == 0) return dec_answer(r);
  static uint16_t out[kDscMax];
  std::memset(out, 0, sizeof out);
  int count = r < 0 ? r : dec_as<OpDsc>(f)(z, text, out);
  if (tmg_index(z) != 0) tmg_free(z);
  if (count > kDscMax) count = kDscMax;
  dec_answer(count <= 0 ? count : 0);
  if (count >= 0) {
    uint8_t b[2];
    wire_put16(b, count);
    w_raw(dec_reply(), b, 2);
    for (int i = 0; i < count; ++i) {
      wire_put16(b, out[i]);
      w_raw(dec_reply(), b, 2);
    }
  }
  return count;
}

int d_sel(int h, int, ProtoFn f) {
  Sections s = read_sections();
  int b1 = rq_byte();
  int b2 = rq_byte();
  int b3 = rq_byte();
  CodeUnit* u = nullptr;
  int r = receive_for(h, s, &u);
  if (r < 0) return dec_answer(r);
  int res = dec_as<OpSel>(f)(h, u, b1, b2, b3);
  return dec_answer(release(u, res));
}

int d_ix(int h, int, ProtoFn f) {
  int x = rq_byte();
  int y = rq_byte();
  Sections s = read_sections();
  CodeUnit* u = nullptr;
  int r = receive(s, tmg_dzone(), &u);
  if (r < 0) return dec_answer(r);
  r = tbl_ok(h);
  if (r < 0) return dec_answer(release(u, r));
  int res = dec_as<OpIx>(f)(h, u, y, x);
  return dec_answer(release(u, res));
}

int d_ss2(int h, int, ProtoFn f) {
  char a[kArea2], b[kArea2];
  int r = rq_str(a, kArea2);
  if (r >= 0) r = rq_str(b, kArea2);
  if (r < 0) return dec_answer(r);
  return dec_answer(dec_as<OpSS>(f)(h, a, b));
}

int d_alt(int h, int, ProtoFn f) {
  int number = rq_short();
  Sections s = read_sections();
  CodeUnit* u = nullptr;
  int r = receive(s, tmg_dzone(), &u);
  if (r < 0) return dec_answer(r);
  r = tbl_ok(h);
  if (r < 0) return dec_answer(release(u, r));
  int res = dec_as<OpAlt>(f)(h, u, number);
  return dec_answer(release(u, res));
}

// Disconnect: the operation is called, nothing is answered on any channel.
int d_vn(int h, int, ProtoFn f) { return dec_as<OpV>(f)(h); }

// Decoder of each slot, 0..49 (null: called without decoder).
const ProtoDecoder kDecoders[kDrvSlots] = {
    /* 0 */ nullptr,  d_bls,   d_open,  rqu_v,   rqu_v,
    /* 5 */ rqu_v,    rqu_bs,  rqu_ss,  d_vn,    d_tbl,
    /* 10 */ rqu_S,   rqu_v,   rqu_bsss, d_read, d_rec,
    /* 15 */ d_rec,   rqu_L,   rqu_v,   rqu_v,   rqu_L,
    /* 20 */ rqu_L,   nullptr, rqu_L,   rqu_v,   d_keys,
    /* 25 */ d_att,   rqu_bb,  d_link,  rqu_b,   rqu_b,
    /* 30 */ d_upd,   d_range, nullptr, d_crix,  rqu_sll,
    /* 35 */ d_sql,   rqu_sn,  rqu_sn,  d_sel,   rqu_b,
    /* 40 */ d_ix,    d_ss2,   rqu_b,   rqu_lL,  d_ix,
    /* 45 */ d_dsc,   rqu_bll, d_alt,   rqu_lL,  d_tbl,
};
static_assert(sizeof kDecoders / sizeof kDecoders[0] == kDrvSlots,
              "one decoder per slot");

}  // namespace

int serve_read(int h, int key, int parts, int mode, const uint8_t* kv, int link,
               const char* origin, ProtoFn f, const ReadSink& sink) {
  int err = 0;
  if (table_of(h, &err) == nullptr) {
    sink.status(sink.ctx, err);
    return err;
  }
  DrvAnsList ans{};
  int res = dec_as<OpRead>(f)(h, key, parts, mode, kv, &ans, link, origin);
  sink.status(sink.ctx, res);
  if (res >= 0 && res <= kTabNear && (mode & kModeExist) == 0)
    send_images(h, &ans, link, (mode & kModeSel) != 0, false, sink);
  return res;
}

ProtoDecoder slot_decoder(int s) {
  return s >= 0 && s < kDrvSlots ? kDecoders[s] : nullptr;
}

int rd_sizes(int counts[kSecCount], int* largest) {
  Sections s = read_sections();
  for (int i = 0; i < kSecCount; ++i) counts[i] = s.counts[i];
  if (largest != nullptr) *largest = s.largest;
  return s.err;
}

int rd_sql(int c, int count, char16_t* area, int room) {
  int len = 0;
  int err = 0;
  if (area != nullptr && room >= 1) area[0] = 0;
  for (int i = 0; i < count; ++i) {
    uint8_t head[kWireStringHead];
    int r = r_qraw(c, head, kWireStringHead);
    if (r < 0) return r;
    int bytes = wire_get16u(head);
    bytes = bytes < 2 ? 0 : bytes - 2;
    char work[kSqlLineWire + 1];
    if (err < 0 || area == nullptr || bytes > kSqlLineWire) {
      if (err == 0) err = seterr(E_BOUNDS, "rd_sql");
      r = r_qraw(c, nullptr, bytes);
      if (r < 0) return r;
      continue;
    }
    r = r_qraw(c, work, bytes);
    if (r < 0) return r;
    work[bytes] = '\0';
    char16_t line[kSqlLineChars + 2];
    int n = u8ntow(line, work, bytes, kSqlLineChars + 2);
    if (n < 0 || n > kSqlLineChars || len + n >= room) {
      err = seterr(E_BOUNDS, "rd_sql");
      continue;
    }
    std::memcpy(area + len, line, sizeof(char16_t) * static_cast<size_t>(n));
    len += n;
    area[len] = 0;
  }
  return err < 0 ? err : len;
}

int dec_reply() { return rq_cursor()->reply; }

int dec_answer(int r) {
  w_byte(dec_reply(), r & 0xff);
  return r;
}

int dec_answer_long(int r, int32_t out) {
  dec_answer(r);
  if (r >= 0) {
    uint8_t b[4];
    wire_put32(b, out);
    w_raw(dec_reply(), b, 4);
  }
  return r;
}

}  // namespace tmr
