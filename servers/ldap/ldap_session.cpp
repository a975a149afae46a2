// ldap_session.cpp - the directory sessions of stmldap over libldap: the
// connection table, binds, searches read one message at a time, and the
// error map.
#include <ldap.h>

#include <cstdio>
#include <cstring>

#include "core/auth/auth.h"
#include "core/err/err.h"
#include "data/ldap/ldap.h"
#include "core/text/text.h"
#include "servers/ldap/ldap_srv.h"

namespace tmr {

namespace {

struct Search {
  int msgid = -1;
  int scope = 0;
  int32_t reclen = 0;
  std::vector<LdapDesc> desc;
};

struct Conn {
  bool used = false;
  LDAP* ld = nullptr;
  bool searching = false;
  Search search;
};

Conn g_conns[kLdapConns];

std::string utf8(const std::u16string& w) {
  std::string out(3 * w.size() + 1, '\0');
  int n = wtou8(out.data(), w.c_str(), static_cast<int>(out.size()), nullptr);
  out.resize(static_cast<size_t>(n < 0 ? 0 : n));
  return out;
}

// The error map: a code below 1 is the library's last error; no such
// object (32) and other (80) are "no entry"; anything else is error 93
// named by the library's text of the code (and its diagnostic).
int ldap_map(int code, LDAP* ld) {
  if (code < 1 && ld != nullptr) ldap_get_option(ld, LDAP_OPT_RESULT_CODE, &code);
  if (code == LDAP_NO_SUCH_OBJECT || code == LDAP_OTHER) return kLdapNoEntry;
  char name[256];
  char* diag = nullptr;
  if (ld != nullptr) ldap_get_option(ld, LDAP_OPT_DIAGNOSTIC_MESSAGE, &diag);
  if (diag != nullptr && diag[0] != '\0') {
    std::snprintf(name, sizeof name, "%s: %s", ldap_err2string(code), diag);
  } else {
    std::snprintf(name, sizeof name, "%s", ldap_err2string(code));
  }
  if (diag != nullptr) ldap_memfree(diag);
  return seterr(E_LDAP, name);
}

Conn* conn_of(int32_t n) { return n >= 1 && n <= kLdapConns && g_conns[n - 1].used ? &g_conns[n - 1] : nullptr; }

void end_search(Conn* c) {
  if (c->searching && c->search.msgid >= 0) ldap_abandon_ext(c->ld, c->search.msgid, nullptr, nullptr);
  c->searching = false;
  c->search = Search{};
}

void drop(Conn* c) {
  end_search(c);
  if (c->ld != nullptr) ldap_unbind_ext_s(c->ld, nullptr, nullptr);
  *c = Conn{};
}

int simple_bind(LDAP* ld, const char* dn, const std::string& password) {
  berval cred{};
  cred.bv_val = const_cast<char*>(password.c_str());
  cred.bv_len = password.size();
  int msgid = -1;
  int r = ldap_sasl_bind(ld, dn, LDAP_SASL_SIMPLE, &cred, nullptr, nullptr, &msgid);
  if (r != LDAP_SUCCESS) return ldap_map(r, ld);
  LDAPMessage* res = nullptr;
  if (ldap_result(ld, msgid, LDAP_MSG_ALL, nullptr, &res) <= 0) return ldap_map(0, ld);
  int code = 0;
  r = ldap_parse_result(ld, res, &code, nullptr, nullptr, nullptr, nullptr, 1);
  if (r != LDAP_SUCCESS) return ldap_map(r, ld);
  if (code != LDAP_SUCCESS) return ldap_map(code, ld);
  return 0;
}

int no_interaction(LDAP*, unsigned, void*, void*) { return LDAP_SUCCESS; }

// The integrated bind: SASL GSSAPI on the ticket of the process; without
// one, the Kerberos error says so before the directory is asked.
int integrated_bind(LDAP* ld) {
  int r = krbget(0, nullptr);
  if (r < 0) return r;
  libcrd(0);
  r = ldap_sasl_interactive_bind_s(ld, nullptr, "GSSAPI", nullptr, nullptr, LDAP_SASL_QUIET, no_interaction,
                                   nullptr);
  return r == LDAP_SUCCESS ? 0 : ldap_map(r, ld);
}

// Reads one message of the open search; puts an entry into buf. 0 an
// entry, 5 no more; errors. The search is ended on anything but an entry.
int read_one(Conn* c, std::vector<uint8_t>* buf) {
  for (;;) {
    LDAPMessage* res = nullptr;
    int type = ldap_result(c->ld, c->search.msgid, LDAP_MSG_ONE, nullptr, &res);
    if (type <= 0) {
      if (res != nullptr) ldap_msgfree(res);
      int r = ldap_map(0, c->ld);
      end_search(c);
      return r;
    }
    if (type == LDAP_RES_SEARCH_REFERENCE) {
      ldap_msgfree(res);
      continue;
    }
    if (type == LDAP_RES_SEARCH_ENTRY) {
      LDAPMessage* e = ldap_first_entry(c->ld, res);
      std::vector<LdapAttr> attrs;
      BerElement* ber = nullptr;
      for (char* a = ldap_first_attribute(c->ld, e, &ber); a != nullptr; a = ldap_next_attribute(c->ld, e, ber)) {
        LdapAttr at;
        at.name = a;
        berval** vals = ldap_get_values_len(c->ld, e, a);
        for (int i = 0; vals != nullptr && vals[i] != nullptr; ++i)
          at.values.emplace_back(vals[i]->bv_val, vals[i]->bv_len);
        if (vals != nullptr) ldap_value_free_len(vals);
        ldap_memfree(a);
        attrs.push_back(std::move(at));
      }
      if (ber != nullptr) ber_free(ber, 0);
      ldap_msgfree(res);
      buf->assign(static_cast<size_t>(c->search.reclen), 0);
      int r = ldap_put_entry(c->search.desc, attrs, buf->data(), c->search.reclen);
      if (r < 0) end_search(c);
      return r < 0 ? r : 0;
    }
    // The search's result: the end of its entries.
    int code = 0;
    int r = ldap_parse_result(c->ld, res, &code, nullptr, nullptr, nullptr, nullptr, 1);
    c->search.msgid = -1;
    end_search(c);
    if (r != LDAP_SUCCESS) return ldap_map(r, c->ld);
    return code == LDAP_SUCCESS ? kLdapNoEntry : ldap_map(code, c->ld);
  }
}

}  // namespace

int lds_open(const LdapOpenReq& req) {
  int slot = -1;
  for (int i = 0; i < kLdapConns && slot < 0; ++i)
    if (!g_conns[i].used) slot = i;
  if (slot < 0) return seterr(E_NFILES, "LDAP Server");
  const int method = req.mode & 7;
  const bool ssl = (req.mode & 8) != 0;
  if (method > 2) return seterr(E_INVALID, "incorrect mode");
  std::string host = utf8(req.text[0]);
  std::string user = utf8(req.text[1]);
  std::string password = utf8(req.text[2]);
  if (method == 1 && !user.empty() && password.empty())
    return seterr(E_ACCESS, "LDAP bind: a user without a password");

  // The URL made by the library from its parts: the host cannot add a
  // path, a filter or another scheme.
  LDAPURLDesc url{};
  char scheme[8];
  std::snprintf(scheme, sizeof scheme, "%s", ssl ? "ldaps" : "ldap");
  url.lud_scheme = scheme;
  url.lud_host = host.data();
  url.lud_port = req.port > 0 ? req.port : (ssl ? 636 : 389);
  url.lud_scope = -1;
  char* text = ldap_url_desc2str(&url);
  if (text == nullptr) return seterr(E_LDAP, "LDAP init");
  // Certificates are checked whatever the configuration says: the
  // library's own context (made at the first TLS session, with the trust
  // store of its configuration and LDAPTLS_CACERT) demands one it knows.
  int demand = LDAP_OPT_X_TLS_DEMAND;
  if (ssl && ldap_set_option(nullptr, LDAP_OPT_X_TLS_REQUIRE_CERT, &demand) != LDAP_OPT_SUCCESS) {
    ldap_memfree(text);
    return seterr(E_LDAP, "LDAP init");
  }
  Conn& c = g_conns[slot];
  int r = ldap_initialize(&c.ld, text);
  ldap_memfree(text);
  if (r != LDAP_SUCCESS || c.ld == nullptr) {
    c = Conn{};
    return seterr(E_LDAP, "LDAP init");
  }
  c.used = true;
  int version = LDAP_VERSION3;
  r = ldap_set_option(c.ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  if (r != LDAP_SUCCESS) {
    int e = ldap_map(r, c.ld);
    drop(&c);
    return e < 0 ? e : seterr(E_LDAP, "LDAP init");
  }
  switch (method) {
    case 0: r = simple_bind(c.ld, nullptr, ""); break;
    case 1: r = simple_bind(c.ld, user.c_str(), password); break;
    default: r = integrated_bind(c.ld); break;
  }
  if (r != 0) {
    drop(&c);
    // "No such object" from a bind is still a refusal.
    return r < 0 ? r : seterr(E_LDAP, "LDAP bind");
  }
  return slot + 1;
}

int lds_search(LdapSearchReq& req, std::vector<uint8_t>* buf) {
  Conn* c = conn_of(req.conn);
  if (c == nullptr) return seterr(E_INVALID, "ldapsft");
  if (req.scope < 0 || req.scope > 2) return seterr(E_INVALID, "ldapsft, invalid mod");
  end_search(c);
  buf->assign(static_cast<size_t>(req.reclen), 0);
  std::string base = utf8(req.base);
  std::string filter = utf8(req.filter);
  std::vector<char*> attrs;
  for (std::string& n : req.names) attrs.push_back(n.data());
  attrs.push_back(nullptr);
  timeval tv{};
  tv.tv_sec = req.time_limit;
  int msgid = -1;
  static const int kScopes[3] = {LDAP_SCOPE_BASE, LDAP_SCOPE_ONELEVEL, LDAP_SCOPE_SUBTREE};
  int r = ldap_search_ext(c->ld, base.c_str(), kScopes[req.scope], filter.c_str(), attrs.data(), 0, nullptr,
                          nullptr, req.time_limit > 0 ? &tv : nullptr, req.size_limit, &msgid);
  if (r != LDAP_SUCCESS) {
    if (msgid >= 0) ldap_abandon_ext(c->ld, msgid, nullptr, nullptr);
    return ldap_map(r, c->ld);
  }
  c->searching = true;
  c->search.msgid = msgid;
  c->search.scope = req.scope;
  c->search.reclen = req.reclen;
  c->search.desc = std::move(req.desc);
  r = read_one(c, buf);
  if (r == 0 && req.scope == 0) end_search(c);
  if (r != 0) buf->assign(static_cast<size_t>(req.reclen), 0);
  return r;
}

int lds_next(int conn, std::vector<uint8_t>* buf) {
  Conn* c = conn_of(conn);
  if (c == nullptr) return seterr(E_INVALID, "ldapsnx");
  if (!c->searching) return kLdapNoEntry;
  return read_one(c, buf);
}

int lds_close(int conn) {
  Conn* c = conn_of(conn);
  if (c == nullptr) return 0;
  drop(c);
  return 0;
}

void lds_close_all() {
  for (Conn& c : g_conns)
    if (c.used) drop(&c);
}

}  // namespace tmr
