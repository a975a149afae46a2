// builtin_file.h - built-ins over files and archived units: filinfo,
// filpath, filcom, atxinfo and filexist.
//
//   filinfo (106)  filinfo(path, k): status field k + 1 of the file (k 0 to
//                  10); a missing file gives a negative number, no error
//   filpath (108)  filpath(directory, name, suffix [, folder [, volume [,
//                  server]]]): the file's full path, "server@" first when
//                  the file lies on a server
//   filcom (107)   the same arguments: the title of the file's header line
//                  ("" when it has none)
//   atxinfo (104)  atxinfo(server, folder, name, k): information on a unit
//                  of an archive, as text (k 0 to 20)
//   filexist (103) filexist(server, folder, name): 1 when the archive holds
//                  the unit, else 0
//
// An empty folder searches the folders of the folder table in order.
// filinfo, atxinfo and filexist turn failures into their result and leave
// no error behind.
#pragma once

#include "core/units/units.h"
#include "core/values/values.h"

namespace tmr {

int filinfo_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int filpath_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int filcom_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int atxinfo_f(TypedValue* v, CodeUnit* u, const ExprNode* n);
int filexist_f(TypedValue* v, CodeUnit* u, const ExprNode* n);

}  // namespace tmr
