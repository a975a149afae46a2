// tab_body.cpp - the client's request bodies: kind, command and the
// arguments of each command in the order the servers read them.
//
// NOTES
// - Every append checks the room of the body; a body never holds a cut
//   text or a cut number.
// - Node numbers that travel in one byte (key roots, link roots, the root of
//   an assignment list, the head of a selection) are refused above 255
//   rather than sent truncated.
// - Each body's fields after kind and command are written in one layout
//   string (the table of layouts below); one encoder walks it, and the
//   arguments an encoder passes are checked against its layout when it
//   compiles (their count and whether each is a number, text or bytes).
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "core/mem/mem.h"
#include "core/tables/tables.h"
#include "core/wire/wire.h"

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

namespace {

// The field layout of a body after its kind and command, one letter a
// field:
//   b  byte                      w  16-bit word
//   l  32-bit number             s  text (head, UTF-8 bytes, terminator)
//   k  key value with its length word (none: the word 0)
//   z  the 14-byte size table
template <size_t N>
struct Layout {
  char f[N];
  consteval Layout(const char (&s)[N]) {
    for (size_t i = 0; i < N; ++i) f[i] = s[i];
  }
};

// The layouts of the request bodies (what each field carries, in order).
// Connection level.
constexpr Layout kOpenDb = "bls";        // channel, statement memory, folder
constexpr Layout kOpen = "bssswbl";      // flags, name, abbreviation, path,
                                         // fields, keys, record length
constexpr Layout kDrop = "bs";           // view flag, name
constexpr Layout kExists = "ss";         // name, path
constexpr Layout kCreate = "sssbbwwwz";  // three texts, two bytes, three
                                         // roots, sizes
constexpr Layout kRename = "bsss";       // view flag, old, new, folder
constexpr Layout kDir = "s";             // folder
// Table level.
constexpr Layout kRead = "wbwkbbs";      // keyword, parts, mode, key value,
                                         // 0, link, origin
constexpr Layout kRange = "wbwkkbls";    // keyword, parts, mode, start and
                                         // end values, link, count, origin
constexpr Layout kKeyDcl = "zbb";        // sizes, count, link; then roots
constexpr Layout kFrmAtt = "zwb";        // sizes, root, link
constexpr Layout kKeySel = "bb";         // unit slot, link
constexpr Layout kLink = "bz";           // count, sizes; then kLinked each
constexpr Layout kLinked = "bbb";        // handle, key, root
constexpr Layout kByte = "b";
constexpr Layout kWriteF = "bz";         // root, sizes
constexpr Layout kCreIdx = "bbw";        // count, option, head; then the
                                         // option roots (words), sizes
constexpr Layout kReseq = "sll";         // folder, two numbers
constexpr Layout kCreSel = "zbbb";       // sizes, head, every (0x80), link
constexpr Layout kDropIdx = "bbz";       // count, head, sizes
constexpr Layout kLong = "l";
constexpr Layout kAlter = "wz";          // root, sizes

// One argument of a body; the layout letter says which member travels.
struct TabArg {
  TabArg(int32_t v) : num(v) {}
  TabArg(const char* v) : text(v) {}
  TabArg(const uint8_t* v) : bytes(v) {}
  int32_t num = 0;
  const char* text = nullptr;
  const uint8_t* bytes = nullptr;
};

// 'n' number, 't' text, 'p' bytes: what an argument type can carry.
template <typename T>
consteval char arg_class() {
  if constexpr (std::is_integral_v<T>) return 'n';
  else if constexpr (std::is_same_v<T, const char*>) return 't';
  else if constexpr (std::is_same_v<T, const uint8_t*>) return 'p';
  else return '?';
}

consteval bool fits(char field, char arg) {
  switch (field) {
    case 'b': case 'w': case 'l': return arg == 'n';
    case 's': return arg == 't';
    case 'k': case 'z': return arg == 'p';
    default: return false;
  }
}

template <Layout L, typename... A>
consteval bool fits_all() {
  if (sizeof...(A) + 1 != sizeof L.f) return false;
  const char args[] = {arg_class<A>()..., 0};
  for (size_t i = 0; i < sizeof...(A); ++i)
    if (!fits(L.f[i], args[i])) return false;
  return true;
}

// Appends the fields of `layout` from args in order; the new length or
// the first error.
int put_fields(TabBody* tb, const char* layout,
               std::initializer_list<TabArg> args) {
  const TabArg* a = args.begin();
  for (int i = 0; layout[i] != 0; ++i) {
    int r;
    switch (layout[i]) {
      case 'b': r = tab_b(tb, a[i].num); break;
      case 'w': r = tab_w(tb, a[i].num); break;
      case 'l': r = tab_l(tb, a[i].num); break;
      case 's': r = tab_s(tb, a[i].text); break;
      case 'k': r = tab_kv(tb, a[i].bytes); break;
      default: r = tab_sizes(tb, a[i].bytes); break;  // 'z'
    }
    if (r < 0) return r;
  }
  return tb->n;
}

// A whole body: kind, command, then the fields of L. The arguments are
// checked against the layout when it compiles (count and class).
template <Layout L, typename... A>
int tab_put(TabBody* tb, int kind, int cmd, A... args) {
  static_assert(fits_all<L, A...>(), "the arguments do not match the layout");
  tab_begin(tb, kind, cmd);
  return put_fields(tb, L.f, {TabArg(args)...});
}

}  // namespace

