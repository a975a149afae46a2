// restructure_test.cpp - the restructuring engine on local binary tables
// with rows: what each change of description does to the rows, the
// refusals that keep them, and failures injected through a recording
// driver (the binary-table driver with its create, insert, rename and drop
// failing on their Nth call), after each of which the rows stay readable
// under the name the error reports.
#include <cstring>
#include <string>
#include <vector>

#include "data/table_client/table_client_testkit.h"
#include "data/local_tables/local_tables.h"
#include "data/table_open/table_open.h"
#include "data/table_slots/table_slots.h"
#include "devtools/restructure/restructure.h"
#include "devtools/table_desc/table_desc.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"

namespace tmr {
namespace {

// ---- the recording driver ---------------------------------------------------

struct Recorder {
  DrvFn saved[kDrvSlots];
  int calls[kDrvSlots];
  int fail_at[kDrvSlots];   // 0: never, n: the nth call fails
  int fail_again[kDrvSlots];  // a second call that fails (0: none)
  int status_at[kDrvSlots]; // insert: the nth call answers 3 (duplicate)
  int lost_at;              // insert: the nth call answers 0, writes nothing
  int taken;                // exists: the first calls answer "exists"
  std::vector<std::string> log;
};
Recorder g_rec;

bool failing(int slot) {
  ++g_rec.calls[slot];
  return g_rec.fail_at[slot] == g_rec.calls[slot] || g_rec.fail_again[slot] == g_rec.calls[slot];
}

int rec_create(const char* s1, const char* s3, CodeUnit* u, int c, int d, int e, int a,
               const char* s2, int b) {
  g_rec.log.push_back(std::string("create ") + s1);
  if (failing(DRV_CREATE)) return seterr(E_ACCESS, "rec_create");
  return reinterpret_cast<OpTbl>(g_rec.saved[DRV_CREATE])(s1, s3, u, c, d, e, a, s2, b);
}
int rec_insert(int h) {
  if (failing(DRV_INSERT)) return seterr(E_ACCESS, "rec_insert");
  if (g_rec.status_at[DRV_INSERT] == g_rec.calls[DRV_INSERT]) return kTabDup;
  if (g_rec.lost_at == g_rec.calls[DRV_INSERT]) return 0;
  return reinterpret_cast<OpV>(g_rec.saved[DRV_INSERT])(h);
}
int rec_rename(int h, int b, const char* a, const char* n, const char* s3) {
  g_rec.log.push_back(std::string("rename ") + a + " " + n);
  if (failing(DRV_RENAME)) return seterr(E_ACCESS, "rec_rename");
  return reinterpret_cast<OpBSSS>(g_rec.saved[DRV_RENAME])(h, b, a, n, s3);
}
int rec_drop(int h, int b, const char* name) {
  g_rec.log.push_back(std::string("drop ") + name);
  if (failing(DRV_DROP)) return seterr(E_ACCESS, "rec_drop");
  return reinterpret_cast<OpBS>(g_rec.saved[DRV_DROP])(h, b, name);
}

int rec_exists(int h, const char* name, const char* path) {
  g_rec.log.push_back(std::string("exists ") + name);
  if (++g_rec.calls[DRV_EXISTS] <= g_rec.taken) return 6;
  return reinterpret_cast<OpSS>(g_rec.saved[DRV_EXISTS])(h, name, path);
}

void install_recorder() {
  std::memcpy(g_rec.saved, drv_row(TK_BINARY), sizeof g_rec.saved);
  std::memset(g_rec.calls, 0, sizeof g_rec.calls);
  std::memset(g_rec.fail_at, 0, sizeof g_rec.fail_at);
  std::memset(g_rec.fail_again, 0, sizeof g_rec.fail_again);
  std::memset(g_rec.status_at, 0, sizeof g_rec.status_at);
  g_rec.lost_at = 0;
  g_rec.taken = 0;
  g_rec.log.clear();
  DrvFn ops[kDrvSlots];
  std::memcpy(ops, g_rec.saved, sizeof ops);
  drv_put<DRV_CREATE>(ops, rec_create);
  drv_put<DRV_INSERT>(ops, rec_insert);
  drv_put<DRV_RENAME>(ops, rec_rename);
  drv_put<DRV_DROP>(ops, rec_drop);
  drv_put<DRV_EXISTS>(ops, rec_exists);
  fsrreg(TK_BINARY, ops);
}

// ---- sources ----------------------------------------------------------------

struct Field {
  std::string name;
  int code;       // type code (type - 299)
  std::string len;
};

std::string source(const std::vector<Field>& fields, const std::vector<std::string>& keys = {}) {
  std::string s = "#<TmrFL> @(#) 1.0.0.0 Articles\nART\n\n2\n" + std::to_string(fields.size()) + "\n";
  for (const Field& f : fields) s += f.name + "\t" + std::to_string(f.code) + "\t" + f.len + "\t1\t\n";
  s += std::to_string(keys.size()) + "\n";
  for (const std::string& k : keys) s += k + "\n";
  return s;
}

const std::vector<Field> kBase = {{"CODE", 3, "0"}, {"NOM", 7, "10"}};

class Restructure : public ClientTest {
 public:
  void SetUp() override {
    ClientTest::SetUp();
    ini_kw();
    fil_hooks();
    fld_set(1, "PARENT", "");
  }
  void TearDown() override {
    lib_fils(0, 1, -1, -1);
    drv_clear();
    ClientTest::TearDown();
  }

