// tool_startup.h - how the development tools (prcomp, scrcomp, tabsync)
// start and how they end on error.
//
//   tool_init   command line -> volumes -> memory zones -> sequential files
//               -> message file -> application folder -> keywords ->
//               classes S and V -> tmrmother, stmmem -> default lists and
//               the tools' node table -> start-up files "APL" (their
//               tmrmother assignments)
//   err_exit    message 7 of chapter 17 with the error number, the text or
//               message 8 of chapter 17 with the compiled statement's line
//               and column, then the error line; ends the program
//
// The error text buffer: the start-up writes its own failure texts there
// (the usage text, "Erreur d'Initialisation", "Erreur d'ouverture du
// fichier message"); the error line then shows that text in place of the
// name of the routine that failed.
//
// The tools' node table evaluates constants, variables, sub-expressions and
// the operators only: every other node code, the built-in functions
// included, fails with error 4 (the tools never run a process; a start-up
// file may evaluate an expression).
//
// NOTES
// - Messages 7 and 8 of chapter 17 are formats of the installation's
//   message file; only "%d" (replaced by the numbers in order) and "%%" are
//   read in them, every other character is printed as it is, so that a
//   message file can never make the printer read an argument that is not
//   there.
// - The error exit always ends with a non-zero status: the error number
//   (1 to 255), or 1 when no error number is recorded (the usage error) or
//   the number does not fit an exit status.
// - Everything here is process-wide; one thread.
#pragma once

namespace tmr {

// Chapter and numbers of the error printer's messages.
constexpr int kToolMessChapter = 17;
constexpr int kToolMessError = 7;  // takes the error number
constexpr int kToolMessPlace = 8;  // takes the line and the column

constexpr int kToolErrBuf = 256;   // bytes of the error text buffer

// Start-up texts of the error text buffer.
constexpr const char* kToolInitFailed = "Erreur d'Initialisation";
constexpr const char* kToolMessFailed = "Erreur d'ouverture du fichier message";

// The usage texts of prcomp and scrcomp ("%s" is the program's name).
constexpr const char* kPrcompUsage = "%s  Application Traitement\n\t-? -h : Affiche l'Usage\n";
constexpr const char* kScrcompUsage = "%s : Application [ Liste de Masques ]\n\t-? -h : Affiche l'Usage\n";

// The error text buffer (kToolErrBuf bytes, empty at start).
char* tool_errbuf();

// The class numbers made by the start-up (0 before): a is V, b is S.
int tool_cls_v();
int tool_cls_s();

// Starts a tool: argv[1] is the application folder. With fewer than
// `required` words formats `usage` with argv[0] into the error text buffer
// and returns -1 (no error number recorded). Otherwise runs the steps listed
// at the head of this file. Returns 0.
// Errors (the error state set by the failing step): the zone layer's
// (Ini_malloc, limit 1048576 KB over the system heap) and the
// sequential-file layer's (5 slots, the message file as reserve path), the
// error text buffer then holding "ROOT : " kToolInitFailed and the system's
// reason ("TMRDIR : ... (TMRDIR non defini)" without the setting);
// ini_mess's, the buffer holding "PATH : " kToolMessFailed and the
// system's reason; fldusr's for the application folder (73 named by the
// folder when it has no ".users", followed by the places where the folder
// is but its ".users" is not, fld_nousers); ini_class's; dcl_varsys's;
// ini_dft's. Failures of the start-up files are not errors (apl_ini).
int tool_init(int argc, char** argv, int required, const char* usage);

// Records the failure `r` (negative) of a start-up step a tool makes after
// tool_init (tabsync's channel layer, classes, table variables and
// drivers) as tool_init records its own: the error text buffer holds the
// first error's name, " : " kToolInitFailed and, when the error is the
// operating system's, its reason; the error line shows that text in front
// of the message. Returns r.
int tool_stepfail(int r);

// Records the test-mode flag, sets the default-instance lists of kind 1
// and kind 8 to (cls_a, 0) and of kind 2 to (cls_b, 0), then ini_eval.
// Returns 0 or ini_eval's error.
int ini_dft(int test, int cls_a, int cls_b);

// The test-mode flag recorded by ini_dft.
int tool_test();

// Seeds the random generator (314 in test mode, else the time), sets up the
// decimal constants (dcbini: its error is returned), fills the tools' node
// table (see above) and makes it the active table. Returns 0.
int ini_eval(int test);

// Writes the error report (the steps of the head of this file, without
// ending) on `out` (a stdio FILE*, standard output when null): the error
// number, `text` when not null, else the statement's place when its line is
// not 0, then the error line between two line feeds. Records the current
// error number as the first error when none is recorded.
void err_print(void* out, const char* text);

// The error line err_print shows (at most 255 characters and a terminator
// into out): the error text buffer in place of the name part when the
// buffer is not empty, else errtxt's line; then the parse's detail
// (tool_detail), when there is one.
void err_line(char out[256]);

// Formats message `number` of chapter 17 of message slot 0 with the
// numbers a and b (the first and second "%d"; a third "%d" is printed as
// it is), into out (at most n - 1 characters, terminated). Returns out.
char* tool_mess(char* out, int n, int number, int a, int b);

// The exit status of the error exit for the current error number (1 to
// 255; 1 for 0 or a number above 255).
int err_status();

// Prints the error report on standard output and ends the program with
// err_status().
[[noreturn]] void err_exit(const char* text);

// Prints the error report on standard output; then ends the program as
// err_exit when `stop` is not 0, else returns.
void err_prt(const char* text, int stop);

// The source file the tool is working on ("" or null: none). While one is
// set, err_print also writes "<path>:<line>:<column>: <error line>" on
// standard error, so that every failure names its file; the line there is
// the file's own (the header's lines counted), where an editor jumps. A
// null path also forgets the parse's detail (tool_detail).
void tool_source(const char* path);

// What a failed parse told beyond its error number (the parser's message,
// what it met and what it wanted there; "" or null: nothing): err_line
// appends it to the error line until the next parse or tool_source(null).
void tool_detail(const char* text);

}  // namespace tmr
