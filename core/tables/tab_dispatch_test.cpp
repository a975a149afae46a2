// tab_dispatch_test.cpp - every connection and table command through the
// request reader and the driver table: a recording driver registered for
// one kind notes the arguments each operation receives, in order; each row
// sends one request (body and stream blocks) and checks that note and the
// answer bytes. The table runs twice: in process (memory channel, srv_cb
// as after-send callback) and against a forked server loop over a socket
// pair (r_msg, then tab_dsp until -1).
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/tables/tables.h"
#include "core/units/units.h"
#include "core/wire/channel_testkit.h"
#include "core/wire/wire.h"

namespace tmr {
namespace {

using Bytes = std::vector<uint8_t>;

// ---- the recording driver ----

std::string g_log;
// Return value of each driver slot, indexed by slot number. set_results sets every slot to 5 and
// then applies the row's overrides. In the forked server these values come from the control
// message instead.
int g_result[kDrvSlots];
int g_logfd = -1;  // forked server: where each request's note goes

// Overloads of put render one driver argument into the note, chosen by the argument's type.
// Integers print in decimal and C strings print between single quotes.
void put(std::string& s, int v) { s += std::to_string(v); }
void put(std::string& s, const char* v) { s += "'" + std::string(v) + "'"; }
// A writable char area is filled with "TXT" and noted as &S. The error text row expects that text
// back in its answer: status 5, length 3, then T X T.
void put(std::string& s, char* area) {
  std::strcpy(area, "TXT");
  s += "&S";
}
// A key value prints as seven dotted hex bytes, and null prints as "-". For example, kv42 after
// kv_key0(…, 42) prints as 01.2e.04.00.00.00.2a, where the last byte 2a is 42.
void put(std::string& s, const uint8_t* p) {
  if (p == nullptr) {
    s += "-";
    return;
  }
  char b[4];
  for (int i = 0; i < 7; ++i) {
    std::snprintf(b, sizeof b, i == 0 ? "%02x" : ".%02x", p[i]);
    s += b;
  }
}
// The key out area gets 10, 11, … in each of its kKeyParts bytes. The declare keys row, with two
// roots, expects the slot result 3 followed by 10 and 11.
void put(std::string& s, uint8_t* out) {
  for (int i = 0; i < kKeyParts; ++i) out[i] = static_cast<uint8_t>(10 + i);
  s += "&K";
}
// Writes 0x01020304 into the long out area. Rows whose note shows &L expect 5 followed by 1, 2, 3,
// 4, which is that value in the order the answer carries it.
void put(std::string& s, int32_t* out) {
  *out = 0x01020304;
  s += "&L";
}
// The uploaded unit shows in the note as "U" plus its exp.count, which is U2 for g_up. A null unit
// shows as U-1.
void put(std::string& s, CodeUnit* u) {
  s += "U" + std::to_string(u != nullptr ? u->exp.count : -1);
}
void put(std::string& s, DrvAnsList*) { s += "&A"; }
// Reads only the first two entries of the int16 array. For example, the create index row's
// {0x0102, -1} prints as 258/-1.
void put(std::string& s, const int16_t* n) {
  s += std::to_string(n[0]) + "/" + std::to_string(n[1]);
}
// Copies each char16_t as one narrow char until the zero terminator, and writes '' for null. This
// is enough for the ASCII SQL text the rows send.
void put(std::string& s, const char16_t* t) {
  s += "'";
  for (; t != nullptr && *t != 0; ++t) s += static_cast<char>(*t);
  s += "'";
}
// The three words 0x0A, 0x0B and 0x0C written here appear after the slot result 3 in the describe
// SQL row's answer.
void put(std::string& s, uint16_t* out) {
  out[0] = 0x0A;
  out[1] = 0x0B;
  out[2] = 0x0C;
  s += "&W";
}
// Flattens the open block into one note: the header numbers, then name@offset for each field, then
// name:parts:offsets for each key, then the SQL text. The open row's note shows the key's two
// parts as the offsets 0 and 4 of F1 and F2.
void put(std::string& s, DrvOpenBlock* b) {
  char buf[1024];
  std::snprintf(buf, sizeof buf, "open{%d,'%s','%s','%s',%d,%d,%d", b->flags,
                b->name, b->abbr, b->path, b->nfields, b->nkeys, b->reclen);
  s += buf;
  for (int i = 0; i < b->nfields; ++i)
    s += "," + std::string(b->fields[i].name) + "@" +
         std::to_string(b->fields[i].offset);
  for (int i = 0; i < b->nkeys; ++i) {
    s += "," + std::string(b->keys[i].name) + ":" +
         std::to_string(b->keys[i].nparts) + ":";
    for (int j = 0; j < b->keys[i].nparts; ++j)
      s += (j ? "/" : "") + std::to_string(b->keys[i].off[j]);
  }
  s += ",";
  put(s, static_cast<const char16_t*>(b->sql));
  s += "}";
}

// Recorder<S, F> is instantiated once per slot S with that slot's driver signature. Each slot's
// function therefore knows its own number and receives exactly the argument types the dispatcher
// passes.
template <int S, typename F> struct Recorder;
template <int S, typename... A> struct Recorder<S, int (*)(A...)> {
  // The fold calls put on every argument from left to right, so the side effects on out areas
  // happen before the note is stored.
  static int fn(A... a) {
    std::vector<std::string> args;
    (
        [&] {
          std::string one;
          put(one, a);
          args.push_back(one);
        }(),
        ...);
    // The zone handed to 35 and 45 differs from run to run: not noted.
    size_t from = (S == DRV_EXECSQL || S == DRV_DESCSQL) ? 1 : 0;
    // The note has the form "slot(arg,arg,…)". Each call replaces g_log, so a body carrying two
    // requests leaves only the last request's note.
    std::string s = std::to_string(S) + "(";
    for (size_t i = from; i < args.size(); ++i)
      s += (i > from ? "," : "") + args[i];
    g_log = s + ")";
    // The return value becomes the operation's result. Most rows see 5, which comes back as their
    // status byte.
    return g_result[S];
  }
};

// Puts one Recorder function into every slot from 0 to kDrvSlots-1, cast to the generic DrvFn
// type.
template <size_t... I>
void fill_ops(DrvFn* ops, std::index_sequence<I...>) {
  ((ops[I] = reinterpret_cast<DrvFn>(
        &Recorder<static_cast<int>(I),
                  typename DrvSig<static_cast<int>(I)>::type>::fn)),
   ...);
}

// ---- rows ----

struct Row {
  // Used as the SCOPED_TRACE label, so a failing check names its row.
  const char* name;
  int table;  // 0 connection level, 1 table h, else that code
  std::function<int(TabBody*)> body;
  std::function<void(int chan)> blocks; // stream blocks, or null
  std::string log;                      // note of the operation ("" none)
  Bytes answer;
  // Pairs of slot and return value that override the default 5 for this row only. For example,
  // {DRV_LOCKTAB, -20} makes lock table answer 0xEC, which is 256 - 20.
  std::vector<std::pair<int, int>> results;  // slot results for the row
};

// The eight bytes SetUp copies into the table's record buffer. Read answers return them after the
// status byte.
const Bytes kRec = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'};

// Joins byte vectors in order, used to build an expected answer from status, record and trailing
// bytes.
Bytes dispatch_cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A two-node unit to upload and its size table.
struct Upload {
  CodeUnit u{};
  uint8_t sizes[kSecTable]{};
  // Builds a unit of two nodes in a fresh zone, then computes its section size table into sizes.
  // The rows pass sizes as S in their request bodies.
  void make() {
    u.zone = tmg_new(nullptr, nullptr);
    ini_ctx(&u);
    newep(&u, 302, stfint(&u, 5), 0, 0, 302, 0);
    newep(&u, 256, 0, 1, 0, 302, 0);
    int largest = 0;
    ASSERT_EQ(sec_siz(&u, sizes, &largest), 0);
  }
  // Streams the unit after the request message as its blocks. The work buffer is 256 bytes.
  void send(int chan) {
    uint8_t work[256];
    ASSERT_EQ(snd_sec(chan, sizes, &u, work, sizeof work), 0);
  }
};

// Rebuilt in each SetUp, so every test uploads a unit from a clean zone.
Upload g_up;

// Builds the table of rows for table handle h. Every table-level note starts with h, since the
// dispatcher passes the handle first.
std::vector<Row> rows(int h) {
  const std::string H = std::to_string(h);
  auto up = [](int c) { g_up.send(c); };
  // Lambdas capture this pointer by value. It points into the global g_up, so it stays valid while
  // the rows run.
  const uint8_t* S = g_up.sizes;
  // Static because it is filled once per rows() call and read later by the read and range lambdas.
  // kvs is its printed form.
  static uint8_t kv42[kKeyValSize];
  kv_key0(kv42, 42);
  const std::string kvs = "01.2e.04.00.00.00.2a";
  return {
      // Connection level.
      {"open database", 0,
       [](TabBody* b) { return tab_opendb(b, 2, 7, 0x100, "APP"); }, nullptr,
       "1(0,7,256,'APP')", {5}, {}},
      {"open table", 0,
       [](TabBody* b) {
         // The streamed descriptor blocks below must match the 2 fields and 1 key this request
         // announces.
         return tab_open(b, 2, kOpenSql, "12", "CLI", "dir", 2, 1, 8);
       },
       [](int c) {
         FldDesc f[2]{};
         f[0].type = VT_INT;
         f[0].dim = 1;
         std::strcpy(f[0].name, "F1");
         f[1].offset = 4;
         f[1].type = VT_TEXT8;
         f[1].size = 4;
         f[1].dim = 1;
         std::strcpy(f[1].name, "F2");
         FilKey k{};
         std::strcpy(k.name, "K1");
         k.nparts = 2;
         k.field[0] = 1;
         k.field[1] = 2;
         const FilKey* keys[1] = {&k};
         // The field descriptors go first, then the key descriptors, then the SQL text block, in
         // the order the server reads them. The SQL's two lines reach the driver joined as 'SELECT
         // *'.
         ASSERT_EQ(snd_descs(c, f, 2, keys, 1), 0);
         const char16_t* lines[2] = {u"SELECT ", u"*"};
         ASSERT_EQ(snd_sqlblk(c, lines, 2), 0);
       },
       "2(0,open{16,'12','CLI','dir',2,1,8,F1@0,F2@4,K1:2:0/4,'SELECT *'})",
       {0, 9}, {{DRV_OPEN, 9}}},
      {"begin", 0, [](TabBody* b) { return tab_cmd(b, 2, TC_BEGIN); },
       nullptr, "3(0)", {5}, {}},
      {"commit", 0, [](TabBody* b) { return tab_cmd(b, 2, TC_COMMIT); },
       nullptr, "4(0)", {5}, {}},
      {"rollback", 0,
       [](TabBody* b) { return tab_cmd(b, 2, TC_ROLLBACK); }, nullptr, "5(0)",
       {5}, {}},
      {"drop", 0, [](TabBody* b) { return tab_drop(b, 2, 1, "T"); },
       nullptr, "6(0,1,'T')", {5}, {}},
      {"exists", 0, [](TabBody* b) { return tab_exists(b, 2, "T", "P"); },
       nullptr, "7(0,'T','P')", {5}, {}},
      {"create", 0,
       [S](TabBody* b) {
         // The note lists the arguments in the order the driver slot takes them, not the order
         // given here. For example, 4 and 5 are noted last and fourth from last.
         return tab_create(b, 2, TC_CREATE, "S1", "S2", "S3", 4, 5, 6, 7, 8, S);
       },
       up, "9('S1','S3',U2,6,7,8,4,'S2',5)", {5}, {}},
      {"error text", 0, [](TabBody* b) { return tab_cmd(b, 2, TC_ERRTEXT); },
       nullptr, "10(0,&S)", {5, 3, 'T', 'X', 'T'}, {}},
      {"formula clean-up", 0,
       [](TabBody* b) { return tab_cmd(b, 2, TC_FRMCLEAN); }, nullptr, "11(0)",
       {5}, {}},
      {"rename", 0,
       [](TabBody* b) { return tab_rename(b, 2, 1, "A", "B", "C"); }, nullptr,
       "12(0,1,'A','B','C')", {5}, {}},
      {"execute SQL", 0,
       [](TabBody* b) { return tab_cmd(b, 2, TC_EXECSQL); },
       [](int c) {
         // Two lines reach slot 35 as one string, 'SELECT'. The zone argument is dropped from the
         // note, as Recorder does for this slot.
         const char16_t* lines[2] = {u"SEL", u"ECT"};
         ASSERT_EQ(snd_sqlblk(c, lines, 2), 0);
       },
       "35('SELECT')", {5}, {}},
      {"trace (silent)", 0,
       [](TabBody* b) { return tab_dir(b, 2, TC_TRACE, "/tmp"); }, nullptr,
       "36(0,'/tmp')", {}, {}},
      {"log (silent)", 0,
       [](TabBody* b) { return tab_dir(b, 2, TC_LOG, "/l"); }, nullptr,
       "37(0,'/l')", {}, {}},
      {"describe SQL", 0,
       [](TabBody* b) { return tab_cmd(b, 2, TC_DESCSQL); },
       [](int c) {
         const char16_t* lines[1] = {u"D"};
         ASSERT_EQ(snd_sqlblk(c, lines, 1), 0);
       },
       "45('D',&W)", {0, 0, 3, 0, 0x0A, 0, 0x0B, 0, 0x0C}, {{DRV_DESCSQL, 3}}},
      {"grants for procedures", 0,
       [S](TabBody* b) {
         // The empty "" is noted as '' and the unit as U2.
         return tab_create(b, 2, TC_GRANTPRC, "T", "", "V", 1, 0, 0, 0, 9, S);
       },
       up, "49('T','V',U2,0,0,9,1,'',0)", {5}, {}},
      {"byte 18 reaches slot 0 (silent)", 0,
       [](TabBody* b) { return tab_cmd(b, 2, 18); }, nullptr, "0(0,18)", {},
       {}},
      {"empty text (count 1)", 0,
       [](TabBody* b) {
         // Writes a raw body after the command header to check how an empty text is decoded. The
         // note shows an empty first string and 'x' as the second.
         tab_begin(b, 2, TC_EXISTS);
         const uint8_t t[] = {0, 1, 0, 0, 0, 3, 0, 1, 'x'};
         return tab_raw(b, t, sizeof t);
       },
       nullptr, "7(0,'','x')", {5}, {}},
      {"connection byte 20 is no command", 0,
       [](TabBody* b) { return tab_cmd(b, 2, 20); }, nullptr, "", {0xE6}, {}},
      {"kind 9", 0, [](TabBody* b) { return tab_cmd(b, 9, TC_BEGIN); },
       nullptr, "", {0xE6}, {}},

      // Table level.
      {"read", 1,
       [](TabBody* b) {
         // The handle 0x0103 is noted as 259. The answer is status 0, the eight record bytes, then
         // four zero bytes.
         return tab_read(b, 2, 0x0103, 2, rd_mode(RM_EQ, kModeLock), kv42, 0,
                         "P(7)");
       },
       nullptr, "13(" + H + ",259,2,261," + kvs + ",&A,0,'P(7)')",
       dispatch_cat({{0}, kRec, {0, 0, 0, 0}}), {{DRV_READ, 0}}},
      {"read, status only", 1,
       [](TabBody* b) {
         // This read mode gets a status-only answer, {0}, with no record bytes, even though the
         // slot returns 0.
         return tab_read(b, 2, 1, 0, rd_mode(RM_FIRST, kModeExist), nullptr, 0,
                         "");
       },
       nullptr, "13(" + H + ",1,0,1024,-,&A,0,'')", {0}, {{DRV_READ, 0}}},
      {"read, not found", 1,
       [](TabBody* b) {
         // The slot result 4 is sent back as the whole answer, and no record follows.
         return tab_read(b, 2, 1, 0, RM_FIRST, nullptr, 0, "");
       },
       nullptr, "13(" + H + ",1,0,0,-,&A,0,'')", {4}, {{DRV_READ, 4}}},
      {"insert", 1, [](TabBody* b) { return tab_cmd(b, 2, TT_INSERT); },
       [](int c) { ASSERT_EQ(w_qraw(c, "abcdefgh", 8), 0); }, "14(" + H + ")",
       {3}, {{DRV_INSERT, 3}}},
      {"update", 1, [](TabBody* b) { return tab_cmd(b, 2, TT_UPDATE); },
       [](int c) { ASSERT_EQ(w_qraw(c, "ABCDEFGH", 8), 0); }, "15(" + H + ")",
       {5}, {}},
      {"delete", 1, [](TabBody* b) { return tab_cmd(b, 2, TT_DELETE); },
       nullptr, "16(" + H + ",&L)", {5, 1, 2, 3, 4}, {}},
      {"lock table", 1,
       [](TabBody* b) { return tab_cmd(b, 2, TT_LOCKTAB); }, nullptr,
       "17(" + H + ")", {5}, {}},
      {"unlock table", 1,
       [](TabBody* b) { return tab_cmd(b, 2, TT_UNLOCKTAB); }, nullptr,
       "18(" + H + ")", {5}, {}},
      {"next sequence value", 1,
       [](TabBody* b) { return tab_cmd(b, 2, TT_NEXTSEQ); }, nullptr,
       "19(" + H + ",&L)", {5, 1, 2, 3, 4}, {}},
      {"count", 1, [](TabBody* b) { return tab_cmd(b, 2, TT_COUNT); },
       nullptr, "20(" + H + ",&L)", {5, 1, 2, 3, 4}, {}},
      {"close (silent)", 1,
       [](TabBody* b) { return tab_cmd(b, 2, TT_CLOSE); }, nullptr,
       "21(" + H + ",9)", {}, {}},
      {"command 10", 1, [](TabBody* b) { return tab_cmd(b, 2, 10); },
       nullptr, "22(" + H + ",&L)", {5, 1, 2, 3, 4}, {}},
      {"reset", 1, [](TabBody* b) { return tab_cmd(b, 2, TT_RESET); },
       nullptr, "23(" + H + ")", {5}, {}},
      {"declare keys", 1,
       [S](TabBody* b) {
         // The roots are noted as a key value of seven bytes, 01.02 followed by zeros. The driver
         // writes n bytes into the out area.
         const int roots[2] = {1, 2};
         return tab_keydcl(b, 2, S, 2, 1, roots);
       },
       up, "24(" + H + ",U2,01.02.00.00.00.00.00,2,1,&K)", {3, 10, 11},
       {{DRV_KEYDCL, 3}}},
      {"attach formula", 1,
       [S](TabBody* b) { return tab_frmatt(b, 2, S, 300, 2); }, up,
       "25(" + H + ",U2,300,2)", {5}, {}},
      {"select keys", 1, [](TabBody* b) { return tab_keysel(b, 2, 4, 1); },
       nullptr, "26(" + H + ",4,1)", {5}, {}},
      {"link", 1,
       [S](TabBody* b) {
         // Each of the three int arrays is noted as a seven-byte area holding its two values
         // followed by zeros.
         const int hs[2] = {4, 5}, ks[2] = {1, 2}, rs[2] = {7, 8};
         return tab_link(b, 2, 2, S, hs, ks, rs);
       },
       up,
       "27(" + H +
           ",U2,2,04.05.00.00.00.00.00,01.02.00.00.00.00.00,07.08.00.00.00."
           "00.00)",
       {5}, {}},
      {"release keys", 1,
       [](TabBody* b) { return tab_byte(b, 2, TT_KEYREL, 3); }, nullptr,
       "28(" + H + ",3)", {5}, {}},
      {"detach formula", 1,
       [](TabBody* b) { return tab_byte(b, 2, TT_FRMDET, 1); }, nullptr,
       "29(" + H + ",1)", {5}, {}},
      {"update with assignments", 1,
       [S](TabBody* b) { return tab_writef(b, 2, 3, S); }, up,
       "30(" + H + ",U2,3,&L)", {5, 1, 2, 3, 4}, {}},
      {"read within a range", 1,
       [](TabBody* b) {
         // 0x01020304 is noted as 16909060. This row answers with slot result 2, the record, and
         // four zeros.
         return tab_range(b, 2, 2, 1, RM_GE, nullptr, kv42, 0, 0x01020304, "");
       },
       nullptr, "31(" + H + ",2,1,-," + kvs + ",7,0,&A,16909060,'')",
       dispatch_cat({{2}, kRec, {0, 0, 0, 0}}), {{DRV_SELECT, 2}}},
      {"create index", 1,
       [S](TabBody* b) {
         // 0x0304 is noted as 772, and the pair as 258/-1.
         const int nums[2] = {0x0102, -1};
         return tab_creidx(b, 2, 9, 0x0304, nums, 2, S);
       },
       up, "33(" + H + ",U2,772,258/-1,2,9)", {5}, {}},
      {"command 21 (silent)", 1, [](TabBody* b) { return tab_cmd(b, 2, 21); },
       nullptr, "32(" + H + ",21)", {}, {}},
      {"sequences and grants", 1,
       [](TabBody* b) { return tab_reseq(b, 2, "Q", 1, 2); }, nullptr,
       "34(" + H + ",'Q',1,2)", {5}, {}},
      {"column selection", 1,
       [S](TabBody* b) { return tab_cresel(b, 2, S, 6, 1, 0); }, up,
       "38(" + H + ",U2,6,128,0)", {5}, {}},
      {"end of selection", 1,
       [](TabBody* b) { return tab_byte(b, 2, TT_DELSEL, 1); }, nullptr,
       "39(" + H + ",1)", {5}, {}},
      {"drop index", 1,
       [S](TabBody* b) { return tab_dropidx(b, 2, TT_DROPIDX, 1, 2, S); }, up,
       "40(" + H + ",U2,2,1)", {5}, {}},
      {"command 26", 1,
       [](TabBody* b) {
         // Command 26 maps to slot 41 through tab_tableslot's cmd + 15, and its two strings are
         // noted in order.
         tab_begin(b, 2, 26);
         tab_s(b, "a");
         return tab_s(b, "b");
       },
       nullptr, "41(" + H + ",'a','b')", {5}, {}},
      {"unlink", 1,
       [](TabBody* b) { return tab_byte(b, 2, TT_UNLINK, 1); }, nullptr,
       "42(" + H + ",1)", {5}, {}},
      {"copy", 1, [](TabBody* b) { return tab_long(b, 2, TT_COPY, 7); },
       nullptr, "43(" + H + ",7,&L)", {5, 1, 2, 3, 4}, {}},
      {"duplicate check", 1,
       [S](TabBody* b) { return tab_dropidx(b, 2, TT_DUPCHK, 1, 2, S); }, up,
       "44(" + H + ",U2,2,1)", {5}, {}},
      {"command 30", 1,
       [](TabBody* b) {
         // Command 30 maps to slot 46 (cmd + 16). One byte and two longs are sent, and the note
         // shows 1, 2, 3.
         tab_begin(b, 2, 30);
         tab_b(b, 1);
         tab_l(b, 2);
         return tab_l(b, 3);
       },
       nullptr, "46(" + H + ",1,2,3)", {5}, {}},
      {"alter", 1, [S](TabBody* b) { return tab_alter(b, 2, 0x0A0B, S); },
       up, "47(" + H + ",U2,2571)", {5}, {}},
      {"count with formulas", 1,
       [](TabBody* b) { return tab_long(b, 2, TT_COUNTIF, 1); }, nullptr,
       "48(" + H + ",1,&L)", {5, 1, 2, 3, 4}, {}},

      // Errors and bodies of several requests.
      {"operation error as status", 1,
       [](TabBody* b) { return tab_cmd(b, 2, TT_LOCKTAB); }, nullptr,
       "17(" + H + ")", {0xEC}, {{DRV_LOCKTAB, -20}}},
      {"two requests, zero between", 1,
       [](TabBody* b) {
         // A zero byte between the two requests is skipped. Both requests answer 5, but only the
         // second request's note survives.
         tab_cmd(b, 2, TT_LOCKTAB);
         tab_b(b, 0);
         return tab_b(b, TT_UNLOCKTAB);
       },
       nullptr, "18(" + H + ")", {5, 5}, {}},
      {"two requests, no separator", 1,
       [](TabBody* b) {
         tab_cmd(b, 2, TT_LOCKTAB);
         return tab_b(b, TT_UNLOCKTAB);
       },
       nullptr, "18(" + H + ")", {5, 5}, {}},
      {"error, then the next request", 1,
       [](TabBody* b) {
         // The failing lock answers 0xEC. The dispatcher still reads and runs the unlock that
         // follows, which answers 5.
         tab_cmd(b, 2, TT_LOCKTAB);
         return tab_b(b, TT_UNLOCKTAB);
       },
       nullptr, "18(" + H + ")", {0xEC, 5}, {{DRV_LOCKTAB, -20}}},
      {"table byte 33 is no command", 1,
       [](TabBody* b) { return tab_cmd(b, 2, 33); }, nullptr, "", {0xE6}, {}},
      {"key value of 3 bytes", 1,
       [](TabBody* b) {
         // Raw read arguments with a key value three bytes long. The request is refused with 0xCE
         // before any driver slot is called, so the note stays "".
         tab_begin(b, 2, TT_READ);
         const uint8_t a[] = {0, 1, 1, 0, 5, 0, 3, 1, 2, 3, 0, 0, 0, 2, 0, 0};
         return tab_raw(b, a, sizeof a);
       },
       nullptr, "", {0xCE}, {}},
      {"text count past the body", 1,
       [](TabBody* b) {
         // The text count runs past the five body bytes, so the request is refused with 0xCE and
         // no slot is called.
         tab_begin(b, 2, 26);
         return tab_raw(b, "\x00\x09\x00\x01x", 5);
       },
       nullptr, "", {0xCE}, {}},
  };
}

// Rows on a handle that is not registered.
std::vector<Row> unknown_table_rows() {
  // Handle 200 is not registered. Read and update with assignments answer 0xEC without calling the
  // driver. Unlock reaches slot 18 with 200 anyway. These rows are run only in process.
  return {
      {"read, unknown table", 200,
       [](TabBody* b) { return tab_read(b, 2, 1, 0, RM_FIRST, nullptr, 0, ""); },
       nullptr, "", {0xEC}, {}},
      {"update with assignments, unknown table", 200,
       [](TabBody* b) { return tab_writef(b, 2, 3, g_up.sizes); },
       [](int c) { g_up.send(c); }, "", {0xEC}, {}},
      {"unlock, unknown table (not checked)", 200,
       [](TabBody* b) { return tab_cmd(b, 2, TT_UNLOCKTAB); }, nullptr,
       "18(200)", {5}, {}},
  };
}

// Kept apart so each test can run it last: after it the server returns -1 and, in the forked case,
// leaves its loop.
Row disconnect_row() {
  return {"disconnect (silent)", 0,
          [](TabBody* b) { return tab_cmd(b, 2, TC_DISCONNECT); }, nullptr,
          "8(0)", {}, {}};
}

// ---- fixture ----

class TabDispatch : public ::testing::Test {
 protected:
  // Order matters here: the memory system and errors are reset and the driver table is cleared
  // before the recording ops are registered. The upload and the table are built afterwards.
  void SetUp() override {
    tmg_test_begin();
    ASSERT_EQ(Ini_malloc(64 * 1024, kZoneBackSystem), 0);
    raz_err();
    drv_clear();
    DrvFn ops[kDrvSlots] = {};
    fill_ops(ops, std::make_index_sequence<kDrvSlots>{});
    fsrreg(TK_ORACLE, ops);
    g_up = Upload{};
    g_up.make();
    // The table's zone is created with purge_ok as its purge callback. The record buffer is 9
    // bytes, of which 8 are filled from kRec.
    zone_ = tmg_new(nullptr, purge_ok);
    t_ = static_cast<FsrTable*>(tmg_malloc(zone_, sizeof(FsrTable)));
    t_->zone = zone_;
    t_->reclen = 8;
    t_->rec = static_cast<uint8_t*>(tmg_malloc(zone_, 9));
    std::memcpy(t_->rec, kRec.data(), 8);
    // Registration returns the handle the table rows address. The check requires it to be
    // positive.
    h_ = tblreg(t_);
    ASSERT_GT(h_, 0);
  }
  void TearDown() override {
    // Unregisters before clearing the drivers and detaching the channel, then ends the memory
    // test.
    tblunr(t_);
    drv_clear();
    tab_setchn(-1);
    tmg_test_end();
  }

