// net.h - the public interface of core/sys/net: sockets: listening,
//   accepting, TCP connections, host and service lookup, socket pairs, the
//   daemon's socket.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header or core/sys/sys.h (see README.md).
#pragma once

#include "core/sys/net/daemon_socket.h"
#include "core/sys/net/host_lookup.h"
#include "core/sys/net/listen_socket.h"
#include "core/sys/net/service_db.h"
#include "core/sys/net/socket.h"
#include "core/sys/net/socket_pair.h"
#include "core/sys/net/tcp_connect.h"
