// env_guard.h - sets an environment variable for a test and gives the old
// value back at the end.
//
// NOTES
// - Changes go through the system layer (sys_setenv), so the process and
//   the programs it starts see them; tests read the environment with
//   sys_getenv and change it with sys_setenv (both declared here).
#pragma once

#include <string>

#include "core/sys/sys.h"

namespace tmr::testkit {

class EnvGuard {
 public:
  // Remembers `name`'s value (and leaves it as it is).
  explicit EnvGuard(const char* name);
  // Remembers `name`'s value, then sets it to `value` (removes it when
  // value is null).
  EnvGuard(const char* name, const char* value);
  EnvGuard(const char* name, const std::string& value) : EnvGuard(name, value.c_str()) {}
  // Gives the remembered value back (or removes the variable).
  ~EnvGuard();
  EnvGuard(const EnvGuard&) = delete;
  EnvGuard& operator=(const EnvGuard&) = delete;

  // Sets the variable again (null removes it); the value remembered at
  // construction is still the one given back.
  void set(const char* value);
  // Gives the remembered value back now (the end does it again).
  void restore();

 private:
  std::string name_;
  std::string old_;
  bool had_ = false;
};

}  // namespace tmr::testkit
