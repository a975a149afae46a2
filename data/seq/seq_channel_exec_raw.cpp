// seq_channel_exec_raw.cpp - raw stored values through a channel: Getseq
// and Putseq.
//
// Each element travels in the stored form of its type and size code
// (core/values/typed_value.h); a binary (380) travels as its data bytes alone,
// without its 4-byte length. An expression given to Putseq travels in the
// stored form of its own type; a text as its characters' low bytes (a
// fixed 8-bit text of its own length).
#include <cstring>
#include <vector>

#include "core/mem/mem.h"
#include "core/values/values.h"
#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_exec.h"
#include "data/seq/seq_channel_internal.h"
#include "lang/eval/eval.h"
#include "lang/vars/vars.h"

namespace tmr {

namespace {

// Reads one element: its stored form, or for a binary the data bytes after
// a length set to the count read. *eof is set when nothing was read (the
// element is then cleared).
int get_elem(const char* name, ElemRange* r, std::vector<uint8_t>& buf, bool* eof) {
  int type = r->d->type, k = r->d->sizecode;
  int size = valsiz(type, k);
  if (size <= 0) return seterr(E_INVALID, "Getseq");
  buf.assign(static_cast<size_t>(size), 0);
  int got = 0;
  if (!*eof) {
    bool binary = type == VT_BINARY;
    got = rd_bytes(name, buf.data() + (binary ? 4 : 0), binary ? size - 4 : size);
    if (got < 0) return got;
    if (got == 0) *eof = true;
    if (binary) {
      buf[0] = static_cast<uint8_t>(got >> 24);
      buf[1] = static_cast<uint8_t>(got >> 16);
      buf[2] = static_cast<uint8_t>(got >> 8);
      buf[3] = static_cast<uint8_t>(got);
    }
  }
  if (*eof) return raz_var(r->d, r->idx, r->n);
  EvalTemp t;
  int rc = ld_val(&t.v, buf.data(), type, k, 0);
  if (rc < 0) return rc;
  return st_var(r->d, r->idx, r->n, &t.v);
}

// Writes v in the stored form of `type` and size code k.
int put_value(const char* name, TypedValue* v, int type, int k) {
  int size = valsiz(type, k);
  if (size <= 0) return 0;
  std::vector<uint8_t> buf(static_cast<size_t>(size), 0);
  int rc = st_val(buf.data(), type, k, v, 0);
  if (rc < 0) return rc;
  if (type != VT_BINARY) return wr_bytes(name, buf.data(), size);
  uint32_t len = (uint32_t{buf[0]} << 24) | (uint32_t{buf[1]} << 16) | (uint32_t{buf[2]} << 8) | buf[3];
  if (len > static_cast<uint32_t>(size - 4)) len = static_cast<uint32_t>(size - 4);
  return wr_bytes(name, buf.data() + 4, static_cast<int>(len));
}

// Writes an expression's value in its own type.
int put_expr(const char* name, TypedValue* v) {
  switch (v->type) {
    case VT_INT:
    case VT_DOUBLE:
      return put_value(name, v, v->type, 0);
    case VT_DECIMAL:
      return put_value(name, v, VT_DECIMAL, 0);
    case VT_DATE:
      return put_value(name, v, VT_DATE, 0);
    case VT_LONGTEXT: {
      int len = v->text != nullptr ? v->text->len : 0;
      return len > 0 ? put_value(name, v, VT_TEXT8, len) : 0;
    }
    case VT_BINARY: {
      if (v->binary == nullptr) return 0;
      const uint8_t* b = v->binary;
      uint32_t len = (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
      return wr_bytes(name, b + 4, static_cast<int>(len));
    }
    default:
      return seterr(E_TYPE, "Putseq");
  }
}

// The channel of a Getseq or Putseq: the named one or the default.
int raw_channel(CodeUnit* u, const InstrRec* ins, bool read, char name[5], const char* op) {
  int rc = exe_chan_name(u, ins->op3, name, op);
  if (rc < 0) return rc;
  if (rc == 0) std::strcpy(name, read ? chn_dft_read() : chn_dft_write());
  return chn_find(name) == nullptr ? -E_CHANNEL : 0;
}

// 1 when node is a variable reference, 0 when not, error 26 `op` when it
// is outside the pool.
int is_var(CodeUnit* u, int node, const char* op) {
  if (node < 1 || node > gc_len(&u->exp)) return seterr(E_INVALID, op);
  int code = gtep(u, node)->code;
  return code == ND_VAR || code == ND_SYSVAR ? 1 : 0;
}

}  // namespace

int getseq_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  if (ins->op1 == 0 || ins->op2 == 0) return seterr(E_INVALID, "Getseq");
  int32_t count = 0;
  int rc = calint(u, ins->op1, &count);
  if (rc < 0) return rc;
  char name[5];
  rc = raw_channel(u, ins, true, name, "Getseq");
  if (rc < 0) return rc;
  bool eof = false;
  std::vector<uint8_t> buf;
  int steps = gc_len(&u->exp);
  for (int node = ins->op2; node != 0 && count > 0; node = gtep(u, node)->next) {
    rc = is_var(u, node, "Getseq");
    if (rc < 0) return rc;
    if (rc == 0 || steps-- < 0) return seterr(E_INVALID, "Getseq");
    ElemRange r{};
    rc = exe_elems(u, node, 0, &r);
    if (rc < 0) return rc;
    for (int k = 0; k < r.count && count > 0; k++, count--) {
      exe_elem_at(&r, k);
      rc = get_elem(name, &r, buf, &eof);
      if (rc < 0) return rc;
    }
  }
  rc = chn_set_fstat(eof ? 1 : 0);
  return rc < 0 ? rc : ins->next;
}

int putseq_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  if (ins->op1 == 0) return seterr(E_INVALID, "Putseq");
  EvalTemp n;
  int rc = calchk(&n.v, u, ins->op1);
  if (rc < 0) return rc;
  if (n.v.type != VT_INT) return seterr(E_TYPE, "");
  int32_t count = n.v.integer;
  if (ins->op2 == 0) return seterr(E_INVALID, "putseq_i");
  char name[5];
  rc = raw_channel(u, ins, false, name, "putseq_i");
  if (rc < 0) return rc;
  int steps = gc_len(&u->exp);
  for (int node = ins->op2; node != 0 && count > 0; node = gtep(u, node)->next) {
    rc = is_var(u, node, "putseq_i");
    if (rc < 0) return rc;
    if (steps-- < 0) return seterr(E_INVALID, "putseq_i");
    if (rc == 0) {
      EvalTemp t;
      rc = calchk(&t.v, u, node);
      if (rc < 0) return rc;
      rc = put_expr(name, &t.v);
      if (rc < 0) return rc;
      count--;
      continue;
    }
    ElemRange r{};
    rc = exe_elems(u, node, 0, &r);
    if (rc < 0) return rc;
    for (int k = 0; k < r.count && count > 0; k++, count--) {
      exe_elem_at(&r, k);
      EvalTemp t;
      rc = ld_var(r.d, r.idx, r.n, &t.v);
      if (rc < 0) return rc;
      rc = r.d->type != 0 ? put_value(name, &t.v, r.d->type, r.d->sizecode) : put_expr(name, &t.v);
      if (rc < 0) return rc;
    }
  }
  return ins->next;
}

}  // namespace tmr
