// startup_sysvars.cpp - the system variables the start-up declares: their
// storage, the accessors it owns (io_tmr, actihgup, tmrrob / tmrsax) and
// the list it declares.
//
// NOTES
// - A system variable is named by its keyword token {2, number, 0}; the
//   accessors find which variable they serve from that number.
// - The variables are registered with the system-variable layer's
//   dcl_varsys. tmrtms and tmrmother have accessors of their own layers
//   (language messages, start-up files): tmrmother takes the start-up
//   files' accessor when the program installs it, tmrtms the language
//   messages' (plain storage without them).
#include <cstdio>
#include <cstring>

#include "core/wire/wire.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/calls/calls.h"
#include "lang/session/startup.h"
#include "lang/session/startup_internal.h"
#include "lang/vars/vars.h"

namespace tmr {

// The three date bytes stay all zero unless the client's start-up lines set a date; st_sysvars
// then fills them from date_today, high byte first.
uint8_t sv_datesyst[3];
char sv_tmrctx[256];
char sv_tmrusr[256];
char sv_password[256];
int32_t sv_tmrses;
// Step 21 sets this to the language cache size of 512, and set_mbm changes it only after lan_ini
// accepts the new size. sv_tmrmso follows the same pattern: 7 from step 10, then set_mso.
int32_t sv_tmrmbm;
int32_t sv_tmrmso;

namespace {

// Plain storage for three text variables, each declared with size code 254 in a 256-byte buffer.
char g_tmrtct[256], g_tmrtlk[256], g_tmrtms[256];
char g_mother[8][13];
// Only entries 1 to 8 are filled, from fld_name(0) to fld_name(7); entry 0 keeps its zero start.
char g_nomap[9][13];
// Processes run by the signal handler for signals 0 and 1, read through st_hgup. Both are empty
// after st_sysvar_hgup or a clear without an index.
char g_hgup[2][256];

// ---- accessor helpers -------------------------------------------------

int var_number(const VarDesc* d) { return static_cast<unsigned char>(d->name[1]); }

// The one index of an access: 0 when none is given.
int one_index(const int16_t* idx, int n) { return n > 0 ? idx[0] : 0; }


// Returns a text value as VT_LONGTEXT. The type is set only after the room and the copy both
// succeed.
int give_text(TypedValue* v, const char* text) {
  int r = val_text(v, kValTextRoom);
  if (r < 0) return r;
  r = wst_seta(v->text, text, 0);
  if (r < 0) return r;
  v->type = VT_LONGTEXT;
  return 0;
}

// ---- io_tmr -----------------------------------------------------------

int client_chan() { return chnfind((1 * 256 + 1) * 65536); }

int32_t get_maxmem() { return static_cast<int32_t>(tmg_limit()); }
int32_t get_mbm() { return sv_tmrmbm; }
int32_t get_mpr() { return prc_size(); }
int32_t get_mda() { return sv_tmrmda; }
int32_t get_mso() { return sv_tmrmso; }
int32_t get_obuf() {
  // Reports 0 while no client channel is open.
  int c = client_chan();
  return c >= 0 ? chnbufsz(c) : 0;
}

// The cache is rebuilt first, so a failing lan_ini leaves tmrmbm unchanged.
int set_mbm(int32_t v) {
  if (start_services().lan_ini == nullptr) return seterr(E_NOTAVAIL, "lan_ini");
  int r = start_services().lan_ini(v);
  if (r < 0) return r;
  sv_tmrmbm = v;
  return 0;
}
int set_mpr(int32_t v) { return ini_pr(v); }
int set_mda(int32_t v) {
  // Only 0, 1 or 2 are accepted; writing 3 returns E_BOUNDS and keeps the old value.
  if (v < 0 || v > 2) return seterr(E_BOUNDS, "tmrmda");
  sv_tmrmda = static_cast<uint8_t>(v);
  return 0;
}
int set_maxmem(int32_t v) { return tmrmsz(v); }
int set_mso(int32_t v) {
  int r = tmf_init(v);
  if (r < 0) return r;
  sv_tmrmso = v;
  return 0;
}
// A size in range with no client channel open is accepted and does nothing, so the next read still
// gives 0.
int set_obuf(int32_t v) {
  if (v < 0 || v > kOutBufMax) return seterr(E_BOUNDS, "tmrbuf");
  int c = client_chan();
  if (c >= 0) setbufsz(c, v);
  return 0;
}

struct IoEntry {
  int number;
  int32_t (*get)();
  int (*set)(int32_t);
};

// Maps a variable number to its getter and setter; io_tmr looks each access up here, and entry 14
// serves the client channel's buffer size.
const IoEntry kIoTable[] = {
    {SV_TMRMBM, get_mbm, set_mbm},   {SV_TMRMPR, get_mpr, set_mpr},
    {SV_TMRMDA, get_mda, set_mda},   {SV_MAXMEM, get_maxmem, set_maxmem},
    {SV_TMRMSO, get_mso, set_mso},   {14, get_obuf, set_obuf},
};

// ---- text items of tmrrob and tmrsax ------------------------------------

int item_count(int number) { return number == SV_TMRROB ? 2 : 11; }

// tmrrob items come from dir_get. tmrsax items go through the sax_get service and fail with
// E_NOTAVAIL when it is not installed.
int item_get(int number, int i, char out[256]) {
  out[0] = 0;
  if (number == SV_TMRROB) {
    dir_get(i, out);
    return 0;
  }
  if (start_services().sax_get == nullptr) return seterr(E_NOTAVAIL, "sax_get");
  return start_services().sax_get(i, out);
}

int item_set(int number, int i, const char* text) {
  if (number == SV_TMRROB) return dir_set(i, text);
  if (start_services().sax_set == nullptr) return seterr(E_NOTAVAIL, "sax_set");
  return start_services().sax_set(i, text);
}

// ---- the declarations -----------------------------------------------------

// How a variable is served: plain storage, a standard accessor of the
// system-variable layer, or an accessor of the start-up.
enum SvServe { kPlain, kAccI32, kAccRoTxt, kOwn };

// addr is null for kOwn variables that have no storage of their own, and acc is used only when
// serve is kOwn.
struct SvDef {
  int number;
  void* addr;
  int type;
  int sizecode;
  int count;
  SvServe serve;
  VarAccessor acc;  // kOwn
};

// kPlain gets no accessor, so the system-variable layer reads and writes addr directly.
int declare(const SvDef& d) {
  VarAccessor acc = d.serve == kAccI32     ? acc_i32
                    : d.serve == kAccRoTxt ? acc_rotxt
                    : d.serve == kOwn      ? d.acc
                                           : nullptr;
  return dcl_varsys(d.number, d.addr, d.type, d.sizecode, d.count, acc);
}

// Stops at the first failing declaration; the entries declared before it stay declared.
int declare_list(const SvDef* defs, int n) {
  for (int i = 0; i < n; ++i) {
    int r = declare(defs[i]);
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace

// The access kind is given by which pointers are null. value without work reads through get. A
// missing value, or both pointers missing, calls set(0). A full write needs index 0 and a VT_INT
// value.
int io_tmr(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  const IoEntry* e = nullptr;
  for (const IoEntry& x : kIoTable)
    if (x.number == var_number(d)) e = &x;
  if (e == nullptr) return seterr(E_INVALID, "io_tmr");
  if (value != nullptr && work == nullptr) {
    val_setint(value, e->get());
    return 0;
  }
  // Clearing a variable therefore sets it to 0. For tmrmso that means tmf_init(0).
  if (work == nullptr || value == nullptr) return e->set(0);
  if (one_index(idx, n) != 0) return seterr(E_INDEX, nullptr);
  if (value->type != VT_INT) return seterr(E_TYPE, nullptr);
  return e->set(value->integer);
}

int acc_hgup(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  (void)d;
  // A clear with no value and no work empties both processes, whatever index is given.
  if (value == nullptr && work == nullptr) {
    g_hgup[0][0] = g_hgup[1][0] = 0;
    return 0;
  }
  int i = one_index(idx, n);
  if (i < 0 || i > 1) return seterr(E_INDEX, nullptr);
  // A read needs only value; work is null.
  if (work == nullptr) return give_text(value, g_hgup[i]);
  if (value == nullptr) {
    g_hgup[i][0] = 0;
    return 0;
  }
  if (value->type != VT_LONGTEXT) return seterr(E_TYPE, nullptr);
  // The text is copied into the 256-byte slot by restostr, and a copy error is returned as is.
  int r = restostr(g_hgup[i], sizeof g_hgup[i], value);
  return r < 0 ? r : 0;
}

// Any other signal gets an empty name, so the handler runs no process for it.
const char* st_hgup(int signo) { return signo == 0 || signo == 1 ? g_hgup[signo] : ""; }

int acc_rob(VarDesc* d, const int16_t* idx, int n, TypedValue* value, TypedValue* work) {
  int number = var_number(d);
  int count = item_count(number);
  // A clear with an index empties that one item. Without an index it empties every item in turn,
  // stopping at the first error.
  if (value == nullptr && work == nullptr) {
    if (n > 0) return item_set(number, idx[0], "");
    for (int i = 0; i < count; ++i) {
      int r = item_set(number, i, "");
      if (r < 0) return r;
    }
    return 0;
  }
  int i = one_index(idx, n);
  if (i < 0 || i >= count) return seterr(E_INDEX, nullptr);
  char text[256];
  if (work == nullptr) {
    int r = item_get(number, i, text);
    return r < 0 ? r : give_text(value, text);
  }
  if (value == nullptr) return item_set(number, i, "");
  if (value->type != VT_LONGTEXT) return seterr(E_TYPE, nullptr);
  int r = restostr(text, sizeof text, value);
  return r < 0 ? r : item_set(number, i, text);
}

int st_client_chan() { return client_chan(); }

// Declares the list of step 22 and then sets the initial date of step 23. tmrmother and tmrtms
// take an installed service's accessor with null storage, and otherwise fall back to plain storage
// in g_mother and g_tmrtms.
int st_sysvars() {
  for (int i = 1; i < 9; ++i) cpyn(g_nomap[i], fld_name(i - 1), sizeof g_nomap[i]);
  SvServe mother = start_services().acc_mother != nullptr ? kOwn : kPlain;
  SvServe tms = start_services().acc_tmrtms != nullptr ? kOwn : kPlain;
  const SvDef defs[] = {
      {SV_TMRTCT, g_tmrtct, VT_TEXT8, 254, 1, kPlain, nullptr},
      {SV_TMRTLK, g_tmrtlk, VT_TEXT8, 254, 1, kPlain, nullptr},
      {SV_TMRTMS, tms == kOwn ? nullptr : g_tmrtms, VT_TEXT8, 254, 1, tms,
       start_services().acc_tmrtms},
      {SV_TMRDCS, &tmrdcs, VT_INT, 0, 1, kAccI32, nullptr},
      {SV_TMRMUA, &tmrmua, VT_INT, 0, 1, kAccI32, nullptr},
      {SV_TMRSES, &sv_tmrses, VT_INT, 0, 1, kAccI32, nullptr},
      {SV_TMRMBM, nullptr, VT_INT, 0, 1, kOwn, io_tmr},
      {SV_TMRMPR, nullptr, VT_INT, 0, 1, kOwn, io_tmr},
      {SV_TMRMOTHER, mother == kOwn ? nullptr : g_mother, VT_TEXT8, 13, 8, mother,
       start_services().acc_mother},
      {SV_NOMAP, g_nomap, VT_TEXT8, 13, 9, kAccRoTxt, nullptr},
      {SV_TMRMSO, nullptr, VT_INT, 0, 1, kOwn, io_tmr},
      {SV_MAXMEM, nullptr, VT_INT, 0, 1, kOwn, io_tmr},
      {SV_TMRROB, nullptr, VT_TEXT8, 254, 2, kOwn, acc_rob},
      {SV_TMRSAX, nullptr, VT_TEXT8, 254, 11, kOwn, acc_rob},
      {SV_PASSWORD, sv_password, VT_TEXT8, 255, 1, kPlain, nullptr},
      {SV_TMRUSR, sv_tmrusr, VT_TEXT8, 255, 1, kAccRoTxt, nullptr},
      {SV_TMRCTX, sv_tmrctx, VT_TEXT8, 255, 1, kAccRoTxt, nullptr},
      {SV_DATESYST, sv_datesyst, VT_DATE, 3, 1, kPlain, nullptr},
      {14, nullptr, VT_INT, 0, 1, kOwn, io_tmr},
  };
  // On a failed declaration the later entries and the date are left undone.
  int r = declare_list(defs, sizeof defs / sizeof defs[0]);
  if (r < 0) return r;
  // Step 23: today, unless the client's start-up lines gave a date.
  if (sv_datesyst[0] == 0 && sv_datesyst[1] == 0 && sv_datesyst[2] == 0) {
    DateNum today = date_today();
    // Example: the date number 0x0A0B0C is stored as the bytes 0x0A, 0x0B and 0x0C.
    sv_datesyst[0] = static_cast<uint8_t>(today >> 16);
    sv_datesyst[1] = static_cast<uint8_t>(today >> 8);
    sv_datesyst[2] = static_cast<uint8_t>(today);
  }
  return 0;
}

// Declared at step 25 rather than with the list of step 22.
int st_sysvar_mda() {
  const SvDef d = {SV_TMRMDA, nullptr, VT_BYTE, 0, 1, kOwn, io_tmr};
  return declare_list(&d, 1);
}

// Called from st_signals at step 29; both processes are emptied before actihgup is declared.
int st_sysvar_hgup() {
  g_hgup[0][0] = g_hgup[1][0] = 0;
  const SvDef d = {SV_ACTIHGUP, nullptr, VT_TEXT8, 254, 2, kOwn, acc_hgup};
  return declare_list(&d, 1);
}

}  // namespace tmr
