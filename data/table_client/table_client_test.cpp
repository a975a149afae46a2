// table_client_test.cpp - tables through the client and the in-process
// servers: description files, local binary tables, system-command tables
// and virtual tables, each request on its memory channel.
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "data/table_client/table_client_testkit.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"
#include "data/virtual_tables/virtual_tables.h"
#include "lang/parse/parse.h"
#include "lang/testing/unit_assembler.h"

namespace tmr {
namespace {

// The whole record buffer, reclen bytes, as a string, so images compare byte for byte including
// padding.
std::string image(const FilDesc& d) { return std::string(reinterpret_cast<char*>(d.recbuf), d.reclen); }

// Fields NOM text 10 and N 16-bit, key CLE on NOM.
FdeFixture art() {
  FdeFixture f;
  f.abbr = "ART";
  f.path = "";
  f.kind = 1;
  f.fields = {{"NOM", 306, 10, 1}, {"N", 301, 0, 1}};
  // 12 = NOM's 10 bytes plus N's 2.
  f.reclen = 12;
  f.keys = {{"CLE", 0, {{1}}}};
  return f;
}

class Tables : public ClientTest {
 protected:
  // Reads the description of `name` and opens the table with `flags`.
  int open(FilDesc* d, const char* name, int flags) {
    // Needs the description file written first. Connects on the session's server for the
    // description's kind, then gives the table a zeroed record buffer of reclen bytes before the
    // open request.
    int r = rd_fde(d, name, zone_);
    if (r < 0) return r;
    d->conn = static_cast<int16_t>(fsrcon(d->kind, ""));
    if (d->conn < 0) return d->conn;
    d->recbuf = static_cast<uint8_t*>(tmg_malloc(zone_, static_cast<size_t>(d->reclen)));
    std::memset(d->recbuf, 0, static_cast<size_t>(d->reclen));
    return fsropn(d, flags, nullptr);
  }
  void put(FilDesc* d, const char* nom, int n) {
    // NOM goes zero-padded in bytes 0..9 and N at offset 10, so equal arguments always give equal
    // 12-byte images.
    std::memset(d->recbuf, 0, 12);
    std::memcpy(d->recbuf, nom, std::strlen(nom));
    wire_put16(d->recbuf + 10, n);
  }
};

TEST_F(Tables, BinaryTableFromItsDescription) {
  write("ART.fde", art().bytes());
  // The data file starts as 4 zero bytes. After three inserts those 4 bytes read 0,0,0,3, so they
  // carry the record count.
  write("ART.dat", std::string(4, '\0'));
  FilDesc d;
  int opened = fsr_opencount();
  // Mode 12 has bit 0x04, so wr_chk allows writing. The reopen with 8 has neither 0x04 nor 0x20,
  // which makes wr_rec fail further down.
  int h = open(&d, "ART", 12);
  ASSERT_GE(h, 1) << err_name();
  EXPECT_EQ(fsr_opencount(), opened + 1);
  const char* noms[] = {"AB", "CD", "EF"};
  for (int i = 0; i < 3; i++) {
    put(&d, noms[i], i + 1);
    ASSERT_EQ(wr_rec(&d, h, 12), 0);
  }
  ASSERT_EQ(cls_rec(&d, h), 0);
  EXPECT_EQ(fsr_opencount(), opened);
  std::string rec1 = std::string("\0\0\0\x06\0\x02" "AB\0\x01\n", 11);
  // The first record's stored bytes follow the 4-byte count directly.
  EXPECT_EQ(read("ART.dat").substr(0, 4 + 11), std::string("\0\0\0\x03", 4) + rec1);

  h = open(&d, "ART", 8);
  ASSERT_GE(h, 1) << err_name();
  int32_t n = 0;
  EXPECT_EQ(nb_rec(&d, h, 0, &n), 0);
  EXPECT_EQ(n, 3);
  for (int i = 0; i < 3; i++) {
    // Key 0 reads return the records in insertion order. Each image is checked against the one put
    // builds for the same name and number.
    ASSERT_EQ(rd_rec(&d, h, 0, 0, 0, i == 0 ? RM_FIRST : RM_NEXT, nullptr, 0, 0), 0);
    std::string got = image(d);
    put(&d, noms[i], i + 1);
    EXPECT_EQ(got, image(d));
  }
  EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, RM_NEXT, nullptr, 0, 0), kTabNotFound);
  // The server's error comes back with its own text.
  raz_err();
  // The error text comes from the server, so err_name is the server's own "rd_tiv".
  EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, RM_LAST, nullptr, 0, 0), -E_NOTAVAIL);
  EXPECT_STREQ(err_name(), "rd_tiv");
  // Writing into a table open for reading only.
  raz_err();
  EXPECT_EQ(wr_rec(&d, h, 8), -E_ACCESS);
  // Key 2 is above the table's bound keys. RM_EQ with no key value is refused before a request.
  EXPECT_EQ(rd_rec(&d, h, 2, 0, 0, RM_FIRST, nullptr, 0, 0), -E_NOKEY);
  EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, RM_EQ, nullptr, 0, 0), -E_INVALID);
  cls_rec(&d, h);
}

