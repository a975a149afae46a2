// ora_cursor.cpp - the cursor hooks and the cells: statements prepared,
// bound and defined by position, executed and fetched; each fetched cell
// converted into the record image, each record value into its cell before
// a write; large objects read and written in chunks.
//
//   CUR_READFIRST: text changed? -> prepare, bind, define (ROWID, cells,
//                  linked tables' cells; or the ROWID and the columns of
//                  the column subset its select head listed) -> execute
//                  1 row -> gt_cel each defined cell
//   CUR_FETCH:     fetch next -> gt_cel each defined cell
#include <cstring>
#include <string>

#include "core/err/error.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/text/text.h"
#include "core/text/utf8.h"
#include "core/values/values.h"
#include "lang/vars/var_ref.h"
#include "servers/ora/ora_internal.h"

namespace tmr {

namespace {

// Trace words indexed by cursor kind. Every hook that uses them checks the kind's range first.
const char* const kKindWord[kOraKinds] = {"Read", "For", "Rewrite", "Write", "Delete"};

// Scratch buffers of value cells bound by position (converted when bound).
uint8_t g_vals[kSqlBinds][kSqlValRoom + 8];


// The statement text of a UCS-2 text: UTF-8 when `utf8`, else the low
// byte of each character (ISO 8859-1, carried as UTF-8 to the server).
std::string stmt_text(const char16_t* w, bool utf8) {
  // u8put writes one to three bytes per character. In the low-byte mode, U+0152 is sent as U+0052.
  std::string out;
  char b[4];
  for (const char16_t* p = w; *p != 0; ++p) {
    char16_t c = utf8 ? *p : static_cast<char16_t>(*p & 0xff);
    int n = u8put(b, sizeof b, c);
    out.append(b, static_cast<size_t>(n));
  }
  return out;
}

// The client's character set is UTF-8: NLS_LANG's part after its first
// "." (the whole value without one) is AL32UTF8.
bool nls_utf8() {
  // "AMERICAN_AMERICA.AL32UTF8" and "AL32UTF8" both give true. An unset variable or any other set,
  // compared case-sensitively, gives the low-byte form.
  const char* v = sys_getenv("NLS_LANG");
  if (v == nullptr) return false;
  const char* dot = std::strchr(v, '.');
  return std::strcmp(dot != nullptr ? dot + 1 : v, "AL32UTF8") == 0;
}

// The driver's state of table st, made (zeroed, in the table's zone) on
// first need. Null when memory fails (the error recorded).
OraTable* table_state(SqlTable* st) {
  // Made once per table and kept in st->drv. Zeroing leaves every statement handle, column list
  // and descriptor null until it is needed.
  if (st->drv == nullptr) {
    auto* ot = static_cast<OraTable*>(tmg_malloc(st->zone, sizeof(OraTable)));
    if (ot == nullptr) return nullptr;
    std::memset(ot, 0, sizeof *ot);
    st->drv = ot;
  }
  return static_cast<OraTable*>(st->drv);
}

// Whether a described column of type `dtype` (precision `prec`) suits a
// cell of external type `octype`. Texts take CLOB too: the server's one
// text type stands for both.
int cmptyp(int octype, int dtype, int prec) {
  // Returns 1 for a match and 0 for a mismatch (ora_celinit turns 0 into an error named by the
  // field). An unknown external type gives a negative error.
  switch (octype) {
    case kOciInt: case kOciFloat: case kOciVarnum: return dtype == kOciTypNumber;
    case kOciString:
      return dtype == kOciTypVarchar2 || dtype == kOciTypLong || dtype == kOciTypChar ||
             dtype == kOciTypClob;
    case kOciDate: return dtype == kOciTypDate;
    case kOciUnsigned: return dtype == kOciTypNumber && prec == 3;
    default: return seterr(E_INVALID, "cmptyp");
  }
}

// Record integers are big-endian: the bytes 00 00 01 02 give 258.
uint32_t be32(const uint8_t* p) {
  return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
         (static_cast<uint32_t>(p[2]) << 8) | p[3];
}
void put_be32(uint8_t* p, uint32_t v) {
  p[0] = static_cast<uint8_t>(v >> 24);
  p[1] = static_cast<uint8_t>(v >> 16);
  p[2] = static_cast<uint8_t>(v >> 8);
  p[3] = static_cast<uint8_t>(v);
}

// External type, character set and buffer size of a storage type (typora).
int typora(int type, int len, int* octype, int* csid, int* size) {
  *csid = 0;
  // Text buffers get room for their terminator: one byte for 8-bit text, two for UTF-16. The
  // buffer of a large object holds only its locator pointer.
  switch (type) {
    case VT_BYTE: *octype = kOciUnsigned; *size = 1; return 0;
    case VT_SHORT: case VT_INT: *octype = kOciInt; *size = len; return 0;
    case VT_DECIMAL: case VT_PACKED: *octype = kOciVarnum; *size = kVarnumSize; return 0;
    case VT_FLOAT: case VT_DOUBLE: *octype = kOciFloat; *size = len; return 0;
    case VT_TEXT8: case VT_TEXTZ:
      *octype = kOciString; *csid = kOciCsLatin1; *size = len + 1;
      return 0;
    case VT_DATE: *octype = kOciDate; *size = kOraDateSize; return 0;
    case VT_TEXT16: *octype = kOciString; *csid = kOciCsUtf16; *size = len + 2; return 0;
    case VT_BINARY: *octype = kOciBlob; *size = sizeof(OciLob*); return 0;
    case VT_LONGTEXT: *octype = kOciClob; *size = sizeof(OciLob*); return 0;
    default: return seterr(E_INVALID, "typora");
  }
}

// Record value -> database buffer (the cell's storage form).
int to_db(const uint8_t* rec, int type, int len, int size, OraCell* oc) {
  // Each case writes the cell's buffer in the external type chosen by typora for the same storage
  // type.
  uint8_t* b = oc->buf;
  switch (type) {
    case VT_BYTE: b[0] = rec[0]; return 0;
    // The record's big-endian bytes become a native int16: 01 02 gives 258.
    case VT_SHORT: {
      int16_t v = static_cast<int16_t>((rec[0] << 8) | rec[1]);
      std::memcpy(b, &v, 2);
      return 0;
    }
    case VT_INT: {
      int32_t v = static_cast<int32_t>(be32(rec));
      std::memcpy(b, &v, 4);
      return 0;
    }
    case VT_FLOAT: case VT_DOUBLE: {
      TypedValue v{};
      int r = ld_val(&v, rec, type, size, 0);
      if (r < 0) return r;
      // A 4-byte field is sent as a float, anything else as an 8-byte double.
      if (len == 4) {
        float f = static_cast<float>(v.real);
        std::memcpy(b, &f, 4);
      } else {
        std::memcpy(b, &v.real, 8);
      }
      return 0;
    }
    case VT_DECIMAL: {
      // A nonzero size code means a DecKey. Size code 0 means the raw constant form, which must be
      // exactly kDecRawSize bytes.
      if (size != 0) return ora_dec2vn(rec, len, b);
      // Size code 0: the raw form (a constant's value, bound as it is).
      Decimal d{};
      if (len != kDecRawSize || rawdcb(rec, &d) < 0) return seterr(E_TYPE, "gt_cel");
      return oci_vn_from_dec(&d, b);
    }
    case VT_PACKED: {
      Decimal d{};
      if (pckdcb(rec, len, &d, size & 15) < 0) return seterr(E_TYPE, "gt_cel");
      return oci_vn_from_dec(&d, b);
    }
    case VT_DATE: return ora_date2db(rec, len, b);
    case VT_TEXT8: case VT_TEXTZ: {
      int n = 0;
      while (n < len && rec[n] != 0) ++n;
      // An empty text is sent as one blank; gt_cel reads a lone blank back as empty.
      if (n == 0) {
        b[0] = ' ';
        b[1] = 0;
      } else {
        std::memcpy(b, rec, static_cast<size_t>(n));
        b[n] = 0;
      }
      return 0;
    }
    case VT_TEXT16: {
      int n = 0;
      char16_t* w = reinterpret_cast<char16_t*>(b);
      // Reads big-endian 16-bit characters until a zero character or until fewer than two bytes
      // remain. A field of 7 bytes gives at most 3 characters.
      for (; 2 * n + 1 < len; ++n) {
        char16_t c = static_cast<char16_t>((rec[2 * n] << 8) | rec[2 * n + 1]);
        if (c == 0) break;
        w[n] = c;
      }
      if (n == 0) w[n++] = u' ';
      w[n] = 0;
      return 0;
    }
    case VT_BINARY: case VT_LONGTEXT: {
      OraSession& s = ora();
      // The field is a 4-byte big-endian length and then the data. The length is cut to the area:
      // with len 100 and a stored 500, n is 96.
      uint32_t n = len >= 4 ? be32(rec) : 0;
      if (n > static_cast<uint32_t>(len - 4)) n = static_cast<uint32_t>(len - 4);
      bool clob = type == VT_LONGTEXT;
      // A zero length empties the locator without creating or writing a temporary object.
      if (n == 0) return oci_ok(OCILobSetEmpty(oc->lob, s.err)) ? 0 : ora_err(0);
      int temp = 0;
      OCILobIsTemporary(s.env, s.err, oc->lob, &temp);
      // A locator that is not yet temporary is given a temporary object to receive the data.
      if (!temp && !oci_ok(OCILobCreateTemporary(s.svc, s.err, oc->lob, kOciCsUtf16, 1,
                                             clob ? kOciTempClob : kOciTempBlob, 0, 10)))
        return ora_err(0);
      uint32_t k = 0;
      OCILobGetChunkSize(s.svc, s.err, oc->lob, &k);
      if (k == 0) k = 4096;
      // CLOB data is whole UTF-16 characters, so an odd byte count loses its last byte. The
      // big-endian record characters are rebuilt in native order before writing.
      if (clob) n &= ~1u;
      std::u16string w;
      const uint8_t* data = rec + 4;
      if (clob) {
        w.resize(n / 2);
        for (uint32_t i = 0; i < n / 2; ++i)
          w[i] = static_cast<char16_t>((data[2 * i] << 8) | data[2 * i + 1]);
        data = reinterpret_cast<const uint8_t*>(w.data());
      }
      uint32_t done = 0;
      int r = kOciSuccess;
      while (done < n) {
        uint32_t piece = n - done < k ? n - done : k;
        // With n = 10000 and chunk k = 4096, the writes are 4096 (first), 4096 (next) and 1808
        // (last). Data that fits in one chunk goes as a single piece.
        int kind = n <= k ? kOciOnePiece : done == 0 ? kOciFirstPiece
                                         : done + piece >= n ? kOciLastPiece : kOciNextPiece;
        uint32_t amount = piece;
        r = OCILobWrite(s.svc, s.err, oc->lob, &amount, 1, data + done, piece, kind,
                        clob ? kOciCsUtf16 : 0, 1);
        // kOciNeedData between pieces is expected, not an error.
        if (!oci_ok(r) && r != kOciNeedData) return ora_err(0);
        done += piece;
      }
      // Trimming to the written size (characters for a CLOB, bytes for a BLOB) drops anything
      // longer kept from an earlier value.
      if (!oci_ok(OCILobTrim(s.svc, s.err, oc->lob, clob ? n / 2 : n))) return ora_err(0);
      return 0;
    }
    default: return seterr(E_INVALID, "celconv");
  }
}

// Large object -> record field (4-byte length, then the bytes; a CLOB's
// characters big-endian and two zero bytes), cut at the field's area.
int lob_read(OraCell* oc, uint8_t* rec, int len, bool clob) {
  OraSession& s = ora();
  // The whole field is zeroed first: bytes past the data stay zero, including the CLOB's two final
  // zero bytes.
  std::memset(rec, 0, static_cast<size_t>(len));
  uint32_t l = 0;
  if (!oci_ok(OCILobGetLength(s.svc, s.err, oc->lob, &l))) return ora_err(0);
  uint32_t room = len > 4 ? static_cast<uint32_t>(len - 4) : 0;
  // A CLOB's room is counted in characters after keeping two bytes for the terminator. With len
  // 104, room is 100 bytes, which gives 49 characters or 98 bytes.
  if (clob) room = room >= 2 ? (room - 2) / 2 : 0;  // characters
  if (l > room) l = room;
  put_be32(rec, clob ? 2 * l : l);
  if (l == 0) return 0;
  uint32_t k = 0;
  OCILobGetChunkSize(s.svc, s.err, oc->lob, &k);
  if (k == 0) k = 4096;
  std::u16string work;
  if (clob) work.assign(k, u'\0');  // k characters: 2k bytes of UTF-16
  uint32_t done = 0;
  while (done < l) {
    uint32_t want = l - done < k ? l - done : k;
    uint32_t amount = want;
    // Offsets are 1-based (done + 1). A CLOB chunk is read into `work`, then stored big-endian. A
    // BLOB chunk goes straight into the field.
    int r = clob ? OCILobRead(s.svc, s.err, oc->lob, &amount, done + 1, work.data(), want * 2,
                              kOciCsUtf16, 1)
                 : OCILobRead(s.svc, s.err, oc->lob, &amount, done + 1, rec + 4 + done, want, 0, 1);
    if (!oci_ok(r) && r != kOciNeedData) return ora_err(0);
    // A read that returns nothing stops the loop, which would otherwise never end.
    if (amount == 0) break;
    if (clob)
      for (uint32_t i = 0; i < amount; ++i) {
        rec[4 + 2 * (done + i)] = static_cast<uint8_t>(work[i] >> 8);
        rec[4 + 2 * (done + i) + 1] = static_cast<uint8_t>(work[i]);
      }
    done += amount;
  }
  return 0;
}

// Database buffer -> record (gt_cel).
int gt_cel(SqlCell* c) {
  auto* oc = static_cast<OraCell*>(c->drv);
  uint8_t* rec = c->data;
  int len = c->len;
  // Cell types are stored 256 below the VT_ codes. Each conversion adds the 256 back before
  // choosing a case.
  int type = c->type + 256;
  // A null column comes either from the indicator -1 or from the null return code. Each case then
  // writes its own empty value: zero numbers, the decimal zero, the empty date, or empty text.
  bool null = oc->ind == -1 || oc->rcode == kOraNull;
  uint8_t* b = oc->buf;
  switch (type) {
    case VT_BYTE: rec[0] = null ? 0 : b[0]; return 0;
    case VT_SHORT: {
      int16_t v = 0;
      if (!null) std::memcpy(&v, b, 2);
      rec[0] = static_cast<uint8_t>(v >> 8);
      rec[1] = static_cast<uint8_t>(v);
      return 0;
    }
    case VT_INT: {
      int32_t v = 0;
      if (!null) std::memcpy(&v, b, 4);
      put_be32(rec, static_cast<uint32_t>(v));
      return 0;
    }
    case VT_FLOAT: case VT_DOUBLE: {
      TypedValue v{};
      v.type = VT_DOUBLE;
      if (!null) {
        if (len == 4) {
          float f;
          std::memcpy(&f, b, 4);
          v.real = f;
        } else {
          std::memcpy(&v.real, b, 8);
        }
      }
      // The fetched float or double is widened into a VT_DOUBLE value. st_val then stores it in
      // the field's own type and size.
      return st_val(rec, type, c->size, &v, 0);
    }
    case VT_DECIMAL: {
      if (null) {
        std::memset(rec, 0, static_cast<size_t>(len));
        rec[0] = 0x80;
        return 0;
      }
      // As in to_db, size code 0 is the raw form, and only a field of kDecRawSize bytes can take
      // it.
      if (c->size != 0) return ora_vn2dec(b, rec, len);
      Decimal d{};
      int r = oci_vn_to_dec(b, &d);
      if (r < 0) return r;
      return len == kDecRawSize && dcbraw(&d, rec) >= 0 ? 0 : seterr(E_TYPE, "gt_cel");
    }
    case VT_PACKED: {
      Decimal d{0, 1, 0, {}};
      if (!null) {
        int r = oci_vn_to_dec(b, &d);
        if (r < 0) return r;
      }
      return dcbpck(&d, rec, len, c->size & 15) < 0 ? seterr(E_RANGE, "gt_cel") : 0;
    }
    case VT_DATE: return ora_db2date(b, null, rec, len);
    case VT_TEXT8: case VT_TEXTZ: {
      std::memset(rec, 0, static_cast<size_t>(len));
      // A lone blank (what to_db sends for empty text) or a lone 0x01 reads back as empty.
      if (null || (b[0] == ' ' && b[1] == 0) || (b[0] == 1 && b[1] == 0)) return 0;
      int n = 0;
      while (n < len && n < oc->size - 1 && b[n] != 0) ++n;
      if (type == VT_TEXTZ && n >= len) n = len - 1;
      std::memcpy(rec, b, static_cast<size_t>(n));
      return 0;
    }
    case VT_TEXT16: {
      std::memset(rec, 0, static_cast<size_t>(len));
      const char16_t* w = reinterpret_cast<const char16_t*>(b);
      if (null || (w[0] == u' ' && w[1] == 0)) return 0;
      for (int i = 0; 2 * i + 1 < len && 2 * i < oc->size && w[i] != 0; ++i) {
        rec[2 * i] = static_cast<uint8_t>(w[i] >> 8);
        rec[2 * i + 1] = static_cast<uint8_t>(w[i]);
      }
      return 0;
    }
    case VT_BINARY: case VT_LONGTEXT:
      if (null) {
        std::memset(rec, 0, static_cast<size_t>(len));
        return 0;
      }
      return lob_read(oc, rec, len, type == VT_LONGTEXT);
    default: return seterr(E_INVALID, "gt_cel");
  }
}

// Null when the table has no driver state, the kind is out of range, or that cursor was never
// opened.
OciStmt* stmt_of(int t, int kind) {
  OraTable* ot = ora_tab(t);
  return ot != nullptr && kind >= 0 && kind < kOraKinds ? ot->stmt[kind] : nullptr;
}

// Defines cell c of table st at position pos. Returns 0 or the error map's.
int define_cell(OciStmt* s, SqlTable* st, SqlCell* c, int pos) {
  OraSession& ses = ora();
  auto* oc = static_cast<OraCell*>(c->drv);
  // A temporary object left on the locator by a write is freed before the locator is defined again
  // as an output.
  if (oc->lob != nullptr) {
    int temp = 0;
    OCILobIsTemporary(ses.env, ses.err, oc->lob, &temp);
    if (temp) OCILobFreeTemporary(ses.svc, ses.err, oc->lob);
  }
  if (!oci_ok(OCIDefineByPos(s, ses.err, pos, oc->buf, oc->size, oc->octype, &oc->ind, &oc->rlen,
                         &oc->rcode)))
    return ora_err(st->handle);
  // Text cells name their character set (Latin-1 or UTF-16) so the client converts into the
  // buffer's form.
  if (oc->csid != 0) OCIDefineAttr(s, ses.err, pos, kOciAttrCharsetId, oc->csid);
  return 0;
}

// Defines the row identity of st at position pos when its select head
// lists it; returns the next position or the error map's.
int define_rowid(OciStmt* s, SqlTable* st, int pos) {
  OraTable* ot = static_cast<OraTable*>(st->drv);
  // A select head without the ROWID defines nothing here, so the columns start at position 1.
  if ((st->oflags & kOpnNoRowid) != 0) return pos;
  // The buffer is the address of ot->rowid (set in ora_celinit), so each fetch fills the table's
  // row id descriptor.
  if (!oci_ok(OCIDefineByPos(s, ora().err, pos, ot->rowora.buf, sizeof(OciRowid*), kOciRowidType,
                         &ot->rowora.ind, &ot->rowora.rlen, &ot->rowora.rcode)))
    return ora_err(st->handle);
  return pos + 1;
}

// Defines the cells of table st from position pos; returns the next one.
int define_cells(OciStmt* s, SqlTable* st, int pos) {
  // Positions follow cell order, so the select list must name the columns in that same order.
  for (int c = 0; c < st->ncols; ++c) {
    if (int r = define_cell(s, st, &st->cells[c], pos); r < 0) return r;
    ++pos;
  }
  return pos;
}

int convert_cells(SqlTable* st) {
  for (int c = 0; c < st->ncols; ++c)
    if (int r = gt_cel(&st->cells[c]); r < 0) return r;
  return 0;
}

// The table and the cell of a column of a column subset's select list
// (cell null: every cell of the table); false when the table is gone or
// the cell is not one of its cells.
bool plan_col(const OraPlanCol& p, SqlTable** t, SqlCell** c) {
  *t = sql_table(p.handle);
  *c = nullptr;
  // A negative cell index stands for the whole table. An index past the table's cells, or a table
  // without driver state, is refused.
  if (*t == nullptr || (*t)->drv == nullptr || p.cell >= (*t)->ncols) return false;
  if (p.cell >= 0) *c = &(*t)->cells[p.cell];
  return true;
}

// Defines the columns a read of st through `link` lists: the row
// identity, then the column subset's columns in the order of its select
// list, or else every cell of the table and of the link's tables.
int define_row(OciStmt* s, SqlTable* st, int link, int kind) {
  // Example without a column subset: row id at 1, the table's three cells at 2 to 4, then a linked
  // table's two cells at 5 and 6. `pos` carries either the next position or a negative error, and
  // each loop stops on an error.
  OraTable* ot = static_cast<OraTable*>(st->drv);
  int pos = define_rowid(s, st, 1);
  // Only the read and for cursors keep column lists.
  const OraPlanCol* plan = kind <= CK_FOR ? ot->used[kind] : nullptr;
  if (plan != nullptr) {
    for (int i = 0; i < ot->nused[kind] && pos >= 0; ++i) {
      SqlTable* t;
      SqlCell* c;
      if (!plan_col(plan[i], &t, &c)) return seterr(E_INVALID, "sqlCelPtr");
      if (c == nullptr) {
        pos = define_cells(s, t, pos);
      } else {
        int r = define_cell(s, t, c, pos++);
        if (r < 0) pos = r;
      }
    }
    return pos < 0 ? pos : 0;
  }
  pos = pos < 0 ? pos : define_cells(s, st, pos);
  const SqlLink* lk = link >= 1 && link <= kSqlLinks ? st->links[link] : nullptr;
  for (int i = 0; lk != nullptr && i < lk->n && pos >= 0; ++i) {
    SqlTable* o = sql_table(lk->handle[i]);
    if (o != nullptr) pos = define_cells(s, o, pos);
  }
  return pos < 0 ? pos : 0;
}

// Converts the fetched row of st and of the link's tables: only the
// cells the cursor's column subset lists, when it has one.
int convert_row(SqlTable* st, int link, int kind) {
  // Must choose exactly the cells define_row defined for the same link and kind, or cells would
  // convert buffers that were never fetched. The row id needs no conversion because the fetch
  // writes the descriptor itself.
  OraTable* ot = static_cast<OraTable*>(st->drv);
  const OraPlanCol* plan = kind <= CK_FOR ? ot->used[kind] : nullptr;
  if (plan != nullptr) {
    for (int i = 0; i < ot->nused[kind]; ++i) {
      SqlTable* t;
      SqlCell* c;
      if (!plan_col(plan[i], &t, &c)) return seterr(E_INVALID, "sqlCelPtr");
      if (int r = c == nullptr ? convert_cells(t) : gt_cel(c); r < 0) return r;
    }
    return 0;
  }
  int r = convert_cells(st);
  const SqlLink* lk = link >= 1 && link <= kSqlLinks ? st->links[link] : nullptr;
  for (int i = 0; lk != nullptr && i < lk->n && r >= 0; ++i) {
    SqlTable* o = sql_table(lk->handle[i]);
    if (o != nullptr) r = convert_cells(o);
  }
  return r;
}

// The select list being written: the table whose head it is (null: no
// column subset), its columns so far, and whether one did not fit.
SqlTable* g_plan_st = nullptr;
// Sized for kSqlSubCells columns of the table and of each of its kSqlLinked linked tables, plus
// kSqlLinked + 1 further entries.
OraPlanCol g_plan[kSqlSubCells * (kSqlLinked + 1) + kSqlLinked + 1];
int g_nplan = 0;
// Set when an add finds no room; ora_plan_end then fails instead of keeping a cut list.
bool g_plan_full = false;

void plan_free(SqlTable* st, OraPlanCol** p) {
  // The pointer is nulled so a list is never freed twice and can take a new one.
  if (*p != nullptr) tmg_memfree(st->zone, *p);
  *p = nullptr;
}

// The cursor of `kind` takes the column list of the select head written
// last (a new statement of st).
void plan_take(SqlTable* st, int kind) {
  // Moves ownership of the list just written to cursor `kind`. Nulling `written` keeps the next
  // ora_plan_begin from freeing the list the cursor now holds.
  OraTable* ot = static_cast<OraTable*>(st->drv);
  // Other kinds keep no list. What was written stays until the next ora_plan_begin frees it.
  if (kind > CK_FOR) return;
  plan_free(st, &ot->used[kind]);
  ot->used[kind] = ot->written;
  ot->nused[kind] = ot->nwritten;
  ot->written = nullptr;
  ot->nwritten = 0;
}

}  // namespace

// Order: ora_plan_begin, then ora_plan_add for each column (ora_subcol adds each column it names),
// then ora_plan_end. When subset is false, adds are ignored and no list is kept, so reads define
// every cell.
void ora_plan_begin(SqlTable* st, bool subset) {
  OraTable* ot = table_state(st);
  if (ot != nullptr) {
    plan_free(st, &ot->written);
    ot->nwritten = 0;
  }
  g_plan_st = subset && ot != nullptr ? st : nullptr;
  g_nplan = 0;
  g_plan_full = false;
}

void ora_plan_add(SqlTable* t, int cell) {
  if (g_plan_st == nullptr) return;
  if (g_nplan >= static_cast<int>(sizeof g_plan / sizeof g_plan[0])) {
    g_plan_full = true;
    return;
  }
  g_plan[g_nplan++] = OraPlanCol{static_cast<uint8_t>(t->handle), static_cast<int16_t>(cell)};
}

// Passes `r` through. An error, or no subset, keeps no list.
int ora_plan_end(int r) {
  SqlTable* st = g_plan_st;
  g_plan_st = nullptr;
  if (r < 0 || st == nullptr) return r;
  if (g_plan_full) return seterr(E_NOMEM, "255 sub-cel");
  OraTable* ot = static_cast<OraTable*>(st->drv);
  // At least one element is allocated. An empty subset then still leaves a non-null list of 0
  // columns, so define_row defines only the row id.
  size_t bytes = sizeof(OraPlanCol) * static_cast<size_t>(g_nplan > 0 ? g_nplan : 1);
  ot->written = static_cast<OraPlanCol*>(tmg_malloc(st->zone, bytes));
  // Reports the error already recorded by the allocator if there is one, otherwise records a
  // memory error.
  if (ot->written == nullptr) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "sub-cel");
  std::memcpy(ot->written, g_plan, sizeof(OraPlanCol) * static_cast<size_t>(g_nplan));
  ot->nwritten = g_nplan;
  return r;
}

