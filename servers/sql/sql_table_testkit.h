// sql_table_testkit.h - the SQL layer's test fixture: the recording dialect
// registered as driver kind 2, a table ITEMS opened through real request
// bytes on an in-process channel, compiled conditions built node by node.
//
//   ITEMS (abbreviation ITM): CODE integer at 0, QTY integer at 4, NAME
//   text of 8 at 8; key 1 K1 unique (CODE), key 2 K2 (QTY, NAME).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "core/wire/channel_testkit.h"
#include "core/wire/wire.h"
#include "data/server_formula/server_formula.h"
#include "servers/sql/sql.h"
#include "servers/sql/sql_testkit.h"

namespace tmr::sqltest {

using Bytes = std::vector<uint8_t>;

constexpr int kRecLen = 16;

inline Bytes image(int32_t code, int32_t qty, const char* name) {
  Bytes b(kRecLen, 0);
  b[0] = static_cast<uint8_t>(code >> 24);
  b[1] = static_cast<uint8_t>(code >> 16);
  b[2] = static_cast<uint8_t>(code >> 8);
  b[3] = static_cast<uint8_t>(code);
  b[4] = static_cast<uint8_t>(qty >> 24);
  b[5] = static_cast<uint8_t>(qty >> 16);
  b[6] = static_cast<uint8_t>(qty >> 8);
  b[7] = static_cast<uint8_t>(qty);
  for (int i = 0; i < 8 && name[i] != 0; ++i) b[8 + i] = static_cast<uint8_t>(name[i]);
  return b;
}

// A compiled condition built node by node.
struct Unit {
  CodeUnit u{};
  uint8_t sizes[kSecTable]{};
  Unit() {
    u.zone = tmg_new(nullptr, nullptr);
    ini_ctx(&u);
  }
  ~Unit() {
    if (tmg_index(u.zone) != 0) tmg_free(u.zone);
  }
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  int fld(int h, int off, int type = VT_INT, int size = 0) {
    return newep(&u, ND_FIELD, h, off, size, type, 0);
  }
  int num(int32_t v) {
    TypedValue t{};
    val_setint(&t, v);
    return stfcst(&u, &t);
  }
  int dec(double d) {
    TypedValue t{};
    val_setdbl(&t, d);
    todcb(&t);
    return stfcst(&u, &t);
  }
  int txt(const char* s) {
    TypedValue t{};
    val_settext8(&t, s);
    int r = stfcst(&u, &t);
    if (t.text != nullptr) tmg_free(t.text->zone);
    return r;
  }
  int op(int code, int a, int b, int vtype = 0) { return newep(&u, code, 0, a, b, vtype, 0); }
  // A built-in with its arguments chained.
  int fn(int code, std::initializer_list<int> args, int vtype = 0) {
    int first = 0, prev = 0;
    for (int a : args) {
      if (prev != 0) gtep(&u, prev)->next = static_cast<uint16_t>(a);
      else first = a;
      prev = a;
    }
    return newep(&u, code, 0, first, 0, vtype, 0);
  }
  void sized() {
    int largest = 0;
    ASSERT_EQ(sec_siz(&u, sizes, &largest), 0);
  }
};

// The memory and the in-process channel are set up once for a suite (the
// channel layer's buffer table outlives the zones of a test).
class SqlFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    link_ = new testing::Link(testing::Via::kMemory, srv_cb);
  }
  static void TearDownTestSuite() {
    delete link_;
    link_ = nullptr;
    tmg_test_end();
  }
  void SetUp() override {
    raz_err();
    drv_clear();
    sqlrec::reset();
    setup_dialect();
    ASSERT_EQ(sqlrec::install(TK_ORACLE), 0);
    ini_fsr();
    tab_setchn(link_->req);
    h_ = open_items();
    ASSERT_GT(h_, 0);
    sqlrec::rec().log.clear();
  }
  void TearDown() override {
    if (h_ > 0) {
      TabBody b;
      tab_cmd(&b, 2, TT_CLOSE);
      send(h_, b);
    }
    for (int h = 1; h < kSqlTables; ++h)
      if (sql_table(h) != nullptr) {
        TabBody b;
        tab_cmd(&b, 2, TT_CLOSE);
        send(h, b);
      }
    sql_session_close();
    drv_clear();
    tab_setchn(-1);
  }
  virtual void setup_dialect() {}

  // Sends a request (and its blocks); the answer stays on the channel.
  int send(int code, const TabBody& b, std::function<void(int)> blocks = nullptr) {
    EXPECT_EQ(w_msg(link_->req, code, b.n, b.b), 0);
    if (blocks) blocks(link_->req);
    return run_srv(link_->req);
  }
  // The answer bytes waiting on the channel.
  // The end of the answer (a failed read) leaves the error state as the
  // request left it.
  Bytes answer() {
    int first = err_first();
    std::string name = err_name();
    Bytes out;
    uint8_t c = 0;
    while (r_byte(link_->req, &c) >= 0) out.push_back(c);
    raz_err();
    if (first != 0) seterr(first, name.c_str());
    return out;
  }

  // A field of a table a test opens (size for texts only) and a key on
  // fields by number (from 1).
  struct TestField {
    const char* name;
    int type;
    int32_t offset;
    int size = 0;
  };
  struct TestKey {
    const char* name;
    bool unique;
    std::vector<int> fields;
  };
  // Opens `name` (abbreviation abbr, records of reclen bytes) described by
  // fields and keys, through real request bytes. Returns its number, or -1
  // when the open failed.
  int open_table(const char* name, const char* abbr, int reclen, const std::vector<TestField>& fields,
                 const std::vector<TestKey>& keys = {}) {
    TabBody b;
    tab_open(&b, 2, 0, name, abbr, "", static_cast<int>(fields.size()), static_cast<int>(keys.size()),
             reclen);
    send(0, b, [&](int c) {
      std::vector<FldDesc> f(fields.size());
      for (size_t i = 0; i < fields.size(); ++i) {
        f[i].offset = fields[i].offset;
        f[i].type = static_cast<int16_t>(fields[i].type);
        f[i].size = static_cast<uint8_t>(fields[i].size);
        f[i].dim = 1;
        std::snprintf(f[i].name, sizeof f[i].name, "%s", fields[i].name);
      }
      std::vector<FilKey> k(keys.size());
      std::vector<const FilKey*> kp;
      for (size_t i = 0; i < keys.size(); ++i) {
        std::snprintf(k[i].name, sizeof k[i].name, "%s", keys[i].name);
        k[i].flags = keys[i].unique ? 1 : 0;
        k[i].nparts = static_cast<int16_t>(keys[i].fields.size());
        for (size_t p = 0; p < keys[i].fields.size(); ++p) k[i].field[p] = static_cast<int16_t>(keys[i].fields[p]);
        kp.push_back(&k[i]);
      }
      ASSERT_EQ(snd_descs(c, f.data(), static_cast<int>(f.size()), kp.empty() ? nullptr : kp.data(),
                          static_cast<int>(kp.size())),
                0);
    });
    Bytes a = answer();
    if (a.size() != 2 || a[0] != 0) return -1;
    return a[1];
  }
  int open_items(const char* name = "ITEMS") {
    return open_table(name, "ITM", kRecLen,
                      {{"CODE", VT_INT, 0}, {"QTY", VT_INT, 4}, {"NAME", VT_TEXT8, 8, 8}},
                      {{"K1", true, {1}}, {"K2", false, {2, 3}}});
  }

  // Attaches the condition `root` of u to the table (answer: the slot).
  int attach(Unit& u, int root, int link = 0) {
    u.sized();
    TabBody b;
    tab_frmatt(&b, 2, u.sizes, root, link);
    send(h_, b, [&](int c) {
      uint8_t work[8192];
      ASSERT_EQ(snd_sec(c, u.sizes, &u.u, work, sizeof work), 0);
    });
    Bytes a = answer();
    return a.size() == 1 ? a[0] : -1;
  }

  void rows(std::initializer_list<Bytes> images) {
    for (const Bytes& i : images) sqlrec::put_row(h_, i);
  }

  // Log lines that start with `prefix`.
  std::vector<std::string> lines(const char* prefix) {
    std::vector<std::string> out;
    for (auto& l : sqlrec::rec().log)
      if (l.rfind(prefix, 0) == 0) out.push_back(l);
    return out;
  }

  static inline testing::Link* link_ = nullptr;
  int h_ = 0;
};

}  // namespace tmr::sqltest
