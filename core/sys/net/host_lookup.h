// host_lookup.h - the name service: hosts to official names and dotted
// addresses. The system side of server slots (services: service_db.h).
//
// NOTES
// - Only IPv4 is asked for, as for TCP connections (tcp_connect.h).
// - A test may put a resolver of its own in front (sys_set_host_resolver),
//   so that several names of one host can be shown without touching the
//   machine's /etc/hosts.
#pragma once

namespace tmr {

// Resolver put in front of the name service by tests: fills the official
// name (256 bytes) and the dotted address (16 bytes) of `name` and returns
// 0, or returns -1 to fall back on the name service.
using HostResolver = int (*)(const char* name, char official[256], char dotted[16]);
void sys_set_host_resolver(HostResolver fn);

// Looks `name` up: its official (canonical) name into official (256
// bytes, cut) and its first IPv4 address in dotted form into dotted (16
// bytes). A name that is a dotted address keeps itself as official name.
// Returns 0; error 20 named by the name when it is unknown (or a text
// starting with a digit is no valid address); the mapped system error
// named by the name on a failure of the resolver itself.
int sys_host_lookup(const char* name, char official[256], char dotted[16]);

}  // namespace tmr