// ---- connection level ----

int tab_opendb(TabBody* tb, int kind, int chan, int32_t stmmem,
               const char* folder) {
  return tab_put<kOpenDb>(tb, kind, TC_OPENDB, chan, stmmem, folder);
}

int tab_open(TabBody* tb, int kind, int flags, const char* name,
             const char* abbr, const char* path, int nfields, int nkeys,
             int32_t reclen) {
  if (nfields < 0 || nfields > 32767 || nkeys < 0 || nkeys > kKeyParts)
    return seterr(E_BOUNDS, "tab_open");
  return tab_put<kOpen>(tb, kind, TC_OPEN, flags, name, abbr, path, nfields,
                        nkeys, reclen);
}

int tab_cmd(TabBody* tb, int kind, int cmd) { return tab_begin(tb, kind, cmd); }

int tab_drop(TabBody* tb, int kind, int b, const char* name) {
  return tab_put<kDrop>(tb, kind, TC_DROP, b, name);
}

int tab_exists(TabBody* tb, int kind, const char* name, const char* path) {
  return tab_put<kExists>(tb, kind, TC_EXISTS, name, path);
}

int tab_create(TabBody* tb, int kind, int cmd, const char* s1,
               const char* s2, const char* s3, int a, int b, int c, int d,
               int e, const uint8_t sizes[kSecTable]) {
  return tab_put<kCreate>(tb, kind, cmd, s1, s2, s3, a, b, c, d, e, sizes);
}

int tab_rename(TabBody* tb, int kind, int b, const char* oldname,
               const char* newname, const char* s) {
  return tab_put<kRename>(tb, kind, TC_RENAME, b, oldname, newname, s);
}

int tab_dir(TabBody* tb, int kind, int cmd, const char* dir) {
  return tab_put<kDir>(tb, kind, cmd, dir);
}

// ---- table level ----

int tab_read(TabBody* tb, int kind, int keyword, int parts, int mode,
             const uint8_t* kv, int link, const char* origin) {
  return tab_put<kRead>(tb, kind, TT_READ, keyword, parts, mode, kv, 0, link,
                        origin);
}

int tab_range(TabBody* tb, int kind, int keyword, int parts, int mode,
              const uint8_t* kv_start, const uint8_t* kv_end, int link,
              int32_t number, const char* origin) {
  return tab_put<kRange>(tb, kind, TT_SELECT, keyword, parts, mode, kv_start,
                         kv_end, link, number, origin);
}

