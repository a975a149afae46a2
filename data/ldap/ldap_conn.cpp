// ldap_conn.cpp - the session's LDAP connections and the operations of
// the statements.
#include <cstring>

#include "core/connect/connect.h"
#include "core/err/err.h"
#include "core/values/values.h"
#include "core/wire/wire.h"
#include "data/ldap/ldap.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

struct LdapConn {
  bool used = false;
  char name[5] = {};
  int chan = -1;
  int handle = 0;
  // Set only by a search of scope 1 or 2 whose first answer stored an entry; while it is false
  // ldap_nxt answers 5 without contacting the server.
  bool searching = false;  // a search of scope 1 or 2 found an entry
  std::vector<LdapTarget> targets;
  // Byte length of one answer record, as computed by ldap_layout for the kept targets.
  int32_t reclen = 0;
};

// The table has kLdapSlots slots; ini_ldap empties it and ldap_opn fills the first free slot, so
// one open more than the table holds fails with E_TABLEFULL.
LdapConn g_conns[kLdapSlots];

// Compares at most 4 characters, stopping at a NUL, so the "   " of a statement without Using
// matches only a connection opened without Using.
LdapConn* find(const char name[5]) {
  for (LdapConn& c : g_conns)
    if (c.used && std::strncmp(c.name, name, 4) == 0) return &c;
  return nullptr;
}

// Sends a request: the body, then the blocks on the same stream.
int send(int c, const std::vector<uint8_t>& body, const std::vector<uint8_t>& blocks) {
  // Stops at the first negative result, and flushes only after both the message and any queued
  // blocks were written.
  int r = w_msg(c, 0, static_cast<int>(body.size()), body.data());
  if (r >= 0 && !blocks.empty()) r = w_qraw(c, blocks.data(), static_cast<int>(blocks.size()));
  if (r >= 0) r = w_flush(c);
  return r;
}

// Stores the record's values into the targets.
int store(const std::vector<LdapTarget>& targets, const uint8_t* rec, int32_t reclen) {
  for (const LdapTarget& t : targets) {
    VarDesc* d = nullptr;
    // The variable is looked up again by class and name for every record, so a class that no
    // longer exists fails here with the lookup's error.
    int r = fnd_varer(t.cls, t.var.c_str(), &d);
    if (r < 0) return r;
    int el = valsiz(t.type, t.size);
    for (int j = 0; j < t.count; ++j) {
      int64_t off = static_cast<int64_t>(t.offset) + static_cast<int64_t>(j) * el;
      // Checked in 64 bits against the record length; for example, offset 10, element size 20 and
      // count 3 read bytes 10 to 70, so reclen must be at least 70.
      if (off + el > reclen) return seterr(E_BOUNDS, "srldap");
      EvalTemp v;
      r = ld_val(&v.v, rec + off, t.type, t.size, 0, static_cast<size_t>(el));
      if (r >= 0) {
        // The index is the target's first index plus j, narrowed to 16 bits; a scalar is stored
        // with no index.
        int16_t idx = static_cast<int16_t>(t.first + j);
        r = t.scalar ? st_var(d, nullptr, 0, &v.v) : st_var(d, &idx, 1, &v.v);
      }
      if (r < 0) return r;
    }
  }
  return 0;
}

// Leaves the connection open, with no targets kept, so the next Nxldap on it answers 5.
void drop_search(LdapConn* c) {
  c->searching = false;
  c->targets.clear();
  c->reclen = 0;
}

}  // namespace

int ini_ldap() {
  for (LdapConn& c : g_conns) c = LdapConn{};
  return 0;
}

int cl_ldapn(const char name[5]) {
  LdapConn* c = find(name);
  if (c == nullptr) return 0;
  // Command 4 followed by the handle in big-endian order.
  uint8_t body[5] = {4, static_cast<uint8_t>(c->handle >> 24), static_cast<uint8_t>(c->handle >> 16),
                     static_cast<uint8_t>(c->handle >> 8), static_cast<uint8_t>(c->handle)};
  int r = send(c->chan, std::vector<uint8_t>(body, body + 5), {});
  if (r >= 0) r = ldap_status(c->chan);
  // On a failed send or an error status the slot is kept and the error is returned; the slot is
  // reset only after the server accepts the close.
  if (r < 0) return r;
  *c = LdapConn{};
  return 0;
}

