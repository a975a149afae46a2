// node_table_list.h - the one list of the runtime's node table.
//
// Each row X(code, evaluator) stores an evaluator for a node code; every
// code without a row holds `bad_node` (error 4 named by the code). The rows
// ascend by code; node_table_std.cpp builds the table from them and checks
// the order and the count at compile time. The list lives here, above the
// evaluators it names (lang/eval, lang/vars, this folder); the table itself
// and its dispatch are lang/eval's (node_table.h).
//
// Built-in functions (code = function number, lang/parse/keyword_list.h): a row
// holds `no_builtin` (error 4 named by the keyword) until the built-in's
// evaluator is written; then the row names it. Rows marked "tables room" or
// "screens room" are built-ins of rooms that link above this one: their
// start-up stores them with `node_set`, and the row stays on `no_builtin`.
// The functions and, or, xor, not (60 to 63) are operators and never reach
// the table as calls; 69 (entete) and the numbers without keyword have no
// evaluator and no row.
//
// The where-condition nodes 335 and 336 are stored by the tables room at
// start-up.
#pragma once

#include "lang/builtins/builtins.h"
#include "lang/eval/eval.h"
#include "lang/eval/operator.h"
#include "lang/parse/parse.h"
#include "lang/vars/vars.h"

// Built-in functions, by function number.
#define TMR_NODE_BUILTINS(X) \
  X(FN_PI, pi_f) \
  X(FN_TIME, time_f) \
  X(FN_ERRP, no_builtin) /* runtime core */ \
  X(FN_ERRN, errn_f) \
  X(FN_ERRL, errl_f) \
  X(FN_TIME_S, times_f) \
  X(FN_DATE_S, dates_f) \
  X(FN_DIR_S, dir_f) \
  X(FN_RND, rnd_f) \
  X(FN_SQR, sqr_f) \
  X(FN_SIN, sin_f) \
  X(FN_COS, sin_f) \
  X(FN_TAN, sin_f) \
  X(FN_ASIN, asin_f) \
  X(FN_ACOS, asin_f) \
  X(FN_ATAN, atan_f) \
  X(FN_SH, sh_f) \
  X(FN_CH, sh_f) \
  X(FN_TH, sh_f) \
  X(FN_ASH, ash_f) \
  X(FN_ACH, ash_f) \
  X(FN_ATH, ath_f) \
  X(FN_FAC, fac_f) \
  X(FN_EXP, exp_f) \
  X(FN_LOG, log_f) \
  X(FN_LN, log_f) \
  X(FN_FIX, fix_f) \
  X(FN_INT, int_f) \
  X(FN_SGN, sgn_f) \
  X(FN_ABS, abs_f) \
  X(FN_AR2, ar2_f) \
  X(FN_MOD, mod_f) \
  X(FN_ARR, roundf) \
  X(FN_ATAN2, atan2_f) \
  X(FN_CNP, cnp_f) \
  X(FN_ANP, anp_f) \
  X(FN_LEN, len_f) \
  X(FN_VAL, val_f) \
  X(FN_ASCII, ascii_f) \
  X(FN_YEAR, datepart_f) \
  X(FN_MONTH, datepart_f) \
  X(FN_DAY, datepart_f) \
  X(FN_NDAY, nday_f) \
  X(FN_DAYN, dayn_f) \
  X(FN_NUM_S, num_f) \
  X(FN_SPACE_S, space_f) \
  X(FN_CHR_S, chr_f) \
  X(FN_NDAY_S, ndays_f) \
  X(FN_DAY_S, days_f) \
  X(FN_MONTH_S, months_f) \
  X(FN_TMRPID, tmrpid_f) \
  X(FN_TMRTYP, tmrtyp_f) \
  X(FN_STRING_S, string_f) \
  X(FN_INSTR, instr_f) \
  X(FN_LEFT_S, left_f) \
  X(FN_RIGHT_S, right_f) \
  X(FN_MID_S, mid_f) \
  X(FN_SEG_S, seg_f) \
  X(FN_GDAT_S, gdat_f) \
  X(FN_TYPE, type_f) /* variables */ \
  X(FN_PAT, pat_f) \
  X(FN_VER_S, ver_f) \
  X(FN_COP_S, cop_f) \
  X(FN_MESS, mess_f) \
  X(FN_TMRNFS, no_builtin) \
  X(FN_TMRCIO, no_builtin) \
  X(FN_TMRSEEK, no_builtin) \
  X(FN_MIN, min_f) \
  X(FN_MAX, max_f) \
  X(FN_SUM, sum_f) \
  X(FN_PRD, prd_f) \
  X(FN_AVG, avg_f) \
  X(FN_VAR, var_f) \
  X(FN_UNI, uni_f) \
  X(FN_FUNC, func_f) \
  X(FN_DIM, dim_f) /* variables */ \
  X(FN_TAB_S, no_builtin) /* screens room */ \
  X(FN_NBRECORD, no_builtin) /* tables room */ \
  X(FN_UNIQID, no_builtin) /* tables room */ \
  X(FN_TMRTRANS, no_builtin) /* tables room */ \
  X(FN_GRAPH_S, no_builtin) /* screens room */ \
  X(FN_FUNCIU, no_builtin) /* screens room */ \
  X(FN_NBRUSER, nbruser_f) \
  X(FN_EVALUE, evalue_f) \
  X(FN_SIGMA, sigma_f) \
  X(FN_ERRMES_S, errmes_f) \
  X(FN_FREEMEM, freemem_f) \
  X(FN_GETENV_S, getenv_f) \
  X(FN_VIREBLC, vireblc_f) \
  X(FN_TOUPPER, case_f) \
  X(FN_TOLOWER, case_f) \
  X(FN_ROWCOUNT, no_builtin) /* tables room */ \
  X(FN_FIND, find_f) \
  X(FN_WEEK, week_f) \
  X(FN_EOMONTH, eomonth_f) \
  X(FN_ADDMONTH, addmonth_f) \
  X(FN_AWEEK, aweek_f) \
  X(FN_FILEXIST, filexist_f) \
  X(FN_ATXINFO, atxinfo_f) \
  X(FN_FORMAT_S, no_builtin) /* screens room */ \
  X(FN_FILINFO, filinfo_f) \
  X(FN_FILCOM, filcom_f) \
  X(FN_FILPATH, filpath_f) \
  X(FN_XCRYPT, no_builtin) /* screens room */ \
  X(FN_VARMODE, no_builtin) /* screens room */ \
  X(FN_VARINIT, no_builtin) /* screens room */ \
  X(FN_INPMODE, no_builtin) /* screens room */ \
  X(FN_PARSE, parse_f) \
  X(FN_CTRANS, ctrans_f) \
  X(FN_MASKCOU, no_builtin) /* screens room */ \
  X(FN_MASKNBF, no_builtin) /* screens room */ \
  X(FN_MASKLEV, no_builtin) /* screens room */ \
  X(FN_MASKNAM, no_builtin) /* screens room */ \
  X(FN_MASKABR, no_builtin) /* screens room */ \
  X(FN_MASKCLA, no_builtin) /* screens room */ \
  X(FN_MASKRK, no_builtin) /* screens room */ \
  X(FN_MASKSIZ, no_builtin) /* screens room */ \
  X(FN_FILELEV, no_builtin) /* tables room */ \
  X(FN_FILECLA, no_builtin) /* tables room */ \
  X(FN_FILETYP, no_builtin) /* tables room */ \
  X(FN_TMRIOA, no_builtin) \
  X(FN_TMRPAM, no_builtin) /* runtime core */ \
  X(FN_CLANAM, clafn_f) /* variables */ \
  X(FN_CLALEV, clafn_f) /* variables */ \
  X(FN_CLANBS, clafn2_f) /* variables */ \
  X(FN_CLASIZ, clafn2_f) /* variables */ \
  X(FN_CLAVAR, clafn2_f) /* variables */ \
  X(FN_TRTCOU, no_builtin) /* runtime core */ \
  X(FN_TMRPNO, no_builtin) /* runtime core */ \
  X(FN_ERRM, errm_f) \
  X(FN_TMRMAC, tmrmac_f) \
  X(FN_TMRUID, tmruid_f) \
  X(FN_TMRTCP, tmrtcp_f) \
  X(FN_PROGCAN, no_builtin) /* runtime core */ \
  X(FN_PROGSIZ, no_builtin) /* runtime core */ \
  X(FN_PROGUSD, no_builtin) /* runtime core */ \
  X(FN_PROGLDD, no_builtin) /* runtime core */

