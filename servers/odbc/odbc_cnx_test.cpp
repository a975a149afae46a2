// odbc_cnx_test.cpp - the connection file "tmrodbc" read back: the text
// form the tmrodbc tool writes, the fixed form, files cut short.
#include <gtest/gtest.h>

#include <string>

#include "core/err/error.h"
#include "core/text/cnx_scrambler.h"
#include "servers/odbc/odbc.h"

namespace tmr {
namespace {

// Builds the password block: cnxscr fills kCnxBlock bytes from the password, and the string keeps
// that exact length, so any zero bytes stay inside the test file's bytes.
std::string block(const char* password) {
  uint8_t b[kCnxBlock];
  cnxscr(password, b);
  return std::string(reinterpret_cast<char*>(b), kCnxBlock);
}

// Builds one field of the fixed form: the text is padded with zero bytes to 13, or cut to 13 if
// longer; fixed("base") is "base" followed by nine zeros.
std::string fixed(const char* s) {
  std::string f(s);
  f.resize(13, '\0');
  return f;
}

TEST(OdbcCnxFile, FieldsOfBothFormsAndShortFiles) {
  // `result` is odbc_cnxparse's expected return; a null `user` means the user was cut to its room.
  struct Case {
    const char* name;
    std::string bytes;
    int result;
    const char* user;
    const char* password;
    const char* source;
    const char* datafg;
    const char* indexfg;
  } cases[] = {
      {"text form", "base\nAPP\n" + block("secret") + "\nappdsn\nDATFG\nIDXFG\n", 0, "APP", "secret", "appdsn",
       "DATFG", "IDXFG"},
      {"eight-byte password", "\nU\n" + block("12345678") + "\nS\n\n\n", 0, "U", "12345678", "S", "", ""},
      {"empty groups, no last line feeds", "\nU\n" + block("pw") + "\nS", 0, "U", "pw", "S", "", ""},
      {"no password", std::string("\nU\n") + std::string(8, '\0') + "\nS\n", 0, "U", "", "S", "", ""},
      {"fixed form", fixed("base") + fixed("FIXU") + block("pw") + std::string(5, '\0') + fixed("FIXDS"), 0, "FIXU",
       "pw", "FIXDS", "", ""},
      {"text form cut in the block", "\nU\nabc", -E_FORMAT, "", "", "", "", ""},
      {"fixed form cut", fixed("base") + "US", -E_FORMAT, "", "", "", "", ""},
      {"a user longer than its room", "\n" + std::string(400, 'u') + "\n" + block("p") + "\nS\n", 0, nullptr, "p",
       "S", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OdbcCnx out;
    EXPECT_EQ(odbc_cnxparse(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int>(c.bytes.size()), &out),
              c.result);
    // Clears the error a failing case sets, so it cannot carry into the next case.
    raz_err();
    // Fields of a failed parse are not checked.
    if (c.result < 0) continue;
    // The 400-byte user must come back as 255 'u's, the room of OdbcCnx::user less its terminator.
    if (c.user != nullptr) EXPECT_STREQ(out.user, c.user);
    else EXPECT_EQ(std::string(out.user), std::string(255, 'u'));
    EXPECT_STREQ(out.password, c.password);
    EXPECT_STREQ(out.source, c.source);
    EXPECT_STREQ(out.datafg, c.datafg);
    EXPECT_STREQ(out.indexfg, c.indexfg);
  }
}

}  // namespace
}  // namespace tmr
