// ora_internal.h - what the files of the Oracle driver share: the schema
// cache and the process-wide settings of the connection.
#pragma once

#include "servers/ora/ora.h"

namespace tmr {

constexpr int kOraSchemaName = 12;   // characters of a schema-cache name

// The schema cache: entry 0 is the logged-on database, the others "@"
// and a database link's name. Returns the entry's index, after adding it
// when new; error 31 with the name when the cache cannot grow.
int ora_schema(const char* name);
// The entry's name ("@link", empty for entry 0) into out (13 bytes) when
// idx is an entry; out untouched otherwise.
void ora_suffix(int idx, char* out);
// Forgets every entry.
void ora_schema_clear();

}  // namespace tmr
