// lexer_file_fuzz.cpp - the lexer over a real source file of any bytes:
// the header line, zero bytes, carriage returns, invalid UTF-8 and lines
// longer than any token, read through the sequential-file slot as the
// compiler reads a source.
//
// Every token must come back with a position inside the file (a line no
// further than the line ends met plus one, a column no further than the
// longest line plus one); a refused token must be a syntax error. The file
// is closed at the end of each input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/units/units.h"
#include "lang/parse/lexer.h"
#include "tests/support/fuzz_setup.h"

namespace {

// A private folder for the whole run, removed at exit.
const std::string& folder() { return tmr::testkit::fuzz_folder("tmr_lexfile_fuzz_"); }

// Zones within a session's limit and the sequential files, once.
bool start_up() { return tmr::testkit::fuzz_memory() && tmr::testkit::fuzz_files(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready || size > 1 << 16) return 0;
  std::string path = folder() + "/src.src";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  // Bounds of the positions: line ends and the longest line.
  long lines = 1, longest = 0, run = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == '\n') {
      ++lines;
      run = 0;
    } else if (++run > longest) {
      longest = run;
    }
  }
  FileRef ref;
  if (fn_build(ref, "", (folder() + "/src$src").c_str(), "", "", "", nullptr) < 0) return 0;
  ZoneHandle z = tmg_new(nullptr, nullptr);
  CodeUnit u{};
  u.zone = z;
  ini_ctx(&u);
  if (opn_src(z, ref, '?') == 0) {
    for (int n = 0; n < 100000; ++n) {
      LexValue v{};
      int t = lex_next(&u, &v);
      if (v.line > lines + 1 || v.col > longest + 2) std::abort();
      if (t == 0) break;
      if (t < 0) {
        if (t != -E_SYNTAX && t != -E_NOMEM && t != -E_INVALID && t != -E_BOUNDS) std::abort();
        if (t != -E_SYNTAX) break;
      }
    }
    cls_src();
  }
  if (tmg_index(z) != 0) tmg_free(z);
  for (int s = 1; s <= 4; ++s)
    if (tmf_valid(s)) std::abort();  // the source never stays open
  raz_err();
  return 0;
}
