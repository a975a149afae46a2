// service_db.h - the network services database: service names and ports.
//
// Programs name TCP services ("smtp") rather than ports; the names are those
// of the system's services database (/etc/services and what the name
// service switch adds).
#pragma once

namespace tmr {

// The port (host order, 1..65535) of service `name` over protocol `proto`
// ("tcp"). Returns it; error 20 named by the service when it is unknown;
// error 26 "sys_service_port" for a null or empty name or protocol.
int sys_service_port(const char* name, const char* proto);

// The name of the service on `port` over `proto` into out (`size` bytes,
// at least 1; cut to fit and terminated). Returns the name's length before
// any cut; error 20 "sys_service_name" when no service has that port;
// error 26 "sys_service_name" for a port outside 1..65535 or a bad buffer.
int sys_service_name(int port, const char* proto, char* out, int size);

}  // namespace tmr
