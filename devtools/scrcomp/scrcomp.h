// scrcomp.h - the screen compiler program: command line, start-up, one
// screen compiled, the error exit.
#pragma once

namespace tmr {

// The whole program: `scrcomp application mask [mask ...]` (only the
// first mask is compiled). "-?" and "-h" print the usage text on standard
// output and end with 0; another word starting with "-" is named on
// standard error with the usage text, ending with 1. Fewer than two
// arguments: the usage text through the error exit (status 1). Any failure
// of the start-up, the compilation or the writing ends through err_exit
// with the error number as status. Returns 0 after the compiled screen is
// written.
int scrcomp_main(int argc, char** argv);

}  // namespace tmr
