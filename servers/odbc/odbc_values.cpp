// odbc_values.cpp - values between the record images of the shared layer
// (stored forms of core/values) and ODBC: parameters converted into
// buffers of their statement, columns read with SQLGetData into the
// record, the rounding of decimal texts (sqlrnd).
//
//   stored form --ld_val--> TypedValue --> ODBC buffer (C type, SQL type)
//   ODBC column --SQLGetData--> TypedValue --st_val--> stored form
//
//   storage type   C type            SQL type
//   300 301 302    SQL_C_SLONG       tinyint / smallint / integer
//   303 308        SQL_C_CHAR text   numeric
//   304 305        SQL_C_DOUBLE      real / float
//   306 370 378    SQL_C_WCHAR       varchar / nvarchar
//   307            timestamp struct  datetime
//   380            SQL_C_BINARY      image
//   381            SQL_C_WCHAR       ntext
//
// NOTES
// - An empty text is sent as one blank; a blank (or the byte 1) read back
//   is the empty text again, so the round trip of an empty text is exact.
//   A large text goes and comes as it is (empty is empty).
// - A decimal field is sent rounded to the scale of its column (from its
//   description, or the catalog with TBLSYS), other decimals to 9 places.
// - The empty date is sent as 1753-01-01; 1753-01-01 and 1900-01-01 read
//   back are the empty date. A date before 1753 the server cannot hold is
//   refused (error 13 "sqldate"), never changed.
// - Large values are bound whole (their length in the indicator).
#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "servers/odbc/odbc_internal.h"

