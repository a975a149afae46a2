// sql_proc.cpp - the process cache of an SQL server: the compiled
// processes whose subprograms the formulas call (node 350), loaded by
// name from the application's archive or TRT folder with the runtime's
// readers, and DRV_FRMCLEAN (fsrclp).
//
//   254 entries; at most 25 kept (their zones kept: never evicted, never
//   purged). A process met again is kept when fewer than 25 are; a new one
//   takes a free entry (round robin), else evicts the next entry not kept
//   (round robin), else fails with error 38 named by the process. A new
//   process is kept while fewer than 25 are, so the 26th loads unkept.
//
// NOTES
// - Each loaded unit lives in a zone of its own whose release clears its
//   entry: a zone the memory layer purged is never read again.
// - The subprogram a formula calls must be a label of the process (error
//   39 named by the label, at load time).
// - A called subprogram runs in the loaded unit itself, with the runtime's
//   engine (a label call one level deeper, its arguments by value, its
//   result the value its End gives). The engine (classes V and S, default
//   lists, node table, executors, call layer) is set up on the first call.
// - A process named without a folder is read from the folder of the
//   table whose formula calls it, when that table's name has one; the
//   cache knows it by the name the formula gives.
// - Tables named in a process's code ([ITEMS]QTY, [F:ITEMS]QTY) are the
//   table whose formulas call it and the tables of the link being read,
//   known by their name with or without its folder. Each gets a field
//   class (kind F) in a zone of its own, made when the processes are
//   loaded for a read and dropped at the next load; the class holds a
//   copy of the table's record taken before every call, so the
//   subprogram reads the current row and never writes into it. Any other
//   table name fails at load time with error 7 named by it.
#include <cctype>
#include <cstring>

#include "data/server_formula/server_formula.h"
#include "data/table_open/table_open.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/exec/control_flow.h"
#include "lang/exec/exec.h"
#include "lang/session/session.h"
#include "lang/vars/sysvar.h"
#include "lang/vars/vars.h"
#include "servers/sql/sql_internal.h"