  // Rows without a driver call expect an empty note, so g_log is cleared before each row.
  static void set_results(const Row& r) {
    for (int& v : g_result) v = 5;
    for (auto [slot, v] : r.results) g_result[slot] = v;
    g_log.clear();
  }

  FsrTable* t_ = nullptr;
  ZoneHandle zone_ = 0;
  int h_ = 0;
};

// Sends one row's request on chan: message, blocks, then the in-process
// server (when the channel has one). Returns the server's result.
int send_row(int chan, const Row& r, int code) {
  // Builds the body first. The message is written before the row's blocks, because w_qraw queues
  // them behind the pending output.
  TabBody b;
  int n = r.body(&b);
  EXPECT_GT(n, 0) << r.name;
  EXPECT_EQ(w_msg(chan, code, b.n, b.b), 0);
  if (r.blocks) r.blocks(chan);
  // With the memory link this runs the in-process server. Its result is -1 after a disconnect.
  return run_srv(chan);
}

TEST_F(TabDispatch, EveryCommandInProcess) {
  testing::Link link(testing::Via::kMemory, srv_cb);
  tab_setchn(link.req);
  std::vector<Row> all = rows(h_);
  // The in-process run adds the unknown-handle rows and then the disconnect, which must come last.
  for (Row& r : unknown_table_rows()) all.push_back(r);
  all.push_back(disconnect_row());
  for (const Row& r : all) {
    SCOPED_TRACE(r.name);
    set_results(r);
    // Table 1 means the registered handle. Any other value, such as 0 or 200, is used as the
    // message code directly.
    int code = r.table == 1 ? h_ : r.table;
    int res = send_row(link.req, r, code);
    if (r.log == "8(0)") { EXPECT_EQ(res, -1); }
    EXPECT_EQ(g_log, r.log);
    Bytes got(r.answer.size());
    if (!got.empty()) {
      ASSERT_EQ(r_raw(link.req, got.data(), static_cast<int>(got.size())), 0);
    }
    EXPECT_EQ(got, r.answer);
    uint8_t extra = 0;
    // After the expected bytes the reply stream must be empty. The failed read leaves an error,
    // which raz_err clears for the next row.
    EXPECT_LT(r_byte(link.req, &extra), 0) << "answer longer than expected";
    raz_err();
  }
  // The insert landed in the table's record buffer, the update put it back.
  EXPECT_EQ(Bytes(t_->rec, t_->rec + 8), kRec);
}

// purge_ok(0) reports 1 outside dispatch and 0 while a driver operation runs, both through srv_cb
// and through a direct tab_dsp call.
TEST_F(TabDispatch, PurgeConsentIsClearedWhileDispatching) {
  testing::Link link(testing::Via::kMemory, srv_cb);
  tab_setchn(link.req);
  // A captureless lambda is needed to convert to a driver function pointer. A static is the only
  // way it can report back.
  static int seen = -1;
  DrvFn ops[kDrvSlots] = {};
  drv_put<DRV_BEGIN>(ops, [](int) {
    seen = purge_ok(0);
    return 0;
  });
  fsrreg(TK_TEXT, ops);
  EXPECT_EQ(purge_ok(0), 1);
  TabBody b;
  tab_cmd(&b, TK_TEXT, TC_BEGIN);
  // w_req sends the request and, through srv_cb, dispatches it before returning. So seen is
  // already set when it is checked below.
  ASSERT_EQ(w_req(link.req, 0, b.b, b.n), 0);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(purge_ok(0), 1);
  uint8_t st = 0xff;
  ASSERT_EQ(r_byte(link.req, &st), 0);
  EXPECT_EQ(st, 0);
  // A server process dispatches what it reads itself (no srv_cb): the
  // consent is cleared there too.
  seen = -1;
  // Code 0 is a connection-level dispatch of the same body, with no channel round trip.
  ASSERT_EQ(tab_dsp(0, b.b, b.n), 0);
  EXPECT_EQ(seen, 0);
  EXPECT_EQ(purge_ok(0), 1);
}

TEST_F(TabDispatch, EmptySlotsAnswerZeroOrNothing) {
  testing::Link link(testing::Via::kMemory, srv_cb);
  tab_setchn(link.req);
  TabBody b;
  // Kind 0 has no driver: a begin answers 0, a close answers nothing.
  tab_cmd(&b, TK_TEXT, TC_BEGIN);
  ASSERT_EQ(w_req(link.req, 0, b.b, b.n), 0);
  uint8_t st = 0xff;
  ASSERT_EQ(r_byte(link.req, &st), 0);
  EXPECT_EQ(st, 0);
  // The close is sent to the table handle with the same empty kind. The failed read shows no
  // status byte was written.
  tab_cmd(&b, TK_TEXT, TT_CLOSE);
  ASSERT_EQ(w_req(link.req, h_, b.b, b.n), 0);
  EXPECT_LT(r_byte(link.req, &st), 0);
  raz_err();
}

// ---- the same rows against a server in another process ----

struct ServerArgs {
  int chan;
  int logfd;
};

// Runs in the child. Returns 3 when a read fails, and 0 once tab_dsp reports -1 after the
// disconnect.
int server_loop(void* p) {
  ServerArgs* a = static_cast<ServerArgs*>(p);
  tab_setchn(a->chan);
  g_logfd = a->logfd;
  static uint8_t body[kMsgBodyMax + 1];
  for (;;) {
    int code = 0, len = 0;
    if (r_msg(a->chan, &code, &len, body, sizeof body) < 0) return 3;
    g_log.clear();
    // The client tells the results of the row in a first message.
    if (code == 0 && len >= 1 && body[0] == 0xFF) {
      // Each result byte is sign-extended through int8_t, so 0xEC sent for -20 comes back as -20.
      for (int s = 0; s < kDrvSlots; ++s) g_result[s] = static_cast<int8_t>(body[1 + s]);
      continue;
    }
    int r = tab_dsp(code, body, len);
    // Every dispatched request writes its note, even an empty one: a length byte followed by the
    // text. This keeps the parent's reads in step row by row.
    uint8_t n = static_cast<uint8_t>(g_log.size());
    sys_fd_write(g_logfd, &n, 1);
    sys_fd_write(g_logfd, g_log.data(), n);
    if (r == -1) return 0;
  }
}

// The same rows run over a Unix stream pair against a forked server. Notes travel back through a
// pipe because the child's g_log is not shared with the parent.
TEST_F(TabDispatch, EveryCommandAgainstAForkedServer) {
  testing::Link link(testing::Via::kUnixStream);
  int logp[2];
  ASSERT_EQ(sys_pipe(logp), 0);
  ServerArgs args{link.srv, logp[1]};
  int pid = sys_fork_call(server_loop, &args);
  ASSERT_GT(pid, 0);
  // The log pipe's write end belongs to the child now.
  sys_close(logp[1]);
  std::vector<Row> all = rows(h_);
  all.push_back(disconnect_row());
  for (const Row& r : all) {
    SCOPED_TRACE(r.name);
    set_results(r);
    // The control message is 0xFF followed by one byte per slot, sent with code 0 before each row.
    uint8_t res[1 + kDrvSlots] = {0xFF};
    for (int s = 0; s < kDrvSlots; ++s) res[1 + s] = static_cast<uint8_t>(g_result[s]);
    ASSERT_EQ(w_msg(link.req, 0, sizeof res, res), 0);
    send_row(link.req, r, r.table == 1 ? h_ : r.table);
    Bytes got(r.answer.size());
    if (!got.empty()) {
      ASSERT_EQ(r_raw(link.req, got.data(), static_cast<int>(got.size())), 0);
    }
    EXPECT_EQ(got, r.answer);
    uint8_t n = 0;
    // The note is read after the answer. Silent rows still have a length byte, possibly 0, so the
    // pipe stays aligned.
    ASSERT_EQ(sys_fd_read(logp[0], &n, 1), 0);
    std::string log(n, '\0');
    if (n > 0) { ASSERT_EQ(sys_fd_read(logp[0], log.data(), n), 0); }
    EXPECT_EQ(log, r.log);
  }
  // After the disconnect the server has left its loop, and nothing was
  // answered to the silent commands: the reply stream ends here.
  int status = -1;
  // Waits up to 5000 for the child. A return of 1 with status 0 means server_loop returned 0 after
  // the disconnect.
  ASSERT_EQ(sys_wait(pid, 5000, &status), 1);
  EXPECT_EQ(status, 0);
  uint8_t extra = 0;
  // A 50-wait read on the peer must end in the channel error rather than a byte, so nothing was
  // sent after the last expected answer.
  EXPECT_EQ(sys_read_wait(link.peer[0], &extra, 1, 50), -E_CHANNEL);
  sys_close(logp[0]);
  raz_err();
}

}  // namespace
}  // namespace tmr
