// mem.h - the public interface of core/mem: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "core/mem/byte_order.h"
#include "core/err/err.h"
#include "core/mem/fnv_hash.h"
#include "core/mem/slot_table.h"
#include "core/mem/zone.h"
