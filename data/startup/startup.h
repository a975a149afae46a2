// startup.h - the public interface of data/startup: the start-up file.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "data/startup/startup_file.h"
