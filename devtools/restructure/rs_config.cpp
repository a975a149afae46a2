// rs_config.cpp - the configuration file FIL/<table>.cfg: sections of
// texts, each line compiled by the expression parser's call-target form
// (rd_cfg), and the lookup of a section by table kind (cfgnod).
//
// NOTES
// - The file is read whole (at most kCfgFileMax bytes), then line by line;
//   a line longer than 261 bytes is refused (error 5) rather than cut.
// - A section's texts are kept as UTF-8 in file order.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/units/units.h"
#include "devtools/restructure/restructure.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kCfgLineMax = 261;
constexpr size_t kCfgFileMax = 1 << 20;

int read_all(const char* table, std::string* out, char* path) {
  FileRef ref;
  int r = fn_build(ref, "FIL", table, "cfg", "", "", nullptr);
  if (r < 0) return r;
  std::snprintf(path, 256, "%s", ref.full);
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return -E_NOMEM;
  int slot = tmf_open(z, ref, "r");
  if (slot < 0) return slot;  // the open has freed the zone
  char buf[4096];
  for (;;) {
    r = tmf_fread(slot, buf, sizeof buf);
    if (r <= 0) break;
    out->append(buf, static_cast<size_t>(r));
    if (out->size() > kCfgFileMax) {
      r = seterr(E_FBIG, ref.full);
      break;
    }
  }
  tmf_close(slot);
  tmg_free(z);
  return r < 0 ? r : 0;
}

int place_error(int line, int col) {
  char text[64];
  std::snprintf(text, sizeof text, "line %d col %d", line, col);
  return seterr(E_SYNTAX, text);
}

}  // namespace

int rd_cfg(const char* table, CfgFile* cfg) {
  cfg->sections.clear();
  std::string bytes;
  char path[256] = {};
  int r = read_all(table, &bytes, path);
  return r < 0 ? r : cfg_parse(bytes.data(), bytes.size(), cfg);
}

int cfg_parse(const char* data, size_t n, CfgFile* cfg) {
  cfg->sections.clear();
  std::string bytes(data, n);
  int r = 0;
  CodeUnit u{};
  r = ini_cmp(&u, 0);
  if (r < 0) return r;
  // 0 nothing yet / after an end, 1 after an opening, 2 after a text.
  int state = 0;
  size_t pos = 0;
  int lineno = 0;
  bool first = true;
  while (r >= 0 && pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    size_t stop = lf == std::string::npos ? bytes.size() : lf;
    std::string line = bytes.substr(pos, stop - pos);
    pos = lf == std::string::npos ? bytes.size() : lf + 1;
    ++lineno;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (first) {  // the header line: its letters are not checked
      first = false;
      continue;
    }
    if (line.size() > static_cast<size_t>(kCfgLineMax)) {
      r = place_error(lineno, 1);
      break;
    }
    size_t lead = line.find_first_not_of(" \t");
    if (lead == std::string::npos || line[lead] == '#') continue;
    raz_cmp(&u);
    int root = cmp_str(&u, (">" + line.substr(lead)).c_str());
    if (root <= 0) {
      r = root < 0 ? root : place_error(lineno, static_cast<int>(lead) + 1);
      break;
    }
    const ExprNode* n = gtep(&u, root);
    int col = static_cast<int>(lead) + 1;
    if (n->code == ND_TARGET_ID) {
      if (state != 0) {
        r = place_error(lineno, col);
        break;
      }
      const char* name = static_cast<const char*>(gc_item(&u.ide, n->oper));
      cfg->sections.push_back(CfgSection{name != nullptr ? name : "", {}});
      state = 1;
    } else if (n->code == ND_TARGET_STR) {
      if (state == 0) {
        r = place_error(lineno, col);
        break;
      }
      const auto* w = static_cast<const char16_t*>(gc_item(&u.stu, n->oper));
      char text[3 * 256 + 1] = {};
      if (w != nullptr && wtou8(text, w, sizeof text, nullptr) < 0) {
        r = place_error(lineno, col);
        break;
      }
      cfg->sections.back().texts.emplace_back(text);
      state = 2;
    } else if (n->code == ND_TARGET_END) {
      if (state == 0) {
        r = place_error(lineno, col);
        break;
      }
      state = 0;
    } else {
      r = place_error(lineno, col);
    }
  }
  if (r >= 0 && state != 0) r = place_error(lineno, 1);
  if (u.zone != 0 && tmg_index(u.zone) != 0) tmg_free(u.zone);
  if (r < 0) cfg->sections.clear();
  return r < 0 ? r : 0;
}

const std::vector<std::string>* cfgnod(const CfgFile* cfg, const char* name, int kind) {
  const char* prefix = nullptr;
  switch (kind) {
    case TK_TEXT: prefix = ""; break;
    case TK_ORACLE: prefix = "ORACLE_"; break;
    case TK_ODBC: prefix = "MSSQL_"; break;
    case TK_UDB: prefix = "DB2_"; break;
    default: break;
  }
  // The SECURITY section is looked up under its own name whatever the kind.
  std::string want = std::strcmp(name, "SECURITY") == 0 ? std::string(name)
                     : prefix == nullptr             ? std::string()
                                                     : std::string(prefix) + name;
  if (want.empty() || cfg == nullptr) return nullptr;
  const std::vector<std::string>* found = nullptr;
  for (const CfgSection& s : cfg->sections)
    if (s.name == want) found = s.texts.empty() ? nullptr : &s.texts;
  return found;
}

}  // namespace tmr
