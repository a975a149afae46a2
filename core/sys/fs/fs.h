// fs.h - the public interface of core/sys/fs: files: bare descriptors, local
//   files and byte-range locks, directory listings, paths, cuts, kinds,
//   temporary, whole, private and trace files, standard input.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header or core/sys/sys.h (see README.md).
#pragma once

#include "core/sys/fs/descriptor.h"
#include "core/sys/fs/dir_reader.h"
#include "core/sys/fs/file_cut.h"
#include "core/sys/fs/file_kind.h"
#include "core/sys/fs/file_path.h"
#include "core/sys/fs/local_file.h"
#include "core/sys/fs/private_file.h"
#include "core/sys/fs/std_input.h"
#include "core/sys/fs/temp_file.h"
#include "core/sys/fs/trace_file.h"
#include "core/sys/fs/whole_file.h"
