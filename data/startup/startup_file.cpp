// startup_file.cpp - applying the start-up files "APL.ini" (apl_ini).
//
// Each file that exists is compiled as assignment lines by the run-time
// parser (lang/parse/expr_parser.h) into one compile context, whose pools are
// reset before each file; the assignment nodes are then walked along their
// next links and each constant is stored into its system variable of the
// class S, as a process's assignment would.
//
// NOTES
// - An aborted compilation frees the context's zone; the context is made
//   again before the next file.
// - The home directory is read from the environment at each call.
#include "data/startup/startup_file.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/mem/mem.h"
#include "core/files/files.h"
#include "lang/eval/eval.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

AplReporter g_reporter = nullptr;

// Node codes of the assignment lines and of their constants.

// One place: the default directory, the name.
struct Place {
  std::string dir;
  std::string name;
};

// Hands a failure to the reporter, or only resets the error state.
void report(AplReporter rep, int rc) {
  if (rep != nullptr)
    rep(-rc);
  else
    raz_err();
}

// The class S: the front of the kind S list (0 when there is none).
int class_s() {
  uint16_t list[2] = {};
  return gt_dftl(kKindS, list, 2) >= 1 ? list[0] : 0;
}

// Applies the compiled assignments of u. Returns 0, or the error of a
// store refused (the rest of the file is then not applied).
int apply(CodeUnit* u, int filter) {
  int steps = gc_len(&u->exp);
  for (int node = u->entry; node != 0; node = gtep(u, node)->next) {
    if (node < 1 || node > gc_len(&u->exp) || steps-- < 0) break;
    const ExprNode* n = gtep(u, node);
    if (n->code != ND_ASSIGN) break;
    if (n->oper == 0) continue;  // an empty line
    if (n->oper > gc_len(&u->exp)) break;
    int vcode = gtep(u, n->oper)->code;
    if (vcode != ND_INT && vcode != ND_STR) {
      // Not an assignment of a constant: the rest of the file is skipped
      // without a report.
      seterr(E_FORMAT, "APL");
      raz_err();
      return 0;
    }
    int number = n->first;
    if (filter != 0 && filter != number) continue;
    int32_t index = 0;
    if (n->second != 0) {
      int rc = calint(u, n->second, &index);
      if (rc < 0) return rc;
    }
    EvalTemp t;
    int rc = calcul(&t.v, u, n->oper);
    if (rc < 0) return rc;
    const char token[3] = {static_cast<char>(KW_SYSVAR), static_cast<char>(number), '\0'};
    rc = st_varnm(class_s(), token, index, &t.v);
    if (rc < 0) return rc;
  }
  return 0;
}

constexpr int kAplAbsent = 1;

// Compiles and applies one file when it exists. Returns 0, kAplAbsent when
// there is no such file, or the error.
int run_file(CodeUnit* ctx, const Place& p, int filter) {
  if (p.name.empty()) return kAplAbsent;  // no session folder: no file named after it
  FileRef ref;
  int rc = fn_build(ref, p.dir.c_str(), p.name.c_str(), "ini", fld_name(0), "", nullptr);
  if (rc < 0) return rc;
  char path[kFileNameMax + 1];
  rc = tmf_path(ref, path);
  if (rc == 0) return kAplAbsent;
  if (rc < 0) return rc;
  if (tmg_index(ctx->zone) == 0) {
    rc = ini_cmp(ctx, 0);
    if (rc < 0) return rc;
  }
  raz_cmp(ctx);
  rc = opn_src(tmg_dzone(), ref, 'T');
  if (rc < 0) return rc;
  rc = cmp_run(ctx, nullptr);
  cls_src();
  if (rc < 0) return rc;
  return apply(ctx, filter);
}

}  // namespace

void apl_ini(const char* env_name, AplReporter rep, int filter) {
  const char* home = env_name != nullptr ? sys_getenv(env_name) : nullptr;
  std::string dir = home != nullptr ? std::string(home).substr(0, kAplHomeMax) : std::string();
  CodeUnit ctx{};
  int rc = ini_cmp(&ctx, 0);
  if (rc < 0) {
    report(rep, rc);
    raz_err();
    return;
  }
  const Place places[] = {
      {"!", "APL"}, {dir, "APL"}, {"", "APL"}, {dir, fld_name(0)}};
  // Without the home variable the second place is the third: a file found
  // absent there is not looked for again.
  const Place* absent = nullptr;
  for (const Place& p : places) {
    if (absent != nullptr && absent->dir == p.dir && absent->name == p.name) continue;
    rc = run_file(&ctx, p, filter);
    absent = rc == kAplAbsent ? &p : nullptr;
    if (rc < 0) report(rep, rc);
    raz_err();
  }
  if (tmg_index(ctx.zone) != 0) tmg_free(ctx.zone);
  raz_err();
}

void apl_set_reporter(AplReporter report) { g_reporter = report; }

int apl_start(const char* env_name) {
  apl_ini(env_name, g_reporter, 0);
  return 0;
}

}  // namespace tmr