namespace {

// ---- hooks ----

int h_open(int t, int kind, int rows, int, int) {
  SqlTable* st = sql_table(t);
  // A table opened on an SQL statement opens its cursor before its cells.
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  OraTable* ot = table_state(st);
  if (ot == nullptr) return -err_last();
  // The kind is checked before it indexes kKindWord and stmt.
  if (kind < 0 || kind >= kOraKinds) return seterr(E_INVALID, "open_curs");
  ora_trace("ouverture du curseur de %s de %s\n", kKindWord[kind], st->name);
  // Forgetting the last text makes the next h_readfirst prepare and define again.
  if (kind <= CK_FOR) var_clr(&st->last[kind]);
  // One statement handle per kind is kept and reused across opens until h_close frees it.
  if (ot->stmt[kind] == nullptr) {
    void* h = nullptr;
    if (!oci_ok(OCIHandleAlloc(ora().env, &h, kOciHtStmt))) return ora_err(t);
    ot->stmt[kind] = static_cast<OciStmt*>(h);
  }
  // Prefetch applies to the for cursor only and is capped at 300 rows. A request of 1000 sets 300;
  // a request of 1 sets none.
  if (kind == CK_FOR && rows > 1) {
    OCIAttrSet(ot->stmt[kind], kOciAttrPrefetchRows, rows > 300 ? 300 : rows, ora().err);
    ora_trace("Nombre de lignes prefetchee: %d ok \n", rows > 300 ? 300 : rows);
  }
  return 0;
}

int h_close(int t, int kind, int free) {
  if (kind < 0 || kind >= kOraKinds) return seterr(E_INVALID, "close_curs");
  // A close without free keeps the handle and its prepared statement.
  if (free == 0) return 0;
  OraTable* ot = ora_tab(t);
  SqlTable* st = sql_table(t);
  if (ot == nullptr || ot->stmt[kind] == nullptr) return 0;
  ora_trace("fermeture du curseur de %s de %s\n", kKindWord[kind], st != nullptr ? st->name : "");
  OCIHandleFree(ot->stmt[kind], kOciHtStmt);
  ot->stmt[kind] = nullptr;
  // The handle is gone, so the remembered text must not make a later read skip the prepare.
  if (kind <= CK_FOR && st != nullptr) var_clr(&st->last[kind]);
  return 0;
}

int h_prepare(int t, int kind, const char* text, int len, SqlBinds* b) {
  SqlTable* st = sql_table(t);
  // The for cursor is prepared here only for a table opened on an SQL statement.
  if (kind < CK_READ || kind > CK_DELETE ||
      (kind == CK_FOR && (st == nullptr || (st->oflags & kOpnSql) == 0)))
    return seterr(E_INVALID, "exec_curs");
  OciStmt* s = stmt_of(t, kind);
  if (st == nullptr || s == nullptr) return seterr(E_INVALID, "exec_curs");
  ora_trace("preparation du curseur de %s de %s pour %.*s\n", kKindWord[kind], st->name, len, text);
  if (!oci_ok(OCIStmtPrepare(s, ora().err, text, len, 1, 0))) return ora_err(t);
  // Table 0 has no cells to bind.
  return t != 0 ? ora_bind(s, b, t) : 0;
}

int h_exec(int t, int kind, SqlBinds* b) {
  if (kind < CK_REWRITE || kind > CK_DELETE) return seterr(E_INVALID, "exec_curs");
  SqlTable* st = sql_table(t);
  OciStmt* s = stmt_of(t, kind);
  if (st == nullptr || s == nullptr) return seterr(E_INVALID, "exec_curs");
  ora_trace("execution du curseur de %s pour le %s\n", st->name, kKindWord[kind]);
  // Before a rewrite or write, the record's values are copied into the buffers the prepare bound.
  // A delete only needs the bound values.
  if (kind != CK_DELETE) {
    if (b != nullptr) {
      for (int i = 0; i < b->n; ++i)
        if (b->cell[i]->drv != nullptr && b->cell[i] != &static_cast<OraTable*>(st->drv)->rowcell)
          if (int r = ora_celconv(b->cell[i], 1); r < 0) return r;
    } else {
      for (int c = 0; c < st->ncols; ++c)
        if (int r = ora_celconv(&st->cells[c], 1); r < 0) return r;
    }
  }
  if (!oci_ok(OCIStmtExecute(ora().svc, s, ora().err, 1, 0, 0))) return ora_err(t);
  return 0;
}

int h_readfirst(int t, const char* text, int len, SqlBinds* b, int link, int kind, int, int, int) {
  if (kind != CK_READ && kind != CK_FOR) return seterr(E_INVALID, "read_record");
  SqlTable* st = sql_table(t);
  OciStmt* s = stmt_of(t, kind);
  if (st == nullptr || s == nullptr) return seterr(E_INVALID, "read_record");
  OraSession& ses = ora();
  // The prepare and defines are redone only when the text differs from the one this cursor last
  // ran.
  bool changed = st->last[kind].text == nullptr || st->last[kind].len != len ||
                 std::strncmp(st->last[kind].text, text, static_cast<size_t>(len)) != 0;
  if (changed) {
    ora_trace("Analyse du curseur de %s de %s pour %.*s\n", kKindWord[kind], st->name, len, text);
    if (!oci_ok(OCIStmtPrepare(s, ses.err, text, len, 1, 0))) return ora_err(t);
    plan_take(st, kind);
    if (int r = define_row(s, st, link, kind); r < 0) return r;
    // Only texts under 255 characters are remembered, so a longer text is prepared again on every
    // read.
    if (len < 255) varset(&st->last[kind], std::string(text, static_cast<size_t>(len)).c_str());
    else var_clr(&st->last[kind]);
  }
  // Values are bound on every read, since they change even when the text does not.
  int r = ora_bind(s, b, t);
  if (r < 0) return r;
  ora_trace("lecture 1er enreg du curseur de %s de %s pour %.*s\n", kKindWord[kind], st->name, len,
            text);
  // Executing for one row brings the first row into the defined buffers.
  r = OCIStmtExecute(ses.svc, s, ses.err, 1, 0, 0);
  if (!oci_ok(r)) return ora_err(t);
  return convert_row(st, link, kind);
}

int h_fetch(int t, int link, int kind, int) {
  if (kind != CK_READ && kind != CK_FOR) return seterr(E_INVALID, "fetch_curs");
  SqlTable* st = sql_table(t);
  OciStmt* s = stmt_of(t, kind);
  if (st == nullptr || s == nullptr) return seterr(E_INVALID, "fetch_curs");
  ora_trace("lecture sur le curseur de %s\n", st->name);
  // Fetches into the buffers defined by h_readfirst. The same link and kind must be passed so the
  // same cells are converted.
  if (!oci_ok(OCIStmtFetch(s, ora().err, 1, kOciFetchNext, 0))) return ora_err(t);
  return convert_row(st, link, kind);
}

// The first row of a table opened on an SQL statement (the for cursor,
// its cells from position 1), or of the duplicate check (the read cursor,
// subset 1: only the count of rows matters, nothing is defined).
int h_sqlread(int t, int kind, int subset) {
  if (kind != CK_READ && kind != CK_FOR) return seterr(E_INVALID, "read_record");
  SqlTable* st = sql_table(t);
  OciStmt* s = stmt_of(t, kind);
  if (st == nullptr || s == nullptr) return seterr(E_INVALID, "read_record");
  if (subset == 0) {
    // Earlier defines are cleared, and the cells are defined from position 1 with no row id.
    OCIDefineClear(s, 1);
    int pos = define_cells(s, st, 1);
    if (pos < 0) return pos;
  }
  ora_trace("lecture 1er enreg d un for sql : %s\n", st->name);
  if (!oci_ok(OCIStmtExecute(ora().svc, s, ora().err, 1, 0, 0))) return ora_err(t);
  // With subset set, nothing is converted; the caller reads the count through h_rows.
  return subset == 0 ? convert_cells(st) : 0;
}

int h_sqlprepare(int t, const char16_t* text) {
  OciStmt* s = stmt_of(t, CK_FOR);
  if (s == nullptr || text == nullptr) return seterr(E_INVALID, "exec_curs");
  ora_trace("preparation du curseur de from sql\n");
  // The text is sent as UTF-8 or in the low-byte form, as NLS_LANG chooses.
  std::string u = stmt_text(text, nls_utf8());
  if (!oci_ok(OCIStmtPrepare(s, ora().err, u.c_str(), static_cast<int>(u.size()), 1, 0))) return ora_err(t);
  return 0;
}

int h_rows(int t, int kind, int32_t* rows) {
  OciStmt* s = stmt_of(t, kind);
  if (s == nullptr) return seterr(E_INVALID, "close_curs");
  if (!oci_ok(OCIAttrGet(s, kOciAttrRowCount, rows, ora().err))) return ora_err(t);
  return 0;
}

int h_lobfree(int t) {
  SqlTable* st = sql_table(t);
  // A table without state or cells has nothing to free.
  if (st == nullptr || st->cells == nullptr) return 0;
  for (int c = 0; c < st->ncols; ++c) {
    auto* oc = static_cast<OraCell*>(st->cells[c].drv);
    if (oc == nullptr || oc->lob == nullptr) continue;
    int temp = 0;
    // A temporary object is freed before its locator descriptor.
    OCILobIsTemporary(ora().env, ora().err, oc->lob, &temp);
    if (temp) OCILobFreeTemporary(ora().svc, ora().err, oc->lob);
    OCIDescriptorFree(oc->lob, kOciDtLob);
    oc->lob = nullptr;
  }
  OraTable* ot = ora_tab(t);
  // A row id descriptor exists only after ora_celinit. Only then are the statement handles and the
  // descriptor freed here.
  if (ot != nullptr && ot->rowid != nullptr) {
    for (int k = 0; k < kOraKinds; ++k)
      if (ot->stmt[k] != nullptr) {
        OCIHandleFree(ot->stmt[k], kOciHtStmt);
        ot->stmt[k] = nullptr;
      }
    OCIDescriptorFree(ot->rowid, kOciDtRowid);
    ot->rowid = nullptr;
  }
  return 0;
}

int h_execuni(ZoneHandle, const char16_t* text) {
  ora_trace("execution immediate d SQL Unicode\n");
  // Always UTF-8 here, whatever NLS_LANG says, unlike h_sqlprepare and ora_descsql.
  std::string u = stmt_text(text, true);
  return ora_execimm(u.c_str(), static_cast<int>(u.size()), nullptr, nullptr);
}

int h_rollback() {
  OraSession& s = ora();
  // Without a service context there is no connection and nothing to roll back.
  if (s.svc == nullptr) return 0;
  ora_trace("Transaction Fin (Rollback)\n");
  return oci_ok(OCITransRollback(s.svc, s.err, 0)) ? 0 : ora_err(0);
}

// For hooks this driver has nothing to do in.
int h_zero(int) { return 0; }

}  // namespace