namespace tmr {

namespace {

struct Entry {
  char name[kSqlNameRoom];
  ZoneHandle zone;
  CodeUnit* unit;
  int kept;
};

Entry g_cache[kSqlProcCache];
int g_kept = 0;
int g_next_free = 0;
int g_next_evict = 0;
ProcReader g_reader = nullptr;
bool g_engine = false;

// The tables the running processes may name (entries 1..g_nnamed): the
// instance of kind F is the entry number.
struct Named {
  int handle;
  int cls;
};
Named g_named[kSqlLinked + 2];
int g_nnamed = 0;
// The evaluator's table holds exactly the live entries: a read enters
// them again only after a change (emptying and filling the table of 256
// entries on every row cost more than the rest of the row's work).
bool g_published = false;

bool live(const Entry& e) { return e.unit != nullptr && tmg_index(e.zone) != 0; }

int publish();

// A released zone takes its entry with it, in the evaluator's table too.
int on_release(ZoneHandle z) {
  bool gone = false;
  for (Entry& e : g_cache)
    if (e.unit != nullptr && e.zone == z) {
      if (e.kept) --g_kept;
      e.unit = nullptr;
      e.zone = 0;
      e.kept = 0;
      gone = true;
    }
  if (gone && publish() < 0) raz_err();
  return 0;
}

void keep(Entry& e) {
  if (e.kept || g_kept >= kSqlProcKept) return;
  if (tmg_keep(e.zone) < 0) {
    raz_err();
    return;
  }
  e.kept = 1;
  ++g_kept;
}

// The loaded processes, entered again in the table the evaluator's calls
// look them up in.
int publish() {
  fsr_proc_clear();
  g_published = false;
  for (Entry& e : g_cache)
    if (live(e)) {
      int r = fsr_proc_add(e.name, e.unit);
      if (r < 0) return r;
    }
  g_published = true;
  return 0;
}

ProcReader reader() {
  if (g_reader != nullptr) return g_reader;
  return prg_reader();
}

int has_label(CodeUnit* u, const char* label) {
  int ide = fndide(u, label);
  return ide > 0 && fnd_lab(u, ide, 0) > 0;
}

bool same_name(const char* a, const char* b) {
  for (; *a != 0 && *b != 0; ++a, ++b)
    if (std::toupper(static_cast<unsigned char>(*a)) != std::toupper(static_cast<unsigned char>(*b)))
      return false;
  return *a == *b;
}

// 1 when `name` names table t: its name, or its name without the folder.
bool names(const SqlTable* t, const char* name) {
  if (same_name(t->name, name)) return true;
  const char* dot = std::strrchr(t->name, '.');
  return dot != nullptr && same_name(dot + 1, name);
}

int named_resolve(const char* name) {
  for (int i = 1; i <= g_nnamed; ++i) {
    const SqlTable* t = sql_table(g_named[i].handle);
    if (t != nullptr && names(t, name)) return i;
  }
  return 0;
}

int named_class(int i) { return i >= 1 && i <= g_nnamed ? g_named[i].cls : 0; }

void unbind() {
  for (int i = 1; i <= g_nnamed; ++i)
    if (g_named[i].cls > 0 && del_class(g_named[i].cls) < 0) raz_err();
  g_nnamed = 0;
}

// The field class of table t (its fields at the record's offsets).
int bind(SqlTable* t) {
  for (int i = 1; i <= g_nnamed; ++i)
    if (g_named[i].handle == t->handle) return 0;
  if (g_nnamed > kSqlLinked || t->fsr == nullptr) return seterr(E_INVALID, "fsrxprc");
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "fsrxprc");
  const char* dot = std::strrchr(t->name, '.');
  int32_t len = t->fsr->reclen > 0 ? t->fsr->reclen : 1;
  int cls = cre_class(z, dot != nullptr ? dot + 1 : t->name, kClassFields, len, t->nfields, 0);
  if (cls < 0) {
    tmg_free(z);
    return cls;
  }
  g_named[++g_nnamed] = Named{t->handle, cls};
  int r = dcl_fields(cls, t->fields, t->nfields, "fsrxprc");
  return r < 0 ? r : 0;
}

// Binds the table and the tables of its link, then checks that every
// table the unit names is one of them.
int check_tables(CodeUnit* u) {
  for (int i = 1; i <= u->cla.count; ++i) {
    const char* name = nullptr;
    int kind = inf_clref(u, i, &name);
    if (kind < 0) return kind;
    if ((kind != 0 && kind != kKindF) || name == nullptr || name[0] == '\0') continue;
    // A class of the server itself (V, S) is no table.
    if (kind == 0 && named_resolve(name) == 0 && fnd_inst(0, name, 0) > 0) continue;
    if (named_resolve(name) == 0) return seterr(E_NOCLASS, name);
  }
  return 0;
}

// Binds the table and the tables of its link.
int bind_tables(SqlTable* st, int link) {
  int r = bind(st);
  const SqlLink* l = link >= 1 && link <= kSqlLinks ? st->links[link] : nullptr;
  for (int i = 0; r >= 0 && l != nullptr && i < l->n && i < kSqlLinked; ++i) {
    SqlTable* t = sql_table(l->handle[i]);
    if (t != nullptr) r = bind(t);
  }
  return r;
}

// The current rows of the named tables, copied into their classes.
void copy_rows() {
  for (int i = 1; i <= g_nnamed; ++i) {
    const SqlTable* t = sql_table(g_named[i].handle);
    VarClass* c = cls_get(g_named[i].cls);
    if (t == nullptr || t->fsr == nullptr || t->fsr->rec == nullptr || c == nullptr || c->data == nullptr)
      continue;
    int32_t n = t->fsr->reclen < c->data_cap ? t->fsr->reclen : c->data_cap;
    if (n > 0) std::memcpy(c->data, t->fsr->rec, static_cast<size_t>(n));
  }
}

// The runtime's engine, as its start-up leaves it for running labels.
int engine() {
  if (g_engine) return 0;
  int v = 0, s = 0;
  int r = ini_class(&v, &s);
  if (r < 0) return r;
  const uint16_t lv[] = {static_cast<uint16_t>(v), 0};
  const uint16_t ls[] = {static_cast<uint16_t>(s), 0};
  st_dftl(kKindV, lv);
  st_dftl(kKindL, lv);
  st_dftl(kKindS, ls);
  r = rst_dft();
  if (r >= 0) r = ini_nodes();
  if (r >= 0) r = ini_exec(nullptr);
  if (r >= 0) r = ini_calls();
  if (r >= 0) r = set_kres(kKindF, named_resolve, named_class);
  if (r < 0) return r;
  g_engine = true;
  return 0;
}

// The name the reader is given: `name`, or folder.name when the name has
// no folder and `table` has one.
void read_name(char out[kSqlNameRoom], const char* name, const char* table) {
  const char* dot = table != nullptr ? std::strrchr(table, '.') : nullptr;
  if (dot == nullptr || std::strchr(name, '.') != nullptr || std::strchr(name, '@') != nullptr ||
      static_cast<size_t>(dot - table) + 1 + std::strlen(name) >= kSqlNameRoom) {
    snprintf(out, kSqlNameRoom, "%s", name);
    return;
  }
  snprintf(out, kSqlNameRoom, "%.*s.%s", static_cast<int>(dot - table), table, name);
}

}  // namespace

