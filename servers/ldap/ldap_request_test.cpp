// ldap_request_test.cpp - a search request as the runtime writes it and
// as stmldap decodes it, over a pipe; requests whose counts do not hold.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/err/err.h"
#include "core/values/values.h"
#include "core/wire/channel_testkit.h"
#include "core/wire/wire.h"
#include "data/ldap/ldap.h"
#include "servers/ldap/ldap_srv.h"

namespace tmr {
namespace {

LdapTarget target(const char* attr, int type, int size, int count) {
  LdapTarget t;
  t.attr = attr;
  t.var = std::string("V") + attr;
  t.type = type;
  t.size = size;
  t.count = count;
  t.scalar = count == 1;
  return t;
}

// CN (text of 20), MAIL (two texts of 30), PHOTO (binary of 1 KiB); a
// change of one body byte (at, value) before it is sent, and the decoding's
// result.
TEST(LdapRequest, SearchRoundTripAndBrokenCounts) {
  struct Case {
    const char* what;
    int at;  // body byte changed, -1 none
    uint8_t value;
    int want;
  } cases[] = {
      {"as written", -1, 0, 0},
      {"names block one byte longer", 9, 17, -E_BOUNDS},  // 3 + 5 + 6 = 16 bytes
      {"record shorter than the descriptors", 11, 0xa5, -E_BOUNDS},  // R 1190 = 0x04a6
      {"more attributes than allowed", 6, 0x7f, -E_BOUNDS},
  };
  for (const Case& c : cases) {
    testing::Link link(testing::Via::kPipes);
    std::vector<LdapTarget> t = {target("CN", VT_TEXT16, 20, 1), target("MAIL", VT_TEXT16, 30, 2),
                                 target("PHOTO", VT_BINARY, 0, 1)};
    int32_t reclen = ldap_layout(&t);
    ASSERT_EQ(reclen, 42 + 2 * 62 + 1024);
    std::vector<uint8_t> body, blocks;
    ASSERT_EQ(ldap_search_req(7, 2, t, u"ou=people,dc=test", u"(cn=*)", 10, 5, &body, &blocks), reclen);
    if (c.at >= 0) body[static_cast<size_t>(c.at)] = c.value;
    ASSERT_EQ(w_msg(link.req, 0, static_cast<int>(body.size()), body.data()), 0);
    ASSERT_EQ(w_qraw(link.req, blocks.data(), static_cast<int>(blocks.size())), 0);
    ASSERT_EQ(w_flush(link.req), 0);

    int code = -1, len = 0;
    uint8_t msg[kMsgBodyMax + 1];
    ASSERT_EQ(r_msg(link.srv, &code, &len, msg, sizeof msg), 0);
    ASSERT_EQ(msg[0], 2);
    LdapSearchReq q;
    raz_err();
    EXPECT_EQ(ldap_read_search(link.srv, msg + 1, len - 1, &q), c.want) << c.what;
    raz_err();
    if (c.want != 0) continue;
    EXPECT_EQ(q.conn, 7);
    EXPECT_EQ(q.scope, 2);
    EXPECT_EQ(q.reclen, reclen);
    EXPECT_EQ(q.size_limit, 10);
    EXPECT_EQ(q.time_limit, 5);
    EXPECT_EQ(q.base, u"ou=people,dc=test");
    EXPECT_EQ(q.filter, u"(cn=*)");
    EXPECT_EQ(q.names, (std::vector<std::string>{"CN", "MAIL", "PHOTO"}));
    ASSERT_EQ(q.desc.size(), 3u);
    const int32_t offsets[3] = {0, 42, 166};
    for (size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(q.desc[k].offset, offsets[k]) << k;
      EXPECT_EQ(q.desc[k].type, t[k].type) << k;
      EXPECT_EQ(q.desc[k].count, t[k].count) << k;
      EXPECT_EQ(q.desc[k].elsize, valsiz(t[k].type, t[k].size)) << k;
    }
    EXPECT_EQ(q.desc[1].name, u"MAIL");
  }
}

}  // namespace
}  // namespace tmr
