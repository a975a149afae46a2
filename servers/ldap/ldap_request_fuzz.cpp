// ldap_request_fuzz.cpp - libFuzzer target: an open or search request of
// stmldap decoded from a body and the stream after it (its counts, texts,
// descriptors and names block); a search that decodes then places an
// entry made of the rest of the input into its result buffer.
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/err/err.h"
#include "core/wire/wire.h"
#include "servers/ldap/ldap_srv.h"
#include "tests/support/fuzz_setup.h"

namespace tmr {
namespace {

int g_chan = -1;

bool start_up() {
  g_chan = testkit::fuzz_chan0(64 * 1024);
  return g_chan >= 0;
}

}  // namespace
}  // namespace tmr

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static const bool ready = start_up();
  if (!ready || size < 3) return 0;
  const bool search = (data[0] & 1) != 0;
  size_t blen = data[1];
  const uint8_t* body = data + 2;
  size_t rest = size - 2;
  if (blen > rest) blen = rest;
  f_cbuf(g_chan);
  if (rest > blen) testkit::fuzz_feed(g_chan, body + blen, rest - blen);
  if (search) {
    LdapSearchReq q;
    if (ldap_read_search(g_chan, body, static_cast<int>(blen), &q) >= 0) {
      // The entry: every attribute named as a descriptor, with values cut
      // from the input.
      std::vector<LdapAttr> attrs;
      for (size_t k = 0; k < q.names.size(); ++k) {
        LdapAttr a;
        a.name = q.names[k];
        for (size_t v = 0; v < 3; ++v) a.values.emplace_back(reinterpret_cast<const char*>(data), (k + v) % size);
        attrs.push_back(a);
      }
      std::vector<uint8_t> buf(static_cast<size_t>(q.reclen) + 1, 0);
      ldap_put_entry(q.desc, attrs, buf.data(), q.reclen);
    }
  } else {
    LdapOpenReq q;
    ldap_read_open(g_chan, body, static_cast<int>(blen), &q);
  }
  f_cbuf(g_chan);
  raz_err();
  return 0;
}
