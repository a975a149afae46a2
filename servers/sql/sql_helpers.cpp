// sql_helpers.cpp - small helpers the shared layer and the drivers use:
// the connect-string split, the local user, 16-bit big-endian conversion, upper-case copy,
// the cells of a table's own field list, the column definitions of new
// columns and the column list of an index, the request's hint as a
// comment, the files of the trace and log switches.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/sys/sys.h"
#include "core/text/text.h"
#include "servers/shell/shell.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

// Formats a, b and c end to end into an out buffer of kSqlNameRoom bytes. Because snprintf returns
// the full length it wanted, any result that does not fit with its terminator fails with E_BOUNDS
// "sqlcnx" instead of being kept cut short.
int put(char* out, const char* a, const char* b, const char* c) {
  int n = snprintf(out, kSqlNameRoom, "%s%s%s", a, b, c);
  return n >= kSqlNameRoom ? seterr(E_BOUNDS, "sqlcnx") : 0;
}

}  // namespace

// Connect text T:
//   no "@"            database "@" T, server T, service empty;
//   "#...@S"          database <client host> "@" S, server S, the
//                     client's service;
//   "D@S"             database T, server S, the client's service;
//   "D:V@S"           database D "@" S, server S, service V.
int sql_cnxsplit(const char* t, char* service, char* database, char* server) {
  // All three outputs start empty, so the service stays "" in the form without "@".
  service[0] = database[0] = server[0] = '\0';
  const char* at = std::strchr(t, '@');
  if (at == nullptr) {
    int r = put(database, "@", t, "");
    return r < 0 ? r : put(server, t, "", "");
  }
  // In every form with "@", the server is the text after the first "@".
  if (int r = put(server, at + 1, "", ""); r < 0) return r;
  const char* svc = get_svc();
  // In the "#" form, whatever lies between "#" and "@" is dropped, and the client host takes the
  // database's leading part.
  if (t[0] == '#') {
    if (int r = put(service, svc != nullptr ? svc : "", "", ""); r < 0) return r;
    return put(database, srv_client_host(), "@", at + 1);
  }
  const char* colon = std::strchr(t, ':');
  // A colon that lies after the "@" belongs to the server, so it does not split off a service.
  if (colon == nullptr || colon > at) {
    if (int r = put(service, svc != nullptr ? svc : "", "", ""); r < 0) return r;
    return put(database, t, "", "");
  }
  // Example: "scott:1521@dbhost" gives hn 5 and vn 4, so service "1521" and database
  // "scott@dbhost".
  char head[kSqlNameRoom];
  size_t hn = static_cast<size_t>(colon - t);
  size_t vn = static_cast<size_t>(at - colon - 1);
  if (hn >= sizeof head || vn >= kSqlNameRoom) return seterr(E_BOUNDS, "sqlcnx");
  std::memcpy(head, t, hn);
  head[hn] = '\0';
  std::memcpy(service, colon + 1, vn);
  service[vn] = '\0';
  return put(database, head, "@", at + 1);
}

// Accepts only 1 to 255 characters that are letters, digits, "_", "$" or "#". An empty name is
// refused, and so is any name with a 256th character.
bool sql_plain_name(const char* s) {
  size_t n = 0;
  for (; s[n] != '\0'; ++n) {
    auto c = static_cast<unsigned char>(s[n]);
    if (n == 255 || !(std::isalnum(c) || c == '_' || c == '$' || c == '#')) return false;
  }
  return n > 0;
}

// Always returns 0. Errors from reading the user name or registering server "#" are cleared.
// Server "#" gets this process's user and an empty password.
int sql_localuser(const char* service) {
  char user[kSlotUserMax + 1] = "";
  if (sys_user_name(user, sizeof user) < 0) raz_err();
  if (srvusr("#", user, "") < 0) raz_err();
  // A designation without a service keeps the one of the client's
  // description.
  if (service != nullptr && service[0] != '\0') set_svc(service);
  return 0;
}

// Direction 1 writes each value high byte first, so 0x0102 becomes 01 02. Direction 2 reads the
// bytes back the same way. Any other direction fails with E_INVALID.
int gulliver(uint16_t* values, uint8_t* bytes, int count, int dir) {
  if (dir != 1 && dir != 2) return seterr(E_INVALID, "gulliver");
  for (int i = 0; i < count; ++i) {
    if (dir == 1) {
      bytes[2 * i] = static_cast<uint8_t>(values[i] >> 8);
      bytes[2 * i + 1] = static_cast<uint8_t>(values[i]);
    } else {
      values[i] = static_cast<uint16_t>((bytes[2 * i] << 8) | bytes[2 * i + 1]);
    }
  }
  return 0;
}

// Only characters of class CC_LOWER are shifted, by 32. The out buffer needs room for the text
// plus its terminator.
void uppcpy(char* out, const char* text) {
  for (; *text != '\0'; ++text, ++out) {
    auto c = static_cast<unsigned char>(*text);
    *out = static_cast<char>(is_class(c, CC_LOWER) ? c - 32 : c);
  }
  *out = '\0';
}

// The two names are compared without regard to case. For index "ITEMS_K1" on table "items" the
// result is "K1". For "IX_ITEMS_A" it is "ITEMS_A", the text after the first "_". A name with no
// "_" is returned whole.
const char* sql_idxown(const char* index, const char* table) {
  auto upper = [](char c) {
    auto u = static_cast<unsigned char>(c);
    return is_class(u, CC_LOWER) ? u - 32 : u;
  };
  size_t i = 0;
  while (table[i] != '\0' && upper(index[i]) == upper(table[i])) ++i;
  if (table[i] == '\0' && index[i] == '_') return index + i + 1;
  const char* u = std::strchr(index, '_');
  return u != nullptr ? u + 1 : index;
}

