// loc_dupchk.cpp - the duplicate check of a local table: every row is read
// and the value of each key of the request (the record bytes its parts
// name) must occur once.
//
// NOTES
// - The key list is a chain of key nodes (operand: the key's name in the
//   string pool; first: its first part); each part (114) names a field
//   reference (336) whose first and second words are the byte offset and
//   length of the part in the record. Every node number and byte range is
//   checked against the unit and the record before it is used.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "core/units/units.h"
#include "data/local_tables/loc_table.h"

namespace tmr {

namespace {


struct Range {
  int off;
  int len;
};
struct KeyCheck {
  std::string name;
  std::vector<Range> parts;
  std::set<std::string> seen;
};

const ExprNode* node(const CodeUnit* u, int n) {
  return n >= 1 && n <= u->exp.count ? gtep(u, n) : nullptr;
}

int bad(const char* who) { return seterr(E_INVALID, who); }

}  // namespace

int lt_dupchk(LocTable* t, const CodeUnit* u, int root, int count) {
  std::vector<KeyCheck> keys;
  int guard = u->exp.count;
  for (int k = root; k != 0 && static_cast<int>(keys.size()) < count; --guard) {
    const ExprNode* key = node(u, k);
    if (key == nullptr || guard < 0) return bad("lt_dupchk");
    KeyCheck kc;
    const auto* w = static_cast<const char16_t*>(gc_item(&u->stu, key->oper));
    char name[3 * 256 + 1] = {};
    if (w != nullptr && wtou8(name, w, sizeof name, nullptr) < 0) name[0] = 0;
    kc.name = name;
    int pguard = u->exp.count;
    for (int p = key->first; p != 0; p = node(u, p)->next) {
      const ExprNode* part = node(u, p);
      const ExprNode* ref = part != nullptr ? node(u, part->oper) : nullptr;
      if (part == nullptr || part->code != ND_KEYPART || ref == nullptr ||
          ref->code != ND_FIELD || --pguard < 0)
        return bad("lt_dupchk");
      if (ref->first + ref->second > t->reclen) return bad("lt_dupchk");
      kc.parts.push_back(Range{ref->first, ref->second});
    }
    keys.push_back(std::move(kc));
    k = key->next;
  }
  if (keys.empty()) return 0;
  int r = lt_read(t, 0);
  while (r == 0) {
    for (KeyCheck& kc : keys) {
      std::string value;
      for (const Range& p : kc.parts) value.append(reinterpret_cast<const char*>(t->rec) + p.off, p.len);
      if (!kc.seen.insert(value).second) return seterr(E_DUPKEY, kc.name.c_str());
    }
    r = lt_read(t, 2);
  }
  return r == 4 ? 0 : r;
}

}  // namespace tmr