TEST_F(Tables, StatusesOfRequestsAreCountedWhileStatisticsAreOn) {
  write("ART.fde", art().bytes());
  write("ART.dat", std::string(4, '\0'));
  FilDesc d;
  int h = open(&d, "ART", 12);
  ASSERT_GE(h, 1) << err_name();
  fsrstat_clear();
  fsrstat_set(true);
  for (int i = 0; i < 3; i++) {
    put(&d, "AB", i);
    ASSERT_EQ(wr_rec(&d, h, 12), 0);
  }
  fsrstat_set(false);
  ASSERT_EQ(cls_rec(&d, h), 0);
  h = open(&d, "ART", 8);
  ASSERT_GE(h, 1) << err_name();
  // The close and the reopen ran with statistics off, so only the three inserts were counted.
  EXPECT_EQ(fsrstat_block().requests, 3) << "counted while off";
  fsrstat_set(true);
  for (int i = 0; i < 3; i++) EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, i == 0 ? RM_FIRST : RM_NEXT, nullptr, 0, 0), 0);
  EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, RM_NEXT, nullptr, 0, 0), kTabNotFound);
  EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, RM_LAST, nullptr, 0, 0), -E_NOTAVAIL);  // its text is no request of its own
  raz_err();
  fsrstat_set(false);
  cls_rec(&d, h);
  const FsrStats& s = fsrstat_block();
  // 8 = 3 inserts + 3 found reads + 1 not-found + 1 error. The error's text fetch adds no request.
  // Found: 6 = 3 inserts + 3 reads.
  EXPECT_EQ(s.requests, 8);
  EXPECT_EQ(s.status[kTabFound], 6);
  EXPECT_EQ(s.status[kTabNotFound], 1);
  EXPECT_EQ(s.errors, 1);
  fsrstat_clear();
}

TEST_F(Tables, ServerTablesNeedTheirServer) {
  struct Case {
    int kind;
    const char* program;
  } cases[] = {{TK_ORACLE, "stmora"}, {TK_ODBC, "stmodbc"}, {TK_UDB, "stmudb"}};
  for (const auto& c : cases) {
    raz_err();
    // These kinds need a server process. Without a connector that serves them, fsrcon fails with
    // E_SYSTEM named by the server program.
    EXPECT_EQ(fsrcon(c.kind, ""), -E_SYSTEM);
    EXPECT_STREQ(err_name(), c.program);
  }
  raz_err();
  // A binary table is served in process only on the session's own server.
  EXPECT_EQ(fsrcon(TK_BINARY, "host"), -E_SYSTEM);  // a binary table on another host
  EXPECT_STREQ(err_name(), "stmcis");
  EXPECT_EQ(fsrcon(-1, "x"), -E_BOUNDS);
}

