// unit_assembler.h - a small assembler of compiled units, for tests only.
//
// Until the process compiler exists, the runtime's tests build their
// processes with this assembler: expression nodes and instructions are
// appended to a CodeUnit (core/units/code_unit.h) with the shapes the compiler
// gives them (lang/exec/control_flow.h, lang/exec/assign.h), structured blocks are
// linked the way the compiler links them (If/Elsif/Else/Endif,
// While/Wend, Repeat/Until, For/Next, Case/When/Endcase, Break), labels go
// to the label pool and every instruction gets a source line. A finished
// unit runs in the execution loop as it is, or is written as a compiled
// file TRT/NAME.tmr (with its source TRT/NAME.src when given) for tests
// that start the runtime itself.
//
// Linking: each instruction's `next` is the instruction emitted after it,
// unless a block says otherwise. A block records the words that wait for
// "the next instruction emitted" (a branch's first instruction, the
// instruction after a loop...) and fills them when it comes; words still
// waiting at finish() become 0 (stop).
//
// Also here, for tests of the loop:
//   AsmProcs   a registry of assembled processes by name, installed as the
//              loop's process loader (lang/exec/exec_loop.h ExecLoader), counting
//              uses as the process cache does.
//
// NOTES
// Header-only and included only by tests: it is never compiled into the
// library. Misuse (an unknown label, an unbalanced block) fails the test
// that made it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "core/units/units.h"
#include "core/values/values.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "lang/eval/eval.h"
#include "lang/exec/exec.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "tests/support/test_support.h"
#include "tests/support/zone_unit.h"

namespace tmr {

class UnitAssembler {
 public:
  // A unit of type 't' named `name`, in a new zone of its own, with the
  // predefined identifiers and class references of a compile context.
  explicit UnitAssembler(const char* name = "TEST") {
    u_ = testkit::zone_unit();
    EXPECT_NE(u_, nullptr);
    u_->type = 't';
    std::snprintf(u_->name, sizeof u_->name, "%s", name);
    static const char kLetters[16] = {'V', 0, 'S', 0, 'C', 0, 0, 0,
                                      'M', 0, 'F', 0, 'G', 0, 'L', 0};
    EXPECT_EQ(1, gc_add(&u_->ide, kLetters, 16));
    static const uint16_t kRefs[8][2] = {{1, 0}, {5, 0},  {7, 0}, {13, 0},
                                         {9, 0}, {11, 0}, {3, 0}, {15, 0}};
    for (auto& r : kRefs) {
      ClassRef c = {r[0], r[1]};
      gc_add(&u_->cla, &c, 1);
    }
  }
  UnitAssembler(const UnitAssembler&) = delete;
  UnitAssembler& operator=(const UnitAssembler&) = delete;
  ~UnitAssembler() {
    if (u_ != nullptr && tmg_index(u_->zone) != 0) tmg_free(u_->zone);
  }

  CodeUnit* unit() { return u_; }
  // Gives the unit (and its zone) to the caller.
  CodeUnit* take() {
    CodeUnit* u = u_;
    u_ = nullptr;
    return u;
  }

  // ---- expression nodes ----

