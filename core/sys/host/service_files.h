// service_files.h - what the service installer needs of the system: is
// systemd running, running systemctl, and writing and removing the small
// files that stand for a service (its unit file, its event source).
//
// NOTES
// - systemd is taken to be running when /run/systemd/system is a folder
//   (what sd_booted() tests); in containers and CI it usually is not.
// - An event source is the registry key
//   HKEY_LOCAL_MACHINE/SYSTEM/CurrentControlSet/Services/EventLog/Application/<name>
//   of the registry folder tree (registry.h), holding its values file.
#pragma once

namespace tmr {

// 1 when systemd runs this machine, else 0.
int sys_systemd_booted();

// Runs `file` (looked up in PATH when it holds no "/") with argv and the
// caller's standard descriptors, and waits for it. Returns its exit code
// (0..255, 128 + signal when killed); the system error named by `file` when
// it cannot be started.
int sys_run_wait(const char* file, char* const argv[]);

// Creates the file `path` with the n bytes at data and mode `mode`; an
// existing path (also a symbolic link) is refused with EEXIST. Returns 0;
// the system error named "create" (nothing left behind).
int sys_create_file(const char* path, const void* data, int n, int mode);

// Removes the file `path`. Returns 0 or the system error named "remove".
int sys_remove_file(const char* path);

// Registers the event source `name` with the message library `library`
// (values EventMessageFile, expandable, and TypesSupported = 7); an
// existing source is rewritten. Returns 0; error 50 "addevtsrc" for a name
// holding "/" or empty; the system error named "addevtsrc".
int sys_evtsrc_add(const char* name, const char* library);

// Removes the event source `name`. Returns 0; the system error named
// "addevtsrc" (a missing source is error 20).
int sys_evtsrc_del(const char* name);

}  // namespace tmr