// Walks link 0's field list for at most 4096 nodes. For each field of table t whose record offset
// starts a cell, it stores that cell. It returns the count, or E_BOUNDS once more than room cells
// match.
int sqlSSCel(SqlCell** out, int room, int t) {
  SqlTable* st = sql_state(t);
  if (st == nullptr || st->fsr->links[0].unit == nullptr) return seterr(E_INVALID, "sqlSSCel");
  const FsrLink& l = st->fsr->links[0];
  int n = 0;
  int node = l.head;
  for (int steps = 0; node != 0 && steps < 4096; ++steps) {
    const ExprNode* p = sql_node(l.unit, node);
    if (p == nullptr) return seterr(E_INVALID, "sqlSSCel");
    if (p->code == ND_FIELD && (p->oper & 0xff) == t) {
      for (int c = 0; c < st->ncols; ++c) {
        SqlCell& cell = st->cells[c];
        if (cell.data - st->fsr->rec == p->first) {
          if (n >= room) return seterr(E_BOUNDS, "sqlSSCel");
          out[n++] = &cell;
          break;
        }
      }
    }
    node = p->next;
  }
  return n;
}

// An array field yields one definition per element. Because *count carries over between calls,
// ",\n" goes before every definition except the very first.
int sql_coldefs(TextBuf* text, const FldDesc* f, int n, int mode, SqlTypeword typeword,
                int* count) {
  int r = 0;
  for (int i = 0; i < n && r >= 0; ++i) {
    int dim = f[i].dim > 1 ? f[i].dim : 1;
    for (int j = 0; j < dim && r >= 0; ++j) {
      r = varcat(text, (*count)++ > 0 ? ",\n" : "\n");
      if (r >= 0) r = typeword(text, &f[i], j, 0, mode);
    }
  }
  return r < 0 ? r : 0;
}

// A dir starting with "!" is taken from the volume root. For example, "!logs" with prefix "sql",
// pid 42 and ext "trc" gives "<root>/logs/sql42.trc". The file is opened only inside area. On
// failure the path is emptied and -1 is returned, and every error is cleared either way.
int sql_switch_open(const char* dir, const char* area, const char* prefix, const char* ext,
                    char path[256]) {
  path[0] = '\0';
  if (dir == nullptr || dir[0] == '\0') return -1;
  const char* root = vol_root();
  char folder[256];
  int n = dir[0] == '!' ? snprintf(folder, sizeof folder, "%s/%s", root != nullptr ? root : "", dir + 1)
                        : snprintf(folder, sizeof folder, "%s", dir);
  if (n < 0 || n >= static_cast<int>(sizeof folder)) return -1;
  n = snprintf(path, 256, "%s/%s%d.%s", folder, prefix, static_cast<int>(sys_pid()), ext);
  int fd = -1;
  if (n > 0 && n < 256 && vol_within(path, area, nullptr) >= 0) fd = trace_open_append(path);
  raz_err();
  if (fd < 0) path[0] = '\0';
  return fd;
}

int sql_hint(TextBuf* text, const char* hint) {
  if (hint == nullptr || hint[0] == '\0') return 0;
  int r = varcat(text, " /* ");
  char piece[2] = {};
  for (const char* c = hint; *c != '\0' && r >= 0; ++c) {
    piece[0] = *c;
    r = varcat(text, piece);
    bool closes = (c[0] == '*' && c[1] == '/') || (c[0] == '/' && c[1] == '*');
    if (r >= 0 && closes) r = varcat(text, " ");
  }
  if (r >= 0) r = varcat(text, " */ ");
  return r < 0 ? r : 0;
}

// A match needs the reference to start at the cell's offset and to span its len or its size.
int sql_wholecol(const SqlTable* st, const ExprNode* ref) {
  if (ref == nullptr || ref->code != ND_FIELD) return -1;
  for (int c = 0; c < st->ncols; ++c) {
    const SqlCell& cell = st->cells[c];
    if (cell.data - st->fsr->rec == ref->first && (ref->second == cell.len || ref->second == cell.size))
      return c;
  }
  return -1;
}

// Writes " a, b Desc" for the key parts and sums the columns' lengths into *bytes. A part that is
// not a whole column, or one past kKeyParts, fails with E_NOKEY under kname.
int sql_idxcols(TextBuf* text, const SqlTable* st, const CodeUnit* u, int first,
                const char* kname, int32_t* bytes) {
  int32_t sum = 0;
  int r = 0, parts = 0;
  for (int p = first; p != 0 && r >= 0; ++parts) {
    const ExprNode* part = sql_node(u, p);
    int c = part != nullptr && parts < kKeyParts ? sql_wholecol(st, sql_node(u, part->oper)) : -1;
    if (c < 0) return seterr(E_NOKEY, kname);
    r = varcat(text, parts > 0 ? ", " : " ");
    if (r >= 0) r = varcat(text, st->colname[c]);
    if (r >= 0 && part->vtype != 0) r = varcat(text, " Desc");
    sum += st->cells[c].len;
    p = part->next;
  }
  if (bytes != nullptr) *bytes = sum;
  return r < 0 ? r : 0;
}

}  // namespace tmr