// ---- cells ----

int ora_celinit(int t) {
  SqlTable* st = sql_table(t);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  OraTable* ot = table_state(st);
  if (ot == nullptr) return -err_last();
  void* rid = nullptr;
  if (!oci_ok(OCIDescriptorAlloc(ora().env, &rid, kOciDtRowid))) return ora_err(t);
  ot->rowid = static_cast<OciRowid*>(rid);
  ot->rowora.octype = kOciRowidType;
  ot->rowora.size = sizeof(OciRowid*);
  // The row buffer is the address of the descriptor pointer, so a define writes the row id into
  // ot->rowid.
  ot->rowora.buf = reinterpret_cast<uint8_t*>(&ot->rowid);
  // The current row is the one a read kept (ora_rowid), not the one the
  // last fetch of any cursor of the table (a count) brought.
  std::strcpy(ot->rowtext, "0");
  ot->rowtextora.octype = kOciString;
  ot->rowtextora.size = kOraRowidText;
  ot->rowtextora.buf = reinterpret_cast<uint8_t*>(ot->rowtext);
  ot->rowcell.drv = &ot->rowtextora;
  ot->rowcell.field = -1;
  // Stored 256 below 299, the row cell's storage code. to_db has no case for it, which is why
  // h_exec skips this cell.
  ot->rowcell.type = 299 - 256;
  // A table opened on an SQL statement: its columns as the statement
  // describes them.
  OciStmt* desc = (st->oflags & kOpnSql) != 0 ? ot->stmt[CK_FOR] : nullptr;
  if ((st->oflags & kOpnSql) != 0) {
    int32_t n = 0;
    // A describe-only execute gives the column count, which must equal the table's cells. Each
    // column's type must then suit its cell (cmptyp).
    if (desc == nullptr) return seterr(E_INVALID, "ora_cel_init");
    if (!oci_ok(OCIStmtExecute(ora().svc, desc, ora().err, 0, 0, kOciDescribeOnly)) ||
        !oci_ok(OCIAttrGet(desc, kOciAttrParamCount, &n, ora().err)))
      return ora_err(t);
    if (n != st->ncols) return seterr(E_PARAMS, st->name);
  }
  for (int c = 0; c < st->ncols; ++c) {
    SqlCell& cell = st->cells[c];
    const FldDesc& f = st->fields[cell.field];
    // Fields with more than one dimension cannot be a single cell.
    if (f.dims > 1) return seterr(E_INVALID, "ora_cel_init");
    auto* oc = static_cast<OraCell*>(tmg_malloc(st->zone, sizeof(OraCell)));
    if (oc == nullptr) return -err_last();
    std::memset(oc, 0, sizeof *oc);
    int r = typora(cell.type + 256, cell.len, &oc->octype, &oc->csid, &oc->size);
    if (r < 0) return r;
    if (desc != nullptr) {
      OciParam* prm = nullptr;
      int32_t dtype = 0, prec = 0;
      if (!oci_ok(OCIParamGet(desc, ora().err, &prm, c + 1))) return ora_err(t);
      OCIParamAttr(prm, kOciAttrDataType, &dtype, nullptr, 0);
      OCIParamAttr(prm, kOciAttrPrecision, &prec, nullptr, 0);
      r = cmptyp(oc->octype, dtype, prec);
      if (r < 0) return r;
      if (r == 0) {
        char name[14];
        // The error names the field by at most its first 13 characters.
        std::memcpy(name, f.name, 13);
        name[13] = '\0';
        return seterr(E_ARGKIND, name);
      }
    }
    // A large object's buffer is the address of its locator. Other cells get a zeroed buffer of
    // the typora size plus 8 bytes.
    if (oc->octype == kOciClob || oc->octype == kOciBlob) {
      void* l = nullptr;
      if (!oci_ok(OCIDescriptorAlloc(ora().env, &l, kOciDtLob))) return ora_err(t);
      oc->lob = static_cast<OciLob*>(l);
      oc->buf = reinterpret_cast<uint8_t*>(&oc->lob);
    } else {
      oc->buf = static_cast<uint8_t*>(tmg_malloc(st->zone, static_cast<size_t>(oc->size + 8)));
      if (oc->buf == nullptr) return -err_last();
      std::memset(oc->buf, 0, static_cast<size_t>(oc->size + 8));
    }
    cell.drv = oc;
    // Marks the table as holding a large object.
    if (oc->octype == kOciClob || oc->octype == kOciBlob) st->flags |= kStBinary;
  }
  return 0;
}

