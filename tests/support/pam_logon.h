// pam_logon.h - logons through PAM and the user database in tests, without
// the machine's: pam_wrapper with a PAM service "tamrol" of pam_matrix
// that knows one user, and that user in the passwd and group files of
// nss_wrapper, all in a folder of the test.
//
// NOTES
// - The wrappers are preloaded into the programs started with the
//   environment returned (and into their children): the listener daemon,
//   its launcher and what the launcher starts.
// - The user is bob (password "secret", user and group id kPamUid); as
//   root the launcher really runs his session under that id.
#pragma once

#include <string>
#include <vector>

namespace tmr::testkit {

// bob's user and group id in the passwd and group files.
constexpr int kPamUid = 54321;

// Writes the PAM service (dir/pam.d/tamrol), the user database of
// pam_matrix (dir/passdb) and the passwd and group files of nss_wrapper
// (dir/passwd, dir/group) below `dir` (made when missing). Returns the
// environment entries that make a started program use them; empty when a
// file could not be written.
std::vector<std::string> pam_logon_env(const std::string& dir);

}  // namespace tmr::testkit
