// ora.h - the Oracle driver of stmora: the cursor hooks and the dialect
// the shared SQL layer calls (servers/sql/sql.h), the driver's own table
// operations and definition statements, the connection and its trace. It
// reaches the database only through the client-library interface of
// servers/oci/oci.h.
//
//   stmora main --ora_main(ora_driver())--> shared layer --CurHooks--> ora
//   ora --OCIStmtPrepare / BindByPos / DefineByPos / Execute--> oci
//
// Record <-> database forms (one cell a field element, cell 0 the ROWID):
//
//   record field              database buffer
//   decimal (DecKey, k bytes) VARNUM: count, exponent byte, base-100 digits
//                             (+1; negative: 101 - d and a final 102)
//   date (3-byte day number)  DATE: century+100, year+100, month, day,
//                             hour+1, minute+1, second+1; the empty date is
//                             31 December 1599 at midnight
//   8-bit text, empty         one blank (a blank or 0x01 reads back empty)
//
// NOTES
// - One stmora process serves one connection: every object here exists
//   once in the process.
#pragma once

#include <cstdint>

#include "servers/sql/sql.h"

namespace tmr {

// The driver as stmora hands it to ora_main: its operations, hooks and
// dialect.
const SqlDriver* ora_driver();

// ---- record <-> database forms (ora_conv.cpp) ----

constexpr int kVarnumSize = 22;   // count byte + exponent + 20 digit bytes
constexpr int kOraDateSize = 7;

// DecKey of n bytes -> VARNUM (vn[0] the count of the bytes that follow).
// Returns 0; error 13 "VARNUM" when n is below 1 or above 21.
int ora_dec2vn(const uint8_t* key, int n, uint8_t vn[kVarnumSize]);
// VARNUM (vn[0] the count; outside bytes, every one checked) -> DecKey of n
// bytes, digits beyond the key's room dropped. Zero, the form 128 1 102
// and a count of 0 give the decimal zero. Returns 0; error 13 "VARNUM" for
// a count above 21 or a digit byte outside its form (key zeroed).
int ora_vn2dec(const uint8_t* vn, uint8_t* key, int n);
// Record date (3 bytes big-endian day number, or 4) -> DATE. Returns 0;
// error 10 "gt_cel" for another length; error 56 for a bad day number.
int ora_date2db(const uint8_t* rec, int len, uint8_t out[kOraDateSize]);
// DATE -> record date of len (3 or 4) bytes; null gives the empty date.
// Returns 0; error 56 for a date that does not exist; error 10 "gt_cel"
// for another length.
int ora_db2date(const uint8_t in[kOraDateSize], int null, uint8_t* rec, int len);

// ---- dialect texts (ora_dialect.cpp) ----

// SQL_SELHEAD: the head of a select (hints, ROWID, columns, From list).
// Returns the marker count so far (0) or an error.
int ora_selhead(TextBuf* text, SqlTable* st, int flags, int key, int desc, int link,
                const char* hint, int rows);
// SQL_KEYCMP: column, " ", "<" / ">" / "" , "=" for -1..1, " :" n + 1.
int ora_keycmp(TextBuf* text, const char* col, int code, int marker);
// SQL_MARKER: " :" and n + 1.
int ora_marker(TextBuf* text, int n);
// SQL_COLALIAS: the table list (mode 0) or "alias.*" (modes 1, 3).
int ora_colalias(TextBuf* text, SqlTable* st, int mode, int link);
// SQL_SUBCOL: the column of table t holding len bytes at off (qualified by
// the alias or the name), or "Substr(" column "," start "," length ")"
// over a part of a text column. out: 256 bytes. Returns 0 or an error.
int ora_subcol(char* out, int t, int32_t off, int32_t len);
// SQL_FROM: the join of link `link` after the From list ("\nWhere ", or
// "\nAnd " when a Where clause is open): per linked table a group of its
// key's parts each equal to the next value of its node in the link
// formula, "(+)" on the linked side of an outer link. *markers counts the
// markers. Returns the marker count (0 for link 0) or an error (error 4
// named by the keyword of a value with no SQL form).
int ora_from(TextBuf* text, SqlBinds* b, SqlTable* st, int link, int* markers);
// SQL_FORUPDATE.
int ora_forupdate(TextBuf* text, int code);
// SQL_TYPEWORD (cd_ora for one column): " number(10)", " varchar2(n)"...
int ora_typeword(TextBuf* text, const FldDesc* f, int idx, int a, int mode);
// The column definitions of a field list "\n(" ... "\n)\n" (mode bit 1
// types, bit 2 " not NULL"). Returns the number of fields or an error.
int cd_ora(TextBuf* text, const FldDesc* f, int n, int mode);
// Forgets the TMRORAOPT value read (the next select head reads it again).
void ora_opt_reset();
// The characters-to-bytes factor of text columns (STUSIZE, 1..3).
int ora_stusize();
void ora_set_stusize(int n);

}  // namespace tmr
