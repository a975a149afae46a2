// xml_saxparse.cpp - the Saxparse statement: the document of a large-text
// variable parsed event by event into the labels that tmrsax names.
//
// Preparation (saxini): a call-local class in a zone of its own holding
// STRU0, STRU1 (UCS-2 texts of 255 characters) and INT0 (integer), and the
// process and label of each kind whose tmrsax element is not empty
// ("PROCESS.LABEL", or a label of the running process). For each event
// the sink stores the event's data in the work variables (declaring ATTR
// and VALUE for a start of element, LOB0 for data, deleted again after
// the call), calls the label with them by reference and stops the parse
// on any failure.
//
// NOTES
// - LOB0 is sized so that the whole data fits: the smallest size code
//   whose field holds twice the data's UTF-8 byte count, the 4-byte length
//   and the terminator.
// - The class and its zone are freed before the statement returns, on
//   every path; so is the parser (sax_run).
#include <cstdio>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/text/text.h"
#include "data/table_builtins/table_builtins.h"
#include "data/xml_parse/xml_parse.h"
#include "lang/calls/calls.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

constexpr int kShort = 255;  // characters of STRU0, STRU1, ATTR, VALUE

struct Handler {
  std::string proc;   // empty: the running process
  std::string label;  // empty: no handler
};

struct Sax {
  CodeUnit* unit = nullptr;
  int cls = 0;
  Handler h[kSaxKinds];
};

// The work variable `name` of the class.
VarDesc* work_var(const Sax& s, const char* name) {
  VarDesc* d = nullptr;
  return fnd_varer(s.cls, name, &d) < 0 ? nullptr : d;
}

// Stores UTF-8 text `s` (null: empty) into element `index` of `name`
// (index < 0: a scalar).
int put_text(const Sax& s, const char* name, int index, const char* text) {
  VarDesc* d = work_var(s, name);
  if (d == nullptr) return -err_last();
  std::u16string w = text != nullptr ? sax_ucs2(text, static_cast<int64_t>(std::strlen(text)), kShort)
                                     : std::u16string();
  TypedValue v{};
  v.type = VT_LONGTEXT;
  int r = val_text(&v, kValTextRoom);
  if (r >= 0) r = wst_set(v.text, w.c_str());
  int16_t idx = static_cast<int16_t>(index);
  if (r >= 0) r = st_var(d, index < 0 ? nullptr : &idx, index < 0 ? 0 : 1, &v);
  tmp_free(&v);
  return r;
}

int put_int(const Sax& s, const char* name, int32_t n) {
  VarDesc* d = work_var(s, name);
  if (d == nullptr) return -err_last();
  TypedValue v{};
  v.type = VT_INT;
  v.integer = n;
  return st_var(d, nullptr, 0, &v);
}

// LOB0 declared for `len` bytes of UTF-8 data and filled directly: the
// 4-byte big-endian byte count, big-endian UCS-2, two zero bytes.
int put_lob(const Sax& s, const char* data, int len) {
  int k = sax_lobcode(len);
  if (k < 0) return k;
  int r = dcl_var(s.cls, "LOB0", VT_LONGTEXT, k, nullptr, nullptr, 0, nullptr);
  if (r < 0) return r;
  VarDesc* d = work_var(s, "LOB0");
  uint8_t* p = d != nullptr ? adr_var(d, nullptr, 0) : nullptr;
  if (p == nullptr) return -err_last();
  const int cap = valsiz(VT_LONGTEXT, k);
  std::u16string w = sax_ucs2(data, len, (cap - 6) / 2);
  wire_put32(p, static_cast<int32_t>(2 * w.size()));
  size_t at = 4;
  for (char16_t c : w) {
    p[at++] = static_cast<uint8_t>(c >> 8);
    p[at++] = static_cast<uint8_t>(c & 0xff);
  }
  p[at] = 0;
  p[at + 1] = 0;
  return 0;
}

// Kind 1: ATTR and VALUE, one element per attribute (at least one).
int put_attrs(const Sax& s, const SaxEvent& e) {
  int32_t size = e.count > 0 ? e.count : 1;
  int r = dcl_var(s.cls, "ATTR", VT_TEXT16, kShort, &size, nullptr, 1, nullptr);
  if (r >= 0) r = dcl_var(s.cls, "VALUE", VT_TEXT16, kShort, &size, nullptr, 1, nullptr);
  for (int k = 0; r >= 0 && k < e.count && k < 32767; ++k) {
    r = put_text(s, "ATTR", k, e.attrs[2 * k]);
    if (r >= 0) r = put_text(s, "VALUE", k, e.attrs[2 * k + 1]);
  }
  return r < 0 ? r : put_int(s, "INT0", e.count);
}

void drop(const Sax& s, const char* name) {
  VarDesc* d = nullptr;
  if (fnd_var(s.cls, name, &d) == 1) del_var(d);
}

// The handler's arguments, by reference, in the order of its kind.
int args_of(const Sax& s, int kind, ArgRec* a) {
  static const char* const kArgs[kSaxKinds][4] = {
      {"LOB0"}, {"STRU0", "INT0", "ATTR", "VALUE"}, {"STRU0"}, {"LOB0"},
      {"STRU0", "STRU1"}, {"LOB0"}, {"STRU0", "STRU1"}, {"STRU0"},
      {"STRU0", "STRU1", "INT0"}, {}, {}};
  int n = 0;
  for (const char* name : kArgs[kind]) {
    if (name == nullptr) break;
    VarDesc* d = work_var(s, name);
    if (d == nullptr) return -err_last();
    ArgRec& r = a[n++];
    r = ArgRec{};
    r.mode = kArgByRef;
    r.desc = d;
    int rc = set_rng(d, nullptr, nullptr, 0, &r);
    if (rc < 0) return rc;
  }
  a[n] = ArgRec{};
  return n;
}

