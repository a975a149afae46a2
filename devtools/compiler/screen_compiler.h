// screen_compiler.h - one screen source of an application compiled into
// its compiled screen.
//
//   ECR/<mask>.srm --cmp_file ('V', msk_parse)--> tree --msk_flat--> records
//     --rd_hdr of the source: title, short text--> scr_write --> ECR/<mask>.msk
//
// NOTES
// - The compiled screen is written into a temporary file and renamed over
//   ECR/<mask>.msk only when complete: a failed compilation or write leaves
//   the previous compiled screen as it was.
// - The directory "ECR" follows the directory aliases of the file names.
#pragma once

namespace tmr {

// Compiles the screen source ECR/<mask>.srm of application folder `folder`
// into ECR/<mask>.msk (type 'v', sub-type 'L', the source header's title,
// at most 255 characters, and short text, at most 4). Returns 0. Errors:
// cmp_file's (5 a syntax error or a statement the screen refuses, with its
// message and position kept; 19 a source of another type; the open
// errors), msk_flat's, the open and header errors of the source read
// again, scr_write's. The compile context is emptied in every case.
int msk_comp(const char* folder, const char* mask);

}  // namespace tmr
