// oci.h - the database client interface the Oracle driver calls: an
// environment, an error handle, a service context (the logged-on session),
// statements prepared, bound and defined by position, executed and
// fetched, transactions, row identities and large-object locators. Codes,
// attribute numbers, external types and error numbers are those the
// driver is written against; on this platform the interface is served by
// PostgreSQL through libpq (oci_pq.cpp), see README.md.
//
//   OCIInitialize -> OCIEnvInit -> OCIHandleAlloc(error) -> OCILogon
//     OCIHandleAlloc(statement) -> OCIStmtPrepare -> OCIBindByPos...
//       -> OCIDefineByPos... -> OCIStmtExecute(1 row) -> OCIStmtFetch...
//     OCITransCommit / OCITransRollback
//   OCILogoff -> OCIHandleFree
//
// Every call answers kOciSuccess (0), kOciSuccessInfo (1), kOciNeedData
// (99), kOciNoData (100), kOciError (-1) or kOciInvalid (-2). After
// kOciError the error handle holds the database's error number and text
// (OCIErrorGet); kOciNoData sets error 1403 there.
#pragma once

#include <cstdint>
#include <string>

#include "core/values/decimal.h"

namespace tmr {

struct OciEnv;
struct OciError;
struct OciSvc;
struct OciStmt;
struct OciRowid;
struct OciLob;
struct OciParam;

// ---- results ----
constexpr int kOciSuccess = 0;
constexpr int kOciSuccessInfo = 1;
constexpr int kOciNeedData = 99;
constexpr int kOciNoData = 100;
constexpr int kOciError = -1;
constexpr int kOciInvalid = -2;

// ---- handle and descriptor types ----
constexpr int kOciHtError = 2;
constexpr int kOciHtStmt = 4;
constexpr int kOciDtLob = 50;
constexpr int kOciDtRowid = 54;

// ---- external types of binds and defines ----
constexpr int kOciInt = 3;        // native integer of the buffer's size
constexpr int kOciFloat = 4;      // native float or double by size
constexpr int kOciString = 5;     // zero-ended text
constexpr int kOciVarnum = 6;     // count byte, exponent, base-100 digits
constexpr int kOciDate = 12;      // 7 bytes
constexpr int kOciUnsigned = 68;  // native unsigned integer
constexpr int kOciRowidType = 104;
constexpr int kOciClob = 112;
constexpr int kOciBlob = 113;
// Described column types (attribute kOciAttrDataType of a parameter).
constexpr int kOciTypVarchar2 = 1, kOciTypNumber = 2, kOciTypLong = 8, kOciTypDate = 12,
              kOciTypRaw = 23, kOciTypLongRaw = 24, kOciTypChar = 96, kOciTypClob = 112,
              kOciTypBlob = 113, kOciTypRowid = 104;

// ---- attributes ----
constexpr int kOciAttrDataSize = 1;      // parameter: bytes
constexpr int kOciAttrDataType = 2;      // parameter: type
constexpr int kOciAttrName = 4;          // parameter: column name
constexpr int kOciAttrPrecision = 5;     // parameter
constexpr int kOciAttrScale = 6;         // parameter
constexpr int kOciAttrRowCount = 9;      // statement: rows processed
constexpr int kOciAttrPrefetchRows = 11; // statement
constexpr int kOciAttrParamCount = 18;   // statement: columns
constexpr int kOciAttrCharsetId = 31;    // bind / define
constexpr int kOciAttrMaxDataSize = 33;  // bind
constexpr int kOciAttrLobEmpty = 45;     // large-object locator

// ---- character sets, modes ----
constexpr int kOciCsLatin1 = 31;
constexpr int kOciCsUtf16 = 1000;
constexpr int kOciDefault = 0;
constexpr int kOciDescribeOnly = 16;
constexpr int kOciFetchNext = 2;
constexpr int kOciFirstPiece = 1, kOciNextPiece = 2, kOciLastPiece = 3, kOciOnePiece = 0;
constexpr int kOciTempBlob = 1, kOciTempClob = 2;

// ---- error numbers the error handle gives ----
constexpr int kOraUnique = 1;        // unique constraint violated
constexpr int kOraBusy = 54;         // resource busy (nowait)
constexpr int kOraDeadlock = 60;
constexpr int kOraNoTable = 942;     // table or view does not exist
constexpr int kOraNoData = 1403;
constexpr int kOraNull = 1405;       // a NULL fetched without indicator
constexpr int kOraUnique2 = 2261;

// ---- environment, handles, session ----
int OCIInitialize(int mode);
int OCIEnvInit(OciEnv** env, int mode);
// type kOciHtError (out: OciError*) or kOciHtStmt (out: OciStmt*).
int OCIHandleAlloc(OciEnv* env, void** out, int type);
int OCIHandleFree(void* h, int type);
// type kOciDtRowid (OciRowid*) or kOciDtLob (OciLob*).
int OCIDescriptorAlloc(OciEnv* env, void** out, int type);
int OCIDescriptorFree(void* d, int type);
// Logs on as user / password to database db (empty: the default one).
int OCILogon(OciEnv* env, OciError* err, OciSvc** svc, const char* user, int ulen,
             const char* password, int plen, const char* db, int dblen);
int OCILogoff(OciSvc* svc, OciError* err);
// Record 1 of the error handle: the error number and its text (size
// bytes with the terminator).
int OCIErrorGet(OciError* err, int record, int32_t* code, char* text, int size);

// ---- statements ----
int OCIStmtPrepare(OciStmt* st, OciError* err, const char* text, int len, int language,
                   int mode);
// Binds position pos (from 1) to buf of size bytes of external type type.
// ind: null, or -1 for a NULL value. The value is read at execution.
int OCIBindByPos(OciStmt* st, OciError* err, int pos, void* buf, int size, int type,
                 int16_t* ind);
// Character set and maximum data size of a bound position.
int OCIBindAttr(OciStmt* st, OciError* err, int pos, int attr, int value);
// Defines position pos of the select list; each fetch writes buf and the
// indicator (-1 NULL), returned length and return code (1405 NULL) when
// given.
int OCIDefineByPos(OciStmt* st, OciError* err, int pos, void* buf, int size, int type,
                   int16_t* ind, uint16_t* rlen, uint16_t* rcode);
int OCIDefineAttr(OciStmt* st, OciError* err, int pos, int attr, int value);
// Forgets the defines from position pos on.
int OCIDefineClear(OciStmt* st, int pos);
// Executes; a query with iters 1 fetches its first row (kOciNoData when
// none). mode kOciDescribeOnly describes the select list only.
int OCIStmtExecute(OciSvc* svc, OciStmt* st, OciError* err, int iters, int rowoff, int mode);
int OCIStmtFetch(OciStmt* st, OciError* err, int nrows, int orientation, int mode);
// Statement attributes (kOciAttrRowCount, kOciAttrParamCount) and the
// prefetch count.
int OCIAttrGet(OciStmt* st, int attr, int32_t* value, OciError* err);
int OCIAttrSet(OciStmt* st, int attr, int32_t value, OciError* err);
// Column pos (from 1) of a described statement.
int OCIParamGet(OciStmt* st, OciError* err, OciParam** out, int pos);
// Parameter attributes: numbers into *value, the name into name (size).
int OCIParamAttr(OciParam* p, int attr, int32_t* value, char* name, int size);

// ---- transactions, row identities ----
int OCITransCommit(OciSvc* svc, OciError* err, int flags);
int OCITransRollback(OciSvc* svc, OciError* err, int flags);
// The row identity as text into out (size bytes), its length into *len.
int OCIRowidToChar(OciRowid* r, char* out, uint16_t* len, OciError* err);

// ---- large objects (lengths in characters for CLOB, bytes for BLOB) ----
int OCILobGetLength(OciSvc* svc, OciError* err, OciLob* lob, uint32_t* len);
int OCILobGetChunkSize(OciSvc* svc, OciError* err, OciLob* lob, uint32_t* size);
// Reads up to *amount from offset (from 1) into buf (bufl bytes); csid
// kOciCsUtf16 gives a CLOB's characters as native UTF-16. Answers
// kOciNeedData while pieces remain (*amount: this piece).
int OCILobRead(OciSvc* svc, OciError* err, OciLob* lob, uint32_t* amount, uint32_t offset,
               void* buf, uint32_t bufl, int csid, int csfrm);
// Writes a piece (kOciOnePiece, First, Next, Last) of bufl bytes.
int OCILobWrite(OciSvc* svc, OciError* err, OciLob* lob, uint32_t* amount, uint32_t offset,
                const void* buf, uint32_t bufl, int piece, int csid, int csfrm);
int OCILobTrim(OciSvc* svc, OciError* err, OciLob* lob, uint32_t len);
int OCILobCreateTemporary(OciSvc* svc, OciError* err, OciLob* lob, int csid, int csfrm,
                          int lobtype, int cache, int duration);
int OCILobIsTemporary(OciEnv* env, OciError* err, OciLob* lob, int* is);
int OCILobFreeTemporary(OciSvc* svc, OciError* err, OciLob* lob);
// Empties a locator (attribute kOciAttrLobEmpty).
int OCILobSetEmpty(OciLob* lob, OciError* err);

// ---- VARNUM <-> Decimal (oci_varnum.cpp, the one owner of the form) ----

// vn[0] is the count of the bytes that follow. Returns 0.
int oci_vn_from_dec(const Decimal* d, uint8_t vn[22]);
// Returns 0; error 13 "VARNUM" for a count above 21 or a digit byte
// outside its form (out zero then).
int oci_vn_to_dec(const uint8_t* vn, Decimal* out);

// ---- statement texts (oci_text.cpp) ----

// The text PostgreSQL runs for an Oracle statement text: markers :n as $n,
// sequences read from dual as nextval(), type words, storage clauses
// stripped, a row identity column in created tables, outer joins (+) as
// LEFT JOIN, the dictionary queries from pg_catalog. Returns 0, 1 when the
// statement has no effect here (nothing is run), 2 for a definition
// statement (run outside the transaction, after a commit, as the database
// it stands for commits around it).
int oci_translate(const std::string& text, std::string* out);

}  // namespace tmr