int ldap_opn(const char name[5], int32_t port, int mode, const std::u16string text[6]) {
  // An open connection of the same name is closed first, so reopening a name replaces it; if that
  // close fails, the open is abandoned.
  int r = cl_ldapn(name);
  if (r < 0) return r;
  LdapConn* c = nullptr;
  // The free slot is found before consrv, so a full table starts no server process.
  for (LdapConn& e : g_conns)
    if (!e.used && c == nullptr) c = &e;
  if (c == nullptr) return seterr(E_TABLEFULL, "Opldap");
  int chan = -1;
  r = consrv("", kKindStmldap, nullptr, &chan);
  if (r < 0) return r;
  std::vector<uint8_t> body = ldap_open_body(port, mode, text);
  r = send(chan, body, ldap_texts(text, 6));
  // On success the status is the server's handle for the new connection, in the range 0 to 127.
  if (r >= 0) r = ldap_status(chan);
  if (r < 0) return r;
  *c = LdapConn{};
  c->used = true;
  std::memcpy(c->name, name, 4);
  c->chan = chan;
  c->handle = r;
  return 0;
}

int ldap_unsearch(const char name[5]) {
  LdapConn* c = find(name);
  if (c == nullptr) return seterr(E_NOCLASS, "");
  drop_search(c);
  return 0;
}

int ldap_srch(const char name[5], int scope, std::vector<LdapTarget> targets, const std::u16string& base,
              const std::u16string& filter, int32_t size_limit, int32_t time_limit) {
  if (filter.empty()) return seterr(E_LDAP, "no filter");
  LdapConn* c = find(name);
  if (c == nullptr) return seterr(E_NOCLASS, "");
  // The old search is dropped before anything is sent, so a failure after this point leaves no
  // search pending.
  drop_search(c);
  int32_t reclen = ldap_layout(&targets);
  std::vector<uint8_t> body, blocks;
  int r = ldap_search_req(c->handle, scope, targets, base, filter, size_limit, time_limit, &body, &blocks);
  if (r < 0) return r;
  r = send(c->chan, body, blocks);
  if (r >= 0) r = ldap_status(c->chan);
  if (r < 0) return r;
  int st = r;
  // The record is read even when the status is 5 (no entry), which keeps the channel aligned for
  // the next answer; the extra byte keeps the buffer non-empty when reclen is 0.
  std::vector<uint8_t> rec(static_cast<size_t>(reclen) + 1, 0);
  r = r_raw(c->chan, rec.data(), reclen);
  if (r < 0) return r;
  if (st != 0) return st;
  r = store(targets, rec.data(), reclen);
  if (r < 0) return r;
  // A base search (scope 0) keeps nothing, so a following Nxldap answers 5.
  if (scope != 0) {
    c->searching = true;
    c->targets = std::move(targets);
    c->reclen = reclen;
  }
  return 0;
}

int ldap_nxt(const char name[5]) {
  LdapConn* c = find(name);
  if (c == nullptr) return seterr(E_NOCLASS, "");
  if (!c->searching) return 5;
  uint8_t body[5] = {3, static_cast<uint8_t>(c->handle >> 24), static_cast<uint8_t>(c->handle >> 16),
                     static_cast<uint8_t>(c->handle >> 8), static_cast<uint8_t>(c->handle)};
  int r = send(c->chan, std::vector<uint8_t>(body, body + 5), {});
  if (r >= 0) r = ldap_status(c->chan);
  // An error or any non-zero status ends the search, so later Nxldap calls answer 5 locally.
  if (r < 0) {
    drop_search(c);
    return r;
  }
  if (r != 0) {
    drop_search(c);
    return r;
  }
  std::vector<uint8_t> rec(static_cast<size_t>(c->reclen) + 1, 0);
  r = r_raw(c->chan, rec.data(), c->reclen);
  if (r >= 0) r = store(c->targets, rec.data(), c->reclen);
  return r < 0 ? r : 0;
}

}  // namespace tmr
