// builtins.h - the public interface of lang/builtins: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "lang/builtins/builtin_agg.h"
#include "lang/builtins/builtin_date.h"
#include "lang/builtins/builtin_env.h"
#include "lang/builtins/builtin_file.h"
#include "lang/builtins/builtin_frame.h"
#include "lang/builtins/builtin_num.h"
#include "lang/builtins/builtin_session.h"
#include "lang/builtins/builtin_str.h"
