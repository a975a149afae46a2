// exec.h - the public interface of lang/exec: what other folders include.
#pragma once

#include "lang/exec/array_stmt.h"
#include "lang/exec/assign.h"
#include "lang/exec/control_flow.h"
#include "lang/exec/event.h"
#include "lang/exec/exec_loop.h"
#include "lang/exec/exec_table.h"
#include "lang/exec/sys_stmt.h"
