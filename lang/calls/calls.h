// calls.h - the public interface of lang/calls: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "lang/calls/label_call.h"
#include "lang/calls/process_cache.h"
#include "lang/calls/process_loader.h"
#include "lang/calls/subprog.h"
