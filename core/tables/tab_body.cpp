// tab_body.cpp - the client's request bodies: kind, command and the
// arguments of each command in the order the servers read them.
//
// NOTES
// - Every append checks the room of the body; a body never holds a cut
//   text or a cut number.
// - Node numbers that travel in one byte (key roots, link roots, the root of
//   an assignment list, the head of a selection) are refused above 255
//   rather than sent truncated.
#include <cstring>

#include "core/mem/error.h"
#include "core/tables/tables.h"
#include "core/wire/wire_bytes.h"
#include "core/wire/wire_io.h"

namespace tmr {

namespace {

// UTF-8 room of one text: 255 characters of up to 3 bytes, the head and
// the terminator put_str writes.
constexpr int kTextRoom = kWireStringHead + 3 * kText1Max + 1;

int room_err() { return seterr(E_BOUNDS, "tab_body"); }

int ensure(TabBody* tb, int n) {
  if (tb->n < 0 || n > kTabBodyRoom - tb->n) return room_err();
  return 0;
}

// Stops at the first error: each step returns the new length or an error.
#define TB_TRY(expr)          \
  do {                        \
    int r_ = (expr);          \
    if (r_ < 0) return r_;    \
  } while (0)

int one_byte_node(int node, const char* name) {
  if (node < 0 || node > kRootByteMax) return seterr(E_BOUNDS, name);
  return 0;
}

}  // namespace

int tab_begin(TabBody* tb, int kind, int cmd) {
  tb->b[0] = static_cast<uint8_t>(kind);
  tb->b[1] = static_cast<uint8_t>(cmd);
  tb->n = 2;
  return 2;
}

int tab_b(TabBody* tb, int byte) {
  TB_TRY(ensure(tb, 1));
  tb->b[tb->n++] = static_cast<uint8_t>(byte);
  return tb->n;
}

int tab_w(TabBody* tb, int word) {
  TB_TRY(ensure(tb, 2));
  wire_put16(tb->b + tb->n, word);
  tb->n += 2;
  return tb->n;
}

int tab_l(TabBody* tb, int32_t number) {
  TB_TRY(ensure(tb, 4));
  wire_put32(tb->b + tb->n, number);
  tb->n += 4;
  return tb->n;
}

int tab_raw(TabBody* tb, const void* bytes, int n) {
  if (n < 0) return room_err();
  TB_TRY(ensure(tb, n));
  std::memcpy(tb->b + tb->n, bytes, static_cast<size_t>(n));
  tb->n += n;
  return tb->n;
}

int tab_s(TabBody* tb, const char* text) {
  if (text == nullptr) text = "";
  if (std::strlen(text) > static_cast<size_t>(kText1Max))
    return seterr(E_BOUNDS, "tab_s");
  uint8_t tmp[kTextRoom];
  int used = put_str(tmp, kTextRoom, text);
  return tab_raw(tb, tmp, used);
}

int tab_ws(TabBody* tb, const char16_t* text) {
  if (text == nullptr) text = u"";
  size_t len = 0;
  while (text[len] != 0) ++len;
  if (len > static_cast<size_t>(kText1Max)) return seterr(E_BOUNDS, "tab_ws");
  uint8_t tmp[kTextRoom];
  int used = put_wstr(tmp, kTextRoom, text);
  return tab_raw(tb, tmp, used);
}

int tab_kv(TabBody* tb, const uint8_t* kv) {
  if (kv == nullptr) return tab_w(tb, 0);
  TB_TRY(ensure(tb, 2 + kKeyValSize));
  TB_TRY(tab_w(tb, kKeyValSize));
  return tab_raw(tb, kv, kKeyValSize);
}

int tab_sizes(TabBody* tb, const uint8_t sizes[kSecTable]) {
  return tab_raw(tb, sizes, kSecTable);
}

// ---- connection level ----

int tab_opendb(TabBody* tb, int kind, int chan, int32_t stmmem,
               const char* folder) {
  tab_begin(tb, kind, TC_OPENDB);
  TB_TRY(tab_b(tb, chan));
  TB_TRY(tab_l(tb, stmmem));
  return tab_s(tb, folder);
}

int tab_open(TabBody* tb, int kind, int flags, const char* name,
             const char* abbr, const char* path, int nfields, int nkeys,
             int32_t reclen) {
  if (nfields < 0 || nfields > 32767 || nkeys < 0 || nkeys > kKeyParts)
    return seterr(E_BOUNDS, "tab_open");
  tab_begin(tb, kind, TC_OPEN);
  TB_TRY(tab_b(tb, flags));
  TB_TRY(tab_s(tb, name));
  TB_TRY(tab_s(tb, abbr));
  TB_TRY(tab_s(tb, path));
  TB_TRY(tab_w(tb, nfields));
  TB_TRY(tab_b(tb, nkeys));
  return tab_l(tb, reclen);
}

int tab_cmd(TabBody* tb, int kind, int cmd) { return tab_begin(tb, kind, cmd); }

int tab_drop(TabBody* tb, int kind, int b, const char* name) {
  tab_begin(tb, kind, TC_DROP);
  TB_TRY(tab_b(tb, b));
  return tab_s(tb, name);
}

int tab_exists(TabBody* tb, int kind, const char* name, const char* path) {
  tab_begin(tb, kind, TC_EXISTS);
  TB_TRY(tab_s(tb, name));
  return tab_s(tb, path);
}

int tab_create(TabBody* tb, int kind, int cmd, const char* s1,
               const char* s2, const char* s3, int a, int b, int c, int d,
               int e, const uint8_t sizes[kSecTable]) {
  tab_begin(tb, kind, cmd);
  TB_TRY(tab_s(tb, s1));
  TB_TRY(tab_s(tb, s2));
  TB_TRY(tab_s(tb, s3));
  TB_TRY(tab_b(tb, a));
  TB_TRY(tab_b(tb, b));
  TB_TRY(tab_w(tb, c));
  TB_TRY(tab_w(tb, d));
  TB_TRY(tab_w(tb, e));
  return tab_sizes(tb, sizes);
}

int tab_rename(TabBody* tb, int kind, int b, const char* oldname,
               const char* newname, const char* s) {
  tab_begin(tb, kind, TC_RENAME);
  TB_TRY(tab_b(tb, b));
  TB_TRY(tab_s(tb, oldname));
  TB_TRY(tab_s(tb, newname));
  return tab_s(tb, s);
}

int tab_dir(TabBody* tb, int kind, int cmd, const char* dir) {
  tab_begin(tb, kind, cmd);
  return tab_s(tb, dir);
}

// ---- table level ----

int tab_read(TabBody* tb, int kind, int keyword, int parts, int mode,
             const uint8_t* kv, int link, const char* origin) {
  tab_begin(tb, kind, TT_READ);
  TB_TRY(tab_w(tb, keyword));
  TB_TRY(tab_b(tb, parts));
  TB_TRY(tab_w(tb, mode));
  TB_TRY(tab_kv(tb, kv));
  TB_TRY(tab_b(tb, 0));
  TB_TRY(tab_b(tb, link));
  return tab_s(tb, origin);
}

int tab_range(TabBody* tb, int kind, int keyword, int parts, int mode,
              const uint8_t* kv_start, const uint8_t* kv_end, int link,
              int32_t number, const char* origin) {
  tab_begin(tb, kind, TT_SELECT);
  TB_TRY(tab_w(tb, keyword));
  TB_TRY(tab_b(tb, parts));
  TB_TRY(tab_w(tb, mode));
  TB_TRY(tab_kv(tb, kv_start));
  TB_TRY(tab_kv(tb, kv_end));
  TB_TRY(tab_b(tb, link));
  TB_TRY(tab_l(tb, number));
  return tab_s(tb, origin);
}

int tab_keydcl(TabBody* tb, int kind, const uint8_t sizes[kSecTable], int n,
               int link, const int* roots) {
  if (n < 0 || n > kKeyParts) return seterr(E_BOUNDS, "tab_keydcl");
  for (int i = 0; i < n; ++i) TB_TRY(one_byte_node(roots[i], "tab_keydcl"));
  tab_begin(tb, kind, TT_KEYDCL);
  TB_TRY(tab_sizes(tb, sizes));
  TB_TRY(tab_b(tb, n));
  TB_TRY(tab_b(tb, link));
  for (int i = 0; i < n; ++i) TB_TRY(tab_b(tb, roots[i]));
  return tb->n;
}

int tab_frmatt(TabBody* tb, int kind, const uint8_t sizes[kSecTable],
               int root, int link) {
  if (root < 0 || root > 32767) return seterr(E_BOUNDS, "tab_frmatt");
  tab_begin(tb, kind, TT_FRMATT);
  TB_TRY(tab_sizes(tb, sizes));
  TB_TRY(tab_w(tb, root));
  return tab_b(tb, link);
}

int tab_keysel(TabBody* tb, int kind, int unit_slot, int link) {
  tab_begin(tb, kind, TT_KEYSEL);
  TB_TRY(tab_b(tb, unit_slot));
  return tab_b(tb, link);
}

int tab_link(TabBody* tb, int kind, int n, const uint8_t sizes[kSecTable],
             const int* handles, const int* keys, const int* roots) {
  if (n < 0 || n > kFsrLinked) return seterr(E_BOUNDS, "tab_link");
  for (int i = 0; i < n; ++i) TB_TRY(one_byte_node(roots[i], "tab_link"));
  tab_begin(tb, kind, TT_LINK);
  TB_TRY(tab_b(tb, n));
  TB_TRY(tab_sizes(tb, sizes));
  for (int i = 0; i < n; ++i) {
    TB_TRY(tab_b(tb, handles[i]));
    TB_TRY(tab_b(tb, keys[i]));
    TB_TRY(tab_b(tb, roots[i]));
  }
  return tb->n;
}

int tab_byte(TabBody* tb, int kind, int cmd, int b) {
  tab_begin(tb, kind, cmd);
  return tab_b(tb, b);
}

int tab_writef(TabBody* tb, int kind, int root,
               const uint8_t sizes[kSecTable]) {
  TB_TRY(one_byte_node(root, "tab_writef"));
  tab_begin(tb, kind, TT_WRITEF);
  TB_TRY(tab_b(tb, root));
  return tab_sizes(tb, sizes);
}

int tab_creidx(TabBody* tb, int kind, int x, int y, const int* nums, int n,
               const uint8_t sizes[kSecTable]) {
  if (n < 0 || n > 255) return seterr(E_BOUNDS, "tab_creidx");
  tab_begin(tb, kind, TT_CREIDX);
  TB_TRY(tab_b(tb, n));
  TB_TRY(tab_b(tb, x));
  TB_TRY(tab_w(tb, y));
  for (int i = 0; i < n; ++i) TB_TRY(tab_w(tb, nums[i]));
  return tab_sizes(tb, sizes);
}

int tab_reseq(TabBody* tb, int kind, const char* s, int32_t l1, int32_t l2) {
  tab_begin(tb, kind, TT_RESEQ);
  TB_TRY(tab_s(tb, s));
  TB_TRY(tab_l(tb, l1));
  return tab_l(tb, l2);
}

int tab_cresel(TabBody* tb, int kind, const uint8_t sizes[kSecTable],
               int head, int every, int link) {
  TB_TRY(one_byte_node(head, "tab_cresel"));
  tab_begin(tb, kind, TT_CRESEL);
  TB_TRY(tab_sizes(tb, sizes));
  TB_TRY(tab_b(tb, head));
  TB_TRY(tab_b(tb, every != 0 ? 0x80 : 0));
  return tab_b(tb, link);
}

int tab_dropidx(TabBody* tb, int kind, int cmd, int b1, int b2,
                const uint8_t sizes[kSecTable]) {
  tab_begin(tb, kind, cmd);
  TB_TRY(tab_b(tb, b1));
  TB_TRY(tab_b(tb, b2));
  return tab_sizes(tb, sizes);
}

int tab_long(TabBody* tb, int kind, int cmd, int32_t number) {
  tab_begin(tb, kind, cmd);
  return tab_l(tb, number);
}

int tab_alter(TabBody* tb, int kind, int number,
              const uint8_t sizes[kSecTable]) {
  tab_begin(tb, kind, TT_ALTER);
  TB_TRY(tab_w(tb, number));
  return tab_sizes(tb, sizes);
}

}  // namespace tmr
