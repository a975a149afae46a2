// post_pass_scan.cpp - the scan of the post-parse pass.
//
// Before the scan proper, the tree is read once as the parser left it:
//   parent   for every instruction of a branch body (the chain from op 2 of
//            an If, Elsif, Else or When), the If or Case that owns the
//            branch;
//   cont     for every If and Case, where it continues: an If at the first
//            instruction of its next chain that is neither Elsif nor Else,
//            a Case at its next word; when that is 0 (the construct ends a
//            branch of an enclosing construct), the enclosing construct's
//            continuation, so that the last statement of a branch never
//            stops the process.
// The scan then runs over the instructions in index order with a running
// displacement:
//   code 0 with a next word   removed (its shift is the instruction after it)
//   For, SQL For, While       partner: the matching Next or Wend, walking the
//                             next words and counting nested loops
//   If                        the continuation linked after the last
//                             instruction of each branch
//   Case                      next := its first When; the continuation
//                             linked after each When's body and after the
//                             last When
//   Goto, Gosub, Onerrgo, Resume, Onintgo with a label and without From
//                             partner: the label's instruction (error 39
//                             when the unit does not define it)
//   Call naming a label by identifier, without From
//                             error 39 when the unit does not define it
//   Subprog, Storpro, Funprog the parameter declarations that follow it
//                             hang in its op 3; its next is the first
//                             instruction after them
// Linking "after the last instruction" stops early when the chain already
// reaches the continuation: a nested construct that ends the branch has
// linked its own ends there.
//
// NOTES
// - Every walk checks each index against the instruction count and stops
//   after as many steps as there are instructions (error 26 "ins_pass").
#include <cstring>

#include "core/mem/mem.h"
#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/post_pass_internal.h"
#include "lang/parse/parse.h"