  std::string full(const char* table) {
    FileRef ref;
    EXPECT_GE(fn_build(ref, "FIL", table, "srf", "", "", nullptr), 0);
    char out[256];
    fn_nosfx(ref, out, sizeof out);
    return out;
  }

  // The table ART made from `src` by the engine, with these rows (CODE,
  // NOM).
  void make(const std::string& src, const std::vector<std::pair<int, std::string>>& rows) {
    ASSERT_EQ(validate(src), 0) << err_name();
    int slot = opn_filnam("ART", "", 0, nullptr);
    ASSERT_GT(slot, 0) << err_name();
    FilDesc* d = gt_fil(slot);
    for (const auto& row : rows) {
      std::memset(d->recbuf, 0, static_cast<size_t>(d->reclen));
      EvalTemp code, nom;
      code.v.type = VT_INT;
      code.v.integer = row.first;
      ASSERT_EQ(st_val(d->recbuf + d->fields[0].offset, d->fields[0].type, d->fields[0].size,
                       &code.v, 0), 0);
      val_text(&nom.v, 16);
      wst_seta(nom.v.text, row.second.c_str(), static_cast<int>(row.second.size()));
      nom.v.type = VT_LONGTEXT;
      ASSERT_EQ(st_val(d->recbuf + d->fields[1].offset, d->fields[1].type, d->fields[1].size,
                       &nom.v, 0), 0);
      ASSERT_EQ(wr_reco(slot), 0) << err_name();
    }
    lib_fils(slot, 1, -1, -1);
  }

  // Runs the engine on FIL/ART.srf = src against the current ART.fde.
  int validate(const std::string& src, int forced = 0) {
    write("ART.srf", src);
    raz_err();
    static SrfDesc s;
    static RsDesc nw, old;
    std::memset(&nw, 0, sizeof nw);
    std::memset(&old, 0, sizeof old);
    int r = rd_srf(&s, "ART", "", zone_);
    if (r < 0) return r;
    r = fil_fromfde(&nw.d, s.d, zone_);
    std::snprintf(nw.d.name, sizeof nw.d.name, "%s", s.name);
    nw.present = true;
    if (r >= 0) r = rs_connect(&nw);
    if (r >= 0 && !read("ART.fde").empty()) {
      r = rd_fde(&old.d, "ART", zone_);
      old.present = true;
      if (r >= 0) r = rs_connect(&old);
    }
    if (r < 0) return r;
    RsOptions opt;
    opt.forced = forced;
    auto fde = [](void* ctx, int tag, const char* suffix) {
      return wr_fde_as(static_cast<SrfDesc*>(ctx), tag, suffix);
    };
    return tab_rebuild(&nw, &old, nullptr, nullptr, &opt, fde, &s);
  }

