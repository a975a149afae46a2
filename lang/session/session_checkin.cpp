// session_checkin.cpp - Checkin: the session claims its record of the
// installation's sessions file (users file 1) and fills it, so that the
// administration tools (pstmr, killtmr) see it and the servers it starts
// are listed with it.
//
// NOTES
// - The record is claimed once: a second Checkin does nothing. It stays
//   claimed until the session ends (endusr), and the operating system
//   releases its lock when the process ends in any way, so a session
//   killed by any signal is no longer listed as alive.
// - Filling the record never fails the statement: a failed write only
//   clears the error state, the claim stays.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "core/connect/connect.h"
#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "lang/session/session.h"
#include "lang/session/session_internal.h"
#include "lang/session/startup.h"

namespace tmr {

namespace {

constexpr int kBatchKind = 3;
constexpr int kMessChapterCheckin = 6;

// The message naming a full range for session kinds 1 to 5 (44..48 of
// chapter 6); null for other kinds.
const char* full_name(int kind) {
  if (kind < 1 || kind > 5) return nullptr;
  return get_mess(0, kMessChapterCheckin, 43 + kind);
}

// The value of item `name` of tmrctx ("...;name=value;..."), searched from
// its second character on; empty when tmrctx has 9 characters or fewer or
// holds no such item.
void ctx_item(const char* ctx, const char* name, char* out, size_t size) {
  out[0] = '\0';
  size_t len = std::strlen(ctx);
  if (len <= 9) return;
  size_t n = std::strlen(name);
  for (const char* p = ctx + 1; (p = std::strstr(p, name)) != nullptr; p += n) {
    if (p[n] != '=') continue;
    const char* v = p + n + 1;
    size_t k = std::strcspn(v, ";");
    if (k >= size) k = size - 1;
    std::memcpy(out, v, k);
    out[k] = '\0';
    return;
  }
}

// Writes a field; a failure is cleared (the claim stays).
void put(int bit, int32_t number, const char* text) {
  if (usrsti(1, bit, number, text) < 0) raz_err();
}

void fill_record() {
  const StartSettings& c = start_cfg;
  int kind = usrtyp(1, 0);
  if (logsrv(kSlotLauncher, kKindTamrol, sys_pid()) < 0) raz_err();
  put(kUfFolderNumber, usrrec(2), nullptr);
  if (usrflu(1) < 0) raz_err();

  char host[256];
  std::snprintf(host, sizeof host, "%.31s", c.client_host);
  if (host[0] == '\0' && srvhost(kSlotClient, host, sizeof host) == 0) host[0] = '\0';
  put(kUfHost, 0, host);
  char dotted[64];
  if (host[0] == '\0' || std::isdigit(static_cast<unsigned char>(host[0])) != 0) {
    std::snprintf(dotted, sizeof dotted, "%s", host);
  } else if (hstinf(host, nullptr, 0, dotted, sizeof dotted) < 0) {
    raz_err();
    std::snprintf(dotted, sizeof dotted, "%s", host);
  }
  put(kUfAddress, 0, dotted);

  int port = get_port();
  if (port < 0) {
    raz_err();
    port = 0;
  }
  char ports[64];
  if (kind == kBatchKind) {
    std::snprintf(ports, sizeof ports, "%d", port);
  } else {
    char a[16] = "p", b[16] = "p";
    if (c.client_host[0] != '\0') std::snprintf(a, sizeof a, "%d", port);
    if (fld_server(0)[0] != '\0') std::snprintf(b, sizeof b, "%d", port);
    std::snprintf(ports, sizeof ports, "%s:%s", a, b);
  }
  put(kUfConnection, 0, ports);

  char when[32] = "";
  std::tm tm;
  if (sys_local_tm(sys_now(), &tm) && std::strftime(when, sizeof when, "%a %b %e %H:%M:%S %Y", &tm) == 0)
    when[0] = '\0';
  put(kUfStartTime, 0, when);
  put(kUfFolder, 0, fld_name(0));
  put(kUfModule, 0, nullptr);
  put(kUfFreeText, 0, "");
  put(kUfUser, 0, c.user);

  if (kind == kBatchKind) {
    put(kUfHost, 0, "BATCH");
  } else if (kind == 4 || kind == 5) {
    char address[256];
    ctx_item(sv_tmrctx, "address", address, sizeof address);
    put(kUfHost, 0, address);
  }
}

}  // namespace

int checkin() {
  if (usrrec(1) != 0) return 0;
  int r = start_cfg.mono != 0 ? monusr(1) : addusr(1);
  if (r < 0) return r;
  if (r == 0) return seterr(E_NOUSERREC, full_name(usrtyp(1, 0)));
  fill_record();
  return 0;
}

int checkin_i(CodeUnit* u, int i) {
  int r = checkin();
  return r < 0 ? r : gtins(u, i)->next;
}

}  // namespace tmr
