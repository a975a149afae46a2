// ldap_process_test.cpp - the LDAP statements with real processes only: a
// real tamrol runs Opldap, Srldap*, Nxldap and Clldap; the launcher on
// pipes starts the real stmldap, which talks to a real slapd started here
// on 127.0.0.1 (plain and ldaps with a self-signed certificate made here,
// a throwaway configuration folder, a small LDIF loaded with slapadd) and
// stopped at the end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "frontend/testing/front_testkit.h"
#include "tests/support/app_testkit.h"
#include "tests/support/free_port.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

constexpr int kWaitMs = 20000;

// Three people under ou=people; carol has no mail.
const char* kLdif = R"(dn: dc=test
objectClass: dcObject
objectClass: organization
o: test
dc: test

dn: ou=people,dc=test
objectClass: organizationalUnit
ou: people

dn: cn=alice,ou=people,dc=test
objectClass: inetOrgPerson
cn: alice
sn: Martin
mail: alice@test

dn: cn=bob,ou=people,dc=test
objectClass: inetOrgPerson
cn: bob
sn: Durand
mail: bob@test

dn: cn=carol,ou=people,dc=test
objectClass: inetOrgPerson
cn: carol
sn: Petit
)";

// A directory of its own: slapd on two ports of 127.0.0.1 (plain, ldaps).
class Slapd {
 public:
  explicit Slapd(const std::string& dir) : dir_(dir) {
    fs::create_directories(dir_ + "/db");
    make_cert(dir_ + "/cert.pem", dir_ + "/key.pem");
    make_cert(dir_ + "/other.pem", dir_ + "/other.key");
    std::ofstream(dir_ + "/slapd.conf")
        << "include /etc/ldap/schema/core.schema\n"
           "include /etc/ldap/schema/cosine.schema\n"
           "include /etc/ldap/schema/inetorgperson.schema\n"
           "pidfile " << dir_ << "/slapd.pid\n"
           "modulepath /usr/lib/ldap\n"
           "moduleload back_mdb\n"
           "TLSCertificateFile " << dir_ << "/cert.pem\n"
           "TLSCertificateKeyFile " << dir_ << "/key.pem\n"
           "database mdb\n"
           "maxsize 10485760\n"
           "suffix \"dc=test\"\n"
           "rootdn \"cn=admin,dc=test\"\n"
           "rootpw secret\n"
           "directory " << dir_ << "/db\n";
    std::ofstream(dir_ + "/data.ldif") << kLdif;
    testkit::RunResult r =
        testkit::run({"/usr/sbin/slapadd", "-f", dir_ + "/slapd.conf", "-l", dir_ + "/data.ldif"}, {}, 1);
    EXPECT_EQ(r.status, 0) << r.err;
    // slapd ends with code 1, silent at debug level 0, when it cannot bind
    // one of its ports.
    testkit::Listening l = testkit::start_on_free_ports(
        2,
        [&](std::span<const int> ports, SysChild* child) {
          std::string urls = "ldap://127.0.0.1:" + std::to_string(ports[0]) + "/ ldaps://127.0.0.1:" +
                             std::to_string(ports[1]) + "/";
          return testkit::spawn({"/usr/sbin/slapd", "-f", dir_ + "/slapd.conf", "-h", urls, "-d", "0"}, {}, 1, child);
        },
        [](std::span<const int>, int status, const std::string&) { return status == 1; }, &child_, kWaitMs);
    if (!l.why.empty()) {
      ADD_FAILURE() << "slapd did not start: " << l.why;
      return;
    }
    plain = l.ports[0];
    secure = l.ports[1];
  }
  ~Slapd() {
    if (child_.pid > 0) sys_kill(child_.pid, 15);
    testkit::finish(&child_, kWaitMs);
  }
  std::string ca() const { return dir_ + "/cert.pem"; }
  std::string other_ca() const { return dir_ + "/other.pem"; }
  int plain = 0;
  int secure = 0;