namespace tmr {

namespace {

// Kinds of parameter declarations (op 2 of a declaration instruction).
constexpr int kParamVariable = 102;
constexpr int kParamValue = 103;
constexpr int kParamConst = 104;

bool is_decl(int code) {
  switch (code) {
    case ST_INTEGER: case ST_DOUBLE: case ST_CHAR: case ST_SHORTINT:
    case ST_LIBELLE: case ST_DATE: case ST_TIMEVAL: case ST_DECIMAL:
    case ST_FLOAT: case ST_BLBFILE: case ST_CLBFILE: case ST_SCHAR:
      return true;
    default:
      return false;
  }
}

bool is_param(const InstrRec* x) {
  return is_decl(x->opcode) &&
         (x->op2 == kParamVariable || x->op2 == kParamValue || x->op2 == kParamConst);
}

bool is_alternative(int code) { return code == ST_ELSIF || code == ST_ELSE; }

bool opens_loop(int code) {
  return code == ST_FOR || code == ST_WHILE || code == ST_REPEAT || code == ST_SQL;
}

bool closes_loop(int code) { return code == ST_NEXT || code == ST_WEND || code == ST_UNTIL; }

// The next word of instruction i, checked: 0 or an instruction of the pass.
int next_of(const PassState& s, int i) {
  int nx = pass_ins(s, i)->next;
  if (nx != 0 && !pass_in(s, nx)) return pass_bad();
  return nx;
}

// Walks a chain from `head`: calls f(j) for each instruction j until f
// returns non-zero (the result is then f's) or the chain ends (0).
template <typename F>
int walk(const PassState& s, int head, F f) {
  if (head != 0 && !pass_in(s, head)) return pass_bad();
  int steps = 0;
  for (int j = head; j != 0;) {
    if (++steps > s.n) return pass_bad();
    int rc = f(j);
    if (rc != 0) return rc;
    j = next_of(s, j);
    if (j < 0) return j;
  }
  return 0;
}

// Records `owner` as the parent of every instruction of the branch body
// that starts at `head`.
int mark_body(PassState& s, int head, int owner) {
  return walk(s, head, [&](int j) {
    if (s.parent[j] == 0) s.parent[j] = owner;
    return 0;
  });
}

// Calls f(m) for the If at p and each Elsif and Else of its chain.
template <typename F>
int each_alternative(const PassState& s, int p, F f) {
  int steps = 0;
  for (int m = p; m != 0 && (m == p || is_alternative(pass_ins(s, m)->opcode));) {
    if (++steps > s.n) return pass_bad();
    int rc = f(m);
    if (rc < 0) return rc;
    m = next_of(s, m);
    if (m < 0) return m;
  }
  return 0;
}

// The continuation of the If at p as the parser left it: the first
// instruction of its chain that is neither Elsif nor Else (0 when none).
int if_cont(const PassState& s, int p) {
  int found = 0;
  int rc = walk(s, next_of(s, p), [&](int j) {
    if (is_alternative(pass_ins(s, j)->opcode)) return 0;
    found = j;
    return 1;
  });
  return rc < 0 ? rc : found;
}

// Reads the branch structure: parents, then the continuations of every If
// and Case (the enclosing construct's when the construct ends a branch).
int read_structure(PassState& s) {
  for (int p = s.first; p <= s.n; ++p) {
    const InstrRec* x = pass_ins(s, p);
    int rc = 0;
    if (x->opcode == ST_IF) {
      rc = each_alternative(s, p, [&](int m) { return mark_body(s, pass_ins(s, m)->op2, p); });
      if (rc >= 0) rc = s.cont[p] = if_cont(s, p);
    } else if (x->opcode == ST_CASE) {
      rc = walk(s, x->op3, [&](int w) { return mark_body(s, pass_ins(s, w)->op2, p); });
      if (rc >= 0) rc = s.cont[p] = next_of(s, p);
    }
    if (rc < 0) return rc;
  }
  for (int p = s.first; p <= s.n; ++p) {
    int code = pass_ins(s, p)->opcode;
    if (code != ST_IF && code != ST_CASE) continue;
    int steps = 0;
    for (int q = p; s.cont[p] == 0 && s.parent[q] != 0; q = s.parent[q]) {
      if (++steps > s.n) return pass_bad();
      s.cont[p] = s.cont[s.parent[q]];
    }
  }
  return 0;
}

// Links `c` after the last instruction of the chain from `head`, unless
// the chain already reaches c.
int link_end(const PassState& s, int head, int c) {
  if (head == 0 || c == 0) return 0;
  int rc = walk(s, head, [&](int j) {
    InstrRec* x = pass_ins(s, j);
    if (x->next == c) return 1;
    if (x->next == 0) {
      x->next = static_cast<uint16_t>(c);
      return 1;
    }
    return 0;
  });
  return rc < 0 ? rc : 0;
}

int link_if(const PassState& s, int p) {
  int c = s.cont[p];
  return each_alternative(s, p, [&](int m) { return link_end(s, pass_ins(s, m)->op2, c); });
}

int link_case(const PassState& s, int p) {
  int c = s.cont[p];
  InstrRec* x = pass_ins(s, p);
  x->next = x->op3;
  int rc = walk(s, x->op3, [&](int w) { return link_end(s, pass_ins(s, w)->op2, c); });
  if (rc < 0) return rc;
  return link_end(s, p, c);
}

// The matching end (Next for a For, Wend for a While) of the loop at i.
int loop_partner(PassState& s, int i, int end) {
  int depth = 0;
  int found = 0;
  int rc = walk(s, next_of(s, i), [&](int j) {
    int code = pass_ins(s, j)->opcode;
    if (opens_loop(code)) {
      ++depth;
    } else if (code == end && depth == 0) {
      found = j;
      return 1;
    } else if (closes_loop(code)) {
      --depth;
    }
    return 0;
  });
  if (rc < 0) return rc;
  if (found == 0) return pass_bad();
  s.partner[i] = found;
  s.partner[found] = i;
  return 0;
}

// The instruction of the first label named `name` whose instruction is
// `min` or above (and within the pass); 0 when none.
int find_label(const PassState& s, int name, int min) {
  for (int k = 1; k <= s.u->lab.count; ++k) {
    const auto* l = static_cast<const LabelRec*>(gc_item(&s.u->lab, k));
    if (l->name == name && l->ins >= min && l->ins <= s.n) return l->ins;
  }
  return 0;
}

// Error 39 for the jump at i naming `name`, with i's position as the
// current statement position.
int no_label(const PassState& s, int i, int name) {
  const CodeUnit* u = s.u;
  if (i <= u->ist.count && u->ist.buf != nullptr) {
    stmt_setpos(gtist(u, i)->line, gtist(u, i)->col);
  } else {
    stmt_setpos(0, 0);
  }
  char text[256] = "";
  if (name > 0 && name < u->ide.count && u->ide.buf != nullptr) {
    const char* p = static_cast<const char*>(gc_item(&u->ide, name));
    size_t room = static_cast<size_t>(u->ide.count - name + 1);
    size_t len = strnlen(p, room < sizeof text ? room : sizeof text - 1);
    std::memcpy(text, p, len);
    text[len] = '\0';
  }
  return seterr(E_NOLABEL, text);
}

int jump_partner(PassState& s, int i) {
  const InstrRec* x = pass_ins(s, i);
  if (x->op2 != 0) return 0;  // From a process: resolved at run time
  int target = find_label(s, x->op1, s.first);
  if (target == 0) return no_label(s, i, x->op1);
  s.partner[i] = target;
  return 0;
}

int check_call(const PassState& s, int i) {
  const InstrRec* x = pass_ins(s, i);
  // Flag 2 (With): op 1 is a name expression, not a label.
  if (x->op2 != 0 || (x->variant & 2) != 0) return 0;
  return find_label(s, x->op1, 1) != 0 ? 0 : no_label(s, i, x->op1);
}

// Hangs the parameter declarations that follow the subprogram at i (empty
// statements between them skipped) in its op 3.
int hang_params(const PassState& s, int i) {
  InstrRec* x = pass_ins(s, i);
  int first_taken = 0;
  int last_taken = 0;
  int stop = 0;
  int rc = walk(s, next_of(s, i), [&](int j) {
    const InstrRec* y = pass_ins(s, j);
    if (y->opcode == kOpEmpty) return 0;
    if (!is_param(y)) {
      stop = j;
      return 1;
    }
    if (first_taken == 0) first_taken = j;
    last_taken = j;
    return 0;
  });
  if (rc < 0) return rc;
  if (last_taken != 0) {
    x->op3 = static_cast<uint16_t>(first_taken);
    pass_ins(s, last_taken)->next = 0;
  }
  x->next = static_cast<uint16_t>(stop);
  return 0;
}

int scan_one(PassState& s, int i) {
  const InstrRec* x = pass_ins(s, i);
  switch (x->opcode) {
    case ST_FOR:
    case ST_SQL:
      return loop_partner(s, i, ST_NEXT);
    case ST_WHILE:
      return loop_partner(s, i, ST_WEND);
    case ST_IF:
      return link_if(s, i);
    case ST_CASE:
      return link_case(s, i);
    case ST_GOTO:
    case ST_GOSUB:
      return jump_partner(s, i);
    case ST_ONERRGO:
    case ST_RESUME:
    case ST_ONINTGO:
      return x->op1 == 0 ? 0 : jump_partner(s, i);
    case ST_CALL:
      return check_call(s, i);
    case ST_SUBPROG:
    case ST_STORPRO:
    case ST_FUNPROG:
      return hang_params(s, i);
    default:
      return 0;
  }
}

}  // namespace

int pass_bad() { return seterr(E_INVALID, "ins_pass"); }

int pass_scan(PassState& s) {
  int rc = read_structure(s);
  if (rc < 0) return rc;
  int disp = 0;
  for (int i = s.first; i <= s.n; ++i) {
    const InstrRec* x = pass_ins(s, i);
    if (x->opcode == kOpEmpty && x->next != 0) {
      if (!pass_in(s, x->next)) return pass_bad();
      s.removed[i] = 1;
      s.shift[i] = x->next;
      --disp;
      ++s.removed_count;
      continue;
    }
    rc = scan_one(s, i);
    if (rc < 0) return rc;
    s.shift[i] = disp;
  }
  for (int i = s.first; i <= s.n; ++i) s.snext[i] = pass_ins(s, i)->next;
  return 0;
}

}  // namespace tmr
