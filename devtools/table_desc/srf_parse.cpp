// srf_parse.cpp - a description source held in memory, read into a
// description: header, table lines, fields (keys: srf_keys.cpp).
//
// NOTES
// - Items are read up to their delimiter; an item longer than its room is
//   refused (error 19) rather than cut, since the rest would be read as the
//   next item. A carriage return before a line feed belongs to the line
//   end (sources written by Windows tools).
// - Field items stop at a tab or at the line end, so that a field line
//   without the tab after its dimension never swallows the next line.
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/units/units.h"
#include "core/values/values.h"
#include "devtools/table_desc/srf_internal.h"
#include "devtools/table_desc/table_desc.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

constexpr int kSrfNumberItemMax = 32;   // characters of a number item
constexpr int kDimMax = 32767;       // a dimension stored in 2 signed bytes
constexpr int kSizeByteMax = 255;
constexpr int kExtraMax = 65535;
constexpr int kPackedDigitsMax = 29; // l + d of a packed decimal
constexpr int kPackedDecMax = 15;    // decimals of a packed decimal

bool sql_kind(int kind) { return kind == 2 || kind == 4 || kind == 5; }

bool valid_kind(int kind) {
  return kind == 0 || kind == 1 || kind == 2 || kind == 4 || kind == 5 || kind == 6;
}

// Whether the length item sizes a field of `type`.
bool has_length(int type) {
  return type == VT_DECIMAL || type == VT_TEXT8 || type == VT_TEXTZ || type == VT_TEXT16 ||
         type == VT_BINARY || type == VT_LONGTEXT || type == VT_PACKED;
}

// The size byte and extra word of a field of `type` and length l.d.
// Returns false when they do not fit their bytes.
bool size_of(int type, long l, long d, int* size, int* extra) {
  *size = 0;
  *extra = 0;
  switch (type) {
    case VT_DECIMAL: {
      long s = (l + d + (d & 1) + 1) / 2 + 1;
      long e = 100 * l + d;
      if (d > 99 || s > kSizeByteMax || e > kExtraMax) return false;
      *size = static_cast<int>(s);
      *extra = static_cast<int>(e);
      return true;
    }
    case VT_TEXT8:
    case VT_TEXTZ:
    case VT_TEXT16:
    case VT_BINARY:
    case VT_LONGTEXT:
      if (l > kSizeByteMax) return false;
      *size = static_cast<int>(l);
      return true;
    case VT_DATE:
      *size = 3;
      return true;
    case VT_PACKED:
      if (l + d > kPackedDigitsMax || d > kPackedDecMax) return false;
      *size = static_cast<int>((((l + d) / 2 + 1) * 16) ^ (d & 15)) & 0xff;
      return true;
    default:
      return true;
  }
}

// The header line: type 'F'; its title.
int header(SrfReader& r, SrfDesc* s) {
  std::string line;
  r.what = "entete";
  if (r.line(&line, kHeaderLineMax + 1024, true) <= 0 || line.empty() || line[0] != '#')
    return r.fail();
  UnitHeader h;
  std::memset(&h, 0, sizeof h);
  int rc = hdr_line(line.data() + 1, static_cast<int>(line.size()) - 1, &h, r.path);
  if (rc < 0) return rc;
  if (h.type != 'F') return r.fail();
  std::memcpy(s->d.title, h.title, sizeof s->d.title - 1);
  return 0;
}

