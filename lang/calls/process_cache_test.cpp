// process_cache_test.cpp - the process cache over compiled files and
// archives: hits, loads into free entries, eviction of unused processes
// only, the full cache, use counts beyond one byte, purges, resizing, the
// figures, the trace, and both loaders.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "lang/calls/process_cache_state.h"
#include "lang/calls/process_cache_testkit.h"

namespace tmr {
namespace {

using PC = ProcessCacheTest;

// A purge asking for more than there is frees every zone it may.
constexpr int64_t kAllMemory = int64_t{1} << 40;

std::string pname(int i) {
  char b[16];
  std::snprintf(b, sizeof b, "P%03d", i);
  return b;
}

// Loads `name` and hands out the unit (expecting success).
CodeUnit* take(const std::string& name) {
  CodeUnit* u = nullptr;
  EXPECT_GT(prg_load(name.c_str(), &u), 0) << name << " error " << err_last();
  return u;
}

TEST_F(PC, MoreDistinctProcessesThanEntriesLoadInTurn) {
  ASSERT_EQ(ini_pr(kProcEntries), 0);
  const int n = 300;
  for (int i = 1; i <= n; ++i) put_tmr(pname(i));
  for (int i = 1; i <= n; ++i) {
    CodeUnit* u = take(pname(i));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(mark_of(u), pname(i));
    EXPECT_EQ(prc_inuse(), 1);
    rls_prg(u);
    EXPECT_EQ(prc_inuse(), 0);
  }
  EXPECT_EQ(prc_fig(kFigLoaded, 0), kProcEntries);
  // The first 46 were evicted in entry order for 255..300: 47 is still
  // there, 1 is loaded again into the next victim's entry (47's).
  const ProcEntry* e47 = prc_entry(47);
  EXPECT_STREQ(e47->name, "P047");
  CodeUnit* again = nullptr;
  EXPECT_EQ(prg_load("P047", &again), 47);
  rls_prg(again);
  EXPECT_EQ(prg_load("P001", &again), 47);
  EXPECT_EQ(mark_of(again), "P001");
  rls_prg(again);
}

TEST_F(PC, EvictsTheFirstUnusedEntryAfterTheLastVictim) {
  ASSERT_EQ(ini_pr(2), 0);
  for (const char* n : {"A", "B", "C", "D"}) put_tmr(n);
  CodeUnit* a = take("A");
  rls_prg(a);
  CodeUnit* b = take("B");
  rls_prg(b);
  CodeUnit* c = nullptr;
  EXPECT_EQ(prg_load("C", &c), 1);  // A (entry 1) evicted
  EXPECT_STREQ(prc_entry(1)->name, "C");
  rls_prg(c);
  CodeUnit* d = nullptr;
  EXPECT_EQ(prg_load("D", &d), 2);  // the next victim after entry 1: B
  rls_prg(d);
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 2);
}

TEST_F(PC, EvictionNeverTakesARunningProcess) {
  ASSERT_EQ(ini_pr(2), 0);
  for (const char* n : {"A", "B", "C"}) put_tmr(n);
  CodeUnit* a = take("A");  // stays in use
  CodeUnit* b = take("B");
  rls_prg(b);
  CodeUnit* c = take("C");  // evicts B, not A
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(prg_ent(a), 1);
  EXPECT_EQ(prg_ent(c), 2);
  EXPECT_EQ(mark_of(a), "A");
  EXPECT_NE(tmg_index(a->zone), 0);
  rls_prg(a);
  rls_prg(c);
}

TEST_F(PC, FullCacheOfRunningProcessesFailsWith38) {
  ASSERT_EQ(ini_pr(2), 0);
  for (const char* n : {"A", "B", "C"}) put_tmr(n);
  CodeUnit* a = take("A");
  CodeUnit* b = take("B");
  CodeUnit* c = reinterpret_cast<CodeUnit*>(1);
  EXPECT_EQ(prg_load("C", &c), -E_CACHEFULL);
  expect_error(E_CACHEFULL, "C");
  EXPECT_EQ(c, nullptr);
  EXPECT_EQ(prc_inuse(), 2);
  EXPECT_EQ(mark_of(a), "A");
  EXPECT_EQ(mark_of(b), "B");
  rls_prg(b);
  EXPECT_EQ(prg_load("C", &c), 2);  // B's entry now
  EXPECT_STREQ(prc_entry(2)->name, "C");
  rls_prg(c);
  rls_prg(a);
}

TEST_F(PC, ThreeHundredNestedUsesKeepTheUnitUntilTheLast) {
  put_tmr("A");
  std::vector<CodeUnit*> held;
  for (int i = 0; i < 300; ++i) held.push_back(take("A"));
  CodeUnit* a = held.front();
  for (CodeUnit* u : held) ASSERT_EQ(u, a);
  EXPECT_EQ(a->uses, 300u);
  EXPECT_EQ(prc_inuse(), 1);
  for (int i = 0; i < 299; ++i) rls_prg(held[i]);
  EXPECT_EQ(a->uses, 1u);
  tmg_purge(kAllMemory, 0);  // memory pressure: only unused zones go
  ASSERT_EQ(prg_ent(a), 1);
  EXPECT_EQ(mark_of(a), "A");
  EXPECT_EQ(prc_inuse(), 1);
  rls_prg(a);
  EXPECT_EQ(prc_inuse(), 0);
  rls_prg(a);  // a count of 0 does nothing
  EXPECT_EQ(prc_inuse(), 0);
}

TEST_F(PC, APurgedProcessIsReloadedOnItsNextUse) {
  put_tmr("A");
  CodeUnit* a = take("A");
  rls_prg(a);
  tmg_purge(kAllMemory, 0);
  EXPECT_EQ(prc_entry(1)->unit, nullptr);
  EXPECT_STREQ(prc_entry(1)->name, "A");  // a free entry keeps its name
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 0);
  CodeUnit* again = take("A");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(mark_of(again), "A");
  rls_prg(again);
}