int ora_celconv(SqlCell* c, int) {
  auto* oc = static_cast<OraCell*>(c->drv);
  // Value cells have no driver state here: ora_bind converts them when it binds them.
  if (oc == nullptr) return 0;  // a value cell: converted when it is bound
  return to_db(c->data, c->type + 256, c->len, c->size, oc);
}

int ora_bind(OciStmt* s, SqlBinds* b, int t) {
  if (b == nullptr) return 0;
  OraSession& ses = ora();
  // Binding stops at b->n or at the first null cell. Position i + 1 matches the marker ":i+1"
  // written for that cell.
  for (int i = 0; i < b->n && b->cell[i] != nullptr; ++i) {
    SqlCell* c = b->cell[i];
    OraCell tmp{};
    OraCell* oc = static_cast<OraCell*>(c->drv);
    if (oc == nullptr) {
      // A value cell: converted now into its scratch buffer.
      oc = &tmp;
      int r = typora(c->type + 256, c->len, &oc->octype, &oc->csid, &oc->size);
      if (r < 0) return r;
      if (oc->size > kSqlValRoom) return seterr(E_NOMEM, "offset > 0x8000:too many values");
      oc->buf = g_vals[i];
      if (oc->octype == kOciClob || oc->octype == kOciBlob) return seterr(E_NOTAVAIL, "CLOB");
      r = to_db(c->data, c->type + 256, c->len, c->size, oc);
      if (r < 0) return r;
    }
    if (!oci_ok(OCIBindByPos(s, ses.err, i + 1, oc->buf, oc->size, oc->octype, nullptr))) return ora_err(t);
    if (oc->csid != 0) OCIBindAttr(s, ses.err, i + 1, kOciAttrCharsetId, oc->csid);
  }
  return 0;
}

