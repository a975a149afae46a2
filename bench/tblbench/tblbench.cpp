// tblbench.cpp - inserts then reads N records of a local binary table
// through the table-server client and the in-process driver, as a session
// does, then reads them again with a condition the server tests on each
// record (QTE > 48: about half of them pass), and prints the rows per
// second of each phase (records inserted, read, looked at).
//
// Usage: tblbench FOLDER N   (TMRDIR names the installation; the folder
// must hold FIL/). Prints "insert <rows/s> read <rows/s> cond <rows/s>".
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/units/units.h"
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"
#include "lang/vars/vars.h"

using namespace tmr;

namespace {

// Writes `bytes` as the whole file `path`. Returns 0 or -1.
int put_file(const std::string& path, const std::string& bytes) {
  std::FILE* f = sys_fopen(path.c_str(), "wb");
  if (f == nullptr) return -1;
  size_t n = std::fwrite(bytes.data(), 1, bytes.size(), f);
  return std::fclose(f) == 0 && n == bytes.size() ? 0 : -1;
}

int fail(const char* what) {
  char line[256];
  errtxt(line);
  std::fprintf(stderr, "tblbench: %s: %s\n", what, line);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tblbench FOLDER N\n");
    return 2;
  }
  const char* folder = argv[1];
  long n = std::strtol(argv[2], nullptr, 10);
  if (Ini_malloc(65536, kZoneBackSystem) < 0) return fail("memory");
  inivol(nullptr);
  fld_set(0, folder, "");
  std::string root = std::string(sys_getenv("TMRDIR")) + "/";
  tmf_resv((root + "lan/FRA").c_str());
  if (tmf_init(7) < 0) return fail("tmf_init");
  set_sysv_init(sysv_ini);
  int v = 0, s = 0;
  if (ini_class(&v, &s) < 0 || ini_filvar() < 0) return fail("classes");
  fsr_set_drivers(tbl_drivers);
  if (fsrint() < 0) return fail("fsrint");

  // ID 32-bit, NOM text 20, QTE 32-bit: 28 bytes a record.
  FdeFixture f;
  f.abbr = "BEN";
  f.kind = 1;
  f.fields = {{"ID", 302, 0, 1}, {"NOM", 306, 20, 1}, {"QTE", 302, 0, 1}};
  f.reclen = 28;
  std::string fil = root + folder + "/FIL/";
  if (put_file(fil + "BENCH.fde", f.bytes()) < 0 || put_file(fil + "BENCH.dat", std::string(4, '\0')) < 0)
    return fail("FIL");

  ZoneHandle zone = tmg_new(nullptr, nullptr);
  FilDesc d;
  if (rd_fde(&d, "BENCH", zone) < 0) return fail("rd_fde");
  d.conn = static_cast<int16_t>(fsrcon(d.kind, ""));
  uint8_t rec[28];
  d.recbuf = rec;
  int h = fsropn(&d, 12, nullptr);
  if (h < 1) return fail("open");
  int64_t t0 = sys_mono_ms();
  for (long i = 0; i < n; i++) {
    std::memset(rec, 0, sizeof rec);
    wire_put32(rec, static_cast<int32_t>(i));
    std::snprintf(reinterpret_cast<char*>(rec + 4), 20, "article %d", static_cast<int>(i % 1000000));
    wire_put32(rec + 24, static_cast<int32_t>(i % 97));
    if (wr_rec(&d, h, 12) != 0) return fail("insert");
  }
  cls_rec(&d, h);
  int64_t t1 = sys_mono_ms();
  h = fsropn(&d, 8, nullptr);
  if (h < 1) return fail("open");
  long got = 0;
  int64_t sum = 0;
  for (int r = rd_rec(&d, h, 0, 0, 0, RM_FIRST, nullptr, 0, 0); r == 0;
       r = rd_rec(&d, h, 0, 0, 0, RM_NEXT, nullptr, 0, 0)) {
    got++;
    sum += wire_get32(rec + 24);
  }
  cls_rec(&d, h);
  int64_t t2 = sys_mono_ms();
  h = fsropn(&d, 8, nullptr);
  if (h < 1) return fail("open");
  // QTE (32-bit at offset 24) > 48, compiled as a Where of a For loop is.
  auto* u = static_cast<CodeUnit*>(tmg_malloc(zone, sizeof(CodeUnit)));
  if (u == nullptr) return fail("memory");
  std::memset(static_cast<void*>(u), 0, sizeof *u);
  u->zone = zone;
  ini_ctx(u);
  int qte = newep(u, ND_FIELD, h, 24, 0, 302, 0);
  int c48 = newep(u, 302, stfint(u, 48), 0, 0, VT_INT, 0);
  if (att_frm(&d, h, u, newep(u, 267, 0, qte, c48, VT_INT, 0)) < 0) return fail("condition");
  int64_t t3 = sys_mono_ms();
  long passed = 0;
  for (int r = rd_rec(&d, h, 0, 0, 0, RM_FIRST, nullptr, 0, 0); r == 0;
       r = rd_rec(&d, h, 0, 0, 0, RM_NEXT, nullptr, 0, 0)) {
    passed++;
    sum += wire_get32(rec + 24);
  }
  int64_t t4 = sys_mono_ms();
  cls_rec(&d, h);
  fsrfin();
  if (got != n) return fail("read count");
  long want = 0;
  for (long i = 0; i < n; i++) want += i % 97 > 48;
  if (passed != want) return fail("condition count");
  double ins = n * 1000.0 / static_cast<double>(t1 - t0 > 0 ? t1 - t0 : 1);
  double rd = n * 1000.0 / static_cast<double>(t2 - t1 > 0 ? t2 - t1 : 1);
  double cd = n * 1000.0 / static_cast<double>(t4 - t3 > 0 ? t4 - t3 : 1);
  std::printf("insert %.0f read %.0f cond %.0f sum %lld\n", ins, rd, cd, static_cast<long long>(sum));
  return 0;
}