  // Every row of `table` as "field=value;..." lines, in order.
  std::vector<std::string> rows(const char* table) {
    std::vector<std::string> out;
    int slot = opn_filnam(table, "", 0, nullptr);
    EXPECT_GT(slot, 0) << err_name();
    if (slot <= 0) return out;
    FilDesc* d = gt_fil(slot);
    for (int r = rd_reco1(slot, 0, 0, 0, RM_FIRST, nullptr, 0, 0); r == 0;
         r = rd_reco1(slot, 0, 0, 0, RM_NEXT, nullptr, 0, 0)) {
      std::string line;
      for (int i = 0; i < d->nfields; ++i) {
        EvalTemp v;
        EXPECT_EQ(ld_val(&v.v, d->recbuf + d->fields[i].offset, d->fields[i].type,
                         d->fields[i].size, 0), 0);
        line += std::string(d->fields[i].name) + "=" + testkit::value_text(v.v) + ";";
      }
      out.push_back(line);
    }
    lib_fils(slot, 1, -1, -1);
    return out;
  }

  // The files of FIL other than the table, its description and its source.
  std::vector<std::string> work_files() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/APP/FIL")) {
      std::string f = e.path().filename();
      if (f != "ART.dat" && f != "ART.fde" && f != "ART.srf") out.push_back(f);
    }
    return out;
  }

  // The files of FIL whose name starts with "F_" (work tables left over).
  std::vector<std::string> leftovers() {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(root_ + "/APP/FIL"))
      if (e.path().filename().string().rfind("F_", 0) == 0) out.push_back(e.path().filename());
    return out;
  }
};

const std::vector<std::pair<int, std::string>> kRows = {{1, "UN"}, {2, "DEUX"}, {3, "DEUX"}};
const std::vector<std::string> kKept = {"CODE=i:1;NOM=t:UN;", "CODE=i:2;NOM=t:DEUX;",
                                        "CODE=i:3;NOM=t:DEUX;"};

// Changes of description that keep the rows: each rebuilds the table and
// finds the rows, converted where a type changed.
TEST_F(Restructure, ChangesKeepRows) {
  struct Case {
    const char* what;
    std::vector<Field> fields;
    int forced;
    std::vector<std::string> want;
  } cases[] = {
      {"same description, forced", kBase, 1, kKept},
      {"field added at the end",
       {{"CODE", 3, "0"}, {"NOM", 7, "10"}, {"PRIX", 4, "8.2"}},
       0,
       {"CODE=i:1;NOM=t:UN;PRIX=d:0;", "CODE=i:2;NOM=t:DEUX;PRIX=d:0;",
        "CODE=i:3;NOM=t:DEUX;PRIX=d:0;"}},
      {"field renamed", {{"CODE", 3, "0"}, {"LIB", 7, "10"}}, 0,
       {"CODE=i:1;LIB=t:;", "CODE=i:2;LIB=t:;", "CODE=i:3;LIB=t:;"}},
      {"number to text", {{"CODE", 7, "5"}, {"NOM", 7, "10"}}, 0,
       {"CODE=t:1;NOM=t:UN;", "CODE=t:2;NOM=t:DEUX;", "CODE=t:3;NOM=t:DEUX;"}},
      {"text made longer", {{"CODE", 3, "0"}, {"NOM", 7, "20"}}, 0, kKept},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_ + "/APP/FIL");
    std::filesystem::create_directories(root_ + "/APP/FIL");
    make(source(kBase), kRows);
    ASSERT_EQ(validate(source(c.fields), c.forced), 0) << err_name();
    EXPECT_EQ(rows("ART"), c.want);
    EXPECT_TRUE(leftovers().empty());
  }
}

