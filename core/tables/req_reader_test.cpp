// req_reader_test.cpp - the readers on the request cursor and the node
// engine on a small table of its own: short bodies give zeros, texts and
// values are bounded by the body and their destination, nesting restores
// the cursor.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/tables/tables.h"

namespace tmr {
namespace {

// Runs `fn` with the cursor over `body`, through a one-node table whose
// handler is fn (called without decoder for byte 1).
std::string g_seen;
void (*g_fn)() = nullptr;

int run(const std::vector<uint8_t>& body, void (*fn)()) {
  static const ProtoNode nodes[2] = {{nullptr, nullptr, 0, 0},
                                     {nullptr, nullptr, 0, -1}};
  static const ProtoArc arcs[2] = {{-1, -1}, {1, 0}};
  static const ProtoTables t = {nodes, 2, arcs, 2};
  g_fn = fn;
  ProtoFn handlers[2] = {nullptr, reinterpret_cast<ProtoFn>(
                                      +[](int, int) {
                                        g_fn();
                                        return 0;
                                      })};
  return rq_exec(&t, handlers, -1, 0, 0, body.data(), static_cast<int>(body.size()));
}

TEST(ReqReader, ShortBodiesGiveZeros) {
  run({1, 0x7F}, [] {
    EXPECT_EQ(rq_short(), 0);  // one byte left: 0, the byte stays
    EXPECT_EQ(rq_left(), 1);
    EXPECT_EQ(rq_byte(), 0x7F);
    EXPECT_EQ(rq_byte(), 0);
    EXPECT_EQ(rq_long(), 0);
  });
  run({1, 1, 2, 3, 4}, [] {
    uint8_t b[10];
    std::memset(b, 0xAA, sizeof b);
    EXPECT_EQ(rq_bytes(b, 10), 4);
    const uint8_t want[10] = {1, 2, 3, 4, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(std::memcmp(b, want, 10), 0);
  });
  // Outside a run the readers see an empty body.
  EXPECT_EQ(rq_byte(), 0);
  EXPECT_EQ(rq_left(), 0);
}

TEST(ReqReader, TextsAreBoundedByBodyAndDestination) {
  run({1, 0, 2, 0, 0, 0, 5, 0, 3, 'a', 'b', 'c'}, [] {
    char s[8];
    EXPECT_EQ(rq_str(s, sizeof s), 0);  // byte count field 2: empty
    EXPECT_STREQ(s, "");
    char small[3];
    EXPECT_EQ(rq_str(small, sizeof small), 2);  // cut to the destination
    EXPECT_STREQ(small, "ab");
    EXPECT_EQ(rq_left(), 0);
  });
  run({1, 0, 40, 0, 1, 'x'}, [] {
    char s[8];
    EXPECT_EQ(rq_str(s, sizeof s), -E_BOUNDS);  // count past the body
    EXPECT_STREQ(s, "");
    EXPECT_EQ(rq_left(), 0);
  });
  // 300 characters: at most 255 kept.
  std::vector<uint8_t> body = {1, 0x01, 0x2E, 0x01, 0x2C};
  body.insert(body.end(), 300, 'z');
  run(body, [] {
    char s[400];
    EXPECT_EQ(rq_str(s, sizeof s), 255);
    EXPECT_EQ(std::strlen(s), 255u);
  });
  raz_err();
}

TEST(ReqReader, Values) {
  run({1, 0, 9, 0x2E, 4, 0, 0, 1, 0, 0x2E, 4, 0}, [] {
    TypedValue v{};
    v.type = VT_INT;
    EXPECT_EQ(rq_val(&v), 0);  // type byte 0: empty, 2 bytes
    EXPECT_EQ(v.type, VT_EMPTY);
    EXPECT_EQ(rq_left(), 9);
    EXPECT_EQ(rq_val(&v), 0);
    EXPECT_EQ(v.type, VT_INT);
    EXPECT_EQ(v.integer, 256);
    v.integer = 7;
    EXPECT_EQ(rq_val(&v), 0);  // not whole in the body: nothing read
    EXPECT_EQ(v.integer, 7);
    EXPECT_EQ(rq_left(), 3);
  });
}

TEST(ReqReader, BodiesAndNesting) {
  EXPECT_EQ(run({0, 1}, [] { ADD_FAILURE() << "no request runs"; }), 0);
  static int calls = 0;
  calls = 0;
  EXPECT_EQ(run({1, 0, 1}, [] { ++calls; }), 0);
  EXPECT_EQ(calls, 2);
  // A byte without an arc ends the body with an error.
  calls = 0;
  EXPECT_EQ(run({1, 5, 1}, [] { ++calls; }), -E_INVALID);
  EXPECT_EQ(calls, 1);
  raz_err();
  // A handler that decodes another body finds its own cursor again.
  run({1, 0x42}, [] {
    run({1}, [] {});
    EXPECT_EQ(rq_byte(), 0x42);
  });
}

TEST(ReqReader, ExplicitCursor) {
  const uint8_t b[] = {0x80, 0x01, 0, 5, 0, 2, 0xC3, 0xA9, 'e', 9};
  const uint8_t* p = b;
  EXPECT_EQ(cr_short(&p, b + sizeof b), -32767);
  char16_t w[4];
  EXPECT_EQ(cr_wstr(&p, b + sizeof b, w, 4), 2);
  EXPECT_EQ(w[0], u'\u00e9');
  EXPECT_EQ(w[1], u'e');
  uint8_t rest[3];
  EXPECT_EQ(cr_bytes(&p, b + sizeof b, rest, 3), 1);
  EXPECT_EQ(rest[0], 9);
  EXPECT_EQ(rest[1], 0);
}

}  // namespace
}  // namespace tmr
