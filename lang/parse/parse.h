// parse.h - the public interface of lang/parse: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "lang/parse/expr_parser.h"
#include "lang/parse/expr_parser_build.h"
#include "lang/parse/keyword.h"
#include "lang/parse/keyword_list.h"
#include "lang/parse/lexer.h"
#include "lang/parse/token.h"