TEST_F(PC, AHitOnAnUnusedEntryKeepsItAgain) {
  put_tmr("A");
  CodeUnit* a = take("A");
  rls_prg(a);
  EXPECT_EQ(tmg_iskept(a->zone), 0);
  CodeUnit* b = take("A");
  EXPECT_EQ(b, a);
  EXPECT_EQ(tmg_iskept(a->zone), 1);
  EXPECT_EQ(prc_inuse(), 1);
  rls_prg(b);
}

TEST_F(PC, ALoadWithoutOutputLeavesTheProcessUnused) {
  put_tmr("A");
  EXPECT_EQ(prg_load("A", nullptr), 1);
  EXPECT_EQ(prc_inuse(), 0);
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 1);
  EXPECT_EQ(prc_fig(kFigUsed, 0), 0);
}

TEST_F(PC, NamesDifferingInCaseAreTwoProcesses) {
  put_tmr("ab");
  put_tmr("AB");
  CodeUnit* x = take("ab");
  CodeUnit* y = take("AB");
  EXPECT_NE(x, y);
  EXPECT_EQ(mark_of(x), "ab");
  EXPECT_EQ(mark_of(y), "AB");
  rls_prg(x);
  rls_prg(y);
}

TEST_F(PC, UseAndReleaseOfAUnitFollowTheKeptState) {
  put_tmr("A");
  CodeUnit* a = take("A");
  rls_prg(a);
  EXPECT_EQ(use_prg(a), 0);
  EXPECT_EQ(tmg_iskept(a->zone), 1);
  EXPECT_EQ(prc_inuse(), 1);
  rls_prg(a);
  EXPECT_EQ(prc_inuse(), 0);
  EXPECT_EQ(use_prg(nullptr), -E_INVALID);
  raz_err();
}

