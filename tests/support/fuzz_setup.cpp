// fuzz_setup.cpp - the set-up fuzz targets share.
#include "tests/support/fuzz_setup.h"

#include <cstring>

#include "core/files/files.h"
#include "core/tables/tables.h"
#include "core/wire/wire.h"
#include "tests/support/temp_dir.h"

namespace tmr::testkit {

bool fuzz_memory(int kb) {
  // The static initialiser calls Ini_malloc once per process. Later calls return that first
  // outcome even when kb differs.
  static const bool ready = Ini_malloc(kb, kZoneBackSystem) == 0;
  return ready;
}

bool fuzz_comms() {
  static const bool ready = inicom(nullptr, nullptr) >= 0;
  return ready;
}

bool fuzz_files() {
  static const bool ready = [] {
    tmf_resv("/dev/null");
    return tmf_init(4) == 0;
  }();
  return ready;
}

const std::string& fuzz_folder(const char* tag) {
  // The folder is static, so it lasts the whole run and goes when statics are destroyed at exit.
  // The first call's tag names it.
  static TempDir dir(tag);
  return dir.path();
}

int fuzz_chan0(int kb) {
  fuzz_memory(kb);
  fuzz_comms();
  // The zone from fuzz_channel is not kept here. Only whether it was made is reported, as 0 or -1.
  return fuzz_channel(0) != 0 ? 0 : -1;
}

ZoneHandle fuzz_channel(int c, int32_t ident) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return 0;
  int idx[2];
  // idx[1] serves as both ends of one stream and idx[0] as both ends of the other, so each stream
  // reads back what is written to it. On failure the whole zone is freed.
  if (alccbuf(z, idx, 2) < 0 ||
      crechn(c, ident, z, kChanMemory, idx[1], idx[1], idx[0], idx[0], 0, nullptr) < 0) {
    tmg_free(z);
    return 0;
  }
  return z;
}

bool fuzz_feed(int c, const uint8_t* data, size_t size) {
  int n = static_cast<int>(size);
  return w_raw(c, data, n) >= 0 && w_qraw(c, data, n) >= 0;
}

void fuzz_drain(ChanHandle h) {
  uint8_t sink[256];
  // The loop reads one byte at a time until r_cbuf stops returning 0.
  while (r_cbuf(h, sink, 1) == 0) {
  }
}

void fuzz_table_request(int c, int table, const uint8_t* data, size_t size) {
  // The lowest bit of byte 0 chooses the target: 0x05 gives table, 0x04 gives 0.
  int code = data[0] & 1 ? table : 0;
  int len = data[1];
  const uint8_t* body = data + 2;
  size_t rest = size - 2;
  // Example: with size 10, rest is 8. A length byte of 200 is cut to 8, while 5 stays 5 and leaves
  // 3 bytes of stream blocks.
  if (static_cast<size_t>(len) > rest) len = static_cast<int>(rest);
  // The bytes after the body are the request's stream blocks.
  f_cbuf(c);
  if (rest > static_cast<size_t>(len))
    w_cbuf(chnptr(c)->req_w, body + len, static_cast<int>(rest - len));
  // The body is copied so that a read past its end is caught.
  uint8_t* copy = new uint8_t[len > 0 ? len : 1];
  if (len > 0) std::memcpy(copy, body, static_cast<size_t>(len));
  tab_dsp(code, copy, len);
  delete[] copy;
  f_cbuf(c);
  fuzz_drain(chnptr(c)->reply_r);  // the answers
}

FsrTable* fuzz_table(int reclen) {
  ZoneHandle z = tmg_new(nullptr, purge_ok);
  if (z == 0) return nullptr;
  auto* t = static_cast<FsrTable*>(tmg_malloc(z, sizeof(FsrTable)));
  auto* rec = static_cast<uint8_t*>(tmg_malloc(z, static_cast<size_t>(reclen) + 1));
  if (t == nullptr || rec == nullptr) {
    tmg_free(z);
    return nullptr;
  }
  // The table is zeroed before tblreg, so only zone, reclen and rec carry values when it is
  // registered.
  std::memset(static_cast<void*>(t), 0, sizeof *t);
  std::memset(rec, 0, static_cast<size_t>(reclen) + 1);
  t->zone = z;
  t->reclen = reclen;
  t->rec = rec;
  tblreg(t);
  return t;
}

}  // namespace tmr::testkit