TEST_F(Tables, SystemCommandTable) {
  FilDesc d{};
  d.kind = TK_SYSCMD;
  // The table's name is the shell command. Each output line becomes a record, its words the fields
  // in order: "a  b" gives a|b with the third field empty.
  std::snprintf(d.name, sizeof d.name, "%s", "printf 'a  b\\nc d'");
  FldDesc f[3] = {};
  for (int i = 0; i < 3; i++) {
    f[i].offset = 255 * i;
    f[i].type = VT_TEXT8;
    f[i].size = 255;
    f[i].dim = 1;
    std::snprintf(f[i].name, sizeof f[i].name, "F%d", i + 1);
  }
  d.fields = f;
  d.nfields = 3;
  // Three 255-byte text fields at offsets 0, 255 and 510.
  d.reclen = 765;
  uint8_t rec[765];
  d.recbuf = rec;
  d.conn = static_cast<int16_t>(fsrcon(TK_SYSCMD, ""));
  ASSERT_GE(d.conn, 0);
  int h = fsropn(&d, 0, nullptr);
  ASSERT_GE(h, 1) << err_name();
  auto field = [&](int k) { return std::string(reinterpret_cast<char*>(rec + 255 * k)); };
  ASSERT_EQ(rd_rec(&d, h, 0, 0, 0, RM_FIRST, nullptr, 0, 0), 0);
  EXPECT_EQ(field(0) + "|" + field(1) + "|" + field(2), "a|b|");
  ASSERT_EQ(rd_rec(&d, h, 0, 0, 0, RM_NEXT, nullptr, 0, 0), 0);
  EXPECT_EQ(field(0) + "|" + field(1) + "|" + field(2), "c|d|");
  EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, RM_NEXT, nullptr, 0, 0), kTabNotFound);
  ASSERT_EQ(rd_rec(&d, h, 0, 0, 0, RM_LAST, nullptr, 0, 0), 0);
  EXPECT_EQ(field(0), "c");
  int32_t n = 0;
  // Counting is refused for this table kind, named "nbrecord".
  EXPECT_EQ(nb_rec(&d, h, 0, &n), -E_INVALID);
  EXPECT_STREQ(err_name(), "nbrecord");
  cls_rec(&d, h);
}

TEST_F(Tables, VirtualTableOverVariables) {
  int cls = new_class("V2", 1, 1024, 16, 1);
  for (const char* name : {"A", "B", "C"}) int_array(cls, name, 10, 0);
  VarDesc* v[3];
  for (int i = 0; i < 3; i++) fnd_var(cls, std::string(1, static_cast<char>('A' + i)).c_str(), &v[i]);
  for (int16_t i = 0; i < 10; i++)
    for (int k = 0; k < 3; k++) put_int(v[k], {i}, 100 * k + (k == 1 ? 9 - i : i));
  ArgRec args[4] = {};
  for (int k = 0; k < 3; k++) {
    args[k].mode = kArgByRef;
    args[k].desc = v[k];
    args[k].ndims = 1;
  }
  int handle = vtb_put(args);
  ASSERT_GE(handle, 1);
  FilDesc d{};
  d.kind = TK_VIRTUAL;
  FldDesc f[3] = {};
  for (int i = 0; i < 3; i++) {
    f[i].offset = 4 * i;
    f[i].type = VT_INT;
    f[i].dim = 1;
    std::snprintf(f[i].name, sizeof f[i].name, "%c", 'A' + i);
  }
  d.fields = f;
  d.nfields = 3;
  // Three 4-byte integer fields, one per variable, at offsets 0, 4 and 8.
  d.reclen = 12;
  uint8_t rec[12];
  d.recbuf = rec;
  d.conn = static_cast<int16_t>(fsrcon(TK_VIRTUAL, ""));
  char number[8];
  std::snprintf(number, sizeof number, "%d", handle);
  int h = fsropn(&d, 0, number);
  ASSERT_GE(h, 1) << err_name();
  ASSERT_EQ(rd_rec(&d, h, 0, 0, 0, RM_LAST, nullptr, 0, 0), 0);
  EXPECT_EQ(wire_get32(rec), 9);
  EXPECT_EQ(rd_rec(&d, h, 0, 0, 0, RM_NEXT, nullptr, 0, 0), kTabNotFound);
  ASSERT_EQ(rd_rec(&d, h, 0, 0, 0, RM_FIRST, nullptr, 0, 0), 0);
  // The table reads the variables at each request, so a change made between reads shows in the
  // next record.
  put_int(v[0], {1}, 77);  // seen by the next read
  ASSERT_EQ(rd_rec(&d, h, 0, 0, 0, RM_NEXT, nullptr, 0, 0), 0);
  EXPECT_EQ(wire_get32(rec), 77);

  // A key on B, descending: B holds 109 - i, so First is record 0.
  CodeUnit u{};
  u.zone = zone_;
  ini_ctx(&u);
  // Field node at offset 4 (B) of server handle h, wrapped in a descending node. snd_keys sends it
  // as one key and returns the server's key number in ids[0].
  int field = newep(&u, ND_FIELD, h, 4, 0, VT_INT, 0);
  int desc = newep(&u, ND_DESC, 0, field, 0, 0, 0);
  ASSERT_GT(desc, 0);
  int roots[1] = {desc};
  uint8_t ids[1] = {};
  int slot = snd_keys(&d, h, &u, roots, 1, ids);
  ASSERT_GE(slot, 1) << err_name();
  FilKey key{};
  key.srvkey = ids[0];
  key.nparts = 1;
  // Binds the server key as client key 1, so rd_rec may pass key 1 (nbind 1).
  d.keyptr[1] = &key;
  d.nbind = 1;
  ASSERT_EQ(rd_rec(&d, h, 1, 0, 0, RM_FIRST, nullptr, 0, 0), 0);
  // Descending B puts record 0 (109) first and record 9 (100) last.
  EXPECT_EQ(wire_get32(rec + 4), 109);
  ASSERT_EQ(rd_rec(&d, h, 1, 0, 0, RM_LAST, nullptr, 0, 0), 0);
  EXPECT_EQ(wire_get32(rec + 4), 100);
  cls_rec(&d, h);
}

