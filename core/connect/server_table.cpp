// server_table.cpp - the 26 server slots and the alias table: a server
// name to its slot, and the users and passwords kept per slot.
//
// NOTES
// - A new host's slot receives the default server's user, never its
//   password: a password given for one server is not sent to another.
// - The alias table holds 24 names (entries 2..25); a name it cannot hold
//   is refused with error 85 rather than written past the table.
#include <cstdlib>
#include <cstring>

#include "core/connect/connect.h"
#include "core/mem/mem.h"

namespace tmr {

namespace {

struct Alias {
  char name[256];
  int slot;
};

ServerSlot g_slots[kServerSlots];
Alias g_alias[kServerSlots];  // entries 2..25

void cut(char* out, int size, const char* text) {
  size_t n = text == nullptr ? 0 : strlen(text);
  if (n > static_cast<size_t>(size - 1)) n = static_cast<size_t>(size - 1);
  if (n > 0) memcpy(out, text, n);
  out[n] = '\0';
}

int copy_out(const char* text, char* buffer, int size) {
  if (buffer == nullptr || size <= 0) return 0;
  cut(buffer, size, text);
  return static_cast<int>(strlen(buffer));
}

}  // namespace

void srv_reset() {
  memset(g_slots, 0, sizeof g_slots);
  memset(g_alias, 0, sizeof g_alias);
}

int srv_init(const char* client_host, const char* os_user) {
  char here[256];
  if (hstinf(com_host(1), here, 256, nullptr, 0) < 0) {
    raz_err();
    cut(here, 256, com_host(1));
  }
  cut(g_slots[kSlotLauncher].host, 256, here);
  cut(g_slots[kSlotClient].host, 256,
      client_host != nullptr && client_host[0] != '\0' ? client_host : here);
  cut(g_slots[kSlotClient].user, kSlotUserMax + 1, os_user);
  g_slots[kSlotClient].password[0] = '\0';
  return 0;
}

ServerSlot* srv_slot(int slot) {
  if (slot < 0 || slot >= kServerSlots) return nullptr;
  // The client's machine and this one are named by the communication
  // layer (inicom) until start-up sets them.
  if (slot <= kSlotLauncher && g_slots[slot].host[0] == '\0') cut(g_slots[slot].host, 256, com_host(slot));
  return &g_slots[slot];
}

int srvslt(const char* name) {
  if (name == nullptr) return kSlotDefault;
  if (name[0] == '\0') return kSlotLauncher;
  if (strcmp(name, "#") == 0) return kSlotClient;
  int free_alias = 0;
  for (int i = 2; i < kServerSlots; ++i) {
    if (g_alias[i].name[0] == '\0') {
      free_alias = i;
      break;
    }
    if (strcmp(g_alias[i].name, name) == 0) return g_alias[i].slot;
  }
  if (free_alias == 0) return seterr(E_TABLEFULL, name);
  char host[256];
  int32_t port;
  const char* colon = strchr(name, ':');
  if (colon != nullptr) {
    cut(host, static_cast<int>(colon - name) + 1 > 256 ? 256 : static_cast<int>(colon - name) + 1,
        name);
    port = static_cast<int32_t>(strtol(colon + 1, nullptr, 10));
  } else {
    cut(host, 256, name);
    port = get_port();
    if (port < 0) return port;
  }
  char official[256];
  if (int r = hstinf(host, official, 256, nullptr, 0); r < 0) return r;
  int slot = 0;
  for (int i = kSlotDefault; i < kServerSlots; ++i) {
    ServerSlot& s = g_slots[i];
    if (s.host[0] == '\0') {
      cut(s.host, 256, official);
      s.port = port;
      if (i != kSlotDefault) {  // slot 2 keeps its own user and password
        cut(s.user, kSlotUserMax + 1, g_slots[kSlotDefault].user);
        s.password[0] = '\0';
      }
      slot = i;
      break;
    }
    if (strcmp(s.host, official) == 0 && s.port == port) {
      slot = i;
      break;
    }
  }
  if (slot == 0) return seterr(E_TABLEFULL, name);
  cut(g_alias[free_alias].name, 256, name);
  g_alias[free_alias].slot = slot;
  return slot;
}

int srvusr(const char* name, const char* user, const char* password) {
  int slot = srvslt(name);
  if (slot < 0) return slot;
  cut(g_slots[slot].user, kSlotUserMax + 1, user);
  cut(g_slots[slot].password, kSlotUserMax + 1, password);
  return 0;
}

int srvhost(int slot, char* buffer, int size) {
  ServerSlot* s = srv_slot(slot);
  return s == nullptr ? 0 : copy_out(s->host, buffer, size) + 1;
}

int getdusr(char* buffer, int size) { return copy_out(g_slots[kSlotDefault].user, buffer, size); }
int getdpw(char* buffer, int size) {
  return copy_out(g_slots[kSlotDefault].password, buffer, size);
}
int setdusr(const char* user) {
  cut(g_slots[kSlotDefault].user, kSlotUserMax + 1, user);
  return 0;
}
int setdpw(const char* password) {
  cut(g_slots[kSlotDefault].password, kSlotUserMax + 1, password);
  return 0;
}

}  // namespace tmr
