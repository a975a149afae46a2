// table_fns.cpp - the table built-ins stored in the runtime's node table
// at start-up: tmrtrans.
#include "data/table_builtins/table_builtins.h"
#include "data/table_client/table_client.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/eval/node_table.h"
#include "lang/parse/keyword_list.h"

namespace tmr {

int tmrtrans_f(TypedValue* v, CodeUnit*, const ExprNode*) { return bi_setint(v, in_trans()); }

int tbl_builtins_reg() { return node_set(&node_std, FN_TMRTRANS, tmrtrans_f); }

}  // namespace tmr