  int node(int code, int oper = 0, int first = 0, int second = 0, int vtype = 0) {
    int r = newep(u_, code, oper, first, second, vtype, 0);
    EXPECT_GT(r, 0);
    return r;
  }
  int integer(int32_t v) { return node(302, stfint(u_, v)); }
  int decimal(const char* text) {
    Decimal d;
    EXPECT_EQ(0, dcbasc(&d, text));
    return node(303, stfdcb(u_, &d));
  }
  int text(const char* s) {
    std::u16string w(s, s + std::strlen(s));
    return node(306, stfstu(u_, w.c_str()));
  }
  int date(int y, int m, int d) {
    DateNum n = 0;
    EXPECT_EQ(0, ymd_date(&n, y, m, d, 0));
    return node(307, stfint(u_, n));
  }
  // Identifier offset of `name` in the identifier pool.
  int ide(const char* name) {
    int r = stfide(u_, name);
    EXPECT_GT(r, 0);
    return r;
  }
  // A class reference: a kind letter (`letter` not 0, with an optional
  // class name) or a class name alone.
  int clref(char letter, const char* name = nullptr) {
    ClassRef c{};
    if (letter != 0) {
      static const char kOrder[] = "VSC MFGL";
      const char* p = std::strchr(kOrder, letter);
      EXPECT_NE(p, nullptr);
      c.first = static_cast<uint16_t>(2 * (p - kOrder) + 1);
      c.second = name != nullptr ? static_cast<uint16_t>(ide(name)) : 0;
    } else {
      c.first = static_cast<uint16_t>(ide(name));
    }
    int r = stfcla(u_, &c);
    EXPECT_GT(r, 0);
    return r;
  }
  // A variable reference: NAME (null: the class alone), optionally
  // qualified by class reference `cla`. Returns its number.
  int vref(int cla, const char* name) {
    VarRef r{static_cast<uint16_t>(cla), static_cast<uint16_t>(name != nullptr ? ide(name) : 0),
             0, nullptr};
    int ref = stfcid(u_, &r);
    EXPECT_GT(ref, 0);
    return ref;
  }
  // Variable node 309: NAME(i1, ...) with index nodes, optionally
  // qualified by class reference `cla`.
  int var(const char* name, std::initializer_list<int> idx = {}, int cla = 0) {
    VarRef r{static_cast<uint16_t>(cla), static_cast<uint16_t>(ide(name)), 0, nullptr};
    int ref = stfcid(u_, &r);
    EXPECT_GT(ref, 0);
    return node(309, ref, chain(idx));
  }
  // Sets the upper-bound chain (second argument) of a variable node; a 0
  // in `bounds` stands for "no bound" (a node of code 0).
  int bounds(int var_node, std::initializer_list<int> b) {
    std::vector<int> nodes;
    for (int n : b) nodes.push_back(n != 0 ? n : node(0));
    upepta(u_, var_node, link(nodes));
    return var_node;
  }
  // Length expression of a declared text or binary variable.
  int length(int var_node, int len_node) {
    upetyp(u_, var_node, len_node);
    return var_node;
  }
  int op(int code, int a, int b = 0) { return node(code, 0, a, b); }
  // Links the nodes by their next word; returns the first (0 for none).
  int chain(std::initializer_list<int> nodes) { return link(std::vector<int>(nodes)); }
  int link(const std::vector<int>& nodes) {
    for (size_t k = 0; k + 1 < nodes.size(); ++k) gtep(u_, nodes[k])->next = static_cast<uint16_t>(nodes[k + 1]);
    return nodes.empty() ? 0 : nodes.front();
  }

  // ---- instructions ----

  // Source line of the instructions emitted from now on (each following
  // instruction takes the next line when not set again).
  void line(int n) { line_ = n; }
  // Header lines of the unit's file (the first word of position entry 0).
  void header_lines(int n) { hdr_ = n; }

  // Appends an instruction; the words waiting for the next instruction
  // receive its index, and then its own `next` waits.
  int ins(int opcode, int variant = 0, int op1 = 0, int op2 = 0, int op3 = 0) {
    int i = raw(opcode, variant, op1, op2, op3);
    resolve(i);
    wait(i, kNext);
    return i;
  }
  InstrRec& at(int i) { return *gtins(u_, i); }
  int here() const { return gc_len(&u_->ins) + 1; }

  // A label: its own instruction (254) and a label-pool entry.
  int label(const char* name) {
    int id = ide(name);
    int i = ins(kOpLabel, 0, id);
    LabelRec l = {static_cast<uint16_t>(id), static_cast<uint16_t>(i)};
    EXPECT_GT(gc_add(&u_->lab, &l, 1), 0);
    labels_[name] = i;
    return i;
  }

  // Assignments and declarations.
  int assign(int var_node, int value, int op = 0) { return ins(kOpAssign, op, var_node, value); }
  int assign_class(int dst_clref, int src_clref) { return ins(kOpAssign, 1, dst_clref, src_clref); }
  int decl(int stmt, int type, std::initializer_list<int> vars, int scope = 0, int check = 0) {
    return ins(stmt, type, check, scope, chain(vars));
  }

  // Branches.
  int go_to(const char* label) { return fix_label(ins(ST_GOTO), label); }
  int go_to_from(const char* label, int proc) { return ins(ST_GOTO, 0, ide(label), proc); }
  int gosub(const char* label, int proc = 0) {
    int i = ins(ST_GOSUB, 0, ide(label), proc);
    return proc != 0 ? i : fix_label(i, label);
  }
  int ret() { return ins(ST_RETURN); }
  int end(int result = 0) { return ins(ST_END, 0, result); }
  int onerrgo(const char* label, int proc = 0) { return ins(ST_ONERRGO, 0, ide(label), proc); }
  int onintgo(const char* label, int proc = 0) { return ins(ST_ONINTGO, 0, ide(label), proc); }
  int resume(const char* label = nullptr, int proc = 0) {
    return ins(ST_RESUME, 0, label != nullptr ? ide(label) : 0, proc);
  }