// Changes the rows cannot follow: the run fails naming the table, the old
// table, its rows and its description file stay as they were, and no work
// table is left.
TEST_F(Restructure, RefusalsKeepOldTable) {
  struct Case {
    const char* what;
    std::string src;
    int forced;
    int err;
    const char* name;
  } cases[] = {
      {"text that is no number", source({{"CODE", 3, "0"}, {"NOM", 3, "0"}}), 0, E_TYPE, "ART.NOM"},
      {"text cut", source({{"CODE", 3, "0"}, {"NOM", 7, "3"}}), 0, E_TYPE, "ART.NOM"},
      {"new unique key over duplicates", source(kBase, {"K2\t2\tNOM"}), 0, E_DUPKEY, "K2"},
      {"same, rebuilt", source(kBase, {"K2\t2\tNOM"}), 1, E_DUPKEY, "K2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_ + "/APP/FIL");
    std::filesystem::create_directories(root_ + "/APP/FIL");
    make(source(kBase), kRows);
    std::string fde = read("ART.fde");
    EXPECT_EQ(validate(c.src, c.forced), -c.err);
    EXPECT_NE(std::string(err_name()).find(c.name), std::string::npos) << err_name();
    EXPECT_EQ(read("ART.fde"), fde);
    EXPECT_EQ(rows("ART"), kKept);
    EXPECT_TRUE(leftovers().empty());
  }
}

// A table that exists without its description file is never created over.
TEST_F(Restructure, ExistingTableWithoutDescription) {
  make(source(kBase), kRows);
  std::string dat = read("ART.dat");
  std::filesystem::remove(root_ + "/APP/FIL/ART.fde");
  EXPECT_EQ(validate(source(kBase)), -E_TABEXISTS);
  EXPECT_EQ(read("ART.dat"), dat);
}

// Failures injected at each step of a rebuild: the run fails, and the
// rows are readable under the name the error reports (the table's own
// unless the rename back failed too).
TEST_F(Restructure, InjectedFailuresKeepRows) {
  struct Case {
    const char* what;
    int slot;
    int nth;
  } cases[] = {
      {"create of the work table", DRV_CREATE, 1},
      {"second row copied", DRV_INSERT, 2},
      {"rename of the work table over the table", DRV_RENAME, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_ + "/APP/FIL");
    std::filesystem::create_directories(root_ + "/APP/FIL");
    make(source(kBase), kRows);
    install_recorder();
    g_rec.fail_at[c.slot] = c.nth;
    int r = validate(source(kBase), 1);
    tiv_reg();
    EXPECT_LT(r, 0);
    std::string name = err_name();
    EXPECT_EQ(name.rfind(full("ART") + " (", 0), 0u) << name;
    EXPECT_EQ(rows("ART"), kKept);
    EXPECT_TRUE(leftovers().empty());
  }
}

// A row refused as a duplicate by the new table is counted, and a row the
// server answers for without keeping it is found by the counts: the run
// fails naming the table, and nothing of the old table is lost.
TEST_F(Restructure, RowsMissingFromNewTable) {
  struct Case {
    const char* what;
    int dup_at, lost_at, err;
  } cases[] = {{"duplicate", 2, 0, E_DUPKEY}, {"lost", 0, 2, E_INVALID}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_ + "/APP/FIL");
    std::filesystem::create_directories(root_ + "/APP/FIL");
    make(source(kBase), kRows);
    install_recorder();
    g_rec.status_at[DRV_INSERT] = c.dup_at;
    g_rec.lost_at = c.lost_at;
    EXPECT_EQ(validate(source(kBase), 1), -c.err);
    tiv_reg();
    EXPECT_EQ(std::string(err_name()).rfind(full("ART") + " (", 0), 0u) << err_name();
    EXPECT_EQ(rows("ART"), kKept);
    EXPECT_TRUE(leftovers().empty());
  }
}

// Truncate: the new empty table is made before the old one goes; a failing
// create or rename leaves the old table and its rows.
TEST_F(Restructure, Truncate) {
  struct Case {
    const char* what;
    int slot;  // failing operation (0: none)
    int nth;
  } cases[] = {{"done", 0, 0}, {"create fails", DRV_CREATE, 1}, {"rename fails", DRV_RENAME, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_ + "/APP/FIL");
    std::filesystem::create_directories(root_ + "/APP/FIL");
    make(source(kBase), kRows);
    std::string fde = read("ART.fde");
    install_recorder();
    if (c.slot != 0) g_rec.fail_at[c.slot] = c.nth;
    static SrfDesc s;
    static RsDesc nw;
    std::memset(&nw, 0, sizeof nw);
    ASSERT_EQ(rd_srf(&s, "ART", "", zone_), 0);
    ASSERT_EQ(fil_fromfde(&nw.d, s.d, zone_), 0);
    std::snprintf(nw.d.name, sizeof nw.d.name, "%s", s.name);
    ASSERT_EQ(rs_connect(&nw), 0);
    int r = tab_truncate(&nw, nullptr, 0);
    tiv_reg();
    EXPECT_EQ(read("ART.fde"), fde);
    EXPECT_TRUE(leftovers().empty());
    if (c.slot == 0) {
      EXPECT_EQ(r, 0) << err_name();
      EXPECT_TRUE(rows("ART").empty());
      continue;
    }
    EXPECT_LT(r, 0);
    EXPECT_EQ(std::string(err_name()).rfind(full("ART") + " (", 0), 0u) << err_name();
    EXPECT_EQ(rows("ART"), kKept);
  }
}

