// env_guard.cpp - environment variables set for the length of a test.
#include "tests/support/env_guard.h"

#include "core/sys/sys.h"

namespace tmr::testkit {

EnvGuard::EnvGuard(const char* name) : name_(name) {
  const char* old = sys_getenv(name);
  had_ = old != nullptr;
  if (had_) old_ = old;
}

EnvGuard::EnvGuard(const char* name, const char* value) : EnvGuard(name) { set(value); }

EnvGuard::~EnvGuard() { restore(); }

void EnvGuard::restore() { sys_setenv(name_.c_str(), had_ ? old_.c_str() : nullptr); }

void EnvGuard::set(const char* value) { sys_setenv(name_.c_str(), value); }

}  // namespace tmr::testkit
