// seq_channel_io.cpp - bytes, texts and separators through a channel;
// flushing and seeking.
//
// NOTES
// - Texts are converted into the work buffer piece by piece and written
//   whenever it is full, so that a text of any length goes through the one
//   4096-byte buffer.
// - The standard output is written straight to descriptor 1 and the
//   standard input read straight from descriptor 0 (file slot 0).
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_internal.h"

namespace tmr {

namespace {

// The work buffer and its zone; the pointer is trusted only while tmg_index still finds the zone.
char* g_work = nullptr;
ZoneHandle g_work_zone = 0;

// Bytes of the longest encoded character ("&#65535;").
constexpr int kCharMax = 8;

// Encodes one character in `enc` into out. Returns the byte count.
int encode(char16_t ch, int enc, char* out) {
  unsigned c = ch;
  // With NCR encoding, ASCII passes as one byte and any other character becomes a decimal
  // reference: 233 gives "&#233;", 6 bytes.
  if (enc == kEncNcr) {
    if (c < 128) {
      out[0] = static_cast<char>(c);
      return 1;
    }
    return std::snprintf(out, kCharMax + 1, "&#%u;", c);
  }
  if (enc == kEncByte) {
    out[0] = static_cast<char>(c & 0xFF);
    return 1;
  }
  if (enc == kEncUcs2) {
    // UCS-2 is written high byte first.
    out[0] = static_cast<char>(c >> 8);
    out[1] = static_cast<char>(c & 0xFF);
    return 2;
  }
  // Otherwise UTF-8 is used; a char16_t needs at most 3 bytes.
  if (c < 0x80) {
    out[0] = static_cast<char>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<char>(0xC0 | (c >> 6));
    out[1] = static_cast<char>(0x80 | (c & 0x3F));
    return 2;
  }
  out[0] = static_cast<char>(0xE0 | (c >> 12));
  out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  out[2] = static_cast<char>(0x80 | (c & 0x3F));
  return 3;
}

}  // namespace

int chn_work_init() {
  g_work = nullptr;
  g_work_zone = 0;
  return 0;
}

char* chn_work() {
  // If the zone has been released, the stale pointer is dropped and a new zone and block are made.
  if (g_work != nullptr && tmg_index(g_work_zone) != 0) return g_work;
  g_work = nullptr;
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return nullptr;
  auto* p = static_cast<char*>(tmg_malloc(zone, kChanWorkSize));
  if (p == nullptr) {
    // After a failed allocation the new zone is freed if it still exists, so no empty zone is left
    // behind.
    if (tmg_index(zone) != 0) tmg_free(zone);
    return nullptr;
  }
  g_work = p;
  g_work_zone = zone;
  return g_work;
}

int rd_byte(const char* name, char* out) {
  SeqChan* c = chn_find(name);
  if (c == nullptr) return -E_CHANNEL;
  int r;
  if (c->remote != 0) {
    // A remote read reports 1 for any non-negative result; pos moves only when a byte was actually
    // counted.
    r = r_qraw(c->remote - 1, out, 1);
    r = r < 0 ? r : 1;
  } else {
    r = c->file > 0 ? tmf_getc(c->file, out) : sys_stdin_read(out, 1, name);
  }
  if (r == 1) c->pos++;
  return r;
}

int rd_bytes(const char* name, void* buf, int n) {
  SeqChan* c = chn_find(name);
  if (c == nullptr) return -E_CHANNEL;
  int r;
  if (c->remote != 0) {
    r = r_qraw(c->remote - 1, buf, n);
    r = r < 0 ? r : n;
  } else {
    // Without a file slot the channel reads from the standard input.
    r = c->file > 0 ? tmf_fread(c->file, buf, n) : sys_stdin_read(buf, n, name);
  }
  if (r > 0) c->pos += r;
  return r;
}

int wr_bytes(const char* name, const void* buf, int n) {
  SeqChan* c = chn_find(name);
  if (c == nullptr) return -E_CHANNEL;
  // A socket slot takes precedence over the file slot; with neither, the bytes go to descriptor 1.
  int slot = c->sock != 0 ? c->sock : c->file;
  int r;
  if (c->remote != 0) {
    r = w_qraw(c->remote - 1, buf, n);
  } else {
    r = slot > 0 ? tmf_fwrite(slot, buf, n) : sys_fd_write(1, buf, n);
  }
  if (r < 0) return r;
  c->pos += n;
  // Success returns 0, not the byte count, and pos moves by the count requested.
  return 0;
}

int wr_text(const char* name, const char16_t* text, int len) {
  SeqChan* c = chn_find(name);
  if (c == nullptr) return -E_CHANNEL;
  char* work = chn_work();
  if (work == nullptr) return seterr(E_NOMEM, "wr_text");
  int enc = chn_enc(c);
  int used = 0;
  for (int i = 0; i < len; i++) {
    // The buffer is flushed before fewer than kCharMax + 1 bytes remain, so the next character and
    // its snprintf terminator always fit: with 4096 bytes, the flush happens once used passes
    // 4087.
    if (used > kChanWorkSize - kCharMax - 1) {
      int rc = wr_bytes(name, work, used);
      if (rc < 0) return rc;
      used = 0;
    }
    used += encode(text[i], enc, work + used);
  }
  return used > 0 ? wr_bytes(name, work, used) : 0;
}

int wr_recend(const char* name) {
  SeqChan* c = chn_find(name);
  if (c == nullptr) return -E_CHANNEL;
  char rs[2];
  chn_rs(c, rs);
  // A zero first byte means no record separator; a zero second byte means a one-byte separator.
  int n = rs[0] == '\0' ? 0 : rs[1] == '\0' ? 1 : 2;
  return n > 0 ? wr_bytes(name, rs, n) : 0;
}

int wr_fldsep(const char* name) {
  SeqChan* c = chn_find(name);
  if (c == nullptr) return -E_CHANNEL;
  char fs = chn_fs(c);
  return fs != '\0' ? wr_bytes(name, &fs, 1) : 0;
}

int flu_chan(const char* name) {
  SeqChan* c = chn_find(name);
  if (c == nullptr) return -E_CHANNEL;
  if (c->remote != 0) return w_flush(c->remote - 1);
  int slot = c->sock != 0 ? c->sock : c->file;
  if (slot > 0) return tmf_fflush(slot);
  // With no slot the channel is the standard output, so stdout is flushed.
  if (std::fflush(stdout) != 0) return seterr(E_SEEK, "");
  return 0;
}

int sk_chan(const char* name, int whence, int32_t offset) {
  SeqChan* c = chn_find(name);
  if (c == nullptr) return -E_CHANNEL;
  // A relative seek of 0 only flushes, so it works on any channel, including remote ones and the
  // standard streams.
  if (whence == 1 && offset == 0) return flu_chan(name);
  // Any other seek needs a local file slot.
  if (c->file <= 0 || c->remote != 0) return seterr(E_SEEK, "");
  int rc = tmf_fseek(c->file, offset, whence);
  if (rc < 0) return rc;
  int64_t p = tmf_ftell(c->file);
  if (p < 0) return static_cast<int>(p);
  // pos is reset from the file's real position, narrowed to 32 bits.
  c->pos = static_cast<int32_t>(p);
  return 0;
}

}  // namespace tmr