TEST_F(Tables, VirtualTableRefusesUnequalCountsAndUnknownHandles) {
  int cls = new_class("V2", 1, 1024, 16, 1);
  int_array(cls, "A", 10, 0);
  // B has 11 elements against A's 10, so the open is refused with E_NINDEX named by B's element
  // beyond the common count, "B(10)".
  int_array(cls, "B", 11, 0);
  VarDesc *a, *b;
  fnd_var(cls, "A", &a);
  fnd_var(cls, "B", &b);
  ArgRec args[3] = {};
  args[0].mode = args[1].mode = kArgByRef;
  args[0].desc = a;
  args[1].desc = b;
  int handle = vtb_put(args);
  FilDesc d{};
  d.kind = TK_VIRTUAL;
  FldDesc f[1] = {};
  f[0].type = VT_INT;
  f[0].dim = 2;
  d.fields = f;
  d.nfields = 1;
  d.reclen = 8;
  d.conn = static_cast<int16_t>(fsrcon(TK_VIRTUAL, ""));
  char number[8];
  std::snprintf(number, sizeof number, "%d", handle);
  raz_err();
  EXPECT_EQ(fsropn(&d, 0, number), -E_NINDEX);
  EXPECT_STREQ(err_name(), "B(10)");
  raz_err();
  EXPECT_EQ(fsropn(&d, 0, number), -E_INVALID);  // the list was taken
  EXPECT_STREQ(err_name(), "vtbopen");
}

// While TMRTRS was set at start-up (any value, even empty), a statement's
// position becomes the origin text: its unit's name and its line; a name
// too long for the text's 255 characters is cut so that "(12)" still
// fits (255 - 13, room for any line). Unset, nothing is written.
TEST(OriginText, IsTheStatementsPositionWhileTheTraceIsOn) {
  struct Case {
    const char* setting;  // TMRTRS, null when unset
    std::string name;
    std::string want;
  } cases[] = {
      {"1", "@APP.TRT/MENU$tmr", "@APP.TRT/MENU$tmr(12)"},
      {"", std::string(255, 'P'), std::string(242, 'P') + "(12)"},
      {nullptr, "MENU", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UnitAssembler a(c.name.c_str());
    a.ins(ST_THEN);
    a.line(12);
    int i = a.ins(ST_THEN);
    CodeUnit* u = a.finish();
    // Sets the trace flag only for a non-null setting and clears the origin. With the null case,
    // fsr_pos writes nothing and the origin stays empty.
    fsrtrs(c.setting);
    fsr_pos(u, i);
    EXPECT_EQ(fsr_origin(), c.want);
  }
}

}  // namespace
}  // namespace tmr
