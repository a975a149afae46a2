// sql_session.cpp - the session objects of an SQL server: the statement
// buffer, the folder table (folder name -> database user) and the state
// table of open tables by handle.
//
// NOTES
// - The folder table has the size the driver gives at connect (at least
//   64); a new folder when it is full is an error, never a write past it.
#include <cstring>

#include "core/files/files.h"
#include "core/units/units.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

struct Folder {
  char folder[kSqlNameRoom];
  char user[kSqlNameRoom];
};

Folder* g_folders = nullptr;
int g_nfolders = 0;
TextBuf g_stmt{};
int g_srvno = 0;
SqlTable* g_states[kSqlTables];
SqlBinds g_binds;

}  // namespace

SqlBinds* sql_binds() { return &g_binds; }

// A table's state lives in its zone; when the allocator freed that zone
// (out of memory), the table registry has forgotten the table and so does
// this list.
SqlTable* sql_state(int h) {
  if (h < 1 || h >= kSqlTables) return nullptr;
  if (g_states[h] != nullptr && tbl_ptr(h) == nullptr) g_states[h] = nullptr;
  return g_states[h];
}
SqlTable* sql_table(int h) { return sql_state(h); }
void sql_set_state(int h, SqlTable* st) {
  if (h >= 1 && h < kSqlTables) g_states[h] = st;
}

int sql_session_open(int folders, int srvno) {
  sql_session_close();
  if (folders < kSqlFolderMin) folders = kSqlFolderMin;
  auto* f = static_cast<Folder*>(tmg_dmalloc(sizeof(Folder) * static_cast<size_t>(folders)));
  if (f == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "sql_session_open");
  std::memset(f, 0, sizeof(Folder) * static_cast<size_t>(folders));
  if (int r = varinit(tmg_dzone(), &g_stmt, 2048); r < 0) {
    tmg_dmemfree(f);
    return r;
  }
  g_folders = f;
  g_nfolders = folders;
  g_srvno = srvno;
  return 0;
}

// Made on first need when no connect made it (a request before the
// connect still has a buffer to build in); null only when memory fails.
TextBuf* sql_stmt() {
  if (g_stmt.text == nullptr && varinit(tmg_dzone(), &g_stmt, 2048) < 0) {
    if (err_last() == 0) seterr(E_NOMEM, "sql_stmt");
    return nullptr;
  }
  return &g_stmt;
}
int sql_stmt_begin(TextBuf** text, SqlBinds** binds) {
  *text = sql_stmt();
  if (*text == nullptr) return -err_last();
  *binds = &g_binds;
  var_clr(*text);
  sql_binds_clear(*binds);
  return 0;
}

int sql_srvno() { return g_srvno; }

int sql_session_close() {
  if (g_folders != nullptr) tmg_dmemfree(g_folders);
  g_folders = nullptr;
  g_nfolders = 0;
  var_freetext(&g_stmt);
  g_stmt = TextBuf{};
  return 0;
}

int sql_schema(const char* name, char out[kSqlNameRoom]) {
  FileRef ref;
  const char* base = fn_parse(ref, name);
  if (base == nullptr) return -err_last();
  if (ref.folder == nullptr || ref.folder[0] == '\0') {
    snprintf(out, kSqlNameRoom, "%s", name);
    return 0;
  }
  if (g_folders == nullptr) return seterr(E_INVALID, "folders");
  int i = 0;
  for (; i < g_nfolders && g_folders[i].folder[0] != '\0'; ++i)
    if (std::strcmp(g_folders[i].folder, ref.folder) == 0) break;
  if (i == g_nfolders) return seterr(E_TABLEFULL, "folders");
  if (g_folders[i].folder[0] == '\0') {
    char o1[256] = "", o2[256] = "", user[256] = "";
    int r = sql_dialect()->cnxfile(ref.folder, o1, o2, user);
    if (r < 0) return r;
    snprintf(g_folders[i].folder, kSqlNameRoom, "%s", ref.folder);
    snprintf(g_folders[i].user, kSqlNameRoom, "%s", user[0] != '\0' ? user : ref.folder);
  }
  int n = snprintf(out, kSqlNameRoom, "%s.%s", g_folders[i].folder, base);
  if (n >= kSqlNameRoom) return seterr(E_BOUNDS, "sql_schema");
  return 0;
}

const char* sql_folder_user(const char* folder) {
  for (int i = 0; i < g_nfolders && g_folders[i].folder[0] != '\0'; ++i)
    if (std::strcmp(g_folders[i].folder, folder) == 0) return g_folders[i].user;
  return nullptr;
}

int sql_namesplit(const char* name, char owner[kSqlNameRoom], char table[kSqlNameRoom]) {
  const char* dot = std::strchr(name, '.');
  if (dot == nullptr) {
    if (g_folders == nullptr || g_folders[0].folder[0] == '\0')
      return seterr(E_INVALID, "sqlname");
    snprintf(owner, kSqlNameRoom, "%s", g_folders[0].folder);
    snprintf(table, kSqlNameRoom, "%s", name);
    return 0;
  }
  size_t n = static_cast<size_t>(dot - name);
  if (n >= kSqlNameRoom) n = kSqlNameRoom - 1;
  std::memcpy(owner, name, n);
  owner[n] = '\0';
  snprintf(table, kSqlNameRoom, "%s", dot + 1);
  return 0;
}

}  // namespace tmr

namespace tmr {

const ExprNode* sql_node(const CodeUnit* u, int i) {
  if (u == nullptr || i < 1 || i > u->exp.count || u->exp.buf == nullptr) return nullptr;
  return reinterpret_cast<const ExprNode*>(u->exp.buf) + i;
}

}  // namespace tmr
