// err.h - the public interface of core/err: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "core/err/error.h"
#include "core/err/error_numbers.h"
