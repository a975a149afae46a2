// ldap_srv.h - the LDAP server stmldap: a session's directory
// connections, searches and entries, over OpenLDAP's libldap.
//
//   request (code 0, body[0] the command)      answer
//   1 open    port(4) mode(1) 6 x count(2)      result byte: connection 1..8
//             + six UCS-2 texts on the stream
//   2 search  conn(4) scope(1) n(2) names(2)    result byte; when not
//             R(2) n x len(2) base(2) filter(2) negative, R bytes
//             size limit(4) time limit(4)
//             + n descriptors of 36 bytes, the names block, base, filter
//   3 next    conn(4)                           result byte; R bytes for 0
//   4 close   conn(4)                           result byte
//   5 error   -                                 result byte; Text1 of the
//                                               first error (then reset)
//   numbers big-endian; a text on the stream is its count's characters in
//   big-endian UCS-2 and a zero character; result 5 = no entry, an error
//   n is sent as 256 - n.
//
// Entries (ldap_put_entry): the result buffer is cleared, then each of the
// entry's attributes (its name upper-cased) goes to the descriptor of the
// same name, searched in a ring from the one after the last taken:
//   378  UCS-2 big-endian text of at most the size code's characters
//   380  4-byte big-endian stored length, the bytes (cut to the element)
//   381  4-byte length, each byte as "\xx" in UCS-2 (6 bytes a byte), a
//        zero character; as far as the element holds them
// at offset + i x element size for value i, at most the descriptor's count
// of values. An attribute without descriptor: error 26 named by it.
//
// NOTES
// - Sessions: "ldap://host:port" (389 by default) or with SSL
//   "ldaps://host:port" (636), the URL made by the library from its parts;
//   protocol version 3; TLS demands a certificate the trust store knows
//   (LDAPTLS_CACERT and the library's configuration name the store).
// - Binds: 0 anonymous; 1 simple with a user and a password (a user with
//   an empty password is refused: the directory would take it as an
//   unauthenticated bind); 2 SASL GSSAPI on the Kerberos ticket of the
//   process (refused with the Kerberos error when there is none).
// - Base, filter and attribute names go to the library as its arguments.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tmr {

constexpr int kLdapConns = 8;
constexpr int kLdapDescBytes = 36;
constexpr int kLdapAttrMax = 256;     // attributes of one search
constexpr int kLdapNoEntry = 5;

// The LDAP server's reply channel (set by the shell).
extern int g_ldap_reply;

// The dispatcher handed to the shell: one request, answered on the reply
// channel. Returns 0 (the loop goes on) or a negative error that ends it.
int ldap_dsp(int code, const uint8_t* body, int len);

// ---- requests (ldap_request.cpp) ----

struct LdapOpenReq {
  int32_t port;
  int mode;
  std::u16string text[6];  // host, user, password, three unused
};

struct LdapDesc {
  int32_t offset;
  int type;
  int count;               // most values kept
  int size;                // size code
  int elsize;              // element size (valsiz)
  std::u16string name;     // from the names block
};

struct LdapSearchReq {
  int32_t conn;
  int scope;
  int32_t reclen;          // R
  int32_t size_limit;
  int32_t time_limit;
  std::vector<LdapDesc> desc;
  std::vector<std::string> names;  // UTF-8, as sent
  std::u16string base;
  std::u16string filter;
};

// Decodes an open request: the body after the command byte (n bytes),
// then the six texts read from channel c. 0; error 50 named "ldap open"
// for a short body or a count above 1023; the read error.
int ldap_read_open(int c, const uint8_t* body, int n, LdapOpenReq* out);
// Decodes a search request the same way: the numbers from the body, the
// descriptors, names block and texts from channel c. Checks the counts:
// n at most kLdapAttrMax, the names' lengths and zero bytes filling the
// block exactly, each descriptor's values inside R, a known storage type
// and size code. 0; error 50 named "ldap search" for what does not hold
// (the stream is then out of step); the read error.
int ldap_read_search(int c, const uint8_t* body, int n, LdapSearchReq* out);

// ---- entries (ldap_entry.cpp) ----

struct LdapAttr {
  std::string name;                 // as the directory gives it (UTF-8)
  std::vector<std::string> values;  // each value's bytes
};

// Clears buf (reclen bytes) and puts the entry's attributes into it (see
// the head comment). 0; error 26 named by an attribute without descriptor.
int ldap_put_entry(const std::vector<LdapDesc>& desc, const std::vector<LdapAttr>& attrs,
                   uint8_t* buf, int32_t reclen);

// ---- directory sessions (ldap_session.cpp) ----

// Opens a connection: the first free entry (error 29 "LDAP Server"), the
// session, its options and bind. Returns the connection number 1..8.
int lds_open(const LdapOpenReq& req);
// Starts a search and puts its first entry into buf (the request's R
// bytes). 0 an entry, 5 none; errors.
int lds_search(LdapSearchReq& req, std::vector<uint8_t>* buf);
// The next entry of the connection's open search into *buf. 0, 5 none;
// errors.
int lds_next(int conn, std::vector<uint8_t>* buf);
// Closes a connection (an unknown one: 0).
int lds_close(int conn);
// Closes every connection (end of the process).
void lds_close_all();

}  // namespace tmr