void sql_proc_set_reader(ProcReader r) { g_reader = r; }

void sql_proc_reset() {
  unbind();
  for (Entry& e : g_cache) e = Entry{};
  g_kept = g_next_free = g_next_evict = 0;
  g_engine = false;
  fsr_proc_clear();
  g_published = true;
}

int sql_proc_run(CodeUnit* u, const char* label, TypedValue* args, int count,
                 TypedValue* result) {
  if (count < 0 || count > 255) return seterr(E_INDEX, "fsrxprc");
  int r = engine();
  if (r < 0) return r;
  ArgRec* recs = nullptr;
  if (count > 0) {
    size_t size = sizeof(ArgRec) * static_cast<size_t>(count + 1);
    recs = static_cast<ArgRec*>(tmg_dmalloc(size));
    if (recs == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "fsrxprc");
    std::memset(static_cast<void*>(recs), 0, size);
    for (int i = 0; i < count; ++i) {
      recs[i].value = args[i];  // the caller's values, freed by the caller
      recs[i].mode = kArgByValue;
    }
    recs[count].mode = kArgEnd;
  }
  copy_rows();
  TypedValue* previous = set_unit_result(u, result);
  r = call_lab(u, label, recs, kRunDeclL | kRunNewL, 0);
  set_unit_result(u, previous);
  // The run's own uses of the unit (Gosub...) end by letting its zone
  // go: a kept process stays kept.
  for (const Entry& e : g_cache)
    if (e.unit == u && e.kept && tmg_index(e.zone) != 0 && tmg_keep(e.zone) < 0) raz_err();
  if (recs != nullptr) tmg_dmemfree(recs);
  return r;
}

int sql_proc_kept() { return g_kept; }

ZoneHandle sql_proc_zone(int i) { return i >= 0 && i < kSqlProcCache ? g_cache[i].zone : 0; }