int tab_keydcl(TabBody* tb, int kind, const uint8_t sizes[kSecTable], int n,
               int link, const int* roots) {
  if (n < 0 || n > kKeyParts) return seterr(E_BOUNDS, "tab_keydcl");
  for (int i = 0; i < n; ++i) TB_TRY(one_byte_node(roots[i], "tab_keydcl"));
  TB_TRY(tab_put<kKeyDcl>(tb, kind, TT_KEYDCL, sizes, n, link));
  for (int i = 0; i < n; ++i) TB_TRY(tab_b(tb, roots[i]));
  return tb->n;
}

int tab_frmatt(TabBody* tb, int kind, const uint8_t sizes[kSecTable],
               int root, int link) {
  if (root < 0 || root > 32767) return seterr(E_BOUNDS, "tab_frmatt");
  return tab_put<kFrmAtt>(tb, kind, TT_FRMATT, sizes, root, link);
}

int tab_keysel(TabBody* tb, int kind, int unit_slot, int link) {
  return tab_put<kKeySel>(tb, kind, TT_KEYSEL, unit_slot, link);
}

int tab_link(TabBody* tb, int kind, int n, const uint8_t sizes[kSecTable],
             const int* handles, const int* keys, const int* roots) {
  if (n < 0 || n > kFsrLinked) return seterr(E_BOUNDS, "tab_link");
  for (int i = 0; i < n; ++i) TB_TRY(one_byte_node(roots[i], "tab_link"));
  TB_TRY(tab_put<kLink>(tb, kind, TT_LINK, n, sizes));
  for (int i = 0; i < n; ++i)
    TB_TRY(put_fields(tb, kLinked.f, {handles[i], keys[i], roots[i]}));
  return tb->n;
}

int tab_byte(TabBody* tb, int kind, int cmd, int b) {
  return tab_put<kByte>(tb, kind, cmd, b);
}

int tab_writef(TabBody* tb, int kind, int root,
               const uint8_t sizes[kSecTable]) {
  TB_TRY(one_byte_node(root, "tab_writef"));
  return tab_put<kWriteF>(tb, kind, TT_WRITEF, root, sizes);
}

int tab_creidx(TabBody* tb, int kind, int x, int y, const int* nums, int n,
               const uint8_t sizes[kSecTable]) {
  if (n < 0 || n > 255) return seterr(E_BOUNDS, "tab_creidx");
  TB_TRY(tab_put<kCreIdx>(tb, kind, TT_CREIDX, n, x, y));
  for (int i = 0; i < n; ++i) TB_TRY(tab_w(tb, nums[i]));
  return tab_sizes(tb, sizes);
}

int tab_reseq(TabBody* tb, int kind, const char* s, int32_t l1, int32_t l2) {
  return tab_put<kReseq>(tb, kind, TT_RESEQ, s, l1, l2);
}

int tab_cresel(TabBody* tb, int kind, const uint8_t sizes[kSecTable],
               int head, int every, int link) {
  TB_TRY(one_byte_node(head, "tab_cresel"));
  return tab_put<kCreSel>(tb, kind, TT_CRESEL, sizes, head,
                          every != 0 ? 0x80 : 0, link);
}

int tab_dropidx(TabBody* tb, int kind, int cmd, int b1, int b2,
                const uint8_t sizes[kSecTable]) {
  return tab_put<kDropIdx>(tb, kind, cmd, b1, b2, sizes);
}

int tab_long(TabBody* tb, int kind, int cmd, int32_t number) {
  return tab_put<kLong>(tb, kind, cmd, number);
}

int tab_alter(TabBody* tb, int kind, int number,
              const uint8_t sizes[kSecTable]) {
  return tab_put<kAlter>(tb, kind, TT_ALTER, number, sizes);
}

}  // namespace tmr
