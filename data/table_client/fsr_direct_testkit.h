// fsr_direct_testkit.h - sequences of reads, inserts and conditions on
// local table ART, played once with reads served by a direct call of the
// driver and once as requests on the in-process channel (fsr_direct):
// what each step gave, to compare. For the direct reads test and its fuzz
// target; the caller has made the session (folder APP, its FIL directory,
// the table system variables, the in-process servers).
#pragma once

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "core/wire/wire.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"

namespace tmr {

// One step of a sequence.
enum class DrOp { kRead, kLook, kInsert, kReopen, kClose, kCond };

struct DrStep {
  DrOp op;
  int mode = RM_NEXT;  // kRead, kLook: the read mode; kReopen: the open flags
  int key = 0;
  int parts = 0;
  bool kv = false;     // a key value is given
  int flags = 0;
  const char* nom = "";
  int n = 0;           // kInsert: the record's number; kCond: N above n
                       // (-1: a field beyond the record)
};

inline DrStep dr_first() { return {DrOp::kRead, RM_FIRST}; }
inline DrStep dr_next() { return {DrOp::kRead, RM_NEXT}; }
inline DrStep dr_read(int mode, int key = 0, int parts = 0, bool kv = false, int flags = 0) {
  return {DrOp::kRead, mode, key, parts, kv, flags};
}
inline DrStep dr_ins(const char* nom, int n) { return {DrOp::kInsert, 0, 0, 0, false, 0, nom, n}; }
inline DrStep dr_reopen(int flags) { return {DrOp::kReopen, flags}; }
inline DrStep dr_cond(int n) { return {DrOp::kCond, 0, 0, 0, false, 0, "", n}; }

// What a step gave.
struct DrOutcome {
  int result;
  std::string error;   // the first error's name
  std::string image;   // the record buffer afterwards
  int64_t requests, found, near, end, errors;  // statistics counted by the step
  bool operator==(const DrOutcome&) const = default;
};


// Record of 12 bytes: NOM text 10, N 16-bit; key CLE on NOM.
inline constexpr int kDrRec = 12;

inline FdeFixture dr_layout(int kind) {
  FdeFixture f;
  f.abbr = "ART";
  f.path = "";
  f.kind = kind;
  f.fields = {{"NOM", 306, 10, 1}, {"N", 301, 0, 1}};
  f.reclen = kDrRec;
  f.keys = {{"CLE", 0, {{1}}}};
  return f;
}

inline std::string dr_be32(int32_t v) {
  std::string s(4, '\0');
  wire_put32(reinterpret_cast<uint8_t*>(s.data()), v);
  return s;
}

// A text table's record: the image and its final byte (LF, 0 when deleted).
inline std::string dr_trec(const char* nom, int n, char end = '\n') {
  std::string s(kDrRec, '\0');
  std::memcpy(s.data(), nom, std::strlen(nom));
  s[10] = static_cast<char>(n >> 8);
  s[11] = static_cast<char>(n);
  return s + end;
}

// A binary table's stored record: length, encoded bytes, final byte (LF,
// 0 when deleted). The encoding of NOM "AB" and N n.
inline std::string dr_brec(const char* nom, int n, char end = '\n') {
  std::string body = std::string("\0\x02", 2) + nom + std::string(1, '\0') + static_cast<char>(n);
  return dr_be32(static_cast<int32_t>(body.size())) + body + end;
}

// Opens table ART with the flags, its described key in use (as a
// program's key declaration leaves it).
inline int dr_open(FilDesc* d, int flags, ZoneHandle zone) {
  int r = rd_fde(d, "ART", zone);
  if (r < 0) return r;
  d->conn = static_cast<int16_t>(fsrcon(d->kind, ""));
  if (d->conn < 0) return d->conn;
  d->recbuf = static_cast<uint8_t*>(tmg_malloc(zone, kDrRec));
  if (d->recbuf == nullptr) return -E_NOMEM;
  d->nbind = static_cast<uint8_t>(d->nkeys);
  for (int i = 0; i < d->nkeys; ++i) d->keyptr[i + 1] = &d->keys[i];
  return fsropn(d, flags, nullptr);
}

// Plays `steps` on table ART of `kind` whose data file starts as `dat`
// (written in the folder `fil`, which ends with "/"; "" for an empty
// table), the reads direct or not. Outcome 0 is the open's (its result
// the handle); then one a step. Memory comes from `zone`.
inline std::vector<DrOutcome> dr_play(const std::string& fil, ZoneHandle zone, int kind,
                                      const std::string& dat, const std::vector<DrStep>& steps,
                                      bool direct) {
  std::remove((fil + "ART.mrk").c_str());  // nothing left of an earlier play
  std::ofstream(fil + "ART.fde", std::ios::binary) << dr_layout(kind).bytes();
  std::ofstream(fil + "ART.dat", std::ios::binary)
      << (dat.empty() && kind == 1 ? std::string(4, '\0') : dat);
  bool was = fsr_direct(direct);
  std::vector<DrOutcome> out;
  FilDesc d;
  raz_err();
  int h = dr_open(&d, 8, zone);
  out.push_back({h, err_name(), "", 0, 0, 0, 0, 0});
  if (h < 1) {
    raz_err();
    fsr_direct(was);
    return out;
  }
  fsrstat_clear();
  fsrstat_set(true);
  for (const DrStep& st : steps) {
    raz_err();
    if (d.recbuf != nullptr) std::memset(d.recbuf, 0xA5, kDrRec);
    FsrStats before = fsrstat_block();
    int r = 0;
    switch (st.op) {
      case DrOp::kRead:
      case DrOp::kLook: {
        uint8_t kv[kKeyValSize];
        std::memset(kv, 0, sizeof kv);
        std::memcpy(kv, "\x01\x2e\x0a" "CD", 5);
        auto fn = st.op == DrOp::kRead ? rd_rec : lk_rec;
        r = fn(&d, h, st.key, 0, st.parts, st.mode, st.kv ? kv : nullptr, st.flags, 0);
        break;
      }
      case DrOp::kInsert:
        std::memset(d.recbuf, 0, kDrRec);
        std::memcpy(d.recbuf, st.nom, std::strlen(st.nom));
        wire_put16(d.recbuf + 10, st.n);
        r = wr_rec(&d, h, 12);
        break;
      case DrOp::kReopen:
        cls_rec(&d, h);
        h = r = dr_open(&d, st.mode, zone);
        if (d.recbuf != nullptr) std::memset(d.recbuf, 0xA5, kDrRec);
        break;
      case DrOp::kClose:
        r = cls_rec(&d, h);
        break;
      case DrOp::kCond: {
        // A condition the server tests on each record read: N > n, or a
        // field reference past the record's end.
        auto* u = static_cast<CodeUnit*>(tmg_malloc(zone, sizeof(CodeUnit)));
        if (u == nullptr) {
          r = -E_NOMEM;
          break;
        }
        std::memset(static_cast<void*>(u), 0, sizeof *u);
        u->zone = zone;
        ini_ctx(u);
        int f = newep(u, ND_FIELD, h, st.n < 0 ? 11 : 10, 0, 301, 0);
        int c = newep(u, 302, stfint(u, st.n), 0, 0, VT_INT, 0);
        r = att_frm(&d, h, u, newep(u, 267, 0, f, c, VT_INT, 0));
        break;
      }
    }
    const FsrStats& after = fsrstat_block();
    out.push_back({r, err_name(),
                   d.recbuf != nullptr ? std::string(reinterpret_cast<char*>(d.recbuf), kDrRec) : "",
                   after.requests - before.requests,
                   after.status[kTabFound] - before.status[kTabFound],
                   after.status[kTabNear] - before.status[kTabNear],
                   after.status[kTabNotFound] - before.status[kTabNotFound],
                   after.errors - before.errors});
    if (h < 1) break;  // a reopen that failed leaves nothing to play on
  }
  fsrstat_set(false);
  fsrstat_clear();
  if (h >= 1) cls_rec(&d, h);
  raz_err();
  fsr_direct(was);
  return out;
}

}  // namespace tmr
