// ldap_dispatch.cpp - stmldap's dispatcher: one request, its answer.
#include "core/err/err.h"
#include "core/wire/wire.h"
#include "servers/ldap/ldap_srv.h"

namespace tmr {

// Reply channel for every status byte and payload that ldap_dsp writes.
int g_ldap_reply = 1;

namespace {

// Reads four bytes big-endian: bytes 00 00 01 02 give 258.
int32_t be32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
                              static_cast<uint32_t>(p[2]) << 8 | p[3]);
}

// The connection number of a request of commands 3 and 4.
int conn_arg(const uint8_t* p, int n, int32_t* conn) {
  // Fewer than four argument bytes fail before anything is read.
  if (n < 4) return seterr(E_BOUNDS, "ldap request");
  *conn = be32(p);
  return 0;
}

int status(int r) { return w_byte(g_ldap_reply, r & 0xff); }

}  // namespace

int ldap_dsp(int code, const uint8_t* body, int len) {
  const int c = g_ldap_reply;
  // Only message code 0 with at least a command byte is served; anything else gets an error
  // status, and 0 keeps the server running.
  if (code != 0 || body == nullptr || len < 1) {
    status(seterr(E_INVALID, "ldap request"));
    return 0;
  }
  // The first body byte picks the command; p and n cover its arguments.
  const uint8_t* p = body + 1;
  const int n = len - 1;
  int r = 0;
  switch (body[0]) {
    case 1: {
      LdapOpenReq q;
      r = ldap_read_open(c, p, n, &q);
      if (r >= 0) r = lds_open(q);
      status(r);
      break;
    }
    case 2: {
      LdapSearchReq q;
      std::vector<uint8_t> buf;
      r = ldap_read_search(c, p, n, &q);
      int32_t reclen = q.reclen;
      if (r >= 0) r = lds_search(q, &buf);
      status(r);
      if (r >= 0) {
        // The record goes out at exactly reclen bytes, zero-padded or cut to that length.
        buf.resize(static_cast<size_t>(reclen), 0);
        w_raw(c, buf.data(), reclen);
      }
      break;
    }
    case 3: {
      int32_t conn = 0;
      std::vector<uint8_t> buf;
      r = conn_arg(p, n, &conn);
      if (r >= 0) r = lds_next(conn, &buf);
      status(r);
      // A record follows only on a zero result, not on a positive one.
      if (r == 0) w_raw(c, buf.data(), static_cast<int>(buf.size()));
      break;
    }
    case 4: {
      int32_t conn = 0;
      r = conn_arg(p, n, &conn);
      if (r >= 0) r = lds_close(conn);
      status(r);
      break;
    }
    case 5: {
      char text[256];
      errnam(text);
      status(0);
      w_str(c, text);
      // Cleared after sending, so the next text reports only later failures.
      raz_err();
      break;
    }
    default:
      status(seterr(E_INVALID, "ldap request"));
      break;
  }
  return 0;
}

}  // namespace tmr
