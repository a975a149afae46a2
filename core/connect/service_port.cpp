// service_port.cpp - the connection service: its name, its port, and the
// official names of hosts.
//
// NOTES
// - The services database of this machine has no line for "tamrol": the
//   environment setting TMRSVCPORT gives the port of a service name that
//   the database does not know.
#include <cstdlib>
#include <cstring>

#include "core/connect/connect.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

char g_service[257] = "tamrol";

int number_of(const char* text) {
  if (text == nullptr || text[0] < '0' || text[0] > '9') return 0;
  char* end = nullptr;
  long v = strtol(text, &end, 10);
  return *end == '\0' && v > 0 && v <= 65535 ? static_cast<int>(v) : 0;
}

}  // namespace

void set_svc(const char* service) {
  size_t n = service == nullptr ? 0 : strlen(service);
  if (n > 256) n = 256;
  if (n > 0) memcpy(g_service, service, n);
  g_service[n] = '\0';
}

const char* get_svc() { return g_service; }

int get_port() {
  if (g_service[0] == '\0' || g_service[0] == '0') return 0;
  long v = atol(g_service);
  if (v > 0) return static_cast<int>(v);
  // Not in the services database: the setting may know it. The lookup's
  // error is dropped only when nothing was pending before it.
  bool clean = err_first() == 0 && err_last() == 0;
  if (int p = sys_service_port(g_service, "tcp"); p > 0) return p;
  if (clean) raz_err();
  if (int p = number_of(sys_getenv(kServicePortEnv)); p > 0) return p;
  return seterr(E_NOTFOUND, g_service);
}

int hstinf(const char* name, char* official, int osize, char* dotted, int dsize) {
  char off[256], dot[16];
  int r = sys_host_lookup(name, off, dot);
  if (r < 0) return r;
  auto put = [](char* out, int size, const char* text) {
    if (out == nullptr || size <= 0) return;
    size_t n = strlen(text);
    if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
  };
  put(official, osize, off);
  put(dotted, dsize, dot);
  return 0;
}

}  // namespace tmr