// Swap of a local table: the work table is created under a temporary
// name, then renamed over the table in one step (the table is never
// missing); no backup, nothing dropped.
TEST_F(Restructure, SwapOrder) {
  make(source(kBase), kRows);
  install_recorder();
  ASSERT_EQ(validate(source(kBase), 1), 0) << err_name();
  tiv_reg();
  std::vector<std::string> log;
  for (const std::string& l : g_rec.log)
    if (l.rfind("exists ", 0) != 0) log.push_back(l);
  std::string real = full("ART");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].rfind("create ", 0), 0u) << log[0];
  std::string work = log[0].substr(7);
  EXPECT_NE(work.find("F_ART"), std::string::npos) << work;
  EXPECT_EQ(log[1], "rename " + work + " " + real);
  EXPECT_EQ(rows("ART"), kKept);
}

// The swap of a table on a server (no journal there): the table is renamed
// aside to a backup, the work table renamed to its name, the backup
// dropped. A failing step leaves the old rows under the table's name
// (the work table dropped), or under the backup's when the rename back
// failed too; a failing drop of the backup comes after the swap is
// complete. The error names the table that holds the old rows.
TEST_F(Restructure, SwapOfATableOnAServer) {
  const std::vector<std::string> fresh = {"CODE=i:9;NOM=t:NEUF;"};
  struct Case {
    const char* what;
    bool old_exists;
    int slot, nth, again;  // the failing calls (slot 0: none)
    int result;            // 0, or the error
    bool complete;
    const char* named;     // "ART", "backup" or ""
    bool backup_left;      // the backup table is still there
  } cases[] = {
      {"done", true, 0, 0, 0, 0, true, "", false},
      {"no table yet", false, 0, 0, 0, 0, true, "", false},
      {"table renamed aside fails", true, DRV_RENAME, 1, 0, -E_ACCESS, false, "ART", false},
      {"work renamed over fails", true, DRV_RENAME, 2, 0, -E_ACCESS, false, "ART", false},
      {"the rename back fails too", true, DRV_RENAME, 2, 3, -E_ACCESS, false, "backup", true},
      {"drop of the backup fails", true, DRV_DROP, 1, 0, -E_ACCESS, true, "backup", true},
  };
  const std::string fil = root_ + "/APP/FIL/";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(root_ + "/APP/FIL");
    std::filesystem::create_directories(root_ + "/APP/FIL");
    // WRK: the work table with the new rows; ART the table with the old.
    make(source(kBase), {{9, "NEUF"}});
    std::filesystem::rename(fil + "ART.dat", fil + "WRK.dat");
    std::filesystem::copy_file(fil + "ART.fde", fil + "WRK.fde");
    if (c.old_exists) {
      std::filesystem::remove(fil + "ART.fde");
      make(source(kBase), kRows);
    }
    RsDesc r{};
    r.d.kind = TK_BINARY;
    ASSERT_EQ(rs_connect(&r), 0);
    install_recorder();
    if (c.slot != 0) {
      g_rec.fail_at[c.slot] = c.nth;
      g_rec.fail_again[c.slot] = c.again;
    }
    const std::string real = full("ART"), work = full("WRK");
    bool complete = !c.complete;
    char chosen[256] = {};
    EXPECT_EQ(rs_swap(&r, &r, work.c_str(), real.c_str(), c.old_exists, &complete, chosen), c.result);
    std::string named = err_name();
    tiv_reg();
    EXPECT_EQ(complete, c.complete);
    // The backup: the first rename's new name.
    std::string backup;
    if (c.old_exists && !g_rec.log.empty()) {
      std::string first;
      for (const std::string& l : g_rec.log)
        if (l.rfind("rename ", 0) == 0 && first.empty()) first = l;
      ASSERT_EQ(first.rfind("rename " + real + " ", 0), 0u) << first;
      backup = first.substr(8 + real.size());
      EXPECT_NE(backup.find("F_ART"), std::string::npos) << backup;
    }
    if (c.named[0] != '\0') {
      const std::string& who = std::string(c.named) == "ART" ? real : backup;
      EXPECT_EQ(named.rfind(who + " (", 0), 0u) << named;
    }
    if (c.result == 0) {
      std::vector<std::string> want = {"rename " + work + " " + real};
      if (c.old_exists) want = {"rename " + real + " " + backup, want[0], "drop " + backup};
      std::vector<std::string> log;
      for (const std::string& l : g_rec.log)
        if (l.rfind("exists ", 0) != 0) log.push_back(l);
      EXPECT_EQ(log, want);
    }
    EXPECT_EQ(!leftovers().empty(), c.backup_left) << testing::PrintToString(leftovers());
    EXPECT_EQ(std::filesystem::exists(fil + "WRK.dat"), std::string(c.named) == "backup" && !c.complete);
    // The new rows under the name once the swap is complete, else the old
    // ones where the error says.
    if (c.complete) {
      EXPECT_EQ(rows("ART"), fresh);
    } else if (std::string(c.named) == "ART") {
      EXPECT_EQ(rows("ART"), kKept);
    } else {
      const std::string base = backup.substr(backup.rfind('/') + 1);
      std::filesystem::copy_file(fil + "WRK.fde", fil + base + ".fde");
      EXPECT_EQ(rows(base.c_str()), kKept);
    }
  }
}

