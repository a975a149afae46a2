// error_numbers.h - the program's error numbers.
//
// A failing function records one of these with the error routine and returns
// it negated. The text of error n is message n of chapter 13 of the
// language's message file; the names here only say what the raising code
// means by the number.
#pragma once

namespace tmr {

enum ErrorNumber : int {
  E_NOTAVAIL = 4,      // operation not available: a node code or built-in without evaluator
  E_SYNTAX = 5,        // syntax error in an expression or statement text
  E_NOVAR = 6,         // unknown variable
  E_NOCLASS = 7,       // unknown or invalid class
  E_INDEX = 8,         // index or size out of range, element without storage
  E_NOFIELD = 9,       // no current field value (zc), or the current field has no type
  E_TYPE = 10,         // type mismatch: the value cannot be converted or stored there
  E_SQRTNEG = 11,      // square root of a negative number
  E_ARCDOMAIN = 12,    // arc sine or cosine of a number outside -1..1
  E_RANGE = 13,        // value out of range for the target, arithmetic overflow
  E_LOGNEG = 14,       // logarithm of a negative number
  E_HYPDOMAIN = 15,    // inverse hyperbolic function outside its domain
  E_FORMAT = 19,       // file of the wrong format (compiled unit, archive, sessions file)
  E_NOTFOUND = 20,     // file or object not found
  E_NOKEY = 21,        // key or field number outside the table, unknown key name
  E_SYSCODE = 23,      // system failure reported with its system code
  E_CHANNEL = 24,      // channel not open, or its peer ended the stream before a whole read
  E_SYSTEM = 25,       // system error
  E_INVALID = 26,      // invalid argument, handle or internal state
  E_ACCESS = 27,       // access refused
  E_INUSE = 28,        // a table abbreviation held by a table in use
  E_NFILES = 29,       // too many open files
  E_BADANSWER = 30,    // the peer's answer does not follow its format
  E_NOMEM = 31,        // not enough memory
  E_STACK = 32,       // a loop or Gosub stack has no frame to take, or the frame is of the wrong kind
  E_DEFINED = 34,      // name already defined in the class, or the class refuses the change
  E_NOBLOCK = 35,      // block number beyond the screen page's blocks
  E_NOBOX = 36,        // no open box (or list box) of that name
  E_PAGEKEPT = 37,     // a screen abbreviation held by a page in use, or a page already shown in a box
  E_CACHEFULL = 38,    // every entry of the process cache holds a process in use
  E_NOLABEL = 39,      // no such label in the process
  E_STEP = 41,        // a For step of zero, or one that cannot move the loop variable
  E_NOPAGE = 42,       // every screen page holds a page in use
  E_LOCKED = 43,       // lock not available
  E_NOSPACE = 44,      // no space left on the device
  E_TABSTATE = 45,     // a table answered a status the operation cannot go on with
  E_FREEPAGE = 47,     // the screen page is not loaded
  E_NOTRANS = 48,      // commit or rollback without an open transaction
  E_INTRANS = 49,      // a transaction is already open
  E_BOUNDS = 50,       // value outside its bounds, bad UTF-8, count beyond its maximum
  E_LOGZERO = 52,      // logarithm of 0
  E_DIVZERO = 53,      // division by zero
  E_NINDEX = 55,       // wrong number of indexes or dimensions
  E_DATE = 56,         // invalid date
  E_SEEK = 57,         // a stream cannot be positioned or flushed
  E_MSGFILE = 58,      // a message file cannot be read
  E_NOSLOT = 60,       // no free sequential-file slot, or a slot still in use
  E_DECLARED = 61,     // variable already declared
  E_READONLY = 62,     // variable is read-only
  E_NOPROC = 64,       // no such process
  E_FBIG = 65,         // file too large
  E_NOARCHIVE = 66,    // a pattern of sources given to the compiler without the archive
  E_NOUSERREC = 67,    // no free record in the installation's sessions file
  E_PARAMS = 69,       // parameters and arguments of a call do not match
  E_ARGKIND = 70,      // argument of the wrong type or kind, alias target changed
  E_NOFOLDER = 73,     // a folder or volume path does not exist
  E_BOXFULL = 79,      // every box slot is in use
  E_TABEXISTS = 84,    // the destination table already exists
  E_TABLEFULL = 85,    // a fixed table is full
  E_DATABASE = 75,    // the database refused a statement (its message is the error's name)
  E_ODBCDATABASE = 76,  // the ODBC data server's database refused a statement (likewise)
  E_NORECLAIM = 87,    // no entry of a slot table can be reclaimed
  E_LINKS = 91,        // a table already has its 8 Links
  E_DUPKEY = 92,       // a unique key's value occurs twice
  E_LDAP = 93,         // a directory (LDAP) request failed, or a search has no filter; named by the directory's text
  E_KERBEROS = 94,     // Kerberos authentication failed
  E_NOCRED = 95,       // Kerberos: no credentials to present
  E_LOGONDENIED = 96,  // Kerberos: logon denied, or the mode is refused
  E_NODELEG = 97,      // Kerberos: the client's context grants no delegation
  E_FREELINK = 99,     // a link of an archive's free list refused (it would loop or hit FIRST_HDA)
  E_FREELIST = 100,    // an archive's free list or blocks are inconsistent
  E_ARCHUNLOCK = 102,  // the archive lock cannot be released
  E_ENTRYUNLOCK = 104,  // the lock of an archive index entry cannot be released
  E_NOTABLE = 106,    // the database has no table or view of that name
  E_NOTINARCHIVE = 107,  // the unit is not in the archive
  E_BINDS = 105,      // a statement needs more parameter markers than its bind list holds
  E_PROCNAME = 108,    // a process name of 13 characters or more
  E_RRTOPEN = 126,     // the channel name already holds a channel (a remote runtime, a file)
  E_REMOTE = 129,      // the remote side reported errors (named by their text)
  E_RRTLOST = 130,     // the connection to a remote runtime could not be read
  E_RRTNONE = 131,     // no remote runtime on that channel
};

// A file or table server answered status s with bit 7 set: error 256 - s.
constexpr int server_status_error(int status) { return 256 - status; }

}  // namespace tmr
