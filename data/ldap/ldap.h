// ldap.h - the runtime's side of the LDAP server stmldap: the session's
// named directory connections (LdapConn), the requests (LdapReq) and
// answers (LdapAns), and the statements Opldap, Srldapbs, Srldaplv,
// Srldaptr, Nxldap and Clldap.
//
//   Opldap "host", port, "user", "password" [With Ssl [T4, ...]] [Using [L]]
//     -> consrv("", 13): the launcher on pipes starts stmldap (one process
//        and channel for every connection of the session)
//     -> open (1): port, mode, six texts -> the server's handle
//   Srldaptr base Filter f With A As "cn", B As "mail" [Sized s, t] [Using [L]]
//     -> search (2): descriptors of A and B, names "CN" and "MAIL", base,
//        filter, size and time limits -> status, R bytes -> A, B; fstat
//   Nxldap [Using [L]]  -> next (3) -> status, R bytes for 0; fstat
//   Clldap [Using [L]]  -> close (4)
//
// Wire (numbers big-endian, texts as big-endian UCS-2 and a zero
// character): every request is a message of code 0 whose body starts with
// its command; the answer is a status byte: bit 7 clear, the result (0 an
// entry, 5 none, the handle for an open); bit 7 set, the request failed:
// command 5 fetches the server's text and the error is 256 - status named
// by it.
//
// NOTES
// - Mode of an open: host only 0, host and user 2, host, user and password
//   1; With Ssl adds 8.
// - A search's targets are kept by class and name for the Nxldap that
//   follow; a target whose class is gone fails the Nxldap with its error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/units/units.h"

namespace tmr {

constexpr int kLdapSlots = 8;
constexpr int kLdapDesc = 36;

// One target of a search: where its values are in the record and the
// variable they go to.
struct LdapTarget {
  std::string attr;      // the attribute's name as sent (upper case, UTF-8)
  int cls = 0;           // the variable: its class and name
  std::string var;
  bool scalar = true;
  int first = 0;         // first index of its range
  int count = 1;         // elements
  int type = 0;          // storage type and size code
  int size = 0;
  int32_t offset = 0;    // in the record
};

// LdapReq bodies and blocks: pure builders (the tests and the fuzz
// targets use them too).
std::vector<uint8_t> ldap_open_body(int32_t port, int mode, const std::u16string text[6]);
std::vector<uint8_t> ldap_texts(const std::u16string* text, int n);
// A search: the body, and the blocks after it (descriptors, names block,
// base, filter). Error 50 "srldap" when R or a count does not fit its
// field.
int ldap_search_req(int32_t handle, int scope, const std::vector<LdapTarget>& targets,
                    const std::u16string& base, const std::u16string& filter, int32_t size_limit,
                    int32_t time_limit, std::vector<uint8_t>* body, std::vector<uint8_t>* blocks);
// The offsets of the targets in attribute order, and R.
int32_t ldap_layout(std::vector<LdapTarget>* targets);

// LdapAns: reads a status from channel c; bit 7 set fetches the server's
// text (command 5) and fails with error 256 - status named by it. Returns
// the status (0..127) or the error.
int ldap_status(int c);

// The session's connection table (ini_ldap: emptied).
int ini_ldap();
// Closes the connection of that name (command 4) when one is open: its
// error is returned and the connection stays. 0 otherwise.
int cl_ldapn(const char name[5]);

// Operations behind the statements (name: 4 characters, "   " for none).
int ldap_opn(const char name[5], int32_t port, int mode, const std::u16string text[6]);
// Searches and stores the first entry: 0 stored, 5 none.
// Finds the connection of that name and drops its pending search: a
// search begins here, before its targets are checked, so that a search
// refused for them leaves no earlier search pending. Error 7 (empty name)
// when no connection has that name.
int ldap_unsearch(const char name[5]);
int ldap_srch(const char name[5], int scope, std::vector<LdapTarget> targets, const std::u16string& base,
              const std::u16string& filter, int32_t size_limit, int32_t time_limit);
// The next entry of the connection's last search: 0 stored, 5 none.
int ldap_nxt(const char name[5]);

// Registers the statements' executors. Returns 0.
int ldap_exec_reg();

// Executors (for the tests).
int opldap_i(CodeUnit* u, int i);
int clldap_i(CodeUnit* u, int i);
int srldap_i(CodeUnit* u, int i);
int nxldap_i(CodeUnit* u, int i);

}  // namespace tmr
