// fsr_direct_test.cpp - reads of local tables served by a direct call of
// their driver, checked against the same reads sent as requests on the
// in-process channel: each sequence is played twice from the same files,
// and every status, error number and name, record image and statistics
// count must agree.
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"

namespace tmr {
namespace {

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

DrStep dr_first() { return {DrOp::kRead, RM_FIRST}; }
DrStep dr_next() { return {DrOp::kRead, RM_NEXT}; }
DrStep dr_read(int mode, int key = 0, int parts = 0, bool kv = false, int flags = 0) {
  return {DrOp::kRead, mode, key, parts, kv, flags};
}
DrStep dr_ins(const char* nom, int n) { return {DrOp::kInsert, 0, 0, 0, false, 0, nom, n}; }
DrStep dr_reopen(int flags) { return {DrOp::kReopen, flags}; }
DrStep dr_cond(int n) { return {DrOp::kCond, 0, 0, 0, false, 0, "", n}; }

// What a step gave.
struct DrOutcome {
  int result;
  std::string error;   // the first error's name
  std::string image;   // the record buffer afterwards
  int64_t requests, found, near, end, errors;  // statistics counted by the step
  bool operator==(const DrOutcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const DrOutcome& o) {
  os << "result " << o.result << " error '" << o.error << "' counted " << o.requests << "/"
     << o.found << "/" << o.near << "/" << o.end << "/" << o.errors << " image";
  for (unsigned char c : o.image) os << ' ' << static_cast<int>(c);
  return os;
}

struct DrSequence {
  const char* what;
  int kind;           // 0 text, 1 binary
  std::string dat;    // the file's bytes at the start ("" for an empty table)
  std::vector<DrStep> steps;
};

// Record of 12 bytes: NOM text 10, N 16-bit; key CLE on NOM.
constexpr int kDrRec = 12;

FdeFixture dr_layout(int kind) {
  FdeFixture f;
  f.abbr = "ART";
  f.path = "";
  f.kind = kind;
  f.fields = {{"NOM", 306, 10, 1}, {"N", 301, 0, 1}};
  f.reclen = kDrRec;
  f.keys = {{"CLE", 0, {{1}}}};
  return f;
}

std::string dr_be32(int32_t v) {
  std::string s(4, '\0');
  wire_put32(reinterpret_cast<uint8_t*>(s.data()), v);
  return s;
}

// A text table's record: the image and its final byte (LF, 0 when deleted).
std::string dr_trec(const char* nom, int n, char end = '\n') {
  std::string s(kDrRec, '\0');
  std::memcpy(s.data(), nom, std::strlen(nom));
  s[10] = static_cast<char>(n >> 8);
  s[11] = static_cast<char>(n);
  return s + end;
}

// A binary table's stored record: length, encoded bytes, final byte (LF,
// 0 when deleted). The encoding of NOM "AB" and N n.
std::string dr_brec(const char* nom, int n, char end = '\n') {
  std::string body = std::string("\0\x02", 2) + nom + std::string(1, '\0') + static_cast<char>(n);
  return dr_be32(static_cast<int32_t>(body.size())) + body + end;
}

class DirectReads : public ClientTest {
 protected:
  std::vector<DrOutcome> play(const DrSequence& s, bool direct) {
    write("ART.fde", dr_layout(s.kind).bytes());
    write("ART.dat", s.dat.empty() && s.kind == 1 ? std::string(4, '\0') : s.dat);
    bool was = fsr_direct(direct);
    std::vector<DrOutcome> out;
    FilDesc d;
    int h = open(&d, 8);
    EXPECT_GE(h, 1) << err_name();
    fsrstat_clear();
    fsrstat_set(true);
    for (const DrStep& st : s.steps) {
      raz_err();
      std::memset(d.recbuf, 0xA5, kDrRec);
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
          h = r = open(&d, st.mode);
          std::memset(d.recbuf, 0xA5, kDrRec);
          break;
        case DrOp::kClose:
          r = cls_rec(&d, h);
          break;
        case DrOp::kCond: {
          // A condition the server tests on each record read: N > n, or a
          // field reference past the record's end.
          auto* u = static_cast<CodeUnit*>(tmg_malloc(zone_, sizeof(CodeUnit)));
          std::memset(static_cast<void*>(u), 0, sizeof *u);
          u->zone = zone_;
          ini_ctx(u);
          int f = newep(u, ND_FIELD, h, st.n < 0 ? 11 : 10, 0, 301, 0);
          int c = newep(u, 302, stfint(u, st.n), 0, 0, VT_INT, 0);
          r = att_frm(&d, h, u, newep(u, 267, 0, f, c, VT_INT, 0));
          break;
        }
      }
      const FsrStats& after = fsrstat_block();
      out.push_back({r, err_name(), std::string(reinterpret_cast<char*>(d.recbuf), kDrRec),
                     after.requests - before.requests,
                     after.status[kTabFound] - before.status[kTabFound],
                     after.status[kTabNear] - before.status[kTabNear],
                     after.status[kTabNotFound] - before.status[kTabNotFound],
                     after.errors - before.errors});
    }
    fsrstat_set(false);
    fsrstat_clear();
    cls_rec(&d, h);
    raz_err();
    fsr_direct(was);
    return out;
  }

