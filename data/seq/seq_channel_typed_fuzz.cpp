// seq_channel_typed_fuzz.cpp - Rdseq and Getseq reading arbitrary file
// contents into variables of every storage type: text fields converted to
// integers, decimals, doubles, dates, fixed and large texts, and raw
// stored forms (Getseq) loaded as the variables' types, an array filled
// element by element. Nothing may read or write past a variable or a
// buffer, and every value's text is freed.
//
// Input: byte 0 the field separator, bytes 1 and 2 the record separator,
// byte 3 the Getseq count (low 5 bits) and the encoding (bit 7); the rest
// is the file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/units.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_exec.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "lang/testing/class_lists.h"
#include "tests/support/fuzz_setup.h"
#include "tests/support/zone_unit.h"

namespace {

using namespace tmr;

struct Var {
  const char* name;
  int type;
  int sizecode;
  int32_t count;  // 0: a scalar
};

constexpr Var kVars[] = {
    {"I", VT_INT, 0, 0},       {"S", VT_SHORT, 0, 0},    {"B", VT_BYTE, 1, 0},
    {"D", VT_DECIMAL, 0, 0},   {"K", VT_DECIMAL, 8, 0},  {"F", VT_DOUBLE, 0, 0},
    {"R", VT_FLOAT, 0, 0},     {"DT", VT_DATE, 0, 0},    {"D3", VT_DATE, 3, 0},
    {"P", VT_PACKED, 0x52, 0}, {"T8", VT_TEXT8, 10, 0},  {"TZ", VT_TEXTZ, 8, 0},
    {"TW", VT_TEXT16, 5, 0},   {"L", VT_LONGTEXT, 0, 0}, {"BN", VT_BINARY, 0, 0},
    {"AI", VT_INT, 0, 3},
};

std::string g_path;
CodeUnit* g_unit = nullptr;
int g_rdseq = 0;
int g_getseq = 0;
int g_count_nodes[32];

int add_ins(CodeUnit* u, int opcode, int op1, int op2, int op3) {
  InstrRec r{static_cast<uint16_t>(opcode), 0, 0, static_cast<uint16_t>(op1),
             static_cast<uint16_t>(op2), static_cast<uint16_t>(op3)};
  int i = gc_add(&u->ins, &r, 1);
  SrcPos p{static_cast<uint16_t>(i), 0};
  gc_add(&u->ist, &p, 1);
  return i;
}

// The variable nodes of kVars, linked; returns the first.
int var_list(CodeUnit* u) {
  int first = 0, last = 0;
  for (const Var& v : kVars) {
    VarRef r{0, static_cast<uint16_t>(stfide(u, v.name)), 0, nullptr};
    int n = newep(u, ND_VAR, stfcid(u, &r), 0, 0, 0, 0);
    if (first == 0) first = n;
    if (last != 0) gtep(u, last)->next = static_cast<uint16_t>(n);
    last = n;
  }
  return first;
}

bool setup() {
  g_path = testkit::fuzz_folder("tmrtypedfuzz") + "/in";
  if (!testkit::fuzz_files() || ini_chan() < 0) return false;
  ini_kw();
  ini_nodes();
  int v = 0, s = 0;
  if (set_test_classes(ClassOrder::kSV, &v, &s) < 0) return false;
  for (const Var& x : kVars) {
    if (dcl_var(v, x.name, x.type, x.sizecode, x.count > 0 ? &x.count : nullptr, nullptr,
                x.count > 0 ? 1 : 0, nullptr) < 0) {
      return false;
    }
  }
  // Rdseq I, S, ... Using [IN];  Getseq n, I, S, ... Using [IN]
  g_unit = testkit::zone_unit();
  if (g_unit == nullptr) return false;
  g_unit->type = 't';
  static const char kLetters[16] = {'V', 0, 'S', 0, 'C', 0, 0, 0, 'M', 0, 'F', 0, 'G', 0, 'L', 0};
  gc_add(&g_unit->ide, kLetters, 16);
  ClassRef chan{static_cast<uint16_t>(stfide(g_unit, "IN")), 0};
  int cref = stfcla(g_unit, &chan);
  for (int k = 0; k < 32; ++k) {
    g_count_nodes[k] = newep(g_unit, ND_INT, stfint(g_unit, k), 0, 0, VT_INT, 0);
  }
  g_rdseq = add_ins(g_unit, ST_RDSEQ, 0, var_list(g_unit), cref);
  g_getseq = add_ins(g_unit, ST_GETSEQ, g_count_nodes[0], var_list(g_unit), cref);
  g_unit->entry = 1;
  raz_err();
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = setup();
  if (!ready || size < 4 || size > 16384) return 0;
  {
    std::ofstream out(g_path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data + 4), static_cast<std::streamsize>(size - 4));
  }
  if (opn_chan(g_path.c_str(), 0, "IN", kChanRead) < 0) {
    raz_err();
    return 0;
  }
  SeqChan* c = chn_get(fnd_chan("IN"));
  c->fld_sep = static_cast<char>(data[0]);
  c->rec_sep[0] = static_cast<char>(data[1]);
  c->rec_sep[1] = static_cast<char>(data[2]);
  c->fld_dft = c->rec_dft = 0;
  c->enc = (data[3] & 0x80) != 0 ? kEncByte : 0;
  gtins(g_unit, g_getseq)->op1 = static_cast<uint16_t>(g_count_nodes[data[3] & 0x1f]);
  rdseq_i(g_unit, g_rdseq);
  raz_err();
  getseq_i(g_unit, g_getseq);
  raz_err();
  clo_chan("IN");
  raz_err();
  std::remove(g_path.c_str());
  return 0;
}