// Lines 2 to 4: abbreviation, path, kind and storage text.
int table_lines(SrfReader& r, SrfDesc* s) {
  std::string abbr, path, kind;
  r.what = "abreviation";
  if (r.line(&abbr, kSrfAbbrMax, false) <= 0) return r.fail();
  std::memcpy(s->d.abbr, abbr.data(), abbr.size() < 4 ? abbr.size() : 4);
  r.what = "chemin de la table";
  if (r.line(&path, kFdePathMax, false) <= 0) return r.fail();
  if (!path.empty() && (path[0] == '"' || path[0] == '\'')) {
    // The quotes removed: the first character and the line's last one.
    path = path.size() >= 2 ? path.substr(1, path.size() - 2) : std::string();
    if (path.compare(0, 2, "#V") == 0) {
      s->d.flags |= kFdeViewFlag;
      path.erase(0, 2);
    }
  }
  std::memcpy(s->d.path, path.data(), path.size());
  r.what = "type de table";
  if (r.line(&kind, kSrfNumberItemMax + 1 + kSrfStorageMax, false) <= 0) return r.fail();
  size_t tab = kind.find('\t');
  if (tab != std::string::npos) {
    std::string storage = kind.substr(tab + 1);
    r.what = "stockage";
    if (storage.size() > kSrfStorageMax) return r.fail();
    r.what = "type de table";
    std::memcpy(s->storage, storage.data(), storage.size());
    kind.resize(tab);
  }
  long k = 0;
  if (!srf_number(kind, &k) || !valid_kind(static_cast<int>(k - 1))) return r.fail();
  s->d.kind = static_cast<uint8_t>(k - 1);
  return 0;
}

// 1 when `name` (any case) is a system variable's keyword.
bool sysvar_name(const std::string& name) {
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  int token = 0;
  return kw_srch(upper.c_str(), nullptr, &token) == 1 && token == TK_SYSVAR;
}

// The length item: "l" or "l.d", both not negative.
bool length_of(const std::string& text, long* l, long* d) {
  size_t dot = text.find('.');
  *d = 0;
  if (!srf_number(text.substr(0, dot), l) || *l < 0) return false;
  if (dot != std::string::npos && (!srf_number(text.substr(dot + 1), d) || *d < 0)) return false;
  return true;
}

// Field `number` (from 1) into f; *sum is the record length so far.
int field_line(SrfReader& r, const SrfDesc* s, int number, FdeField* f, int64_t* sum) {
  std::string name, code, len, dim;
  int end = 0;
  r.what = "champ " + std::to_string(number);
  if (r.field_item(&name, kFdeNameMax, &end) <= 0 || end != '\t' || name.empty()) return r.fail();
  const std::string field = "champ " + name;
  // A field named like a system variable could never be read: [T]NAME is
  // the system variable of that name in the table's class.
  r.what = field + " : nom d'une variable systeme";
  if (sysvar_name(name)) return r.fail();
  r.what = field + " : type";
  if (r.field_item(&code, kSrfNumberItemMax, &end) <= 0 || end != '\t') return r.fail();
  r.what = field + " : longueur";
  if (r.field_item(&len, kSrfNumberItemMax, &end) <= 0 || end != '\t') return r.fail();
  r.what = field + " : dimension";
  if (r.field_item(&dim, kSrfNumberItemMax, &end) <= 0) return r.fail();
  if (end == '\t') r.skip_line();
  long c = 0, l = 0, d = 0, n = 0;
  r.what = field + " : type";
  if (!srf_number(code, &c) || c < 1 || c > INT_MAX - 299) return r.fail();
  r.what = field + " : longueur";
  if (!length_of(len, &l, &d)) return r.fail();
  r.what = field + " : dimension";
  if (!srf_number(dim, &n) || n < 1 || n > kDimMax) return r.fail();
  int type = static_cast<int>(c + 299);
  int size = 0, extra = 0;
  r.what = field + " : longueur";
  if (!size_of(type, l, d, &size, &extra)) return r.fail();
  if (type == VT_TEXT8 && sql_kind(s->d.kind)) type = VT_TEXTZ;
  int elem = valsiz(type, size);
  r.what = field + (elem <= 0 && has_length(type) ? " : longueur" : " : type");
  if (elem <= 0 || type > UINT16_MAX) return r.fail();
  std::memcpy(f->name, name.data(), name.size());
  f->type = static_cast<uint16_t>(type);
  f->size = static_cast<uint8_t>(size);
  f->dim = static_cast<uint16_t>(n);
  f->extra = static_cast<uint16_t>(extra);
  f->offset = static_cast<int32_t>(*sum);
  f->elem = elem;
  *sum += static_cast<int64_t>(elem) * n;
  r.what = field + " : longueur d'enregistrement";
  if (*sum > INT32_MAX) return r.fail();
  return 0;
}