namespace tmr {

namespace {

struct ParamBuf {
  std::vector<uint8_t> data;
  SQLLEN ind = 0;
};

std::unordered_map<SQLHSTMT, std::vector<std::unique_ptr<ParamBuf>>>& params() {
  static auto* m = new std::unordered_map<SQLHSTMT, std::vector<std::unique_ptr<ParamBuf>>>();
  return *m;
}

ParamBuf* param_buf(SQLHSTMT s, int n) {
  auto& v = params()[s];
  if (static_cast<int>(v.size()) < n) v.resize(static_cast<size_t>(n));
  if (!v[static_cast<size_t>(n - 1)]) v[static_cast<size_t>(n - 1)] = std::make_unique<ParamBuf>();
  return v[static_cast<size_t>(n - 1)].get();
}

void free_text(TypedValue* v) {
  if (v->text != nullptr) tmg_free(v->text->zone);
  v->text = nullptr;
}

// The value's text as UTF-16 into b (ended by a zero); one blank when empty
// and `blank`.
void put_text(ParamBuf* b, const TypedValue& v, bool blank) {
  const char16_t* t = v.text != nullptr ? v.text->text : nullptr;
  int len = v.text != nullptr ? v.text->len : 0;
  if (len == 0 && blank) {
    static const char16_t blank[] = u" ";
    t = blank;
    len = 1;
  }
  b->data.resize(static_cast<size_t>(len + 1) * sizeof(SQLWCHAR));
  auto* w = reinterpret_cast<SQLWCHAR*>(b->data.data());
  for (int i = 0; i < len; ++i) w[i] = static_cast<SQLWCHAR>(t[i]);
  w[len] = 0;
  b->ind = static_cast<SQLLEN>(len) * static_cast<SQLLEN>(sizeof(SQLWCHAR));
}

int bind(SQLHSTMT s, int n, SQLSMALLINT ctype, SQLSMALLINT sqltype, SQLULEN size, SQLSMALLINT digits,
         ParamBuf* b) {
  SQLRETURN r = SQLBindParameter(s, static_cast<SQLUSMALLINT>(n), SQL_PARAM_INPUT, ctype, sqltype, size, digits,
                                 b->data.data(), static_cast<SQLLEN>(b->data.size()), &b->ind);
  return ok(r) ? 0 : odbc_err(SQL_HANDLE_STMT, s);
}

}  // namespace

void odbc_freeparams(SQLHSTMT s) { params().erase(s); }

int odbc_bindparam(SQLHSTMT s, int n, const SqlCell* c) {
  const int type = c->type + 256;
  TypedValue v{};
  int r = ld_val(&v, c->data, type, c->size, 0);
  if (r < 0) {
    free_text(&v);
    return r;
  }
  ParamBuf* b = param_buf(s, n);
  OdbcSession& ses = odbc();
  switch (type) {
    case VT_BYTE:
    case VT_SHORT:
    case VT_INT: {
      int32_t i = 0;
      r = v.type == VT_EMPTY ? 0 : exintg(&v, &i);
      b->data.resize(sizeof(SQLINTEGER));
      SQLINTEGER x = i;
      std::memcpy(b->data.data(), &x, sizeof x);
      b->ind = 0;
      if (r >= 0) r = bind(s, n, SQL_C_SLONG, static_cast<SQLSMALLINT>(odbc_sqltype(type)), 0, 0, b);
      break;
    }
    case VT_DECIMAL:
    case VT_PACKED: {
      // A decimal cell whose column is known goes rounded to its scale,
      // as numeric(size, digits); any other value to 9 places.
      const auto* p = type == VT_DECIMAL ? static_cast<const OdbcPrec*>(c->drv) : nullptr;
      const bool known = p != nullptr && p->size > 0;
      char text[48] = "0";
      if (v.type == VT_DECIMAL) r = dcbstr(&v.decimal, text, 40);
      if (r >= 0) r = sqlrnd(text, known ? p->digits : 9);
      if (r >= 0) {
        b->data.assign(text, text + std::strlen(text) + 1);
        b->ind = SQL_NTS;
        const char* dot = std::strchr(text, '.');
        int digits = dot != nullptr ? static_cast<int>(std::strlen(dot + 1)) : 0;
        r = known ? bind(s, n, SQL_C_CHAR, SQL_NUMERIC, static_cast<SQLULEN>(p->size), p->digits, b)
                  : bind(s, n, SQL_C_CHAR, SQL_NUMERIC, 38, static_cast<SQLSMALLINT>(digits), b);
      }
      break;
    }
    case VT_FLOAT:
    case VT_DOUBLE: {
      double d = 0;
      if (v.type != VT_EMPTY) r = todbl(&v);
      if (r >= 0 && v.type == VT_DOUBLE) d = v.real;
      b->data.resize(sizeof d);
      std::memcpy(b->data.data(), &d, sizeof d);
      b->ind = 0;
      if (r >= 0)
        r = bind(s, n, SQL_C_DOUBLE, type == VT_FLOAT ? SQL_REAL : SQL_FLOAT,
                 static_cast<SQLULEN>(type == VT_FLOAT ? ses.prec_real : ses.prec_float), 0, b);
      break;
    }
    case VT_TEXT8:
    case VT_TEXTZ:
    case VT_TEXT16:
    case VT_LONGTEXT: {
      put_text(b, v, type != VT_LONGTEXT);
      SQLULEN chars = static_cast<SQLULEN>(b->ind / static_cast<SQLLEN>(sizeof(SQLWCHAR)));
      SQLSMALLINT st = type == VT_LONGTEXT ? SQL_WLONGVARCHAR : type == VT_TEXT16 ? SQL_WVARCHAR : SQL_VARCHAR;
      r = bind(s, n, SQL_C_WCHAR, st, chars > 0 ? chars : 1, 0, b);
      break;
    }
    case VT_DATE: {
      SQL_TIMESTAMP_STRUCT ts{};
      int y = 1753, m = 1, d = 1;
      if (v.type == VT_DATE && v.date != 0) {
        r = date_ymd(v.date, &y, &m, &d);
        if (r >= 0 && y < 1753) r = seterr(E_RANGE, "sqldate");
      }
      ts.year = static_cast<SQLSMALLINT>(y);
      ts.month = static_cast<SQLUSMALLINT>(m);
      ts.day = static_cast<SQLUSMALLINT>(d);
      b->data.resize(sizeof ts);
      std::memcpy(b->data.data(), &ts, sizeof ts);
      b->ind = 0;
      if (r >= 0)
        r = bind(s, n, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, static_cast<SQLULEN>(ses.prec_date),
                 static_cast<SQLSMALLINT>(ses.scale_date), b);
      break;
    }
    case VT_BINARY: {
      uint32_t len = static_cast<uint32_t>(c->data[0]) << 24 | static_cast<uint32_t>(c->data[1]) << 16 |
                     static_cast<uint32_t>(c->data[2]) << 8 | c->data[3];
      if (len > static_cast<uint32_t>(c->len - 4)) len = static_cast<uint32_t>(c->len - 4);
      b->data.assign(c->data + 4, c->data + 4 + len);
      if (b->data.empty()) b->data.push_back(0);
      b->ind = static_cast<SQLLEN>(len);
      r = bind(s, n, SQL_C_BINARY, SQL_LONGVARBINARY, len > 0 ? len : 1, 0, b);
      break;
    }
    default:
      r = seterr(E_INVALID, "odbcTypeOdbc");
  }
  free_text(&v);
  return r;
}

int odbc_coltype(const SqlCell* c, SQLSMALLINT* ctype, SQLLEN* size) {
  switch (c->type + 256) {
    case VT_BYTE:
    case VT_SHORT:
    case VT_INT: *ctype = SQL_C_SBIGINT; *size = sizeof(SQLBIGINT); return 1;
    case VT_DECIMAL:
    case VT_PACKED: *ctype = SQL_C_CHAR; *size = 80; return 1;
    case VT_FLOAT:
    case VT_DOUBLE: *ctype = SQL_C_DOUBLE; *size = sizeof(double); return 1;
    case VT_TEXT8:
    case VT_TEXTZ:
    case VT_TEXT16:
      *ctype = SQL_C_WCHAR;
      *size = static_cast<SQLLEN>((static_cast<size_t>(c->len) + 2) * sizeof(SQLWCHAR));
      return 1;
    case VT_DATE: *ctype = SQL_C_TYPE_TIMESTAMP; *size = sizeof(SQL_TIMESTAMP_STRUCT); return 1;
    case VT_BINARY:
    case VT_LONGTEXT: return 0;
    default: return seterr(E_INVALID, "sqlPrepareRecCell");
  }
}

int odbc_putcell(SqlCell* c, const void* buf, SQLLEN size, SQLLEN ind) {
  const int type = c->type + 256;
  const bool null = ind == SQL_NULL_DATA;
  TypedValue v{};
  int r = 0;
  switch (type) {
    case VT_BYTE:
    case VT_SHORT:
    case VT_INT: {
      SQLBIGINT x = 0;
      std::memcpy(&x, buf, sizeof x);
      val_setint(&v, null ? 0 : static_cast<int32_t>(x));
      break;
    }
    case VT_DECIMAL:
    case VT_PACKED: {
      char text[81] = "";
      std::memcpy(text, buf, static_cast<size_t>(size < 80 ? size : 80));
      v.type = VT_DECIMAL;
      r = dcbasc(&v.decimal, null ? "0" : text);
      break;
    }
    case VT_FLOAT:
    case VT_DOUBLE: {
      double d = 0;
      std::memcpy(&d, buf, sizeof d);
      val_setdbl(&v, null ? 0.0 : d);
      break;
    }
    case VT_TEXT8:
    case VT_TEXTZ:
    case VT_TEXT16:
    case VT_LONGTEXT: {
      const auto* w = static_cast<const SQLWCHAR*>(buf);
      const size_t room = static_cast<size_t>(size) / sizeof(SQLWCHAR);
      int len = 0;
      if (!null) {
        while (static_cast<size_t>(len) < room && w[static_cast<size_t>(len)] != 0) ++len;
        if (len == 1 && type != VT_LONGTEXT && (w[0] == ' ' || w[0] == 1)) len = 0;
      }
      // A text of a field's size is stored from a buffer of this frame,
      // lent to the value for the store (no allocation a row); a longer
      // one gets a text of its own.
      char16_t small[512];
      if (static_cast<size_t>(len) < std::size(small)) {
        for (int i = 0; i < len; ++i) small[i] = static_cast<char16_t>(w[static_cast<size_t>(i)]);
        small[len] = 0;
        WString lent{small, len, len + 1, 0};
        v.type = VT_LONGTEXT;
        v.text = &lent;
        r = st_val(c->data, type, c->size, &v, 0);
        v.text = nullptr;
        return r;
      }
      std::vector<char16_t> t(static_cast<size_t>(len) + 1, 0);
      for (int i = 0; i < len; ++i) t[static_cast<size_t>(i)] = static_cast<char16_t>(w[static_cast<size_t>(i)]);
      r = val_settext(&v, t.data(), len);
      break;
    }
    case VT_DATE: {
      SQL_TIMESTAMP_STRUCT ts{};
      std::memcpy(&ts, buf, sizeof ts);
      DateNum d = 0;
      bool empty = null || (ts.year == 1900 && ts.month == 1 && ts.day == 1) ||
                   (ts.year == 1753 && ts.month == 1 && ts.day == 1);
      if (!empty) r = ymd_date(&d, ts.year, ts.month, ts.day, 0);
      val_setdate(&v, d);
      break;
    }
    default:
      return seterr(E_INVALID, "sqlPrepareRecCell");
  }
  if (r >= 0) r = st_val(c->data, type, c->size, &v, 0);
  free_text(&v);
  return r;
}

int odbc_getcol(SQLHSTMT s, int n, SqlTable*, SqlCell* c, int large) {
  const int type = c->type + 256;
  const auto col = static_cast<SQLUSMALLINT>(n);
  SQLLEN ind = 0;
  if (type == VT_BINARY) {
    if (!large) return 0;
    SQLLEN cap = c->len - 4;
    SQLRETURN g = SQLGetData(s, col, SQL_C_BINARY, c->data + 4, cap, &ind);
    if (g == SQL_NO_DATA || ind == SQL_NULL_DATA) ind = 0;
    else if (!ok(g)) return odbc_err(SQL_HANDLE_STMT, s);
    SQLLEN len = ind == SQL_NO_TOTAL || ind > cap ? cap : ind;
    c->data[0] = static_cast<uint8_t>(len >> 24);
    c->data[1] = static_cast<uint8_t>(len >> 16);
    c->data[2] = static_cast<uint8_t>(len >> 8);
    c->data[3] = static_cast<uint8_t>(len);
    return 0;
  }
  if (type == VT_LONGTEXT && !large) return 0;
  SQLSMALLINT ctype = SQL_C_WCHAR;
  SQLLEN size = static_cast<SQLLEN>((static_cast<size_t>(c->len) + 2) * sizeof(SQLWCHAR));
  if (type != VT_LONGTEXT) {
    int r = odbc_coltype(c, &ctype, &size);
    if (r < 0) return r;
  }
  std::vector<uint8_t> buf(static_cast<size_t>(size), 0);
  SQLRETURN g = SQLGetData(s, col, ctype, buf.data(), size, &ind);
  if (g == SQL_NO_DATA) ind = SQL_NULL_DATA;
  else if (!ok(g)) return odbc_err(SQL_HANDLE_STMT, s);
  return odbc_putcell(c, buf.data(), size, ind);
}

int odbc_sqltype(int type) {
  switch (type) {
    case VT_BYTE: return SQL_TINYINT;
    case VT_SHORT: return SQL_SMALLINT;
    case VT_INT: return SQL_INTEGER;
    case VT_DECIMAL:
    case VT_PACKED: return SQL_NUMERIC;
    case VT_FLOAT: return SQL_REAL;
    case VT_DOUBLE: return SQL_FLOAT;
    case VT_TEXT8:
    case VT_TEXTZ: return SQL_VARCHAR;
    case VT_DATE: return SQL_TYPE_TIMESTAMP;
    case VT_TEXT16: return SQL_WVARCHAR;
    case VT_BINARY: return SQL_LONGVARBINARY;
    case VT_LONGTEXT: return SQL_WLONGVARCHAR;
    default: return seterr(E_INVALID, "odbcTypeOdbc");
  }
}

int sqlrnd(char* text, int decimals) {
  if (std::strpbrk(text, "eE") != nullptr) {
    Decimal d{};
    int r = dcbasc(&d, text);
    if (r >= 0) r = dcbstr(&d, text, 40);
    if (r < 0) return r;
  }
  char* dot = std::strchr(text, '.');
  if (dot == nullptr) {
    otrace("SQLRND : Valeur Entiere :%s (%d)\n", text, decimals);
    return 0;
  }
  otrace("SQLRND : Valeur Originale :%s (%d)\n", text, decimals);
  if (decimals < 0) decimals = 0;
  if (static_cast<int>(std::strlen(dot + 1)) <= decimals) return 0;
  char cut = dot[1 + decimals];
  dot[1 + decimals] = '\0';
  if (cut > '4') {
    int i = static_cast<int>(std::strlen(text)) - 1;
    bool carry = true;
    for (; i >= 0 && carry; --i) {
      char& ch = text[i];
      if (ch == '.') continue;
      if (ch == '-' || ch < '0' || ch > '9') break;
      if (ch == '9') {
        ch = '0';
      } else {
        ++ch;
        carry = false;
      }
    }
    if (carry) {
      // Every digit was a 9: one more digit in front (after the sign).
      size_t len = std::strlen(text);
      if (len + 1 > 40) return seterr(E_RANGE, "sqlrnd");
      size_t at = text[0] == '-' ? 1 : 0;
      std::memmove(text + at + 1, text + at, len - at + 1);
      text[at] = '1';
    }
  }
  otrace("SQLRND : Resultat troncature :%s\n", text);
  return 0;
}

}  // namespace tmr