 private:
  static void make_cert(const std::string& cert, const std::string& key) {
    testkit::RunResult r = testkit::run({"/usr/bin/openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout",
                                         key, "-out", cert, "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                         "subjectAltName=IP:127.0.0.1"},
                                        {}, 1);
    EXPECT_EQ(r.status, 0) << r.err;
  }
  std::string dir_;
  SysChild child_;
};

class LdapStatements : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::TestApp a = testkit::test_app(TMR_INSTALL_TREE, inst_.root(), inst_.root() + "/reg", {"FIL"});
    ASSERT_EQ(a.why, "");
    inst_.put_program("stmldap", TMR_STMLDAP);
  }

  // Runs MENU made of `body` between the output's opening and closing;
  // errors are written as "trap;errn;errm" and the program goes on.
  std::string run(const std::string& body, const std::string& cacert) {
    std::string src = "#<TmrTL> @(#) 1.0.0.0 Ldap\ntmrifs = \";\"\nOpeno \"OUT\", 0\nOnerrgo TRAP\n" + body +
                      "Openo \"\"\nEnd\nTRAP\nWrseq \"trap\", errn, errm\nResume\n";
    std::vector<std::string> env = {"TMRDIR=" + inst_.root(), "TMRREG=" + inst_.root() + "/reg", "TMRNOAR=1",
                                    "HOMEPATH", "LDAPTLS_CACERT=" + cacert,
                                    "KRB5CCNAME=FILE:" + inst_.root() + "/no-ticket"};
    testkit::RunResult c = testkit::app_compile(TMR_PRCOMP, env, inst_.root(), "MENU", src);
    EXPECT_EQ(c.status, 0) << c.out;
    testkit::RunResult r = testkit::run({TMR_TAMROL, "-a", "-b", "APP"}, env, 1, "", kWaitMs);
    EXPECT_EQ(r.status, 0) << r.err;
    std::ifstream in(inst_.root() + "/APP/OUT", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  std::string open(int port, const std::string& rest = "\"cn=admin,dc=test\", \"secret\"") const {
    return "Opldap \"127.0.0.1\", " + std::to_string(port) + ", " + rest;
  }

  testing::FrontInstall inst_;
  Slapd slapd_{inst_.root() + "/slapd"};
};

// A subtree search over three people: the search and two Nxldap store an
// entry each (fstat 0), the third Nxldap finds none (5). Carol has no
// mail: her M is empty, not bob's left over.
TEST_F(LdapStatements, SubtreeSearchWalksEveryEntry) {
  std::string out = run("Char C(20), M(30)\n" + open(slapd_.plain) + "\n" +
                            "Srldaptr \"ou=people,dc=test\" Filter \"(objectClass=inetOrgPerson)\" With C As \"cn\", M As \"mail\"\n"
                            "Wrseq \"s\", fstat, C, M\n"
                            "Nxldap\nWrseq \"n\", fstat, C, M\n"
                            "Nxldap\nWrseq \"n\", fstat, C, M\n"
                            "Nxldap\nWrseq \"n\", fstat\n"
                            "Srldapbs \"cn=bob,ou=people,dc=test\" Filter \"(objectClass=*)\" With M As \"MAIL\"\n"
                            "Wrseq \"b\", fstat, M\n"
                            "Nxldap\nWrseq \"b\", fstat\n"
                            "Srldaptr \"ou=nobody,dc=test\" Filter \"(cn=*)\" With C As \"cn\"\n"
                            "Wrseq \"none\", fstat\n"
                            "Clldap\n",
                        slapd_.ca());
  // The directory gives the three in an order of its own: compared
  // sorted, their statuses first.
  std::vector<std::string> lines;
  for (size_t at = 0, nl; (nl = out.find('\n', at)) != std::string::npos; at = nl + 1)
    lines.push_back(out.substr(at, nl - at));
  ASSERT_EQ(lines.size(), 7u) << out;
  std::vector<std::string> three;
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(lines[static_cast<size_t>(k)].substr(0, 4), k == 0 ? "s;0;" : "n;0;") << out;
    three.push_back(lines[static_cast<size_t>(k)].substr(4));
  }
  std::sort(three.begin(), three.end());
  EXPECT_EQ(three, (std::vector<std::string>{"alice;alice@test", "bob;bob@test", "carol;"})) << out;
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{"n;5", "b;0;bob@test", "b;5", "none;5"}));
}

// The refusals, each a program of its own: what it runs and what it
// writes.
TEST_F(LdapStatements, Refusals) {
  struct Case {
    const char* what;
    std::string body;
    bool secure;
    std::string trusted;
    std::string want;  // the start of the output
  } cases[] = {
      {"an empty filter sends nothing",
       "Char C(20)\n" + open(slapd_.plain) + "\nSrldaptr \"dc=test\" Filter \"\" With C As \"cn\"\n", false, "",
       "trap;93;no filter\n"},
      {"a wrong password", open(slapd_.plain, "\"cn=admin,dc=test\", \"wrong\"") + "\n", false, "",
       "trap;93;Invalid credentials"},
      {"a user with an empty password", open(slapd_.plain, "\"cn=admin,dc=test\", \"\"") + "\n", false, "",
       "trap;27;"},
      {"an integrated bind without a Kerberos ticket", open(slapd_.plain, "\"x\"") + "\n", false, "", "trap;"},
      {"ldaps with a trusted certificate",
       open(slapd_.secure) + " With Ssl\nWrseq \"open\"\nClldap\n", true, "", "open\n"},
      {"ldaps with an untrusted certificate", open(slapd_.secure) + " With Ssl\n", true, slapd_.other_ca(),
       "trap;93;"},
      // Every attribute is asked for but only one described: the first
      // the directory gives is named as it was compared, upper-cased.
      {"an attribute nobody described",
       "Char C(20)\n" + open(slapd_.plain) +
           "\nSrldapbs \"cn=bob,ou=people,dc=test\" Filter \"(objectClass=*)\" With C As \"*\"\n",
       false, "", "trap;26;OBJECTCLASS\n"},
      // A search refused for its targets has still ended the one before
      // it: the Nxldap after it finds nothing.
      {"a refused search ends the pending one",
       "Char C(20)\nInteger I\n" + open(slapd_.plain) +
           "\nSrldaptr \"ou=people,dc=test\" Filter \"(objectClass=inetOrgPerson)\" With C As \"cn\"\n"
           "Wrseq \"s\", fstat\n"
           "Srldaptr \"ou=people,dc=test\" Filter \"(objectClass=inetOrgPerson)\" With I As \"cn\"\n"
           "Nxldap\nWrseq \"n\", fstat\n",
       false, "", "s;0\ntrap;70;I\nn;5\n"},
  };
  for (const Case& c : cases) {
    std::string out = run(c.body, c.trusted.empty() ? slapd_.ca() : c.trusted);
    EXPECT_EQ(out.rfind(c.want, 0), 0u) << c.what << ": " << out;
  }
}

// Eight connections are the most: a ninth is refused by the session with
// error 85 before the server is asked; closing one makes room again.
TEST_F(LdapStatements, NinthConnectionIsRefused) {
  std::string body;
  for (int k = 1; k <= 9; ++k) body += open(slapd_.plain) + " Using [L" + std::to_string(k) + "]\n";
  body += "Clldap Using [L1]\n" + open(slapd_.plain) + " Using [L9]\nWrseq \"again\"\n";
  EXPECT_EQ(run(body, slapd_.ca()), "trap;85;Opldap\nagain\n");
}

}  // namespace
}  // namespace tmr
