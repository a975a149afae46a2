// files.h - the public interface of core/files: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "core/files/cnx_file_format.h"
#include "core/files/dir_walk.h"
#include "core/files/file_name.h"
#include "core/files/local_names.h"
#include "core/files/message_file.h"
#include "core/files/remote_file.h"
#include "core/files/seq_file.h"
#include "core/files/sessions_file.h"
#include "core/files/sessions_file_format.h"
#include "core/files/trace.h"
#include "core/files/volume.h"
