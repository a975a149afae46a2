// seq_channel_exec_text.cpp - records of text fields: Rdseq and Wrseq;
// the element ranges of variable references.
//
// NOTES
// - A field read into a large text (381) is limited to kFieldMax
//   characters, however large the variable's field, so that one read never
//   asks for more than a few megabytes.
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

constexpr int kFieldMax = 1 << 20;  // characters of one field at most
constexpr int kFieldDefault = 255;

// Characters a field read into the variable's elements may hold.
int field_width(const VarDesc* d) {
  // Fixed texts use their size code as the width; other non-text types get kFieldDefault.
  switch (d->type) {
    case VT_TEXT8:
    case VT_TEXTZ:
    case VT_TEXT16:
      return d->sizecode;
    case VT_LONGTEXT: {
      // A large text's width is its stored size less 6 bytes, at 2 bytes a character, kept within
      // 1..kFieldMax: a stored size of 206 gives 100.
      int chars = (valsiz(VT_LONGTEXT, d->sizecode) - 6) / 2;
      return chars < 1 ? 1 : chars > kFieldMax ? kFieldMax : chars;
    }
    default:
      return kFieldDefault;
  }
}

// Stores the text v into the element, converted to the element's kind.
int store_text(ElemRange* r, TypedValue* v) {
  // A variable of type 0 keeps the long text as it is; any other variable gets the text converted
  // to the kind typconv gives for its type.
  int t = r->d->type != 0 ? typconv(r->d->type) : VT_LONGTEXT;
  if (t < 0) return t;
  if (t != VT_LONGTEXT) {
    int rc = rsconv(v, t);
    if (rc < 0) return rc;
  }
  return st_var(r->d, r->idx, r->n, v);
}

}  // namespace

int exe_elems(CodeUnit* u, int node, int type, ElemRange* r) {
  int clarg = 0, ref = 0;
  // ev_vref writes the indexes given into r->idx and returns how many were written.
  int given = ev_vref(u, node, &clarg, &ref, r->idx);
  if (given < 0) return given;
  int rc = res_vref(u, clarg, ref, &r->d, type);
  if (rc < 0) return rc;
  int nd = r->d->ndims;
  r->n = nd;
  r->count = 1;
  if (given == nd) return 0;
  // Only a full index list or one index short is accepted; any other count is E_NINDEX, named by
  // the variable.
  if (given != nd - 1) return err_vref(u, clarg, ref, E_NINDEX);
  int32_t sizes[kVarMaxDims], lowers[kVarMaxDims];
  rc = give_vrange(r->d, sizes, lowers, kVarMaxDims);
  if (rc < 0) return rc;
  // The missing last index starts at the dimension's lower bound, and count is that dimension's
  // size: for B(2) of a two-dimensional B, idx becomes {2, lower} with count elements.
  r->idx[nd - 1] = static_cast<int16_t>(lowers[nd - 1]);
  r->count = sizes[nd - 1];
  return 0;
}

void exe_elem_at(ElemRange* r, int k) {
  // The last index moves by one for each k after the first, so callers must visit k in order from
  // 0.
  if (k > 0) r->idx[r->n - 1] = static_cast<int16_t>(r->idx[r->n - 1] + 1);
}

int rdseq_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  if (ins->op2 == 0) return seterr(E_INVALID, "rdseq_i");
  char name[5];
  int rc = exe_chan_name(u, ins->op3, name, "rdseq_i");
  if (rc < 0) return rc;
  if (rc == 0) std::strcpy(name, chn_dft_read());
  if (chn_find(name) == nullptr) return -E_CHANNEL;
  bool done = false, eof = false;
  std::vector<char16_t> buf;
  // The walk is limited to the pool's node count, so a chain of next links that loops ends in an
  // error.
  int steps = gc_len(&u->exp);
  for (int node = ins->op2; node != 0; node = gtep(u, node)->next) {
    if (node < 1 || node > gc_len(&u->exp) || steps-- < 0) return seterr(E_INVALID, "rdseq_i");
    int code = gtep(u, node)->code;
    if (code != ND_VAR && code != ND_SYSVAR) return seterr(E_INVALID, "rdseq_i");
    ElemRange r{};
    rc = exe_elems(u, node, VT_TEXT16, &r);
    if (rc < 0) return rc;
    int width = field_width(r.d);
    // One slot more than the width for the terminator that rd_field writes after the characters.
    buf.resize(static_cast<size_t>(width) + 1);
    for (int k = 0; k < r.count; k++) {
      exe_elem_at(&r, k);
      buf[0] = u'\0';
      if (!done) {
        int recend = 0;
        rc = rd_field(name, buf.data(), width, &recend);
        if (rc < 0) return rc;
        if (rc == 0) eof = true;
        // Once the record or the file has ended, no more fields are read and the remaining
        // elements receive empty text.
        done = eof || recend != 0;
      }
      EvalTemp t;
      // A text sized to the width is made and then filled from buf as a long text.
      rc = val_text(&t.v, width);
      if (rc < 0) return rc;
      t.v.type = VT_LONGTEXT;
      rc = wst_set(t.v.text, buf.data());
      if (rc < 0) return rc;
      rc = store_text(&r, &t.v);
      if (rc < 0) return rc;
    }
  }
  // The file status is set to 1 only when a read reached the end of the file.
  rc = chn_set_fstat(eof ? 1 : 0);
  return rc < 0 ? rc : ins->next;
}

int wrseq_i(CodeUnit* u, int i) {
  const InstrRec* ins = gtins(u, i);
  if (ins->op2 == 0) return seterr(E_INVALID, "wrseq_i");
  char name[5];
  int rc = exe_chan_name(u, ins->op3, name, "wrseq_i");
  if (rc < 0) return rc;
  if (rc == 0) std::strcpy(name, chn_dft_write());
  if (chn_find(name) == nullptr) return -E_CHANNEL;
  bool wrote = false, last_empty = false;
  int items = 0;
  int steps = gc_len(&u->exp);
  for (int node = ins->op2; node != 0; node = gtep(u, node)->next) {
    if (node < 1 || node > gc_len(&u->exp) || steps-- < 0) return seterr(E_INVALID, "wrseq_i");
    items++;
    // An empty item (node code 0) writes nothing, not even a separator, but it is counted and it
    // decides how the record ends.
    last_empty = gtep(u, node)->code == 0;
    if (last_empty) continue;
    EvalTemp t;
    rc = calchk(&t.v, u, node);
    if (rc < 0) return rc;
    if (t.v.type != VT_LONGTEXT) {
      rc = valstr(&t.v);
      if (rc < 0) return rc;
    }
    // The field separator goes only between written values, never before the first one.
    if (wrote) {
      rc = wr_fldsep(name);
      if (rc < 0) return rc;
    }
    rc = t.v.text != nullptr ? wr_text(name, t.v.text->text, t.v.text->len) : 0;
    if (rc < 0) return rc;
    wrote = true;
  }
  // A list ending in an empty item ends with a field separator instead of the record separator,
  // leaving the record open; a lone empty item still ends the record.
  if (!last_empty || items == 1)
    rc = wr_recend(name);
  else if (wrote)
    rc = wr_fldsep(name);
  return rc < 0 ? rc : ins->next;
}

}  // namespace tmr
