// daemon_query.cpp - both sides of the daemon query's bytes.
#include "frontend/query/query.h"

#include <cstring>
#include <vector>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr const char* kDefaultVariable = "TMRDIR";

// Whole-token match of name against the allow-list TMRWHATVARS, or TMRDIR alone when it is unset;
// blanks and commas both separate tokens.
bool allowed(const char* name) {
  const char* list = sys_getenv("TMRWHATVARS");
  if (list == nullptr) list = kDefaultVariable;
  size_t n = std::strlen(name);
  const char* p = list;
  while (*p != 0) {
    while (*p == ' ' || *p == ',') ++p;
    const char* start = p;
    while (*p != 0 && *p != ' ' && *p != ',') ++p;
    // The length test rules out prefixes: with the list "TMRDIR,PATH", the name "TMR" fails on 3
    // != 6 and "PATH" matches; an empty name never matches.
    if (static_cast<size_t>(p - start) == n && n > 0 && std::strncmp(start, name, n) == 0) return true;
  }
  return false;
}

}  // namespace

std::string wht_request(const char* name) {
  std::string out(1, static_cast<char>(kWhatKind));
  uint8_t block[kCredBlockMax];
  int n = cred_pack(block, "tmrdwhat", "tmrdwhat", "tmrdwhat");
  out.append(reinterpret_cast<char*>(block), static_cast<size_t>(n));
  size_t len = std::strlen(name);
  // Capping at kWhatNameMax keeps L = length + 1 at most 255, one byte; "PATH" goes out as 5, P,
  // A, T, H, 0, and an empty name as a lone 0.
  if (len > kWhatNameMax) len = kWhatNameMax;
  if (len == 0) {
    out += '\0';
  } else {
    out += static_cast<char>(len + 1);
    out.append(name, len);
    out += '\0';
  }
  return out;
}

int wht_read_name(WhatRead rd, void* ctx, char name[256]) {
  name[0] = 0;
  uint8_t l = 0;
  if (int r = rd(ctx, &l, 1); r < 0) return r;
  if (l == 0) return 0;
  char buf[256];
  if (int r = rd(ctx, buf, l); r < 0) return r;
  // Only l bytes of buf are filled, so the zero at l - 1 bounds strlen; a zero earlier inside the
  // name fails the length comparison.
  if (buf[l - 1] != 0 || std::strlen(buf) != static_cast<size_t>(l - 1)) return seterr(E_BADANSWER, "wht_server");
  std::memcpy(name, buf, l);
  return 0;
}

std::string wht_answer(const char* name) {
  const char* var = name[0] != 0 ? name : kDefaultVariable;
  const char* value = allowed(var) ? sys_getenv(var) : nullptr;
  std::string out(4, '\0');
  // A refused variable, or one not set, answers four zero bytes, which the client reads as not
  // set.
  if (value == nullptr) return out;
  size_t n = std::strlen(value);
  // A longer value is cut so that length + 1 equals kWhatValueMax: 70000 bytes go out as 65535
  // bytes and the zero.
  if (n + 1 > static_cast<size_t>(kWhatValueMax)) n = kWhatValueMax - 1;
  wire_put32(reinterpret_cast<uint8_t*>(out.data()), static_cast<int32_t>(n + 1));
  out.append(value, n);
  out += '\0';
  return out;
}

int wht_read_value(WhatRead rd, void* ctx, std::string* value, int* set) {
  value->clear();
  *set = 0;
  uint8_t word[4];
  if (int r = rd(ctx, word, 4); r < 0) return r;
  int32_t len = wire_get32(word);
  if (len == 0) return 0;
  if (len < 0 || len > kWhatValueMax) return seterr(E_BADANSWER, "wht_answer");
  std::vector<char> buf(static_cast<size_t>(len));
  if (int r = rd(ctx, buf.data(), len); r < 0) return r;
  if (buf[static_cast<size_t>(len - 1)] != 0) return seterr(E_BADANSWER, "wht_answer");
  value->assign(buf.data(), strnlen(buf.data(), static_cast<size_t>(len)));
  *set = 1;
  return 0;
}

}  // namespace tmr