TEST_F(PC, LoadFailuresLeaveTheEntryFree) {
  struct Case {
    const char* what;
    const char* name;
    std::string bytes;  // the file's bytes; empty: no file
    int err;
  };
  CodeUnit* screen = make_unit("S");
  std::vector<Case> cases = {
      {"missing file", "NONE", "", E_NOTFOUND},
      {"a screen, not a process", "SCR", unit_file(screen, 'v'), E_FORMAT},
      {"format below 11", "OLD", unit_file(screen, 't', 10), E_FORMAT},
      {"cut short", "CUT", unit_file(screen).substr(0, 40), E_FORMAT},
  };
  free_unit(screen);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (!c.bytes.empty()) write(std::string("APP/TRT/") + c.name + ".tmr", c.bytes);
    CodeUnit* u = nullptr;
    EXPECT_EQ(prg_load(c.name, &u), -c.err);
    EXPECT_EQ(err_last(), c.err);
    raz_err();
    EXPECT_EQ(u, nullptr);
    EXPECT_EQ(prc_inuse(), 0);
    EXPECT_EQ(prc_fig(kFigLoaded, 0), 0);
  }
  CodeUnit* u = nullptr;
  EXPECT_EQ(prg_load("", &u), -E_INVALID);
  EXPECT_EQ(prg_load(std::string(255, 'X').c_str(), &u), -E_BOUNDS);
  raz_err();
}

TEST_F(PC, ResizingChecksTheBoundsAndUnloadsUnusedProcesses) {
  for (const char* n : {"A", "B", "C"}) put_tmr(n);
  CodeUnit* a = take("A");
  CodeUnit* b = take("B");
  CodeUnit* c = take("C");
  rls_prg(c);
  EXPECT_EQ(ini_pr(300), -E_BOUNDS);
  raz_err();
  EXPECT_EQ(prc_size(), kProcSizeStart);
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 2);  // C was unloaded on the way
  EXPECT_EQ(ini_pr(1), -E_BOUNDS);       // two processes in use
  raz_err();
  EXPECT_EQ(ini_pr(2), 0);
  EXPECT_EQ(prc_size(), 2);
  rls_prg(b);
  EXPECT_EQ(ini_pr(2), 0);
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 1);
  EXPECT_EQ(prg_ent(a), 1);
  rls_prg(a);
}

TEST_F(PC, ResizingWritesItsLogAndReloadsRememberedArchives) {
  std::filesystem::create_directories(root_ + "/APP/tmp_mch");
  put_archive({"A"});
  set_prg_loader(kLoaderArchive);
  CodeUnit* a = take("A");
  rls_prg(a);
  EXPECT_EQ(ini_pr(30), 0);
  EXPECT_EQ(read_file("APP/tmp_mch/ini_pr.log"),
            "ini_pr : Debut\n"
            "ini_pr :  ini_avlatx( 1 )  st =  0\n"
            "ini_pr : sortie OK\n");
}

TEST_F(PC, FiguresCountLoadedAndUsedEntries) {
  for (const char* n : {"A", "B"}) put_tmr(n);
  CodeUnit* a = take("A");
  CodeUnit* b = take("B");
  rls_prg(b);
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 2);
  EXPECT_EQ(prc_fig(kFigUsed, 0), 1);
  EXPECT_EQ(prc_fig(kFigUsed, 2), 0);
  EXPECT_EQ(prc_fig(kFigLoaded, 2), 1);
  EXPECT_EQ(prc_fig(kFigLoaded, 255), 0);
  EXPECT_EQ(prc_fig(kFigSize, 0), prc_fig(kFigSize, 1) + prc_fig(kFigSize, 2));
  EXPECT_EQ(prc_fig(kFigSize, 1), tmg_size(a->zone));
  int32_t v = 0;
  EXPECT_EQ(prc_diag(19, &v), 0);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(prc_diag(20, &v), 0);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(prc_diag(21, &v), 0);
  EXPECT_EQ(v, kProcSizeStart);
  EXPECT_EQ(prc_diag(22, &v), 0);
  EXPECT_EQ(v, prc_fig(kFigSize, 0));
  EXPECT_EQ(prc_diag(23, &v), -E_INVALID);
  EXPECT_EQ(prc_fig(kFigUsed, -1), -E_INVALID);
  raz_err();
  rls_prg(a);
}

// What the process cache's trace writes while `steps` runs.
template <class Steps>
std::string traced(Steps steps) {
  FILE* f = std::tmpfile();
  if (f == nullptr) return "(no trace file)";
  set_prc_trace(f);
  steps();
  set_prc_trace(nullptr);
  std::rewind(f);
  char buf[1024] = {};
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  return std::string(buf, n);
}

