// archive.h - the public interface of devtools/archive: the archive writer.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "devtools/archive/archive_writer.h"