// A restructure stopped at each of its renames and removals in turn (the
// process ends there, as a kill would end it): after each stop the table
// keeps all its rows under its name, in its old form or its new one; a
// second run leaves the new form, every row, and no work file.
struct StopArgs {
  class Restructure* t;
  int skip;
  std::string src;
};
TEST_F(Restructure, StoppedAtEachRenameAndRemoval) {
  const std::vector<Field> added = {{"CODE", 3, "0"}, {"NOM", 7, "10"}, {"PRIX", 4, "8.2"}};
  const std::vector<std::string> want = {"CODE=i:1;NOM=t:UN;PRIX=d:0;",
                                         "CODE=i:2;NOM=t:DEUX;PRIX=d:0;",
                                         "CODE=i:3;NOM=t:DEUX;PRIX=d:0;"};
  int stops = 0;
  for (int skip = 0; skip < 200; ++skip) {
    SCOPED_TRACE(skip);
    std::filesystem::remove_all(root_ + "/APP/FIL");
    std::filesystem::create_directories(root_ + "/APP/FIL");
    make(source(kBase), kRows);
    StopArgs a{this, skip, source(added)};
    int pid = sys_fork_call(
        [](void* p) {
          auto* a = static_cast<StopArgs*>(p);
          sys_fault_stop(a->skip);
          return a->t->validate(a->src) < 0 ? 1 : 0;
        },
        &a);
    ASSERT_GT(pid, 0);
    int status = -1;
    ASSERT_EQ(sys_wait(pid, 60000, &status), 1);
    if (status == 0) break;  // ran to its end: every stop was made
    ASSERT_EQ(status, kFaultStopStatus);
    ++stops;
    std::vector<std::string> now = rows("ART");
    EXPECT_TRUE(now == kKept || now == want) << testing::PrintToString(now);
    ASSERT_EQ(validate(source(added)), 0) << err_name();
    EXPECT_EQ(rows("ART"), want);
    EXPECT_EQ(work_files(), std::vector<std::string>{});
  }
  EXPECT_GT(stops, 4);
}

// Temporary names: "F_" + the base name with "%", ".", "-" made "_" + six
// characters; a name the exists request finds taken is not used.
TEST_F(Restructure, TemporaryNames) {
  RsDesc r{};
  r.d.kind = TK_BINARY;
  ASSERT_EQ(rs_connect(&r), 0);
  char out[256];
  install_recorder();
  g_rec.taken = 2;
  ASSERT_EQ(rs_tmpname(&r, "ART", out), 0) << err_name();
  ASSERT_EQ(g_rec.log.size(), 3u);
  EXPECT_EQ(g_rec.log[2], std::string("exists ") + out);
  EXPECT_NE(g_rec.log[0], g_rec.log[2]);
  tiv_reg();
  ASSERT_EQ(rs_tmpname(&r, "A-B.C", out), 0) << err_name();
  EXPECT_EQ(std::string(out).substr(0, 7), "F_A_B_C");
  EXPECT_EQ(std::strlen(out), 13u);
  ASSERT_EQ(rs_tmpname(&r, full("ART").c_str(), out), 0);
  EXPECT_EQ(std::string(out).rfind(full("F_ART"), 0), 0u) << out;
}

