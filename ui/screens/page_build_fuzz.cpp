// page_build_fuzz.cpp - fuzz target for building screen pages: any bytes
// as a compiled screen file, loaded into a page (pg_load: the reader, the
// variables declared in the page's class, the fields sorted, the blocks
// and their columns, the change sets), given its client codes (pg_send)
// and walked; every table of a page that loads stays within its counts
// and its change sets, and the page is freed again. The page is sent on a
// background session's channel twice: at the current level (client
// codes) and to an old client (level 1: its declaration, pg_decl0).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "lang/eval/eval.h"
#include "lang/eval/node_table.h"
#include "lang/exec/event.h"
#include "lang/vars/vars.h"
#include "core/wire/channel.h"
#include "tests/support/fuzz_setup.h"
#include "ui/channel/channel.h"
#include "ui/messages/messages.h"
#include "ui/screens/screens.h"

namespace {

const std::string& folder() { return tmr::testkit::fuzz_folder("tmr_page_fuzz_"); }

bool ready() {
  using namespace tmr;
  static int state = 0;
  if (state == 0) {
    state = -1;
    if (!testkit::fuzz_memory() || !testkit::fuzz_files()) return false;
    static NodeTable table;
    node_fill_std(&table);
    node_use(&table);
    set_sysv_init(sysv_ini);
    int v = 0, s = 0;
    if (ini_class(&v, &s) < 0 || ini_msk() < 0 || ini_calc() < 0 || ini_evt() < 0) return false;
    set_kres(kKindM, scr_resolve, scr_hook);
    if (mask_nodes(&table) < 0) return false;
    // A background session's channel: what is sent goes nowhere, and what
    // the declaration asks is answered by the default answers.
    if (inicom(nullptr, nullptr) < 0) return false;
    int32_t mode = 4;
    static char t[12][256] = {};
    std::snprintf(t[0], sizeof t[0], "APP");
    static uint8_t date[3] = {};
    if (ini_cli(t[0], &mode, t[1], nullptr, t[2], t[3], t[4], date, t[5], t[6], t[7], t[8], t[9]) < 0)
      return false;
    state = 1;
  }
  return state == 1;
}

void check(const tmr::ScreenPage& p) {
  using namespace tmr;
  const int bits = p.set_size * 8;
  for (int i = 0; i < p.nvars; ++i) {
    const PageVar& v = p.vars[i];
    if (v.dim < 1 || v.bit_off < 0 || v.bit_off * 8 + v.dim > bits) std::abort();
  }
  for (int i = 0; i < p.nfields; ++i) {
    const PageField& f = p.fields[i];
    if (f.pv < p.vars || f.pv >= p.vars + p.nvars) std::abort();
    PageBlock* b = fld_block(&p, &f);
    if (b == nullptr && f.occ >= f.pv->dim) std::abort();
    if (b != nullptr && (b->cols < p.cols || b->cols + b->ncols > p.cols + p.ncols)) std::abort();
    chk_bit(f.pv, 3, b != nullptr ? 0 : f.occ);
  }
  for (int i = 0; i < p.ncols; ++i)
    if (p.cols[i].pv < p.vars || p.cols[i].pv >= p.vars + p.nvars) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  if (!ready() || size > 1 << 20) return 0;
  std::string path = folder() + "/s.msk";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  PageStage st{};
  std::snprintf(st.name, sizeof st.name, "%s/s", folder().c_str());
  std::snprintf(st.abbr, sizeof st.abbr, "FZ");
  if (pg_load(&st, 1) == 0) {
    ScreenPage* p = pg_at(st.page);
    if (p == nullptr || pg_get(st.page) == 0) std::abort();
    for (int level : {66, 1}) {
      chnsver(cli_chan(), level);
      set_desig_encoder(level < 2 ? cli_desig0 : cli_desig);
      pg_send(st.page);
      check(*p);
    }
    chnsver(cli_chan(), 66);
    set_desig_encoder(cli_desig);
    pg_rel(0, 1, 0);
    if (p->number != 0) std::abort();  // freeing the zone clears the page
  }
  raz_err();
  return 0;
}