int ora_descsql(ZoneHandle, const char16_t* text, uint16_t* out) {
  if (text == nullptr || out == nullptr) return seterr(E_INVALID, "descsql");
  OraSession& ses = ora();
  void* h = nullptr;
  if (!oci_ok(OCIHandleAlloc(ses.env, &h, kOciHtStmt))) return ora_err(0);
  auto* s = static_cast<OciStmt*>(h);
  std::string u = stmt_text(text, nls_utf8());
  int32_t n = 0;
  int r = 0;
  if (!oci_ok(OCIStmtPrepare(s, ses.err, u.c_str(), static_cast<int>(u.size()), 1, 0)) ||
      !oci_ok(OCIStmtExecute(ses.svc, s, ses.err, 0, 0, kOciDescribeOnly)) ||
      !oci_ok(OCIAttrGet(s, kOciAttrParamCount, &n, ses.err)))
    r = ora_err(0);
  // At most kDscMax columns are written to `out`, and the count returned is capped the same way.
  // The handle is freed on every path after the loop.
  for (int c = 1; r >= 0 && c <= n && c <= kDscMax; ++c) {
    OciParam* p = nullptr;
    int32_t size = 0, prec = 0, dtype = 0;
    if (!oci_ok(OCIParamGet(s, ses.err, &p, c))) {
      r = ora_err(0);
      break;
    }
    OCIParamAttr(p, kOciAttrDataSize, &size, nullptr, 0);
    OCIParamAttr(p, kOciAttrPrecision, &prec, nullptr, 0);
    OCIParamAttr(p, kOciAttrDataType, &dtype, nullptr, 0);
    int type = 0, code = 0;
    switch (dtype) {
      case kOciTypRaw: r = seterr(E_NOTAVAIL, "RAW"); break;
      case kOciTypLongRaw: r = seterr(E_NOTAVAIL, "LONGRAW"); break;
      case kOciTypRowid: r = seterr(E_NOTAVAIL, "ROWID"); break;
      case kOciTypVarchar2: case kOciTypLong: case kOciTypChar:
        type = VT_TEXT16;
        // Character count = byte size / STUSIZE, capped at 255: a 300-byte VARCHAR2 with STUSIZE 3
        // gives 100.
        code = size / ora_stusize();
        if (code > 255) code = 255;
        break;
      case kOciTypNumber:
        // Precision picks the integer width: 10 gives VT_INT, 5 gives VT_SHORT, 3 gives VT_BYTE,
        // and any other gives VT_DECIMAL.
        type = prec == 10 ? VT_INT : prec == 5 ? VT_SHORT : prec == 3 ? VT_BYTE : VT_DECIMAL;
        break;
      case kOciTypDate: type = VT_DATE; break;
      case kOciTypClob: type = VT_LONGTEXT; break;
      case kOciTypBlob: type = VT_BINARY; break;
      default: r = seterr(E_NOTAVAIL, ""); break;
    }
    if (r < 0) break;
    int w = type_f(type, code);
    if (w < 0) r = w;
    else out[c - 1] = static_cast<uint16_t>(w);
  }
  OCIHandleFree(s, kOciHtStmt);
  return r < 0 ? r : n > kDscMax ? kDscMax : n;
}

