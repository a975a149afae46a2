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
enum class Op { kRead, kLook, kInsert, kReopen, kClose, kCond };

struct Step {
  Op op;
  int mode = RM_NEXT;  // kRead, kLook: the read mode; kReopen: the open flags
  int key = 0;
  int parts = 0;
  bool kv = false;     // a key value is given
  int flags = 0;
  const char* nom = "";
  int n = 0;           // kInsert: the record's number; kCond: N above n
                       // (-1: a field beyond the record)
};

Step first() { return {Op::kRead, RM_FIRST}; }
Step next() { return {Op::kRead, RM_NEXT}; }
Step rdm(int mode, int key = 0, int parts = 0, bool kv = false, int flags = 0) {
  return {Op::kRead, mode, key, parts, kv, flags};
}
Step ins(const char* nom, int n) { return {Op::kInsert, 0, 0, 0, false, 0, nom, n}; }
Step reopen(int flags) { return {Op::kReopen, flags}; }
Step cond(int n) { return {Op::kCond, 0, 0, 0, false, 0, "", n}; }

// What a step gave.
struct Outcome {
  int result;
  std::string error;   // the first error's name
  std::string image;   // the record buffer afterwards
  int64_t requests, found, near, end, errors;  // statistics counted by the step
  bool operator==(const Outcome&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  os << "result " << o.result << " error '" << o.error << "' counted " << o.requests << "/"
     << o.found << "/" << o.near << "/" << o.end << "/" << o.errors << " image";
  for (unsigned char c : o.image) os << ' ' << static_cast<int>(c);
  return os;
}

struct Sequence {
  const char* what;
  int kind;           // 0 text, 1 binary
  std::string dat;    // the file's bytes at the start ("" for an empty table)
  std::vector<Step> steps;
};

// Record of 12 bytes: NOM text 10, N 16-bit; key CLE on NOM.
constexpr int kRec = 12;

FdeFixture layout(int kind) {
  FdeFixture f;
  f.abbr = "ART";
  f.path = "";
  f.kind = kind;
  f.fields = {{"NOM", 306, 10, 1}, {"N", 301, 0, 1}};
  f.reclen = kRec;
  f.keys = {{"CLE", 0, {{1}}}};
  return f;
}

std::string be32(int32_t v) {
  std::string s(4, '\0');
  wire_put32(reinterpret_cast<uint8_t*>(s.data()), v);
  return s;
}

// A text table's record: the image and its final byte (LF, 0 when deleted).
std::string trec(const char* nom, int n, char end = '\n') {
  std::string s(kRec, '\0');
  std::memcpy(s.data(), nom, std::strlen(nom));
  s[10] = static_cast<char>(n >> 8);
  s[11] = static_cast<char>(n);
  return s + end;
}

// A binary table's stored record: length, encoded bytes, final byte (LF,
// 0 when deleted). The encoding of NOM "AB" and N n.
std::string brec(const char* nom, int n, char end = '\n') {
  std::string body = std::string("\0\x02", 2) + nom + std::string(1, '\0') + static_cast<char>(n);
  return be32(static_cast<int32_t>(body.size())) + body + end;
}

class DirectReads : public ClientTest {
 protected:
  std::vector<Outcome> play(const Sequence& s, bool direct) {
    write("ART.fde", layout(s.kind).bytes());
    write("ART.dat", s.dat.empty() && s.kind == 1 ? std::string(4, '\0') : s.dat);
    bool was = fsr_direct(direct);
    std::vector<Outcome> out;
    FilDesc d;
    int h = open(&d, 8);
    EXPECT_GE(h, 1) << err_name();
    fsrstat_clear();
    fsrstat_set(true);
    for (const Step& st : s.steps) {
      raz_err();
      std::memset(d.recbuf, 0xA5, kRec);
      FsrStats before = fsrstat_block();
      int r = 0;
      switch (st.op) {
        case Op::kRead:
        case Op::kLook: {
          uint8_t kv[kKeyValSize];
          std::memset(kv, 0, sizeof kv);
          std::memcpy(kv, "\x01\x2e\x0a" "CD", 5);
          auto fn = st.op == Op::kRead ? rd_rec : lk_rec;
          r = fn(&d, h, st.key, 0, st.parts, st.mode, st.kv ? kv : nullptr, st.flags, 0);
          break;
        }
        case Op::kInsert:
          std::memset(d.recbuf, 0, kRec);
          std::memcpy(d.recbuf, st.nom, std::strlen(st.nom));
          wire_put16(d.recbuf + 10, st.n);
          r = wr_rec(&d, h, 12);
          break;
        case Op::kReopen:
          cls_rec(&d, h);
          h = r = open(&d, st.mode);
          std::memset(d.recbuf, 0xA5, kRec);
          break;
        case Op::kClose:
          r = cls_rec(&d, h);
          break;
        case Op::kCond: {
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
      out.push_back({r, err_name(), std::string(reinterpret_cast<char*>(d.recbuf), kRec),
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
    d->recbuf = static_cast<uint8_t*>(tmg_malloc(zone_, kRec));
    // The described key in use, as a program's key declaration leaves it.
    d->nbind = static_cast<uint8_t>(d->nkeys);
    for (int i = 0; i < d->nkeys; ++i) d->keyptr[i + 1] = &d->keys[i];
    return fsropn(d, flags, nullptr);
  }
};

TEST_F(DirectReads, AnswerAsTheRequestsDo) {
  const std::string b3 = be32(3) + brec("AB", 1) + brec("CD", 2) + brec("EF", 3);
  const std::string t3 = trec("AB", 1) + trec("CD", 2) + trec("EF", 3);
  // Deleted records (final byte 0) at the start, between two and at the end.
  const std::string bdel = be32(6) + brec("XX", 9, '\0') + brec("AB", 1) + brec("YY", 8, '\0') +
                           brec("CD", 2) + brec("EF", 3) + brec("ZZ", 7, '\0');
  const std::string tdel = trec("XX", 9, '\0') + trec("AB", 1) + trec("YY", 8, '\0') +
                           trec("CD", 2) + trec("EF", 3) + trec("ZZ", 7, '\0');
  // A stored length beyond the largest record of the layout after one record.
  const std::string bbad = be32(2) + brec("AB", 1) + be32(4000) + "xx";
  // The count promises more records than the file holds.
  const std::string bshort = be32(3) + brec("AB", 1);
  const std::vector<Step> walk = {first(), next(), next(), next(), next(), first(), next()};
  const std::vector<Step> refused = {
      rdm(RM_LAST), rdm(RM_PREV), first(), rdm(RM_PREV), rdm(RM_CURRENT),
      rdm(RM_EQ, 1, 0, true), rdm(RM_GE, 1, 1, true), rdm(RM_GT, 1, 0, true),
      rdm(RM_EQ, 0, 0, false), rdm(RM_FIRST, 2), rdm(RM_FIRST, 1), next(), next()};
  const std::vector<Step> flagged = {
      {Op::kLook, RM_FIRST}, {Op::kLook, RM_NEXT}, rdm(RM_NEXT, 0, 0, false, kModeLock),
      rdm(RM_NEXT, 0, 0, false, kModeSel), rdm(RM_NEXT, 0, 0, false, kModeExist),
      rdm(RM_NEXT, 0, 0, false, kModeLock)};
  // Records passing a condition only; a condition that fails on the
  // first record read.
  const std::vector<Step> conditioned = {cond(1), first(), next(), next(), first(), cond(-1),
                                         first(), next()};
  // A writer reads its own records, an insert between reads, a read after
  // the table is closed (its handle is gone).
  const std::vector<Step> writer = {reopen(12), first(),      ins("GH", 4), next(), next(),
                                    next(),     ins("IJ", 5), next(),       next(), first(),
                                    {Op::kClose}, first()};
  const Sequence cases[] = {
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
      {"binary writer, a condition", 1, b3, {reopen(12), cond(2), first(), ins("GH", 1), next(),
                                              ins("IJ", 5), next(), next()}},
  };
  for (const Sequence& s : cases) {
    SCOPED_TRACE(s.what);
    std::vector<Outcome> general = play(s, false);
    std::vector<Outcome> direct = play(s, true);
    ASSERT_EQ(direct.size(), general.size());
    for (size_t i = 0; i < general.size(); ++i) EXPECT_EQ(direct[i], general[i]) << "step " << i;
  }
}

}  // namespace
}  // namespace tmr
