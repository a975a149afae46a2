// compiler.h - the public interface of devtools/compiler: the process
// compiler's front end.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "devtools/compiler/compile_context.h"
#include "devtools/compiler/front_end.h"
#include "devtools/compiler/post_pass.h"
#include "devtools/compiler/screen_compiler.h"
#include "devtools/compiler/statement.h"
#include "devtools/compiler/tool_startup.h"
