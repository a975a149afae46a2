// startup_launcher.h - the runtime's start under the session launcher
// (option -c): the launcher's four arguments and the client description.
//
// The launcher starts `tamrol -c ... RH WH SOCK DESC`: RH and WH are the
// descriptors the session talks to its client on, SOCK a socket the
// runtime does not use, DESC the client description written by the
// listener daemon, "(client=HOST,port=PORT,srv=SERVICE)".
#pragma once

namespace tmr {

// Takes the launcher's arguments args[0..n): closes the socket SOCK, puts
// "TMRCLIENT=<DESC>" into the environment, reads the client host and the
// service from DESC (anacli, core/connect) into host and service (256
// bytes each, left empty when DESC does not hold them), and moves RH onto descriptor 0 and
// WH onto descriptor 1. Returns 4 (the arguments used); error 69 "tamrol"
// for fewer than 4 arguments; error 50 "inicli" for a handle or socket
// that is not a number from 0 to 65535 (nothing done); the system errors
// of the moves.
int inicli(char* const* args, int n, char* host, char* service);

}  // namespace tmr