int store(const Sax& s, const SaxEvent& e) {
  switch (e.kind) {
    case 0:
    case 3:
    case 5:
      return put_lob(s, e.text[0], e.len);
    case 1: {
      int r = put_text(s, "STRU0", -1, e.text[0]);
      return r < 0 ? r : put_attrs(s, e);
    }
    case 2:
    case 7:
      return put_text(s, "STRU0", -1, e.text[0]);
    case 4:
    case 6: {
      int r = put_text(s, "STRU0", -1, e.text[0]);
      return r < 0 ? r : put_text(s, "STRU1", -1, e.text[1]);
    }
    case 8: {
      int r = put_text(s, "STRU0", -1, e.text[0]);
      if (r >= 0) r = put_text(s, "STRU1", -1, e.text[1]);
      return r < 0 ? r : put_int(s, "INT0", e.count);
    }
    default:
      return 0;
  }
}

int sink(void* ctx, const SaxEvent& e) {
  const Sax& s = *static_cast<const Sax*>(ctx);
  const Handler& h = s.h[e.kind];
  if (h.label.empty()) return 0;
  int r = store(s, e);
  ArgRec args[5] = {};
  if (r >= 0) r = args_of(s, e.kind, args);
  if (r >= 0) {
    r = call_labx(s.unit, h.proc.empty() ? nullptr : h.proc.c_str(), h.label.c_str(),
                  args, nullptr);
  }
  if (e.kind == 1) {
    drop(s, "ATTR");
    drop(s, "VALUE");
  } else if (e.kind == 0 || e.kind == 3 || e.kind == 5) {
    drop(s, "LOB0");
  }
  if (r < 0 && err_first() == 0) seterr(-r, "Saxparse");
  return r < 0 ? r : 0;
}

// saxini: the class and the handlers. Returns the kinds asked for (bit k)
// or an error (the class then deleted).
int saxini(Sax* s) {
  ZoneHandle z = tmg_new(nullptr, nullptr);
  if (z == 0) {
    int last = err_last();
    return last > 0 ? -last : seterr(E_NOMEM, "Saxparse");
  }
  int cls = cre_class(z, "SAX", kClassLocal, var_tune(kTuneDataLocal), var_tune(kTuneDescLocal), 1);
  if (cls < 0) {
    if (tmg_index(z) != 0) tmg_free(z);
    return cls;
  }
  s->cls = cls;
  int r = dcl_var(cls, "STRU0", VT_TEXT16, kShort, nullptr, nullptr, 0, nullptr);
  if (r >= 0) r = dcl_var(cls, "STRU1", VT_TEXT16, kShort, nullptr, nullptr, 0, nullptr);
  if (r >= 0) r = dcl_var(cls, "INT0", VT_INT, 0, nullptr, nullptr, 0, nullptr);
  if (r < 0) return r;
  int kinds = 0;
  for (int k = 0; k < kSaxKinds; ++k) {
    char name[256] = "";
    r = sax_get(k, name);
    if (r < 0) return r;
    if (name[0] == '\0') continue;
    const char* dot = std::strchr(name, '.');
    if (dot != nullptr) {
      s->h[k].proc.assign(name, static_cast<size_t>(dot - name));
      s->h[k].label = dot + 1;
    } else {
      s->h[k].label = name;
    }
    if (!s->h[k].label.empty()) kinds |= 1 << k;
  }
  return kinds;
}

// The document: the variable of op1, loaded.
int load_doc(CodeUnit* u, int node, TypedValue* v) {
  if (node < 1 || node > gc_len(&u->exp) || gtep(u, node)->code != ND_VAR) {
    return seterr(E_ARGKIND, "Saxparse");
  }
  int clarg = 0, ref = 0;
  int16_t idx[kVarMaxDims] = {};
  int n = ev_vref(u, node, &clarg, &ref, idx);
  if (n < 0) return n;
  VarDesc* d = nullptr;
  int r = res_vref(u, clarg, ref, &d, 0);
  if (r < 0) return r;
  if (d->type != VT_LONGTEXT) return err_vref(u, clarg, ref, E_ARGKIND);
  return ld_var(d, idx, n, v);
}

}  // namespace

int saxparse_i(CodeUnit* u, int i) {
  const InstrRec ins = *gtins(u, i);
  EvalTemp doc;
  int r = load_doc(u, ins.op1, &doc.v);
  if (r < 0) return r;
  Sax s;
  s.unit = u;
  int kinds = saxini(&s);
  if (kinds < 0) {
    if (s.cls > 0) del_class(s.cls);
    return kinds;
  }
  raz_err();
  const char16_t* text = doc.v.text != nullptr ? wst_buf(doc.v.text) : u"";
  const int len = doc.v.text != nullptr ? wst_len(doc.v.text) : 0;
  SaxResult res;
  r = sax_run(text, len, static_cast<uint32_t>(kinds), sink, &s, &res);
  del_class(s.cls);
  if (r < 0) return r;
  if (res.ok) return ins.next;
  char where[64];
  std::snprintf(where, sizeof where, "(%ld,%ld)", res.line, res.column);
  if (res.handler_error < 0) {
    int number = err_first() != 0 ? static_cast<int>(err_first()) : -res.handler_error;
    std::string name = res.message + where + "," + err_name();
    raz_err();
    return seterr(number, name.c_str());
  }
  return seterr(E_SYNTAX, (res.message + where).c_str());
}

int xml_exec_reg() { return exec_reg(ST_SAXPARSE, saxparse_i); }

}  // namespace tmr