int ora_subcol(char* out, int t, int32_t off, int32_t len) {
  SqlTable* st = sql_table(t);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  for (int c = 0; c < st->ncols; ++c) {
    // The cell's offset within the record, compared against the requested offset.
    int32_t at = static_cast<int32_t>(st->cells[c].data - st->fsr->rec);
    if (off < at || off >= at + st->cells[c].len) continue;
    const char* q = (st->flags & kStAlias) != 0 && !st->noalias ? st->alias : st->name;
    int type = st->cells[c].type + 256;
    bool text = type == VT_TEXT8 || type == VT_TEXTZ || type == VT_TEXT16;
    std::string col = std::string(q) + "." + st->colname[c];
    // A part of a field becomes Substr, with a 1-based start counted in characters. Example: a
    // VT_TEXT16 cell at 40 of 20 bytes, asked for off 44 and len 6, gives "Substr(T.COL,3,3)".
    if (off != at || (len < st->cells[c].len && text)) {
      int div = type == VT_TEXT16 ? 2 : 1;
      col = "Substr(" + col + "," + std::to_string((off - at) / div + 1) + "," +
            std::to_string(len / div) + ")";
    }
    // The caller's buffer has 256 bytes, so at most 255 characters fit.
    if (col.size() > 255) return seterr(E_BOUNDS, "sqlsubcol");
    std::memcpy(out, col.c_str(), col.size() + 1);
    // Each column named here enters the select list being recorded for a column subset.
    ora_plan_add(st, c);
    return 0;
  }
  return seterr(E_INVALID, "sqlCelPtr");
}

