// wire.h - the public interface of core/wire: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "core/wire/channel.h"
#include "core/wire/channel_debug.h"
#include "core/wire/wire_format.h"
#include "core/wire/wire_io.h"
#include "core/wire/wire_value.h"
