// table_open.h - opening tables: the description files FIL/<name>.fde
// read into open-table descriptors, and the default server of description
// files (TMRHSD).
#pragma once

#include "core/files/file_name.h"
#include "core/mem/zone.h"
#include "core/tables/tables.h"
#include "data/table_open/fde_format.h"

namespace tmr {

// Records the value of TMRHSD (null: none) as the default server of
// description files; at most 255 characters are kept.
void set_hsd(const char* text);
// The value kept by set_hsd ("" when none).
const char* hsd_value();
// The session's connection service ("" when none).
const char* svc_value();

// The reference of FIL/<name>.fde (TMRHSD as default server). Returns
// fn_build's result or its error.
int fde_ref(const char* name, FileRef& ref);

// Reads FIL/<name>.fde into *d (cleared first): title, record length,
// abbreviation, view flag, path, kind, the name (the file's full name
// without its suffix), the fields and the keys (server key = position),
// allocated in `zone`. Returns 0. Errors: those of fde_parse (19 named by
// the path, 26 "Controle Taille Enreg"); the open and read errors of the
// file.
int rd_fde(FilDesc* d, const char* name, ZoneHandle zone);

}  // namespace tmr
