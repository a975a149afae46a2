// host_lookup.cpp - hosts and services through the C library's resolver.
#include "core/sys/net/host_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/base/sys_errno.h"

namespace tmr {

namespace {

// Looked up first on each call while it is not null.
HostResolver g_resolver = nullptr;

// Copies text into out, cut to size-1 bytes and always terminated. With size 16, a 20-character
// text keeps 15.
void copy_cut(char* out, int size, const char* text) {
  size_t n = strlen(text);
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  memcpy(out, text, n);
  out[n] = '\0';
}

}  // namespace

void sys_set_host_resolver(HostResolver fn) { g_resolver = fn; }

int sys_host_lookup(const char* name, char official[256], char dotted[16]) {
  official[0] = dotted[0] = '\0';
  if (name == nullptr || name[0] == '\0') return seterr(E_NOTFOUND, "");
  // A resolver that returns non-zero falls through to getaddrinfo.
  if (g_resolver != nullptr && g_resolver(name, official, dotted) == 0) return 0;
  addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_CANONNAME;
  addrinfo* list = nullptr;
  int rc = ::getaddrinfo(name, nullptr, &hints, &list);
  // EAI_SYSTEM means the real cause is in errno.
  if (rc == EAI_SYSTEM) return sys_fail(errno, name);
  if (rc != 0 || list == nullptr) {
    if (list != nullptr) ::freeaddrinfo(list);
    return seterr(E_NOTFOUND, name);
  }
  // Only the first result is used; the AF_INET hint makes ai_addr a sockaddr_in.
  const sockaddr_in* a = reinterpret_cast<const sockaddr_in*>(list->ai_addr);
  char buf[INET_ADDRSTRLEN];
  if (::inet_ntop(AF_INET, &a->sin_addr, buf, sizeof buf) != nullptr) copy_cut(dotted, 16, buf);
  // The canonical name is on the first entry only; without it, the name given is kept.
  copy_cut(official, 256, list->ai_canonname != nullptr ? list->ai_canonname : name);
  ::freeaddrinfo(list);
  return 0;
}

}  // namespace tmr
