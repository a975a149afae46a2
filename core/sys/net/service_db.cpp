// service_db.cpp - service names and ports through the services database.
#include "core/sys/net/service_db.h"

#include <arpa/inet.h>
#include <netdb.h>

#include <cerrno>
#include <cstring>

#include "core/err/err.h"

namespace tmr {

namespace {
// Storage for getservbyname_r and getservbyport_r.
constexpr int kServBuf = 4096;  // room for the entry's aliases
}

int sys_service_port(const char* name, const char* proto) {
  if (name == nullptr || name[0] == '\0' || proto == nullptr || proto[0] == '\0')
    return seterr(E_INVALID, "sys_service_port");
  struct servent ent;
  struct servent* found = nullptr;
  char buf[kServBuf];
  // Every failure, including a buffer too small for the entry, is reported as an unknown service.
  if (::getservbyname_r(name, proto, &ent, buf, sizeof buf, &found) != 0 || found == nullptr)
    return seterr(E_NOTFOUND, name);
  // s_port is in network byte order.
  return ntohs(static_cast<uint16_t>(found->s_port));
}

int sys_service_name(int port, const char* proto, char* out, int size) {
  if (port < 1 || port > 65535 || out == nullptr || size < 1 || proto == nullptr)
    return seterr(E_INVALID, "sys_service_name");
  out[0] = '\0';
  struct servent ent;
  struct servent* found = nullptr;
  char buf[kServBuf];
  // The port is turned into network order to match s_port.
  if (::getservbyport_r(htons(static_cast<uint16_t>(port)), proto, &ent, buf, sizeof buf,
                        &found) != 0 ||
      found == nullptr)
    return seterr(E_NOTFOUND, "sys_service_name");
  size_t n = std::strlen(found->s_name);
  // With size 4, "smtp" is stored as "smt" and 4 is returned, so a caller can see that the name
  // was cut.
  size_t keep = n < static_cast<size_t>(size - 1) ? n : static_cast<size_t>(size - 1);
  std::memcpy(out, found->s_name, keep);
  out[keep] = '\0';
  return static_cast<int>(n);
}

}  // namespace tmr