int ora_rowid(SqlTable* st) {
  auto* ot = static_cast<OraTable*>(st->drv);
  uint16_t n = kOraRowidText;
  // Keeps the current row's id as text. ora_where binds this text through rowcell, and ora_samerow
  // compares against it.
  if (!oci_ok(OCIRowidToChar(ot->rowid, ot->rowtext, &n, ora().err))) return ora_err(st->handle);
  return 0;
}

int ora_samerow(SqlTable* st) {
  auto* ot = static_cast<OraTable*>(st->drv);
  char now[kOraRowidText];
  uint16_t n = kOraRowidText;
  if (!oci_ok(OCIRowidToChar(ot->rowid, now, &n, ora().err))) return ora_err(st->handle);
  // Compares the row id of the last fetch with the kept one: -1, 0 or 1, by strcmp.
  int c = std::strcmp(now, ot->rowtext);
  return c < 0 ? -1 : c > 0 ? 1 : 0;
}

int ora_where(TextBuf* text, SqlBinds* b, SqlTable* st, int markers) {
  auto* ot = static_cast<OraTable*>(st->drv);
  // Adds "\nAnd " when the text already has a Where clause. With markers 2 the result is "\nWhere
  // T.Rowid=:3", and the function returns 3.
  int r = varcat(text, std::strstr(text->text, "\nWhere ") != nullptr ? "\nAnd " : "\nWhere ");
  if (r >= 0) r = varcat(text, (st->flags & kStAlias) != 0 && !st->noalias ? st->alias : st->name);
  char m[24];
  snprintf(m, sizeof m, ".Rowid=:%d", markers + 1);
  if (r >= 0) r = varcat(text, m);
  if (r >= 0) r = sql_bind(b, &ot->rowcell);
  return r < 0 ? r : markers + 1;
}