TEST_F(PC, TheTraceTellsHitsLoadsAndEvictions) {
  ASSERT_EQ(ini_pr(1), 0);
  for (const char* n : {"A", "B"}) put_tmr(n);
  std::string t = traced([] {
    CodeUnit* a = take("A");
    CodeUnit* again = take("A");
    rls_prg(a);
    rls_prg(again);
    CodeUnit* b = take("B");
    rls_prg(b);
  });
  // The timing part varies: check the fixed parts in order.
  std::vector<std::string> parts = {
      "Traitement A : charge en 1( ", " ms/", " Ko, T=", ", S=", " ) , Nb Prg Utilises 1\n",
      "Traitement A : trouve en 1, Nb Prg Utilises 1\n",
      "Traitement B : charge en 1, A a ete decharge", "A decharge ( ",
      " ) , Nb Prg Utilises 1\n"};
  size_t at = 0;
  for (const std::string& p : parts) {
    size_t k = t.find(p, at);
    ASSERT_NE(k, std::string::npos) << "missing \"" << p << "\" in:\n" << t;
    at = k + p.size();
  }
}

// ---- loads with a memo ----

// One step of a scenario: T take NAME, R release the oldest unit held
// under NAME, P purge every unused zone, S set the cache size to N, W
// write NAME's compiled file marked MARK, U one more use of the unit last
// taken under NAME (use_prg, held as the last), X the last unit held under
// NAME given back by rls_prg whatever the way.
struct MemoStep {
  char op;
  const char* name = nullptr;
  int n = 0;
  const char* mark = nullptr;
};

// Runs the steps with prg_load and rls_prg, or with a memo per name kept
// with the name (as each Call keeps one): its idle hit as a Call takes it,
// else prg_loadm, and rls_prgm as a Call gives it back. Writes down what
// each step gave, and the counts after each step (`every`) or after the
// last only (nothing read between the steps settles the cache).
std::string run_steps(PC* t, const std::vector<MemoStep>& steps, bool memo, bool every = true) {
  std::map<std::string, ProcMemo> memos;
  std::map<std::string, std::vector<CodeUnit*>> held;
  std::map<std::string, CodeUnit*> last;
  std::string trail;
  for (const MemoStep& s : steps) {
    std::string name = s.name != nullptr ? s.name : "";
    switch (s.op) {
      case 'T': {
        CodeUnit* u = nullptr;
        int r = memo && prc_memo_held(memos[name], &u) ? memos[name].entry : 0;
        if (r == 0)
          r = memo ? prg_loadm(name.c_str(), &memos[name], &u) : prg_load(name.c_str(), &u);
        trail += "T" + name + "=" + std::to_string(r);
        if (r > 0) {
          trail += ":" + PC::mark_of(u);
          held[name].push_back(u);
          last[name] = u;
        } else {
          trail += ":e" + std::to_string(err_last());
          raz_err();
        }
        break;
      }
      case 'R': {
        std::vector<CodeUnit*>& h = held[name];
        if (h.empty()) break;
        if (memo) {
          rls_prgm(h.front(), memos[name]);
        } else {
          rls_prg(h.front());
        }
        h.erase(h.begin());
        break;
      }
      case 'U':
        trail += "U" + std::to_string(use_prg(last[name]));
        held[name].push_back(last[name]);
        break;
      case 'X': {
        std::vector<CodeUnit*>& h = held[name];
        if (h.empty()) break;
        rls_prg(h.back());
        h.pop_back();
        break;
      }
      case 'P':
        tmg_purge(kAllMemory, 0);
        break;
      case 'S':
        trail += "S" + std::to_string(ini_pr(s.n));
        raz_err();
        break;
      case 'W':
        t->put_tmr(name, "APP", s.mark);
        break;
    }
    if (every || &s == &steps.back())
      trail += "/u" + std::to_string(prc_inuse()) + "l" + std::to_string(prc_fig(kFigLoaded, 0));
    trail += " ";
  }
  for (auto& [n, h] : held) {
    for (CodeUnit* u : h) rls_prg(u);
  }
  return trail;
}