  int open(FilDesc* d, int flags) {
    int r = rd_fde(d, "ART", zone_);
    if (r < 0) return r;
    d->conn = static_cast<int16_t>(fsrcon(d->kind, ""));
    if (d->conn < 0) return d->conn;
    d->recbuf = static_cast<uint8_t*>(tmg_malloc(zone_, kDrRec));
    // The described key in use, as a program's key declaration leaves it.
    d->nbind = static_cast<uint8_t>(d->nkeys);
    for (int i = 0; i < d->nkeys; ++i) d->keyptr[i + 1] = &d->keys[i];
    return fsropn(d, flags, nullptr);
  }
};

TEST_F(DirectReads, AnswerAsTheRequestsDo) {
  const std::string b3 = dr_be32(3) + dr_brec("AB", 1) + dr_brec("CD", 2) + dr_brec("EF", 3);
  const std::string t3 = dr_trec("AB", 1) + dr_trec("CD", 2) + dr_trec("EF", 3);
  // Deleted records (final byte 0) at the start, between two and at the end.
  const std::string bdel = dr_be32(6) + dr_brec("XX", 9, '\0') + dr_brec("AB", 1) + dr_brec("YY", 8, '\0') +
                           dr_brec("CD", 2) + dr_brec("EF", 3) + dr_brec("ZZ", 7, '\0');
  const std::string tdel = dr_trec("XX", 9, '\0') + dr_trec("AB", 1) + dr_trec("YY", 8, '\0') +
                           dr_trec("CD", 2) + dr_trec("EF", 3) + dr_trec("ZZ", 7, '\0');
  // A stored length beyond the largest record of the layout after one record.
  const std::string bbad = dr_be32(2) + dr_brec("AB", 1) + dr_be32(4000) + "xx";
  // The count promises more records than the file holds.
  const std::string bshort = dr_be32(3) + dr_brec("AB", 1);
  const std::vector<DrStep> walk = {dr_first(), dr_next(), dr_next(), dr_next(), dr_next(), dr_first(), dr_next()};
  const std::vector<DrStep> refused = {
      dr_read(RM_LAST), dr_read(RM_PREV), dr_first(), dr_read(RM_PREV), dr_read(RM_CURRENT),
      dr_read(RM_EQ, 1, 0, true), dr_read(RM_GE, 1, 1, true), dr_read(RM_GT, 1, 0, true),
      dr_read(RM_EQ, 0, 0, false), dr_read(RM_FIRST, 2), dr_read(RM_FIRST, 1), dr_next(), dr_next()};
  const std::vector<DrStep> flagged = {
      {DrOp::kLook, RM_FIRST}, {DrOp::kLook, RM_NEXT}, dr_read(RM_NEXT, 0, 0, false, kModeLock),
      dr_read(RM_NEXT, 0, 0, false, kModeSel), dr_read(RM_NEXT, 0, 0, false, kModeExist),
      dr_read(RM_NEXT, 0, 0, false, kModeLock)};
  // Records passing a condition only; a condition that fails on the
  // first record read.
  const std::vector<DrStep> conditioned = {dr_cond(1), dr_first(), dr_next(), dr_next(), dr_first(), dr_cond(-1),
                                         dr_first(), dr_next()};
  // A writer reads its own records, an insert between reads, a read after
  // the table is closed (its handle is gone).
  const std::vector<DrStep> writer = {dr_reopen(12), dr_first(),      dr_ins("GH", 4), dr_next(), dr_next(),
                                    dr_next(),     dr_ins("IJ", 5), dr_next(),       dr_next(), dr_first(),
                                    {DrOp::kClose}, dr_first()};
  const DrSequence cases[] = {
      {"empty binary", 1, "", walk},
      {"empty text", 0, "", walk},
      {"binary to its end", 1, b3, walk},
      {"text to its end", 0, t3, walk},
      {"binary, modes it refuses", 1, b3, refused},
      {"text, modes it refuses", 0, t3, refused},
      {"binary, mode flags", 1, b3, flagged},
      {"text, mode flags", 0, t3, flagged},
      {"binary, deleted records", 1, bdel, walk},
      {"text, deleted records", 0, tdel, walk},
      {"binary, a record of the wrong format", 1, bbad, walk},
      {"binary, cut short", 1, bshort, walk},
      {"text, a record cut short", 0, t3 + "AB", walk},
      {"binary writer", 1, b3, writer},
      {"text writer", 0, t3, writer},
      {"empty binary writer", 1, "", writer},
      {"binary, a condition", 1, bdel, conditioned},
      {"text, a condition", 0, tdel, conditioned},
      {"binary writer, a condition", 1, b3, {dr_reopen(12), dr_cond(2), dr_first(), dr_ins("GH", 1), dr_next(),
                                              dr_ins("IJ", 5), dr_next(), dr_next()}},
  };
  for (const DrSequence& s : cases) {
    SCOPED_TRACE(s.what);
    std::vector<DrOutcome> general = play(s, false);
    std::vector<DrOutcome> direct = play(s, true);
    ASSERT_EQ(direct.size(), general.size());
    for (size_t i = 0; i < general.size(); ++i) EXPECT_EQ(direct[i], general[i]) << "step " << i;
  }
}

}  // namespace
}  // namespace tmr
