// fde_testkit.h - description files written byte by byte for the tests.
//
// Builds the bytes of FIL/<name>.fde exactly as the description compiler
// lays them out (see fde_format.h), so that readers are tested against the
// file format and not against another reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tmr {

struct FdeFixField {
  std::string name;
  int type;
  int size;
  int dim;
  int extra = 0;
};

struct FdeFixPart {
  int field;
  int index = 0;
  int start = 0;
  int end = 0;
  int desc = 0;
};

struct FdeFixKey {
  std::string name;
  int flags;
  std::vector<FdeFixPart> parts;
};

struct FdeFixture {
  char subtype = 'L';
  std::string abbr = "ART";
  std::string title = "Articles";
  int32_t reclen = 0;  // record length stored in the table section
  std::string path;    // "#V..." for a view
  int kind = 1;
  std::vector<FdeFixField> fields;
  std::vector<FdeFixKey> keys;

  static void put16(std::string& s, int v) {
    s += static_cast<char>((v >> 8) & 0xff);
    s += static_cast<char>(v & 0xff);
  }
  static void put32(std::string& s, int32_t v) {
    put16(s, (v >> 16) & 0xffff);
    put16(s, v & 0xffff);
  }
  static void section(std::string& out, const std::string& body, int count) {
    put16(out, static_cast<int>(body.size()));
    put16(out, count);
    if (count != 0) out += body;
  }

  std::string bytes(int32_t stored_reclen) const {
    std::string out = "#<Tmrf";
    out += subtype;
    out += ">@(#)%I% " + title + "\n";
    std::string tr = abbr.substr(0, 4);
    tr.resize(4, '\0');
    out += tr;
    put16(out, 3);
    put16(out, 0);
    std::string t;
    put32(t, stored_reclen);
    put16(t, 0);
    t += path;
    t += '\0';
    put16(t, kind);
    section(out, t, 1);
    std::string f;
    for (const auto& x : fields) {
      f += x.name;
      f += '\0';
      put16(f, x.type);
      f += '\0';
      f += static_cast<char>(x.size);
      put16(f, x.dim);
      put16(f, x.extra);
    }
    section(out, f, static_cast<int>(fields.size()));
    std::string k;
    for (const auto& key : keys) {
      k += key.name;
      k += '\0';
      put16(k, key.flags);
      put16(k, static_cast<int>(key.parts.size()));
      for (const auto& p : key.parts) {
        put16(k, p.field);
        put16(k, p.index);
        put16(k, 0);
        put16(k, p.start);
        put16(k, p.end);
        put16(k, p.desc);
      }
    }
    section(out, k, static_cast<int>(keys.size()));
    return out;
  }
  std::string bytes() const { return bytes(reclen); }
};

}  // namespace tmr
