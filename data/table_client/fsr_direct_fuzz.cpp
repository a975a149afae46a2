// fsr_direct_fuzz.cpp - libFuzzer target: a local table's data file and a
// sequence of reads, inserts, reopenings and conditions made from the
// input, played with reads served by a direct call of the driver and
// again as requests on the in-process channel; every step must give the
// same status, error, record and statistics both ways.
//
// Input: byte 0: bit 0 the kind (text, binary), bit 1 the data file made
// of records (else taken as it is); byte 1 the data's length L; then L
// bytes (records: 2 bytes each, a letter and a number, the number's bit 7
// marking the record deleted); then 2 bytes a step.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "data/table_client/fsr_direct_testkit.h"
#include "lang/vars/vars.h"
#include "tests/support/env_guard.h"
#include "tests/support/fuzz_setup.h"

namespace tmr {
namespace {

std::string g_fil;

// The session the table layer needs, once: a private installation with
// folder APP and its FIL directory, the classes, the table variables and
// the in-process servers.
bool start_up() {
  namespace fs = std::filesystem;
  if (!testkit::fuzz_memory(1024)) return false;
  const std::string& root = testkit::fuzz_folder("tmrdrct");
  if (root.empty()) return false;
  static testkit::EnvGuard dir_env("TMRDIR", root.c_str());
  std::error_code ec;
  fs::create_directories(root + "/APP/FIL", ec);
  fs::create_directories(root + "/lan", ec);
  std::ofstream(root + "/lan/FRA") << "reserve\n";
  inivol(nullptr);
  for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
  fld_set(0, "APP", "");
  tmf_resv((root + "/lan/FRA").c_str());
  if (tmf_init(7) < 0) return false;
  set_sysv_init(sysv_ini);
  int v = 0, s = 0;
  if (ini_class(&v, &s) < 0 || ini_filvar() < 0) return false;
  fsr_set_drivers(tbl_drivers);
  if (fsrint() < 0) return false;
  g_fil = root + "/APP/FIL/";
  raz_err();
  return true;
}

const char* const kNoms[] = {"AB", "CD", "EF", "GH"};

DrStep step_of(uint8_t a, uint8_t b) {
  switch (a % 8) {
    case 0: return dr_next();
    case 1: return dr_first();
    case 2: {
      const int flags[] = {0, kModeLock, kModeSel, kModeExist};
      return dr_read(b % 10, (a >> 3) % 3, (a >> 5) % 3, (b & 0x80) != 0, flags[(b >> 4) & 3]);
    }
    case 3: return {DrOp::kLook, b & 1 ? RM_NEXT : RM_FIRST};
    case 4: return dr_ins(kNoms[b % 4], b);
    case 5: return dr_reopen(b & 1 ? 12 : 8);
    case 6: return {DrOp::kClose};
    default: return dr_cond(b & 0x80 ? -1 : b % 8);
  }
}

}  // namespace
}  // namespace tmr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready || size < 2 || size > 512) return 0;
  int kind = data[0] & 1;
  size_t len = data[1] < size - 2 ? data[1] : size - 2;
  std::string dat;
  if (data[0] & 2) {
    std::string records;
    int count = 0;
    for (size_t i = 0; i + 1 < len; i += 2, ++count) {
      const char nom[3] = {static_cast<char>('A' + data[2 + i] % 26),
                           static_cast<char>('A' + data[2 + i] / 26 % 26), 0};
      char end = (data[3 + i] & 0x80) ? '\0' : '\n';
      records += kind == 1 ? dr_brec(nom, data[3 + i] & 0x7f, end) : dr_trec(nom, data[3 + i] & 0x7f, end);
    }
    dat = kind == 1 ? dr_be32(count) + records : records;
  } else {
    dat.assign(reinterpret_cast<const char*>(data + 2), len);
  }
  std::vector<DrStep> steps;
  for (size_t i = 2 + len; i + 1 < size; i += 2) steps.push_back(step_of(data[i], data[i + 1]));
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) {
    raz_err();
    return 0;
  }
  std::vector<DrOutcome> general = dr_play(g_fil, zone, kind, dat, steps, false);
  tmg_free(zone);
  zone = tmg_new(nullptr, nullptr);
  if (zone == 0) {
    raz_err();
    return 0;
  }
  std::vector<DrOutcome> direct = dr_play(g_fil, zone, kind, dat, steps, true);
  tmg_free(zone);
  if (!(general == direct)) __builtin_trap();
  raz_err();
  return 0;
}
