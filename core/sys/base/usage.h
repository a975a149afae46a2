// usage.h - what every program does with a request for its usage text and
// with an option it does not know.
//
// Every program answers "-?" and "-h" with its usage text on standard
// output and exit code 0, and names an unknown option on standard error
// with exit code 1. The programs' mains include this header (it is not
// part of base.h: nothing else needs it).
#pragma once

namespace tmr {

// True when the first word of the command line is "-?" or "-h".
bool opt_help(int argc, char* const argv[]);

// After getopt (options.h) returned -1: when the parsing stopped on an
// option word, writes on standard error "<program> : option inconnue -X"
// for a letter `optstring` does not list, or "<program> : valeur manquante
// pour -X" for a letter whose value is missing, and returns 1 (unknown) or
// 2 (value missing); otherwise returns 0. `program` is the name to show
// (argv[0]).
int opt_refused(const char* program, int argc, char* const argv[], const char* optstring);

}  // namespace tmr
