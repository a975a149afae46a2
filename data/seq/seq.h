// seq.h - the public interface of data/seq: the sequential channels.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "data/seq/seq_channel.h"
#include "data/seq/seq_channel_builtins.h"
#include "data/seq/seq_channel_exec.h"
