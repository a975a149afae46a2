// archive_writer_entry.cpp - writing a compiled unit as a new archive entry.
//
//   header block  "#<TmrtL>@(#)%I% NAME\n" title "\n" trailer
//                 W1 W2  ar_sec[0..11]  V2 "\n" V3 "\n" V1 "\n"
//   11 section blocks, each: length, count, the stored pool
//
// The sections are written (and flushed) first, the header last: a header
// read back designates only sections already complete. The name is added
// to the index only after the header is written.
//
// NOTES
// - A section is checked against its 2-byte length and count before any
//   block is taken for it.
// - The chain's links of an older header are changed in place (the two
//   4-byte words after its trailer): the rest of that header stays exactly
//   as written.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>

#include "core/units/units.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "devtools/archive/archive_writer_internal.h"

namespace tmr {

namespace {

// A header being built: at most 12 + 24 + 12 + 1 + 255 + 1 + 8 + 8 + 48 +
// 15 bytes.
struct Bytes {
  uint8_t b[512];
  int n = 0;
  void add(const void* p, size_t len) {
    std::memcpy(b + n, p, len);
    n += static_cast<int>(len);
  }
  void add8(uint8_t c) { b[n++] = c; }
  void add32(uint32_t v) {
    wire_put32(b + n, v);
    n += 4;
  }
  void add_text(const char* text, size_t max) { add(text, strnlen(text, max)); }
};

bool upper(char c) { return c >= 'A' && c <= 'Z'; }

// The fields of a new entry's header.
struct NewHeader {
  char type;
  char subtype;
  char text[5];
  const char* title;
  const char* name;
  int16_t version[4];
  uint16_t entry;
  uint32_t next;
  uint32_t pos[kAtxPositions];
  uint32_t size;
  uint32_t time;
};

// The header's bytes (atx_format.h).
void header_bytes(const NewHeader& n, Bytes* out) {
  Bytes& b = *out;
  b.n = 0;
  const char lead[] = {'#', '<', 'T', 'm', 'r', n.type, n.subtype, '>', '@', '(', '#', ')'};
  b.add(lead, sizeof lead);
  char version[32];
  if (n.version[0] < 0) {
    std::snprintf(version, sizeof version, "%%I%% ");
  } else {
    std::snprintf(version, sizeof version, "%d.%d.%d.%d ", n.version[0], n.version[1],
                  n.version[2], n.version[3]);
  }
  b.add_text(version, sizeof version);
  b.add_text(n.name, kAtxNameMax);
  b.add8('\n');
  b.add_text(n.title, kAtxLineMax);
  b.add8('\n');
  if (!upper(n.type)) {
    uint8_t trailer[kAtxTrailer] = {};
    std::memcpy(trailer, n.text, strnlen(n.text, 4));
    trailer[5] = static_cast<uint8_t>(kAtxMinFormat);
    trailer[6] = static_cast<uint8_t>(n.entry >> 8);
    trailer[7] = static_cast<uint8_t>(n.entry);
    b.add(trailer, kAtxTrailer);
  }
  b.add32(0);  // W1: a new entry is the newest
  b.add32(n.next);
  for (uint32_t p : n.pos) b.add32(p);
  for (uint32_t v : {uint32_t{0}, n.size, n.time}) {
    b.add32(v);
    b.add8('\n');
  }
}

// A section of the unit: its block request (the pool's largest stored
// size and the section head) and, once packed, its bytes with their head.
struct Section {
  int request;
  int length;                   // bytes written with the head, 0: not packed
  std::unique_ptr<uint8_t[]> b;
};

// Packs pool `id` into its section (head included). 0 or error.
int pack_section(const AtxCtx* ctx, const CodeUnit* u, int id, Section* s) {
  s->b.reset(new uint8_t[static_cast<size_t>(s->request)]);
  int n = pool_writer(id)(s->b.get() + kSectionHead, s->request - kSectionHead, u);
  if (n < 0) {
    atx_tra(ctx, "%d | Erreur atwwrite_section\n", aw_pid(ctx));
    return n;
  }
  int count = unit_pool(const_cast<CodeUnit*>(u), id)->count + 1;
  int r = sec_head_put(s->b.get(), n, count, "atxwrite_section");
  if (r < 0) return r;
  s->length = kSectionHead + n;
  return 0;
}

// The block request of pool `id`. Error 31 "atxwrite_section" when the
// section cannot be framed: its count or its stored length reaches 65536.
// The length of a packed pool (nodes, instructions) is known only once
// packed: that pool is packed here, the others as they are written.
int section_request(const AtxCtx* ctx, const CodeUnit* u, int id, Section* s) {
  const Container* c = unit_pool(const_cast<CodeUnit*>(u), id);
  int64_t count = int64_t{c->count} + 1;
  int64_t largest = count * pool_stored_size(id);
  if (count > kSectionMax || (id != kPoolExp && id != kPoolIns && largest > kSectionMax))
    return seterr(E_NOMEM, "atxwrite_section");
  s->request = static_cast<int>(largest + kSectionHead);
  s->length = 0;
  if (id != kPoolExp && id != kPoolIns) return 0;
  int r = pack_section(ctx, u, id, s);
  if (r < 0) return r;
  if (s->length - kSectionHead > kSectionMax) return seterr(E_NOMEM, "atxwrite_section");
  return 0;
}

// Writes the section of pool `id` at `pos`, packed first when it is not
// yet. 0 or error.
int atxwrite_section(const AtxCtx* ctx, const CodeUnit* u, int id, uint32_t pos, Section* s) {
  if (s->length == 0) {
    int r = pack_section(ctx, u, id, s);
    if (r < 0) return r;
  }
  int r = aw_write(ctx->dat, pos, s->b.get(), s->length);
  s->b.reset();
  return r;
}

// The first entry of the chain (FIRST_HDA) when it designates an entry in
// use, else 0 (an empty chain: 0, or the 12 of a new archive at its end).
int64_t old_first(const AtxCtx* ctx) {
  uint32_t first = 0;
  int r = aw_read32(ctx->dat, kAtxFirstHda, &first);
  if (r <= 0) return r < 0 ? r : seterr(E_FORMAT, ctx->dat_path);
  int64_t size = aw_size(ctx->dat);
  if (size < 0) return size;
  if (first == 0 || first >= size - 4) return 0;
  r = atx_live(ctx->dat, first);
  if (r < 0) return r;
  if (r == 0) {
    atx_tra(ctx, "%d | erreur dans get_hda pas de fichier precedant pas de suivant\n",
            aw_pid(ctx));
    return 0;
  }
  return first;
}

// Adds the name to the index under the index lock, unless another writer
// added it meanwhile (the context then turns to replace state).
int add_name(AtxCtx* ctx, uint32_t hda) {
  int r = aw_writeout(ctx->dat);  // the entry is in the file before its name
  if (r < 0) return r;
  r = aw_lock(ctx, "l'index", [ctx] { return ind_alloc_lock(ctx->ind, kLockTake); });
  if (r < 0) return r;
  int64_t e = ind_pos(ctx, ctx->name);
  if (e >= 0) {
    ctx->state = kAtxReplace;
  } else if (e == -E_NOTINARCHIVE) {
    raz_err();
    int64_t slot = ind_free(ctx->ind);
    r = slot < 0 ? static_cast<int>(slot) : 0;
    if (r >= 0) {
      ctx->free_slot = slot;
      r = ind_add(ctx, hda);
    }
  } else {
    r = static_cast<int>(e);
  }
  ctx->hda = hda;
  int u = ind_alloc_lock(ctx->ind, kLockRelease);
  if (r >= 0 && u < 0) r = u;
  return r < 0 ? r : 0;
}

}  // namespace

int64_t hda_links(int dat, uint32_t pos) {
  uint8_t b[kAtxHeaderLead + 64 + 2 * (kAtxLineMax + 1) + kAtxTrailer];
  int n = aw_read(dat, pos, b, sizeof b);
  if (n < 0) return n;
  int lines = 0;
  int at = 0;
  while (at < n && lines < 2) {
    if (b[at++] == '\n') ++lines;
  }
  if (lines < 2 || n < kAtxHeaderLead) return 0;
  if (!upper(static_cast<char>(b[5]))) at += kAtxTrailer;
  return int64_t{pos} + at;
}

int arch_gct(AtxCtx* ctx, const CodeUnit* u, const UnitHeader* h) {
  if (ctx == nullptr || u == nullptr || h == nullptr || ctx->dat == 0)
    return seterr(E_INVALID, "arch_gct");
  Section sections[kPoolCount];
  for (int id = 0; id < kPoolCount; ++id) {
    int r = section_request(ctx, u, id, &sections[id]);
    if (r < 0) return r;
  }
  int64_t first = ctx->created ? 0 : old_first(ctx);
  if (first < 0) return static_cast<int>(first);
  NewHeader n{};
  n.type = static_cast<char>(std::tolower(static_cast<unsigned char>(h->type)));
  n.subtype = h->subtype;
  std::memcpy(n.text, h->text, sizeof n.text);
  n.text[4] = 0;
  n.title = h->title;
  n.name = ctx->name;
  std::memcpy(n.version, h->version, sizeof n.version);
  n.entry = h->entry;
  n.next = static_cast<uint32_t>(first);
  n.time = aw_now(ctx);
  n.size = static_cast<uint32_t>(strnlen(ctx->name, kAtxNameMax) +
                                 strnlen(h->title, kAtxLineMax) + strnlen(n.text, 4) + 90);
  Bytes head;
  header_bytes(n, &head);
  int64_t hda = mem_atx(ctx->dat, head.n, n.time);
  if (hda < 0) return static_cast<int>(hda);
  n.pos[0] = static_cast<uint32_t>(hda);
  atx_tra(ctx, "%d | Entete $%X \n", aw_pid(ctx), n.pos[0]);
  for (int id = 0; id < kPoolCount; ++id) {
    atx_tra(ctx, "%d | wr_gcta : debut travail section %d\n", aw_pid(ctx), id);
    int request = sections[id].request;
    int64_t pos = mem_atx(ctx->dat, request, n.time);
    if (pos < 0) return static_cast<int>(pos);
    n.pos[id + 1] = static_cast<uint32_t>(pos);
    n.size += static_cast<uint32_t>(request);
    atx_tra(ctx, "%d | Section %d | debut : $%X  fin : $%X\n", aw_pid(ctx), id,
            static_cast<unsigned>(pos), static_cast<unsigned>(pos + request));
    int r = atxwrite_section(ctx, u, id, n.pos[id + 1], &sections[id]);
    if (r < 0) return r;
    if (ctx->trace != 0 && list_free(ctx->dat) < 0) {
      atx_tra(ctx, "%d | Erreur list_free\n", aw_pid(ctx));
      return -err_last();
    }
  }
  header_bytes(n, &head);
  int r = aw_write(ctx->dat, n.pos[0], head.b, head.n);
  if (r < 0) return r;
  ctx->hda = n.pos[0];
  if (ctx->state != kAtxReplace) {
    r = add_name(ctx, n.pos[0]);
    if (r < 0) return r;
  }
  if (ctx->created) return 0;
  if (first != 0) {
    int64_t links = hda_links(ctx->dat, static_cast<uint32_t>(first));
    if (links < 0) return static_cast<int>(links);
    if (links > 0 && (r = aw_write32(ctx->dat, links, n.pos[0])) < 0) return r;
  }
  atx_tra(ctx, "%d | arch_gct : le nouveau FIRST_HDA = $%X\n", aw_pid(ctx), n.pos[0]);
  return aw_write32(ctx->dat, kAtxFirstHda, n.pos[0]);
}

}  // namespace tmr