// Each case run from a reset cache by name, then with memos: the two give the same trail.
void expect_memo_as_by_name(PC* t, const std::vector<std::vector<MemoStep>>& cases, bool every) {
  for (size_t k = 0; k < cases.size(); ++k) {
    prc_test_reset();
    const std::string by_name = run_steps(t, cases[k], false, every);
    prc_test_reset();
    EXPECT_EQ(run_steps(t, cases[k], true, every), by_name) << "case " << k;
  }
}

// Whatever happens to the cache between two loads of the same name, a
// load through a memo gives what a load by name gives: the same entry,
// the same unit (its mark), the same counts.
TEST_F(PC, ALoadThroughAMemoGivesWhatALoadByNameGives) {
  const std::vector<std::vector<MemoStep>> cases = {
      // taken again and again, in use and unused in turn
      {{'W', "A", 0, "A1"}, {'T', "A"}, {'T', "A"}, {'R', "A"}, {'R', "A"}, {'T', "A"}, {'R', "A"}},
      // purged, then replaced on disk: the new unit is read
      {{'W', "A", 0, "A1"}, {'T', "A"}, {'R', "A"}, {'P'}, {'W', "A", 0, "A2"}, {'T', "A"}},
      // unloaded by a resize while unused, replaced, taken again
      {{'W', "A", 0, "A1"}, {'T', "A"}, {'R', "A"}, {'S', nullptr, 25}, {'W', "A", 0, "A2"},
       {'T', "A"}},
      // evicted for another process in a cache of one entry
      {{'W', "A", 0, "A1"}, {'W', "B", 0, "B1"}, {'S', nullptr, 1}, {'T', "A"}, {'R', "A"},
       {'T', "B"}, {'R', "B"}, {'T', "A"}},
      // unused above the cache size: not a hit, loaded again into a free
      // entry (the name is then held twice)
      {{'W', "A", 0, "A1"}, {'W', "B", 0, "B1"}, {'S', nullptr, 2}, {'T', "A"}, {'T', "B"},
       {'R', "A"}, {'S', nullptr, 1}, {'T', "B"}, {'R', "B"}, {'R', "B"}, {'W', "B", 0, "B2"},
       {'T', "B"}, {'R', "B"}, {'T', "B"}},
      // unused while the cache is full of processes in use: error 38
      {{'W', "A", 0, "A1"}, {'W', "B", 0, "B1"}, {'S', nullptr, 1}, {'T', "A"}, {'R', "A"},
       {'T', "B"}, {'T', "A"}},
      // a missing process, then written
      {{'T', "A"}, {'W', "A", 0, "A1"}, {'T', "A"}},
  };
  expect_memo_as_by_name(this, cases, true);
}

// A unit whose last use went back through its memo stays kept for the
// memo's next hit: the purge, the eviction, the resize and a use by
// use_prg that come next, with nothing reading the counts in between,
// find it unused as they would after a release by name.
TEST_F(PC, AUnitReleasedThroughItsMemoIsUnusedForWhatComesNext) {
  const std::vector<std::vector<MemoStep>> cases = {
      // purged, then replaced on disk: the new unit is read
      {{'W', "A", 0, "A1"}, {'T', "A"}, {'R', "A"}, {'P'}, {'W', "A", 0, "A2"}, {'T', "A"}},
      // evicted for another process in a cache of one entry
      {{'W', "A", 0, "A1"}, {'W', "B", 0, "B1"}, {'S', nullptr, 1}, {'T', "A"}, {'R', "A"},
       {'T', "B"}, {'R', "B"}, {'T', "A"}},
      // unloaded by a resize, replaced, taken again
      {{'W', "A", 0, "A1"}, {'T', "A"}, {'R', "A"}, {'S', nullptr, 25}, {'W', "A", 0, "A2"},
       {'T', "A"}},
      // taken by use_prg while unused and given back by name, then
      // taken through the memo again: in use while held, purged after
      {{'W', "A", 0, "A1"}, {'T', "A"}, {'R', "A"}, {'U', "A"}, {'X', "A"}, {'T', "A"}},
      {{'W', "A", 0, "A1"}, {'T', "A"}, {'R', "A"}, {'U', "A"}, {'X', "A"}, {'T', "A"},
       {'R', "A"}, {'P'}, {'W', "A", 0, "A2"}, {'T', "A"}},
      // two processes in turn, one idle while the other is taken
      {{'W', "A", 0, "A1"}, {'W', "B", 0, "B1"}, {'S', nullptr, 2}, {'T', "A"}, {'R', "A"},
       {'T', "B"}, {'R', "B"}, {'T', "A"}, {'T', "B"}, {'R', "A"}, {'P'}},
      // taken twice through the memo while its entry holds it, purged
      // while taken (the purge leaves it), given back, purged again: freed
      // then, the new unit read
      {{'W', "A", 0, "A1"}, {'T', "A"}, {'R', "A"}, {'T', "A"}, {'T', "A"}, {'P'}, {'R', "A"},
       {'R', "A"}, {'P'}, {'W', "A", 0, "A2"}, {'T', "A"}},
  };
  expect_memo_as_by_name(this, cases, false);
}

