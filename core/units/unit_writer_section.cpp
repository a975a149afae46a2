// unit_writer_section.cpp - the sections of a compiled-unit file.
//
// Each section is the stored form of one pool (core/units/unit_pool.h), made by
// the core library's pool writer into a work buffer of the default zone
// sized to the stored form, behind a 4-byte head.
//
// NOTES
// - The instruction-position section always holds one position per
//   instruction and the node-position section one per node, whatever the
//   counts of their pools: a pool that holds more (the post-parse pass
//   removed instructions) is written up to the count, one that holds fewer
//   (instructions or nodes built without positions) is padded with zeros.
#include <cstring>

#include "core/mem/mem.h"
#include "core/units/section.h"
#include "core/files/files.h"
#include "core/units/unit_pool.h"
#include "core/units/unit_writer.h"
#include "core/units/unit_writer_internal.h"

namespace tmr {

namespace {

int fault_skip = 0;
int fault_code = 0;

constexpr int kPositionBytes = 4;  // stored line and column

// Writes pool `id` of `u` as a section. `count` is the number of elements
// the section must hold after slot 0; for the position pools it may differ
// from the pool's count (padded with zero positions).
int write_pool(int slot, const CodeUnit* u, int id, int count) {
  CodeUnit view = *u;  // shallow: only the position pool's count changes
  Container* c = unit_pool(&view, id);
  int pad = 0;
  if (c->count > count) c->count = count;
  if (c->count < count) pad = (count - c->count) * kPositionBytes;
  int len = pool_stored_len(&view, id);
  if (len < 0) return len;
  int64_t total = int64_t{len} + pad;
  if (total > kSectionMax || count + 1 > kSectionMax)
    return seterr(E_NOMEM, "write_section");
  auto* buf = static_cast<uint8_t*>(tmg_dmalloc(static_cast<size_t>(total) + 1));
  if (buf == nullptr) return -E_NOMEM;  // recorded by the zone layer
  int rc = pool_writer(id)(buf, len, &view);
  if (rc >= 0) {
    std::memset(buf + rc, 0, static_cast<size_t>(pad));
    rc = write_section(slot, buf, rc + pad, count + 1);
  }
  tmg_dmemfree(buf);
  return rc < 0 ? rc : 0;
}

}  // namespace

void wr_unit_fault(int skip, int code) {
  fault_skip = skip;
  fault_code = code;
}

int uw_write(int slot, const void* bytes, int n) {
  if (fault_code != 0) {
    if (fault_skip == 0) {
      int code = fault_code;
      fault_code = 0;
      return seterr(code, "uw_write");
    }
    --fault_skip;
  }
  return tmf_fwrite(slot, bytes, n);
}

int write_section(int slot, const uint8_t* bytes, int length, int count) {
  uint8_t head[kSectionHead];
  int rc = sec_head_put(head, length, count, "write_section");
  if (rc < 0) return rc;
  rc = uw_write(slot, head, kSectionHead);
  if (rc < 0) return rc;
  if (count != 0 && length > 0) {
    rc = uw_write(slot, bytes, length);
    if (rc < 0) return rc;
  }
  return count;
}

int wr_secs(int slot, const CodeUnit* u, int format) {
  if (u == nullptr) return seterr(E_INVALID, "wr_secs");
  for (int id = kPoolExp; id < kExprPools; ++id) {
    int rc = write_pool(slot, u, id, unit_pool(const_cast<CodeUnit*>(u), id)->count);
    if (rc < 0) return rc;
  }
  if (format < 8) return 0;
  const int counts[] = {u->ins.count, u->lab.count, u->ins.count, u->exp.count};
  for (int id = kPoolIns; id <= kPoolEst; ++id) {
    int rc = write_pool(slot, u, id, counts[id - kPoolIns]);
    if (rc < 0) return rc;
  }
  return 0;
}

}  // namespace tmr
