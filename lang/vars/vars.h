// vars.h - the public interface of lang/vars: what other folders include.
//
// NOTES
// - The headers beside this one are the folder's internals; other
//   folders include this header only (see README.md).
#pragma once

#include "lang/vars/sysvar.h"
#include "lang/vars/var_access.h"
#include "lang/vars/var_class.h"
#include "lang/vars/var_desc.h"
#include "lang/vars/var_ref.h"
#include "lang/vars/var_ref_arg.h"
