// mail_parse_fuzz.cpp - the mail description scanner and parser over
// arbitrary inputs, then the records composed (without attachments' files).
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "tools/mail/mail.h"
#include "tests/support/fuzz_setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = [] {
    ml_set_quiet(true);
    return testkit::fuzz_memory(256 * 1024);
  }();
  if (!ready) return 0;
  CodeUnit u{};
  u.zone = tmg_new(nullptr, nullptr);
  if (u.zone == 0) return 0;
  ini_ctx(&u);
  ml_begin(&u, reinterpret_cast<const char*>(data), size);
  // Descriptions naming files are not composed: the files are not the
  // fuzzer's to read.
  bool files = false;
  int r = ml_parse();
  for (int i = 1; r == 0 && i <= u.ins.count; i++) {
    int op = ml_rec(&u, i)->opcode;
    files = files || op == kMlFilePart || op == kMlInlinePart;
  }
  if (r == 0 && !files) {
    std::vector<std::string> to;
    ml_recipients(&u, &to);
    msg_id_reset(1, 0, "host");
    MimeOut out;
    mime_part(&u, u.entry, 0, 0, &out);
  }
  raz_ctx(&u);
  raz_err();
  return 0;
}