  // If cond ... [Elsif cond ...] [Else ...] Endif
  int if_(int cond) {
    int i = ins(ST_IF, 0, cond);
    open_head(kIf, i);
    return i;
  }
  int elsif(int cond) { return next_head(ST_ELSIF, cond); }
  int else_() { return next_head(ST_ELSE, 0); }
  int endif() { return close_heads(kIf, ST_ENDIF); }

  // Case value  When v1, v2 ...  [When (no values) ...]  Endcase
  int case_(int value) {
    int i = ins(ST_CASE, 0, value);
    Block b(kCase, i);
    b.head = 0;  // no When yet: the Case's next waits for the first
    blocks_.push_back(b);
    return i;
  }
  int when(std::initializer_list<int> values) {
    Block& b = top(kCase);
    if (b.head != 0) {
      move_waits(b.ends);
      int i = raw(ST_WHEN, 0, chain(values));
      at(b.head).next = static_cast<uint16_t>(i);
      b.head = i;
      wait(i, kOp2);
      return i;
    }
    int i = ins(ST_WHEN, 0, chain(values));
    waits_.clear();
    b.head = i;
    wait(i, kOp2);
    return i;
  }
  int endcase() {
    Block b = top(kCase);
    blocks_.pop_back();
    if (b.head != 0) move_waits(b.ends);
    int i = raw(ST_ENDCASE);
    if (b.head != 0) {
      at(b.head).next = static_cast<uint16_t>(i);
    } else {
      at(b.start).next = static_cast<uint16_t>(i);
      waits_.clear();
    }
    fill(b.ends, i);
    resolve(i);
    wait(i, kNext);
    return i;
  }

  // While cond ... Wend
  int while_(int cond) {
    int i = ins(ST_WHILE, 0, cond);
    blocks_.push_back(Block(kLoop, i));
    return i;
  }
  int wend() {
    Block b = top(kLoop);
    blocks_.pop_back();
    int i = ins(ST_WEND, 0, 0, 0, b.start);
    close_loop(b, i);
    wait(b.start, kOp2);
    return i;
  }

  // Repeat ... Until cond
  int repeat() {
    int i = ins(ST_REPEAT);
    blocks_.push_back(Block(kLoop, i));
    return i;
  }
  int until(int cond) {
    Block b = top(kLoop);
    blocks_.pop_back();
    int i = ins(ST_UNTIL, 0, cond, 0, b.start);
    close_loop(b, i);
    return i;
  }

  // For var = start To limit [Step step] ... Next (variant 1), and
  // For var = v1, v2 ... Next (variant 2).
  int for_(int var_node, int start, int limit, int step = 0) {
    std::vector<int> l = {start, limit};
    if (step != 0) l.push_back(step);
    int i = ins(ST_FOR, 1, var_node, 0, link(l));
    blocks_.push_back(Block(kLoop, i));
    return i;
  }
  int for_list(int var_node, std::initializer_list<int> values) {
    int i = ins(ST_FOR, 2, var_node, 0, chain(values));
    blocks_.push_back(Block(kLoop, i));
    return i;
  }
  int next() {
    Block b = top(kLoop);
    blocks_.pop_back();
    int i = ins(ST_NEXT);
    int body = at(b.start).next;  // the body's first instruction (or this Next)
    at(i).op3 = static_cast<uint16_t>(body != 0 ? body : i);
    close_loop(b, i);
    wait(b.start, kOp2);
    return i;
  }

  // An instruction outside the flow (no instruction continues at it), for
  // the operand instructions of other statements.
  int apart(int opcode, int variant = 0, int op1 = 0, int op2 = 0, int op3 = 0) {
    return raw(opcode, variant, op1, op2, op3);
  }
  // For over a table (variants 3 and 4, 8 added for no hint): `read` is the
  // instruction apart that carries the table and key, `chain` the clause
  // chain. Closed by next().
  int for_table(int read, int variant, int chain = 0) {
    int i = ins(ST_FOR, variant, read, 0, chain);
    blocks_.push_back(Block(kLoop, i));
    return i;
  }

