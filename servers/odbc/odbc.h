// odbc.h - the SQL Server driver of stmodbc (driver kind 4): the shared
// SQL layer (servers/sql) given its operations, cursor hooks and dialect
// over ODBC (unixODBC's driver manager and the data source's driver).
//
//   stmodbc main --odbc_main(kOdbcDriver)--> shared layer
//     DRV_CONNECT (odbc_connect): connection file "tmrodbc" of the folder,
//       two connections on the data source (main: writes, locked reads,
//       DDL, catalog; read: the sequence statements), trace or log file
//     CurHooks (odbc_cursor.cpp): statements per table and cursor kind,
//       parameters and columns converted between record images and ODBC
//     SqlDialect (odbc_dialect.cpp): SQL Server's texts
//     DDL and sequences (odbc_ddl.cpp): tables with a ROWID identity
//       column, numbers kept in dbo.SS_SEQUENCE
//
// Settings come from the folder's connection file (0600, written by
// tmrodbc) and the driver manager's odbc.ini; nothing is built in: a
// connection without a password in its file connects without one.
//
// NOTES
// - One process serves one connection of one session: every object here
//   exists once per process.
// - Lengths, indicators and row counts kept for ODBC are 64-bit (SQLLEN,
//   SQLULEN).
#pragma once

#include <cstdint>

#include "servers/sql/sql.h"

namespace tmr {

// Error number of every failure the database reports (with its message).
constexpr int kOdbcError = E_ODBCDATABASE;

// The driver given to odbc_main.
extern const SqlDriver kOdbcDriver;

// What a folder's connection file gives (texts of at most 255 bytes; the
// password at most 8).
struct OdbcCnx {
  char base[256];
  char user[256];
  char password[9];
  char source[256];
  char datafg[256];
  char indexfg[256];
};

// Reads the connection file "tmrodbc" of `folder` into *out (zeroed
// first; sql_cnxread with the fixed form's four fields). A missing file is
// no error (everything stays empty). Returns 0 or sql_cnxread's error.
int odbc_cnxread(const char* folder, OdbcCnx* out);

// Rounds the decimal text `text` (room for 40 characters and the
// terminator) to `decimals` places, half away from zero; a text in
// exponent form is first written out. Returns 0; error 13 "sqlrnd" when
// the result does not fit in 40 characters.
int sqlrnd(char* text, int decimals);

}  // namespace tmr