int ora_collist(TextBuf* text, SqlBinds* b, int t, int assign) {
  SqlTable* st = sql_table(t);
  if (st == nullptr) return seterr(E_NOTFOUND, "tbl_ok");
  int r = 0;
  // With `assign` the text is "A=:1,B=:2" for an update, otherwise ":1,:2". Each marker is
  // numbered b->n + 1 when its cell goes to sql_bind.
  for (int c = 0; c < st->ncols && r >= 0; ++c) {
    if (c > 0) r = varcat(text, ",");
    if (r >= 0 && assign) {
      r = varcat(text, st->colname[c]);
      if (r >= 0) r = varcat(text, "=");
    }
    char m[24];
    snprintf(m, sizeof m, ":%d", b->n + 1);
    if (r >= 0) r = varcat(text, m);
    if (r >= 0) r = sql_bind(b, &st->cells[c]);
  }
  return r < 0 ? r : 0;
}

int ora_readint(const char* text, int len, SqlBinds* b, int32_t* value) {
  OraSession& s = ora();
  *value = 0;
  if (len == 0) len = static_cast<int>(std::strlen(text));
  ora_trace("lecture d'un entier pour %.*s\n", len, text);
  // Uses the shared immediate statement, defining one integer at position 1.
  if (!oci_ok(OCIStmtPrepare(s.imm, s.err, text, len, 1, 0))) return ora_err(0);
  int32_t v = 0;
  int16_t ind = 0;
  uint16_t rcode = 0;
  if (!oci_ok(OCIDefineByPos(s.imm, s.err, 1, &v, 4, kOciInt, &ind, nullptr, &rcode))) return ora_err(0);
  int r = ora_bind(s.imm, b, 0);
  if (r < 0) return r;
  int e = OCIStmtExecute(s.svc, s.imm, s.err, 1, 0, 0);
  // The define is cleared whether or not the execute worked, so s.imm is left without it for
  // ora_execimm. A NULL result gives 0.
  OCIDefineClear(s.imm, 1);
  if (!oci_ok(e)) return ora_err(0);
  *value = ind == -1 ? 0 : v;
  return 0;
}

int ora_execimm(const char* text, int len, SqlBinds* b, int32_t* rows) {
  OraSession& s = ora();
  if (len == 0) len = static_cast<int>(std::strlen(text));
  ora_trace("execution immediate de %.*s\n", len, text);
  if (!oci_ok(OCIStmtPrepare(s.imm, s.err, text, len, 1, 0))) return ora_err(0);
  int r = ora_bind(s.imm, b, 0);
  if (r < 0) return r;
  if (!oci_ok(OCIStmtExecute(s.svc, s.imm, s.err, 1, 0, 0))) return ora_err(0);
  // The row count is read only when the caller asks for it.
  if (rows != nullptr) OCIAttrGet(s.imm, kOciAttrRowCount, rows, s.err);
  return 0;
}

void ora_hooks(CurHooks* h) {
  h->end = ora_end;
  h->open = h_open;
  h->close = h_close;
  h->prepare = h_prepare;
  h->execimm = ora_execimm;
  h->exec = h_exec;
  h->readfirst = h_readfirst;
  h->fetch = h_fetch;
  h->rows = h_rows;
  h->lobfree = h_lobfree;
  // Opened, described and afterread need no work in this driver.
  h->opened = h_zero;
  h->described = h_zero;
  h->afterread = h_zero;
  h->execuni = h_execuni;
  h->sqlread = h_sqlread;
  h->sqlprepare = h_sqlprepare;
  h->readint = ora_readint;
  h->rollback = h_rollback;
}

void ora_fill_dialect(SqlDialect* d) {
  d->marker = ora_marker;
  d->collist = ora_collist;
  d->where = ora_where;
  d->forupdate = ora_forupdate;
  d->rowid = ora_rowid;
  d->selhead = ora_selhead;
  d->colalias = ora_colalias;
  d->samerow = ora_samerow;
  d->celinit = ora_celinit;
  d->keycmp = ora_keycmp;
  d->celconv = ora_celconv;
  d->typeword = ora_typeword;
  d->cnxfile = ora_cnxfile;
  d->sysdesc = ora_sysdesc;
  d->syscels = ora_syscels;

  static const char* names[kSqlFuncs] = {"ABS", "LENGTH", "CHR", "UPPER", "LOWER", "ASCII", "Substr"};
  for (int i = 0; i < kSqlFuncs; ++i) d->fname[i] = names[i];
  d->rewrite = ora_reread;
  d->subcol = ora_subcol;
  // Both sub-column entries use the same function.
  d->subcol2 = ora_subcol;
  d->from = ora_from;
  d->storage = ora_storage;
  d->deltail = ora_deltail;
  d->props = 0;
}

}  // namespace tmr
