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
#include "data/table_client/fsr_direct_testkit.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"

namespace tmr {

// Shown for a step that differs.
std::ostream& operator<<(std::ostream& os, const DrOutcome& o) {
  os << "result " << o.result << " error '" << o.error << "' counted " << o.requests << "/"
     << o.found << "/" << o.near << "/" << o.end << "/" << o.errors << " image";
  for (unsigned char c : o.image) os << ' ' << static_cast<int>(c);
  return os;
}

namespace {

struct DrSequence {
  const char* what;
  int kind;           // 0 text, 1 binary
  std::string dat;    // the file's bytes at the start ("" for an empty table)
  std::vector<DrStep> steps;
};

class DirectReads : public ClientTest {
 protected:
  std::vector<DrOutcome> play(const DrSequence& s, bool direct) {
    return dr_play(root_ + "/APP/FIL/", zone_, s.kind, s.dat, s.steps, direct);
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
    ASSERT_GE(general[0].result, 1) << general[0].error;
    ASSERT_EQ(direct.size(), general.size());
    for (size_t i = 0; i < general.size(); ++i) EXPECT_EQ(direct[i], general[i]) << "step " << i;
  }
}

}  // namespace
}  // namespace tmr