int fields(SrfReader& r, SrfDesc* s, ZoneHandle zone) {
  std::string count;
  long n = 0;
  r.what = "nombre de champs";
  if (r.line(&count, kSrfNumberItemMax, false) <= 0 || !srf_number(count, &n) || n < 1)
    return r.fail();
  // Each field takes a line of at least eight bytes: a count that the
  // source cannot hold is refused before anything is allocated.
  if (n > static_cast<long>(r.left() / 8)) return r.fail();
  size_t bytes = sizeof(FdeField) * static_cast<size_t>(n);
  auto* f = static_cast<FdeField*>(tmg_malloc(zone, bytes));
  if (f == nullptr) return err_last() != 0 ? -err_last() : -E_NOMEM;
  std::memset(f, 0, bytes);
  s->d.fields = f;
  s->d.nfields = static_cast<int>(n);
  int64_t sum = 0;
  for (long i = 0; i < n; ++i) {
    int rc = field_line(r, s, static_cast<int>(i) + 1, &f[i], &sum);
    if (rc < 0) return rc;
  }
  s->d.reclen = static_cast<int32_t>(sum);
  return 0;
}

}  // namespace

bool srf_number(const std::string& text, long* out) {
  const char* p = text.c_str();
  char* end = nullptr;
  errno = 0;
  long v = std::strtol(p, &end, 10);
  if (end == p || errno != 0 || v > INT_MAX || v < INT_MIN) return false;
  *out = v;
  return true;
}

std::string SrfReader::place() const {
  // The line of the last line or item read.
  const char* at = item != nullptr ? item : p;
  int line = 1;
  for (const char* q = begin; q < at && q < end; ++q)
    if (*q == '\n') ++line;
  return std::string(path) + " ligne " + std::to_string(line);
}

int SrfReader::fail() {
  std::string name = place();
  if (!what.empty()) name += " (" + what + ")";
  return seterr(E_FORMAT, name.c_str());
}

int SrfReader::fail_on(int number, const std::string& name) {
  std::string shown = name + " (" + place();
  if (!what.empty()) shown += ", " + what;
  return seterr(number, (shown + ")").c_str());
}

int SrfReader::line(std::string* out, int max, bool long_ok) {
  item = p;
  out->clear();
  if (p >= end) return 0;
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  const char* stop = lf != nullptr ? lf : end;
  const char* text_end = stop;
  if (text_end > p && text_end[-1] == '\r') --text_end;
  size_t n = static_cast<size_t>(text_end - p);
  if (n > static_cast<size_t>(max) && !long_ok) return -1;
  out->assign(p, n < static_cast<size_t>(max) ? n : static_cast<size_t>(max));
  p = lf != nullptr ? lf + 1 : end;
  return 1;
}

int SrfReader::field_item(std::string* out, int max, int* delim) {
  item = p;
  out->clear();
  *delim = 0;
  if (p >= end) return 0;
  const char* q = p;
  while (q < end && *q != '\t' && *q != '\n') ++q;
  const char* text_end = q;
  if (q < end && *q == '\n' && text_end > p && text_end[-1] == '\r') --text_end;
  if (text_end - p > max) return -1;
  out->assign(p, static_cast<size_t>(text_end - p));
  *delim = q < end ? *q : '\n';
  p = q < end ? q + 1 : end;
  return 1;
}

void SrfReader::skip_line() {
  const char* lf = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
  p = lf != nullptr ? lf + 1 : end;
}

int srf_parse(const char* data, size_t n, const char* path, ZoneHandle zone, SrfDesc* s) {
  std::memset(s, 0, sizeof *s);
  s->d.subtype = 'L';
  SrfReader r{data, data + n, path != nullptr ? path : "", data, nullptr, {}};
  int rc = header(r, s);
  if (rc >= 0) rc = table_lines(r, s);
  if (rc >= 0) rc = fields(r, s, zone);
  if (rc >= 0) rc = srf_keys(r, s);
  if (rc < 0) {
    s->d.fields = nullptr;
    s->d.nfields = 0;
    s->d.nkeys = 0;
    return rc;
  }
  return 0;
}

}  // namespace tmr