// Operators and operand nodes.
#define TMR_NODE_OPERATORS(X) \
  X(ND_NEG, neg_op) \
  X(ND_NOT, not_op) \
  X(ND_ADD, add_op) \
  X(ND_SUB, sub_op) \
  X(ND_MUL, mul_op) \
  X(ND_DIV, div_op) \
  X(ND_POW, dpow) \
  X(ND_POW2, dpow) \
  X(ND_OR, or_op) \
  X(ND_XOR, xor_op) \
  X(ND_AND, and_op) \
  X(ND_GT, gt_op) \
  X(ND_GE, ge_op) \
  X(ND_LT, lt_op) \
  X(ND_LE, le_op) \
  X(ND_EQ, eq_op) \
  X(ND_NE, ne_op) \
  X(ND_INT, loadint) \
  X(ND_DCB, loaddcb) \
  X(ND_STR, loadstu) \
  X(ND_DATE, loaddte) \
  X(ND_VAR, ld_vref) /* variables */ \
  X(ND_SYSVAR, ld_vref) /* variables */ \
  X(ND_SUBEXP, loadexp) \
  X(ND_IDENT, liden) \
  X(ND_STR16, loadstu)

namespace tmr {

// Rows of each list.
constexpr int kNodeBuiltinRows = 137;
constexpr int kNodeOperatorRows = 26;

}  // namespace tmr