// cmpfld and cmpkeys on descriptions read from sources.
TEST_F(Restructure, Compare) {
  auto desc = [&](const std::string& src, FilDesc* d) {
    static SrfDesc s;
    ASSERT_EQ(srf_parse(src.data(), src.size(), "T", zone_, &s), 0) << err_name();
    ASSERT_EQ(fil_fromfde(d, s.d, zone_), 0);
  };
  struct Case {
    std::vector<Field> fields;
    int result;
    int added;
  } cases[] = {
      {kBase, 0, 0},
      {{{"CODE", 3, "0"}, {"NOM", 7, "10"}, {"X", 1, "0"}}, 0, 1},
      {{{"CODE", 3, "0"}, {"NOM", 7, "10"}, {"B", 81, "20"}}, 1, 0},
      {{{"CODE", 3, "0"}, {"NOM", 7, "11"}}, 1, 0},
      {{{"CODE", 3, "0"}, {"LIB", 7, "10"}}, 1, 0},
      {{{"CODE", 7, "5"}, {"NOM", 7, "10"}}, 2, 0},
      {{{"CODE", 3, "0"}}, 1, 0},
  };
  FilDesc o{}, n{};
  desc(source(kBase), &o);
  for (const Case& c : cases) {
    desc(source(c.fields), &n);
    int added = -1;
    EXPECT_EQ(cmpfld(&n, &o, &added), c.result) << c.fields.back().name;
    EXPECT_EQ(added, c.added);
  }
  // A key whose only change is a character range is kept; a key whose
  // part or uniqueness changed is dropped and created; new and old ones
  // alone are created and dropped.
  desc(source(kBase, {"K1\t2\tCODE", "K2\t0\tNOM(1,5)", "K3\t0\tCODE+NOM", "K4\t0\tCODE"}), &o);
  desc(source(kBase, {"K1\t0\tCODE", "K2\t0\tNOM(1,8)", "K5\t0\tNOM", "K3\t0\tCODE-NOM"}), &n);
  bool create[kRsKeys], drop[kRsKeys];
  cmpkeys(&n, &o, create, drop);
  EXPECT_EQ(std::vector<bool>(create, create + 4), (std::vector<bool>{true, false, true, true}));
  EXPECT_EQ(std::vector<bool>(drop, drop + 4), (std::vector<bool>{true, false, true, true}));
}

// The configuration file: sections and the grant list.
TEST_F(Restructure, Configuration) {
  CfgFile cfg;
  EXPECT_EQ(rd_cfg("ART", &cfg), -E_NOTFOUND);
  raz_err();
  EXPECT_EQ(rs_grants(&cfg), (std::vector<std::string>{"LEVEL1", "PARENT"}));
  write("ART.cfg",
        "#<TmrC> x\n# comment\n\n$ART\n{\"TABLESPACE T1\"}\n{\"PCTFREE 5\"}\nEnd\n"
        "  $SECURITY\n{\"LEVEL3\"}\nEnd\n");
  ASSERT_EQ(rd_cfg("ART", &cfg), 0) << err_name();
  const auto* t = cfgnod(&cfg, "ART", TK_TEXT);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(*t, (std::vector<std::string>{"TABLESPACE T1", "PCTFREE 5"}));
  EXPECT_EQ(cfgnod(&cfg, "ART", TK_BINARY), nullptr);
  EXPECT_EQ(cfgnod(&cfg, "ART", TK_ORACLE), nullptr);
  EXPECT_EQ(rs_grants(&cfg), (std::vector<std::string>{"LEVEL3", "PARENT"}));
  const char* bad[] = {"#<TmrC> x\n{\"A\"}\n", "#<TmrC> x\n$A\n$B\nEnd\n",
                       "#<TmrC> x\n$A\n{\"A\"}\n$B\nEnd\n", "#<TmrC> x\n$A\n{\"A\"}\n"};
  for (const char* text : bad) {
    write("ART.cfg", text);
    raz_err();
    EXPECT_EQ(rd_cfg("ART", &cfg), -E_SYNTAX) << text;
  }
}

}  // namespace
}  // namespace tmr