// Loads process `name` and checks its label. Returns the entry index.
int sql_proc_get(const char* name, const char* label, const char* table) {
  if (name == nullptr || name[0] == '\0' || std::strlen(name) >= kSqlNameRoom)
    return seterr(E_BOUNDS, "fsrxprc");
  for (int i = 0; i < kSqlProcCache; ++i) {
    Entry& e = g_cache[i];
    if (live(e) && std::strcmp(e.name, name) == 0) {
      keep(e);
      if (label != nullptr && label[0] != '\0' && !has_label(e.unit, label))
        return seterr(E_NOLABEL, label);
      return i;
    }
  }
  int slot = -1;
  for (int k = 0; k < kSqlProcCache && slot < 0; ++k) {
    int i = (g_next_free + k) % kSqlProcCache;
    if (!live(g_cache[i])) slot = i;
  }
  if (slot >= 0) {
    g_next_free = (slot + 1) % kSqlProcCache;
  } else {
    for (int k = 0; k < kSqlProcCache && slot < 0; ++k) {
      int i = (g_next_evict + k) % kSqlProcCache;
      if (!g_cache[i].kept) slot = i;
    }
    if (slot < 0) return seterr(E_CACHEFULL, name);
    g_next_evict = (slot + 1) % kSqlProcCache;
    tmg_free(g_cache[slot].zone);
  }
  Entry& e = g_cache[slot];
  e = Entry{};
  ZoneHandle z = tmg_new(on_release, nullptr);
  if (z == 0) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "fsrxprc");
  auto* u = static_cast<CodeUnit*>(tmg_malloc(z, sizeof(CodeUnit)));
  if (u == nullptr) {
    tmg_free(z);
    return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "fsrxprc");
  }
  std::memset(static_cast<void*>(u), 0, sizeof *u);
  u->zone = z;
  ini_ctx(u);
  char as_read[kSqlNameRoom];
  read_name(as_read, name, table);
  int r = reader()(as_read, u);
  if (r < 0) {
    if (tmg_index(z) != 0) tmg_free(z);
    return r;
  }
  std::strncpy(e.name, name, kSqlNameRoom - 1);
  e.zone = z;
  e.unit = u;
  g_published = false;
  keep(e);
  if (label != nullptr && label[0] != '\0' && !has_label(u, label)) return seterr(E_NOLABEL, label);
  r = publish();
  return r < 0 ? r : slot;
}

int sql_proc_load(SqlTable* st, int link) {
  unbind();
  bool bound = false;
  for (int n = 1; n <= kFsrFormulas; ++n) {
    const SqlFrm& f = st->frm[n];
    if (!f.used || !f.calls || (f.link != 0 && f.link != link)) continue;
    for (int i = 1; i <= f.unit->exp.count; ++i) {
      const ExprNode* c = sql_node(f.unit, i);
      if (c->code != ND_PROCCALL) continue;
      // The call chain: the label, then the process name.
      const ExprNode* lab = sql_node(f.unit, c->second);
      if (lab == nullptr) return seterr(E_INVALID, "fsrxprc");
      TypedValue lv{}, pv{};
      int r = evafsr(&lv, f.unit, c->second);
      if (r >= 0) r = evafsr(&pv, f.unit, lab->next);
      // One character more than a name may have: a longer one is refused
      // by the lookup, never cut to another name.
      char label[kSqlNameRoom + 1] = "", name[kSqlNameRoom + 1] = "";
      if (r >= 0 && (lv.type != VT_LONGTEXT || pv.type != VT_LONGTEXT)) r = seterr(E_TYPE, "fsrxprc");
      if (r >= 0) {
        int a = restostr(label, sizeof label, &lv);
        int b = a < 0 ? a : restostr(name, sizeof name, &pv);
        if (b < 0) r = b;
      }
      if (lv.text != nullptr) tmg_free(lv.text->zone);
      if (pv.text != nullptr) tmg_free(pv.text->zone);
      if (r >= 0 && !bound) {
        r = engine();
        if (r >= 0) r = bind_tables(st, link);
        bound = true;
      }
      if (r >= 0) r = sql_proc_get(name, label, st->name);
      if (r >= 0) r = check_tables(g_cache[r].unit);
      if (r < 0) return r;
    }
  }
  return g_published ? 0 : publish();
}

int fsrclp(int) {
  int kept = 0;
  for (Entry& e : g_cache) {
    if (!live(e)) continue;
    if (e.kept) {
      ++kept;
    } else {
      tmg_free(e.zone);
    }
  }
  if (kept != g_kept) return seterr(E_INVALID, "fsrclp");
  return publish();
}

int sql_fsrclp(int h) { return fsrclp(h); }

}  // namespace tmr