  // Break [count]: leaves `count` enclosing loops (0: one).
  int brk(int count = 0) {
    int i = ins(ST_BREAK, 0, count);
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
      if (it->kind == kLoop) {
        it->breaks.push_back(i);
        return i;
      }
    }
    ADD_FAILURE() << "Break outside a loop";
    return i;
  }

  // Resolves the labels and the waiting words, sets the entry (the first
  // instruction unless given) and the instruction positions. Returns the
  // unit.
  CodeUnit* finish(int entry = 1) {
    EXPECT_TRUE(blocks_.empty()) << "unbalanced blocks";
    for (auto& [i, name] : label_fix_) {
      auto it = labels_.find(name);
      EXPECT_NE(it, labels_.end()) << "unknown label " << name;
      if (it != labels_.end()) at(i).op3 = static_cast<uint16_t>(it->second);
    }
    resolve(0);
    u_->entry = static_cast<uint16_t>(gc_len(&u_->ins) > 0 ? entry : 0);
    int n = gc_len(&u_->ins);
    if (gc_len(&u_->ist) < n) {
      EXPECT_EQ(0, gc_ext(&u_->ist, n - gc_len(&u_->ist)));
      u_->ist.count = n;
    }
    gtist(u_, 0)->line = static_cast<uint16_t>(hdr_);
    gtist(u_, 0)->col = 0;
    for (int i = 1; i <= n; ++i) {
      gtist(u_, i)->line = static_cast<uint16_t>(lines_[i - 1] + hdr_);
      gtist(u_, i)->col = static_cast<uint16_t>(i);
    }
    return u_;
  }

  // ---- compiled files ----

  // Writes the finished unit as `dir`/TRT/`name`.tmr (the unit's name when
  // null) and, when `source` is given, the source `dir`/TRT/`name`.src.
  void write(const std::string& dir, const char* name = nullptr, const char* source = nullptr) {
    std::string base = name != nullptr ? name : u_->name;
    sys_mkdirs((dir + "/TRT").c_str());
    std::string s = "#<TmrtL>@(#)1.0.0.0 " + base + "\n";
    s += std::string(4, '\0') + be16(11) + be16(u_->entry);
    for (int id = kPoolExp; id <= kPoolCid; ++id) s += section(id);
    for (int id = kPoolIns; id <= kPoolIst; ++id) s += section(id);
    std::ofstream(dir + "/TRT/" + base + ".tmr", std::ios::binary) << s;
    if (source != nullptr) std::ofstream(dir + "/TRT/" + base + ".src", std::ios::binary) << source;
  }

 private:
  enum Word { kNext, kOp2, kOp3 };
  enum BlockKind { kIf, kCase, kLoop };
  struct Block {
    Block(BlockKind k, int s) : kind(k), start(s) {}
    BlockKind kind;
    int start;                               // the block's first instruction
    int head = 0;                            // If/Elsif/Else or When in force
    std::vector<std::pair<int, Word>> ends;  // words that wait for the end
    std::vector<int> breaks;                 // Break instructions (loops)
    std::vector<int> inner;                  // ends of loops closed inside
  };

  static std::string be16(int v) { return testkit::be16(v); }
  std::string section(int id) {
    std::vector<uint8_t> out(65536 + 16);
    int n = pool_writer(id)(out.data(), static_cast<int>(out.size()), u_);
    EXPECT_GT(n, 0);
    const Container* c = unit_pool(u_, id);
    return be16(n) + be16(c->count + 1) + std::string(reinterpret_cast<char*>(out.data()), n);
  }

  int raw(int opcode, int variant = 0, int op1 = 0, int op2 = 0, int op3 = 0) {
    InstrRec r = {static_cast<uint16_t>(opcode), static_cast<uint16_t>(variant), 0,
                  static_cast<uint16_t>(op1),    static_cast<uint16_t>(op2),    static_cast<uint16_t>(op3)};
    int i = gc_add(&u_->ins, &r, 1);
    EXPECT_GT(i, 0);
    lines_.push_back(line_ > 0 ? line_++ : i);
    return i;
  }
  void wait(int i, Word w) { waits_.push_back({i, w}); }
  void set(int i, Word w, int v) {
    uint16_t& f = w == kNext ? at(i).next : w == kOp2 ? at(i).op2 : at(i).op3;
    f = static_cast<uint16_t>(v);
  }
  void fill(const std::vector<std::pair<int, Word>>& ws, int v) {
    for (auto& [i, w] : ws) set(i, w, v);
  }
  void resolve(int v) {
    fill(waits_, v);
    waits_.clear();
  }
  void move_waits(std::vector<std::pair<int, Word>>& to) {
    to.insert(to.end(), waits_.begin(), waits_.end());
    waits_.clear();
  }
  Block& top(BlockKind k) {
    EXPECT_FALSE(blocks_.empty());
    EXPECT_EQ(blocks_.back().kind, k) << "block mismatch";
    return blocks_.back();
  }
  int fix_label(int i, const char* name) {
    label_fix_.push_back({i, name});
    return i;
  }

