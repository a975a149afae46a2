// kdc.h - a throwaway MIT Kerberos realm for tests: a KDC on an ephemeral
// port of 127.0.0.1, its database, configuration and keytab in a private
// temporary folder, stopped and removed at the end.
//
// The realm TMR.TEST holds the users given (each with the one password)
// and the service principal host/localhost, whose key is in keytab().
// Tests point the Kerberos library at it with KRB5_CONFIG = config() (and
// KRB5_KTNAME = keytab() on the accepting side); the machine's /etc is
// never touched.
//
// NOTES
// - The KDC address is written "127.0.0.1:PORT": krb5 refuses the form
//   "tcp/127.0.0.1:PORT" in krb5.conf. udp_preference_limit = 1 makes the
//   library speak TCP, on which the KDC listens too.
// - Tickets are forwardable by default (the launcher's Kerberos mode
//   wants a delegated ticket); kinit(..., false) asks for one that is not.
#pragma once

#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

namespace tmr::testkit {

class Kdc {
 public:
  static constexpr const char* kRealm = "TMR.TEST";

  // Makes the realm and starts the KDC. ok() tells whether it runs (false
  // also when krb5-kdc is not installed); why() why it does not although
  // krb5-kdc is installed (empty when it runs or is not installed).
  Kdc(const std::vector<std::string>& users, const std::string& password);
  ~Kdc();
  Kdc(const Kdc&) = delete;
  Kdc& operator=(const Kdc&) = delete;

  bool ok() const { return pid_ > 0; }
  const std::string& why() const { return why_; }
  const std::string& dir() const { return dir_.path(); }
  // Path of the client configuration (KRB5_CONFIG).
  std::string config() const { return dir_.file("krb5.conf"); }
  // The keytab of host/localhost, as KRB5_KTNAME wants it ("FILE:...").
  std::string keytab() const { return "FILE:" + dir_.file("keytab"); }

  // Gets a ticket for `user` into the cache `ccname` ("FILE:..."),
  // forwardable or not. Returns kinit's exit status (0 on success).
  int kinit(const std::string& user, const std::string& ccname, bool forwardable = true) const;

 private:
  TempDir dir_{"tmrkdc"};
  std::string password_;
  std::string why_;
  int pid_ = -1;
};

}  // namespace tmr::testkit
