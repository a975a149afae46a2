// client_desc.cpp - the client description the listener daemon hands to
// the programs it starts: "(client=HOST,port=PORT,srv=SERVICE)".
#include <cstring>

#include "core/connect/connect.h"

namespace tmr {

namespace {

// Copies text[0..n) into out (256 bytes), cut to 255 characters.
void put_part(char* out, const char* text, size_t n) {
  if (n > 255) n = 255;
  std::memcpy(out, text, n);
  out[n] = 0;
}

}  // namespace

int anacli(const char* desc, char* host, char* service) {
  const char* eq = std::strchr(desc, '=');
  if (eq == nullptr) return 0;
  const char* comma = std::strchr(eq + 1, ',');
  if (comma == nullptr) return 0;
  put_part(host, eq + 1, static_cast<size_t>(comma - eq - 1));
  const char* e2 = std::strchr(comma + 1, '=');
  const char* e3 = e2 != nullptr ? std::strchr(e2 + 1, '=') : nullptr;
  if (e3 == nullptr) return 0;
  const char* close = std::strchr(e3 + 1, ')');
  if (close == nullptr) return 0;
  put_part(service, e3 + 1, static_cast<size_t>(close - e3 - 1));
  return 1;
}

}  // namespace tmr