  void open_head(BlockKind k, int i) {
    Block b(k, i);
    b.head = i;
    blocks_.push_back(b);
    waits_.clear();
    wait(i, kOp2);
  }
  int next_head(int opcode, int cond) {
    Block& b = top(kIf);
    move_waits(b.ends);
    int i = raw(opcode, 0, cond);
    at(b.head).next = static_cast<uint16_t>(i);
    b.head = i;
    wait(i, kOp2);
    return i;
  }
  int close_heads(BlockKind k, int opcode) {
    Block b = top(k);
    blocks_.pop_back();
    move_waits(b.ends);
    int i = raw(opcode);
    at(b.head).next = static_cast<uint16_t>(i);
    fill(b.ends, i);
    wait(i, kNext);
    return i;
  }
  // A loop end: its Breaks target it, the loops closed inside name it as
  // their next enclosing end, and it is an inner end of the enclosing loop.
  void close_loop(const Block& b, int end) {
    for (int k : b.breaks) at(k).op3 = static_cast<uint16_t>(end);
    for (int k : b.inner) at(k).op2 = static_cast<uint16_t>(end);
    for (auto it = blocks_.rbegin(); it != blocks_.rend(); ++it) {
      if (it->kind == kLoop) {
        it->inner.push_back(end);
        break;
      }
    }
  }

  CodeUnit* u_ = nullptr;
  int line_ = 0;
  int hdr_ = 0;
  std::vector<int> lines_;
  std::vector<std::pair<int, Word>> waits_;
  std::vector<Block> blocks_;
  std::map<std::string, int> labels_;
  std::vector<std::pair<int, std::string>> label_fix_;
};

// Assembled processes by name, served as the loop's process loader: a load
// hands out the unit with one more use, a release takes one back.
class AsmProcs {
 public:
  AsmProcs() {
    self_ = this;
    ExecLoader l{};
    l.prg_load = load;
    l.rls_prg = release;
    l.use_prg = use;
    l.set_chain = set_chain;
    l.unit_result = result;
    exec_set_loader(&l);
  }
  AsmProcs(const AsmProcs&) = delete;
  AsmProcs& operator=(const AsmProcs&) = delete;
  ~AsmProcs() {
    exec_set_loader(nullptr);
    self_ = nullptr;
  }

  void add(const char* name, CodeUnit* u) { units_[name] = u; }
  int loads() const { return loads_; }
  CodeUnit* chained() const { return chain_; }
  void clear_chain() { chain_ = nullptr; }
  // The result object End fills in unit `u`.
  void set_result(CodeUnit* u, TypedValue* v) { results_[u] = v; }

 private:
  static int load(const char* name, CodeUnit** out) {
    auto it = self_->units_.find(name);
    if (it == self_->units_.end()) return seterr(E_NOPROC, name);
    ++self_->loads_;
    if (out != nullptr) {
      ++it->second->uses;
      *out = it->second;
    }
    return 1;
  }
  static void release(CodeUnit* u) {
    if (u != nullptr && u->uses > 0) --u->uses;
  }
  static int use(CodeUnit* u) {
    ++u->uses;
    return 0;
  }
  static void set_chain(CodeUnit* u) { self_->chain_ = u; }
  static TypedValue* result(const CodeUnit* u) {
    auto it = self_->results_.find(u);
    return it == self_->results_.end() ? nullptr : it->second;
  }

  static inline AsmProcs* self_ = nullptr;
  std::map<std::string, CodeUnit*> units_;
  std::map<const CodeUnit*, TypedValue*> results_;
  CodeUnit* chain_ = nullptr;
  int loads_ = 0;
};

}  // namespace tmr
