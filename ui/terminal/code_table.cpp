// code_table.cpp - the code table of user picture characters (tmrtul,
// tmrtut, tmrtuc) served by io_tsu.
//
//   entry 0..31: code (1 character, 0 = unused) | picture characters (16)
//              | further accepted characters (32)
//
// Every write of an entry whose code is not 0 tells the client (14/34 with
// the code as code byte and in the body, then the two texts).
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "lang/builtins/builtins.h"
#include "lang/vars/vars.h"
#include "ui/channel/channel.h"
#include "ui/messages/messages.h"
#include "ui/terminal/terminal.h"

namespace tmr {

namespace {

// The picture and accepted texts hold at most 16 and 32 characters plus a terminator; a code of 0
// marks the entry unused for lookups.
struct Entry {
  char code;
  char pic[17];
  char acc[33];
};
Entry g_tab[kCodeTable];

constexpr int kTul = 32, kTut = 33, kTuc = 34;

// Maps a descriptor back to the system variable number it was found under, or 0 when it is none of
// the three, so io_tsu can pick which part of the entry to read or write.
int which(VarDesc* d) {
  for (int v : {kTul, kTut, kTuc})
    if (sysv_find(v) == d) return v;
  return 0;
}

}  // namespace

// Linear search in table order: when two entries share a code, the first one wins, and a character
// above 255 never matches.
const char* ter_code_pic(char16_t c, const char** accepted) {
  for (const Entry& e : g_tab)
    if (e.code != 0 && static_cast<unsigned char>(e.code) == c) {
      if (accepted != nullptr) *accepted = e.acc;
      return e.pic;
    }
  return nullptr;
}

void ter_codes_reset() { std::memset(g_tab, 0, sizeof g_tab); }

// An index out of range is ignored, and longer texts are cut by snprintf to fit their fields.
void ter_code_set(int i, char code, const char* pics, const char* accepted) {
  if (i < 0 || i >= kCodeTable) return;
  Entry& e = g_tab[i];
  e = Entry{};
  e.code = code;
  std::snprintf(e.pic, sizeof e.pic, "%s", pics != nullptr ? pics : "");
  std::snprintf(e.acc, sizeof e.acc, "%s", accepted != nullptr ? accepted : "");
}

int io_tsu(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  int var = which(d);
  const char* name = sysv_name(d);
  // At most one index is accepted; with none, entry 0 is used.
  if (n > 1 || (n == 1 && (idx[0] < 0 || idx[0] >= kCodeTable))) return seterr(E_INDEX, name);
  if (var == 0) return seterr(E_INVALID, "io_tsu");
  // A call with neither a value nor a work buffer resets: the whole table without an index, one
  // entry with it.
  if (value == nullptr && work == nullptr) {
    if (n == 0) {
      ter_codes_reset();
    } else {
      g_tab[idx[0]] = Entry{};
    }
    return 0;
  }
  Entry& e = g_tab[n == 1 ? idx[0] : 0];
  // Without a work buffer the call reads; for kTul the code comes back as a one-character text.
  if (work == nullptr) {
    char one[2] = {e.code, 0};
    return val_settext8(value, var == kTul ? one : var == kTut ? e.pic : e.acc);
  }
  char text[257] = "";
  if (value != nullptr) {
    if (value->type != VT_LONGTEXT) return seterr(E_TYPE, name);
    int len = value->text != nullptr ? wst_len(value->text) : 0;
    if (len > 256) len = 256;
    // Each UCS-2 character keeps only its low byte, so 0x0141 becomes 0x41.
    for (int i = 0; i < len; ++i) text[i] = static_cast<char>(wst_buf(value->text)[i] & 0xFF);
    text[len] = 0;
  }
  if (var == kTul) {
    // An empty text sets the code to 0, which also skips the client message below.
    e.code = text[0];
  } else if (var == kTut) {
    size_t k = std::strlen(text) < 16 ? std::strlen(text) : 16;
    std::memcpy(e.pic, text, k);
    e.pic[k] = 0;
  } else {
    size_t k = std::strlen(text) < 32 ? std::strlen(text) : 32;
    std::memcpy(e.acc, text, k);
    e.acc[k] = 0;
  }
  // While no client channel is open, the table changes locally only.
  if (e.code != 0 && cli_chan() >= 0) {
    int r = cli_tsu(static_cast<unsigned char>(e.code), e.pic, e.acc);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace tmr
