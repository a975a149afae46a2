// exec_loop_error.cpp - the error branch, the error report with the source
// line of the failure, instruction positions and the errp built-in.
//
// A handler that keeps failing (kErrBranchMax branches in a row without a
// successful Resume) has its error reported instead of being entered once
// more, so that a handler which always fails - or which cannot leave by
// Return - ends the run with its error rather than filling the Gosub stack
// or running for ever.
#include <cstdio>
#include <cstring>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "core/text/text.h"
#include "lang/exec/control_flow.h"
#include "lang/eval/eval.h"
#include "lang/builtins/builtins.h"
#include "lang/exec/exec_loop.h"

namespace tmr {

namespace {

constexpr char kSrcHeader[] = "#<TmrT";

// Appends line `want` of the open source (counting after a "#<TmrT"
// header line) to the error line.
void append_line(int slot, int want) {
  char buf[kErrLineLen + 1];
  int line = 0;
  bool first = true;
  for (;;) {
    int count = 0;
    int r = tmf_uget(slot, buf, '\n', kErrLineLen, &count);
    if (r <= 0 && count == 0) return;
    const bool header = first && std::strncmp(buf, kSrcHeader, sizeof kSrcHeader - 1) == 0;
    first = false;
    if (header || ++line < want) continue;
    if (count > 0 && buf[count - 1] == '\r') buf[count - 1] = '\0';
    const char* p = buf;
    while (*p == ' ' || *p == '\t') ++p;
    size_t used = std::strlen(exec_state.err_line);
    cpyn(exec_state.err_line + used, p, sizeof exec_state.err_line - used);
    return;
  }
}

}  // namespace

void ins_pos(const CodeUnit* u, int i, int* line, int* second) {
  int l = 0, s = 0;
  if (u != nullptr && i >= 1 && i <= gc_len(&u->ins) && u->ist.buf != nullptr &&
      i <= gc_len(&u->ist)) {
    const SrcPos* p = gtist(u, i);
    l = p->line - gtist(u, 0)->line;
    s = p->col;
  }
  if (line != nullptr) *line = l;
  if (second != nullptr) *second = s;
}

int err_brn(CodeUnit* u, int i, int n, int report) {
  ExecState& st = exec_state;
  if (st.err_line[0] == '\0') {
    ins_pos(u, i, &st.err_lineno, nullptr);
    cpyn(st.err_proc, u->name, sizeof st.err_proc);
  }
  if (st.onerr_lab[0] == '\0' || st.run.err_branches >= kErrBranchMax) return err_rep(u, n, report);
  int r = goto_lab(u, st.onerr_proc, st.onerr_lab, 0, -i);
  if (r < 0) return err_rep(u, -r, report);
  ++st.run.err_branches;
  st.err_line[0] = '\0';
  return r;
}

int err_rep(CodeUnit* u, int n, int report) {
  const ExecTables& t = exec_tables();
  if (t.trs_open != nullptr && t.trs_open() != 0 && t.trs_rol != nullptr) {
    t.trs_rol(report == 0 ? 1 : 0);
    set_err_last(static_cast<int16_t>(n));
  }
  err_src(u);
  if (report != 0) aff_err(n);
  return -n;
}

void err_src(CodeUnit* u) {
  ExecState& st = exec_state;
  if (st.err_line[0] != '\0' || u == nullptr) return;
  std::snprintf(st.err_line, sizeof st.err_line, "%.*s(%d) : ", kErrLineLen - 20, u->name, st.err_lineno);
  int16_t saved = err_last();
  // The source file: TRT/<name without suffix>.src.
  char base[sizeof u->name];
  cpyn(base, u->name, sizeof base);
  char* dollar = std::strrchr(base, '$');
  if (dollar != nullptr) *dollar = '\0';
  FileRef ref;
  int slot = fn_build(ref, "TRT", base, "src", "", "", nullptr) < 0 ? -1 : tmf_open(tmg_dzone(), ref, "r");
  if (slot > 0) {
    append_line(slot, st.err_lineno);
    tmf_close(slot);
  }
  // A missing source is no error of its own: the failure being reported
  // stays the last one.
  set_err_last(saved);
}

void aff_err(int n) {
  const ExecClient& c = exec_client();
  if (c.cli_err != nullptr) {
    c.cli_err(n);
  } else {
    raz_err();
  }
  ExecState& st = exec_state;
  if (st.err_line[0] != '\0') {
    if (c.cli_errtxt != nullptr) c.cli_errtxt(st.err_line);
    st.err_line[0] = '\0';
  }
}

int errp_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  int r = val_text(v, kProcLen);
  if (r < 0) return r;
  r = wst_seta(v->text, exec_state.err_proc, 0);
  if (r < 0) return r;
  v->type = VT_LONGTEXT;
  return 0;
}

int errp_u(char16_t* out, int cap) { return atostu(out, exec_state.err_proc, cap); }

int errm_u(char16_t* out, int cap) {
  if (cap < 1) return 0;
  char text[256];
  errtxt(text);
  // The line is UTF-8 (message texts, a UCS-2 name written as UTF-8),
  // decoded a character at a time; a byte that starts no sequence (an 8-bit
  // name) stands for itself. The error being reported stays the one
  // recorded.
  const int16_t last = err_last();
  const int32_t first = err_first();
  const int len = static_cast<int>(std::strlen(text));
  bool bad = false;
  int n = 0;
  for (int pos = 0; n < cap - 1 && pos < len;) {
    char16_t c = 0;
    int k = u8getn(&c, text + pos, len - pos);
    if (k < 0) {
      bad = true;
      c = static_cast<unsigned char>(text[pos]);
      k = 1;
    }
    out[n++] = c;
    pos += k;
  }
  out[n] = 0;
  if (bad) {
    if (first == 0) raz_err();
    else set_err_last(last);
  }
  return n;
}

// errl: the source line kept with the last reported error.
int errl_f(TypedValue* v, CodeUnit*, const ExprNode*) {
  return val_setint(v, exec_state.err_lineno);
}

}  // namespace tmr
