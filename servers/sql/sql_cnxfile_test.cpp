// sql_cnxfile_test.cpp - a connection file read back: the text form the
// tools write and the older fixed form, for the Oracle file (five fields,
// five fixed) and the SQL Server file (six fields, four fixed); files that
// are neither.
#include <gtest/gtest.h>

#include <string>

#include "core/err/error.h"
#include "core/text/cnx_scrambler.h"
#include "servers/sql/sql.h"

namespace tmr {
namespace {

// Returns the kCnxBlock scrambled bytes that a file stores for this password, as a string that can
// hold NULs.
std::string block(const char* password) {
  uint8_t b[kCnxBlock];
  cnxscr(password, b);
  return std::string(reinterpret_cast<char*>(b), kCnxBlock);
}

// Pads with NULs, or cuts, to the 13-byte field width of the fixed form.
std::string fixed(const std::string& s) {
  std::string f(s);
  f.resize(13, '\0');
  return f;
}

// Each case is parsed with its own field and fixed counts. A refused file must leave an error
// named by the path given, and it must leave no field set.
TEST(SqlCnxFile, FieldsOfBothFormsAndFilesOfNeither) {
  const std::string u254(254, 'u');
  struct Case {
    const char* name;
    int fields, fixed;
    std::string bytes;
    int result;
    std::vector<std::string> texts;  // fields 1, 2, 4, 5, 6
    const char* password;
  } cases[] = {
      {"oracle text form", 5, 5, "base\nAPP\n" + block("secret") + "\nDATA\nIDX\n", 0,
       {"base", "APP", "DATA", "IDX", ""}, "secret"},
      // The same values in the fixed form give the same connection values.
      {"oracle fixed form", 5, 5, fixed("base") + fixed("APP") + fixed(block("secret")) + fixed("DATA") + fixed("IDX"), 0,
       {"base", "APP", "DATA", "IDX", ""}, "secret"},
      {"odbc text form", 6, 4, "base\nAPP\n" + block("secret") + "\nappdsn\nDATFG\nIDXFG\n", 0,
       {"base", "APP", "appdsn", "DATFG", "IDXFG"}, "secret"},
      {"odbc fixed form", 6, 4, fixed("base") + fixed("FIXU") + block("pw") + std::string(5, '\0') + fixed("FIXDS"), 0,
       {"base", "FIXU", "FIXDS", "", ""}, "pw"},
      {"eight-byte password", 5, 5, "\nU\n" + block("12345678") + "\nD\n\n", 0, {"", "U", "D", "", ""}, "12345678"},
      {"later fields and last line feed left out", 6, 4, "\nU\n" + block("pw") + "\nS", 0, {"", "U", "S", "", ""}, "pw"},
      {"no password", 6, 4, "\nU\n" + std::string(8, '\0') + "\nS\n", 0, {"", "U", "S", "", ""}, ""},
      {"a field of 254 characters", 5, 5, "\n" + u254 + "\n" + block("p") + "\n\n\n", 0, {"", u254, "", "", ""}, "p"},
      {"a field of 255 characters", 5, 5, "\n" + u254 + "u\n" + block("p") + "\n\n\n", -E_FORMAT, {}, ""},
      {"a first line of 300 characters", 5, 5, std::string(300, 'b') + "\nU\n" + block("p") + "\n\n\n", -E_FORMAT, {}, ""},
      {"cut in the password", 5, 5, "\nU\nabc", -E_FORMAT, {}, ""},
      {"cut before the password", 5, 5, "base\n", -E_FORMAT, {}, ""},
      {"password field without its line feed", 5, 5, "\nU\n" + block("p") + "XD\n\n", -E_FORMAT, {}, ""},
      {"a NUL in a later text field", 5, 5, "\nU\n" + block("p") + std::string("\nD\0x\n\n", 6), -E_FORMAT, {}, ""},
      {"fixed form cut", 5, 5, fixed("base") + "US", -E_FORMAT, {}, ""},
      {"fixed form without its last field", 5, 5, fixed("base") + fixed("U") + fixed(block("p")) + fixed("D"), -E_FORMAT,
       {}, ""},
      {"fixed field of 13 characters", 5, 5, fixed("b") + std::string(13, 'u') + fixed(block("p")) + fixed("") + fixed(""),
       -E_FORMAT, {}, ""},
      {"empty", 5, 5, "", -E_FORMAT, {}, ""},
  };
  // raz_err clears the error left by the case before, so err_name shows only this case's error.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SqlCnx out;
    raz_err();
    EXPECT_EQ(sql_cnxparse(reinterpret_cast<const uint8_t*>(c.bytes.data()), static_cast<int>(c.bytes.size()), c.fields,
                           c.fixed, "APP/tmrora", &out),
              c.result);
    // On refusal the parser clears its output; field 1 is a text that every accepted case here
    // fills or reads.
    if (c.result < 0) {
      EXPECT_STREQ(err_name(), "APP/tmrora");
      EXPECT_STREQ(out.field[1], "");
      continue;
    }
    // Maps the five expected texts to field indexes 0, 1, 3, 4 and 5. Index 2 is the password's
    // place, so its text must stay empty and the password is checked on its own.
    const int at[] = {0, 1, 3, 4, 5};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(out.field[at[i]], c.texts[static_cast<size_t>(i)]) << i;
    EXPECT_STREQ(out.field[2], "");
    EXPECT_STREQ(out.password, c.password);
  }
  // Leaves no error behind for the tests that run after this one.
  raz_err();
}

}  // namespace
}  // namespace tmr
