// xml_events_fuzz.cpp - documents fed to the event layer of Saxparse, as
// the statement does: the input's bytes taken as UCS-2 code units (pairs,
// little-endian), every kind of event asked for, each event converted as
// the statement stores it (texts to UCS-2 cut to 255 characters, data to
// the UCS-2 of LOB0's size). A sink that fails now and then stops the
// parse part-way. Nothing may read out of a buffer or leak the parser.
//
// The first byte chooses the kinds asked for and when the sink fails.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/xml_parse/xml_parse.h"

namespace {

using namespace tmr;

struct Ctx {
  int events = 0;
  int fail_at = 0;  // 0: never
};

int sink(void* c, const SaxEvent& e) {
  auto* ctx = static_cast<Ctx*>(c);
  if (e.kind < 0 || e.kind >= kSaxKinds) __builtin_trap();
  size_t sum = 0;
  for (const char* t : e.text) {
    if (t != nullptr) sum += sax_ucs2(t, static_cast<int64_t>(std::char_traits<char>::length(t)), 255).size();
  }
  if (e.kind == 0 || e.kind == 3 || e.kind == 5) {
    int k = sax_lobcode(e.len);
    if (k < 0) {
      raz_err();
    } else {
      int cap = valsiz(VT_LONGTEXT, k);
      std::u16string w = sax_ucs2(e.text[0], e.len, (cap - 6) / 2);
      if (static_cast<int>(w.size()) * 2 + 6 > cap) __builtin_trap();
    }
  }
  for (int k = 0; e.kind == 1 && k < e.count; ++k) {
    const char* a = e.attrs[2 * k];
    sum += sax_ucs2(a, static_cast<int64_t>(std::char_traits<char>::length(a)), 255).size();
    if (e.attrs[2 * k + 1] == nullptr) __builtin_trap();
  }
  (void)sum;
  ++ctx->events;
  return ctx->fail_at != 0 && ctx->events == ctx->fail_at ? -20 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 65536) return 0;
  Ctx ctx;
  const uint8_t mode = data[0];
  ctx.fail_at = mode & 0x0f;
  const uint32_t kinds = (mode & 0x80) != 0 ? 0x7fe : 0x7ff;  // with or without the default
  std::u16string doc;
  for (size_t k = 1; k + 1 < size; k += 2) {
    doc.push_back(static_cast<char16_t>(data[k] | (data[k + 1] << 8)));
  }
  SaxResult res;
  sax_run(doc.data(), static_cast<int>(doc.size()), kinds, sink, &ctx, &res);
  raz_err();
  return 0;
}
