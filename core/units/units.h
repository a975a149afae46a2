// units.h - the public interface of core/units: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "core/units/archive.h"
#include "core/units/atx_file.h"
#include "core/units/atx_format.h"
#include "core/units/code_forms.h"
#include "core/units/code_unit.h"
#include "core/units/container.h"
#include "core/units/section.h"
#include "core/units/unit_header.h"
#include "core/units/unit_pool.h"
#include "core/units/unit_transfer.h"
#include "core/units/unit_writer.h"
