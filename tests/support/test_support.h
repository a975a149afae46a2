// test_support.h - the one header tests include for shared test support.
//
// NOTES
// - Temporary folders (TempDir), the environment guard (EnvGuard), the
//   written form of typed values (testkit::Val, testkit::value_text) and the
//   process checks (open_fd_count, has_child), a throwaway Kerberos realm
//   (Kdc). No GoogleTest here: fuzz
//   targets link the library too.
#pragma once

#include "tests/support/env_guard.h"
#include "tests/support/kdc.h"
#include "tests/support/process_checks.h"
#include "tests/support/temp_dir.h"
#include "tests/support/value_text.h"