// With a trace stream set, a load through a memo writes what a load by
// name writes (the lookup is not skipped).
TEST_F(PC, ALoadThroughAMemoIsTracedAsALoadByName) {
  put_tmr("A");
  ProcMemo m{};
  CodeUnit* a = nullptr;
  ASSERT_EQ(prg_loadm("A", &m, &a), 1);
  rls_prg(a);
  int r = 0;
  std::string t = traced([&] { r = prg_loadm("A", &m, &a); });
  ASSERT_EQ(r, 1);
  rls_prg(a);
  EXPECT_EQ(t, "Traitement A : trouve en 1, Nb Prg Utilises 1\n");
}

// ---- loaders ----

TEST_F(PC, ArchiveLoaderFindsTheProcessInTheFoldersInOrder) {
  set_prg_loader(kLoaderArchive);
  fld_set(1, "LIB", "");
  put_archive({"A", "B"});
  put_archive({"B", "L"}, "LIB");
  struct Case {
    const char* name;
    const char* mark;
  };
  for (const Case& c : {Case{"A", "A"}, Case{"B", "B"}, Case{"L", "L"}, Case{"LIB.B", "B"}}) {
    SCOPED_TRACE(c.name);
    CodeUnit* u = take(c.name);
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(mark_of(u), c.mark);
    EXPECT_STREQ(u->name, c.name);  // named as requested
    EXPECT_EQ(u->type, 't');
    rls_prg(u);
  }
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 4);
  EXPECT_EQ(raz_err(), 0);
}

TEST_F(PC, ArchiveLoaderFailures) {
  set_prg_loader(kLoaderArchive);
  put_archive({"A"});
  put_tmr("T");  // a compiled file is not looked at by the archive loader
  struct Case {
    const char* name;
    int err;
    const char* err_name;
  };
  for (const Case& c : {Case{"T", E_NOTINARCHIVE, "T"}, Case{"APP.Z", E_NOTINARCHIVE, "APP.Z"},
                        Case{"HOST@APP.A", E_NOTFOUND, "tamrol"}}) {
    SCOPED_TRACE(c.name);
    CodeUnit* u = nullptr;
    EXPECT_EQ(prg_load(c.name, &u), -c.err);
    expect_error(c.err, c.err_name);
    EXPECT_EQ(u, nullptr);
  }
  EXPECT_EQ(prc_fig(kFigLoaded, 0), 0);
}

TEST_F(PC, FilesOnlyLoaderReadsTheCompiledFileNotTheArchive) {
  put_archive({"A"});
  put_tmr("T");
  put_tmr("L", "LIB");
  fld_set(1, "LIB", "");
  set_prg_loader(kLoaderFiles);
  CodeUnit* t = take("T");
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(mark_of(t), "T");
  CodeUnit* l = take("L");  // found in the parent folder
  ASSERT_NE(l, nullptr);
  EXPECT_EQ(mark_of(l), "L");
  CodeUnit* u = nullptr;
  EXPECT_EQ(prg_load("A", &u), -E_NOTFOUND);
  raz_err();
  rls_prg(t);
  rls_prg(l);
}

}  // namespace
}  // namespace tmr
