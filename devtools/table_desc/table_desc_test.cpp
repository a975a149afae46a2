// table_desc_test.cpp - description sources read into descriptions, and
// description files written from them: golden bytes, a round trip through
// the runtime's reader, and the source's cases and refusals.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "data/table_open/fde_testkit.h"
#include "data/table_open/table_open.h"
#include "devtools/table_desc/table_desc.h"
#include "core/units/units.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

// A source: header, abbreviation, path line, kind line, fields, keys.
std::string source(const std::string& path_line, const std::string& kind_line,
                   const std::vector<std::string>& fields, const std::vector<std::string>& keys,
                   const std::string& eol = "\n") {
  std::string s = "#<TmrFL> @(#) 1.0.0.0 Articles" + eol + "ART" + eol + path_line + eol +
                  kind_line + eol + std::to_string(fields.size()) + eol;
  for (const auto& f : fields) s += f + eol;
  s += std::to_string(keys.size()) + eol;
  for (const auto& k : keys) s += k + eol;
  return s;
}

// The description as text, for comparisons.
std::string dump(const FdeDesc& d) {
  std::ostringstream o;
  // Kind and flags print as numbers, so a view shows as "flags 64" and a kind line of "2" shows as
  // "kind 1".
  o << d.subtype << " [" << d.abbr << "] [" << d.title << "] [" << d.path << "] kind "
    << int(d.kind) << " flags " << d.flags << " reclen " << d.reclen << "\n";
  for (int i = 0; i < d.nfields; ++i) {
    const FdeField& f = d.fields[i];
    // Each field prints its name, type code, size, dimension and extra, then its offset and
    // element size after "@". For example, a field written "A\t3\t0\t2" has element size 4 and
    // takes 8 bytes, so the next field dumps at offset 8.
    o << f.name << " " << f.type << " " << int(f.size) << " " << f.dim << " " << f.extra << " @"
      << f.offset << "/" << f.elem << "\n";
  }
  for (int i = 0; i < d.nkeys; ++i) {
    const FdeKey& k = d.keys[i];
    // The key's flags print as a number, and its parts follow after the colon.
    o << k.name << " " << int(k.flags) << ":";
    for (int j = 0; j < k.nparts; ++j) {
      const FdePart& p = k.parts[j];
      // Each part prints its field number, its occurrence index and its character range, then '+'
      // for ascending or '-' for descending, then the part's type and size.
      o << " " << p.field << "(" << p.index << ")[" << int(p.start) << "," << int(p.end) << "]"
        << (p.desc ? "-" : "+") << p.type << "/" << p.size;
    }
    o << "\n";
  }
  return o.str();
}

// Each test gets its own directory under /tmp, holding APP/FIL and an empty reserve file, and
// TMRDIR points the library's file names there.
class TableDesc : public ::testing::Test {
 protected:
  void SetUp() override {
    char templ[] = "/tmp/tmrtabdescXXXXXX";
    // A failed ASSERT in SetUp ends it early, and gtest then skips the test body.
    ASSERT_NE(mkdtemp(templ), nullptr);
    root_ = templ;
    fs::create_directories(root_ + "/APP/FIL");
    std::ofstream(root_ + "/reserve").flush();
    // The last argument of 1 replaces any TMRDIR inherited from the environment.
    setenv("TMRDIR", root_.c_str(), 1);
    inivol(nullptr);
    for (int i = 0; i < kFolderCount; ++i) fld_set(i, "", "");
    tmg_test_begin();
    // This gives 256 KiB of memory for the zones that the parser, writer and reader allocate from.
    ASSERT_EQ(Ini_malloc(256 * 1024, kZoneBackSystem), 0);
    tmf_resv((root_ + "/reserve").c_str());
    ASSERT_EQ(tmf_init(5), 0);
    raz_err();
    // This zone holds every description the tests build; a handle of 0 or below means failure.
    zone_ = tmg_new(nullptr, nullptr);
    ASSERT_GT(zone_, 0);
  }
  void TearDown() override {
    tmf_init(0);
    tmg_test_end();
    unsetenv("TMRDIR");
    std::error_code ec;
    // The error_code form keeps a directory that cannot be removed from throwing out of TearDown.
    fs::remove_all(root_, ec);
  }

  // Parses a source held in memory; its result.
  int parse(const std::string& text) {
    // Clearing the error state first makes err_name describe this parse alone.
    raz_err();
    // The fixed name "FIL/ART.srf" begins every format error name in the cases, whatever table the
    // text describes.
    return srf_parse(text.data(), text.size(), "FIL/ART.srf", zone_, &s_);
  }

  void write(const std::string& rel, const std::string& bytes) {
    // Binary mode keeps "\r\n" endings and bytes such as 0xff exactly as given.
    std::ofstream(root_ + "/APP/" + rel, std::ios::binary) << bytes;
  }
  std::string read(const std::string& rel) {
    std::ifstream f(root_ + "/APP/" + rel, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  // root_ is the per-test directory, zone_ is the zone made in SetUp, and s_ is the description
  // each parse or rd_srf fills.
  std::string root_;
  ZoneHandle zone_ = 0;
  SrfDesc s_{};
};

// A small source compiled into its description file, byte for byte, and
// the same bytes as the test fixture of the runtime's reader lays them out.
TEST_F(TableDesc, GoldenDescriptionFile) {
  // The kind line "2" gives kind 1, and CODE's 4 bytes plus NOM's 10 give a record length of 14,
  // the values the fixture below repeats.
  write("FIL/ART.srf", source("\"DATA!art\"", "2",
                              {"CODE\t3\t0\t1\t", "NOM\t7\t10\t1\tcommentaire"}, {"K1\t2\tCODE"}));
  ASSERT_EQ(rd_srf(&s_, "ART", "APP", zone_), 0) << err_name();
  ASSERT_EQ(wr_fde(&s_, 0), 0) << err_name();
  // The length is passed explicitly because the bytes contain NULs that would end a plain C
  // string: 33 + 21 + 29 + 23 = 106 bytes.
  std::string want = std::string(
      "#<TmrfL>@(#)%I% Articles\n"
      "ART\0\0\x03\0\0"
      "\0\x11\0\x01" "\0\0\0\x0e\0\0" "DATA!art\0" "\0\x01"
      "\0\x19\0\x02" "CODE\0\x01\x2e\0\0\0\x01\0\0" "NOM\0\x01\x32\0\x0a\0\x01\0\0"
      "\0\x13\0\x01" "K1\0\0\x01\0\x01" "\0\x01\0\0\0\0\0\0\0\0\0\0",
      33 + 21 + 29 + 23);
  EXPECT_EQ(read("FIL/ART.fde"), want);

  FdeFixture fx;
  fx.path = "DATA!art";
  fx.kind = 1;
  fx.reclen = 14;
  fx.fields = {{"CODE", 302, 0, 1}, {"NOM", 306, 10, 1}};
  fx.keys = {{"K1", 1, {{1}}}};
  // The same bytes, laid out separately by the reader's fixture, tie the writer to the layout the
  // runtime reads.
  EXPECT_EQ(read("FIL/ART.fde"), fx.bytes());
  // Nothing else is left in the folder (the temporary file is renamed).
  int files = 0;
  for (const auto& e : fs::directory_iterator(root_ + "/APP/FIL")) files += e.is_regular_file();
  // Only ART.srf and ART.fde may remain.
  EXPECT_EQ(files, 2);
}

// Every field type and a key of every part form, written and read back by
// the runtime's reader into the same description; the tag gives 'K'.
TEST_F(TableDesc, RoundTripThroughTheReader) {
  // The "#V" prefix marks a view and is dropped from the path. The text after the tab on the kind
  // line becomes the storage text, and kind line "3" gives kind 2.
  write("FIL/MIX.srf",
        source("'#Vbase!MIX'", "3\tTABLESPACE T1",
               {"A\t3\t0\t1\t", "B\t2\t0\t3\t", "C\t7\t10\t1\t", "D\t4\t10.2\t2\t",
                "E\t8\t0\t1\t", "F\t9\t7.2\t1\t", "G\t79\t20\t1\t", "H\t82\t2\t1\t",
                "I\t6\t0\t1\t"},
               {"K1\t2\tA+B(2)-C(1,5)", "K2\t0\tC(3,-)+G(-,4)", "K3\t1\tD(1)+E"}));
  for (int tag = 0; tag < 2; ++tag) {
    // The source is read again on each pass, so both tags start from the same description.
    ASSERT_EQ(rd_srf(&s_, "MIX", "APP", zone_), 0) << err_name();
    EXPECT_EQ(s_.d.flags, kFdeViewFlag);
    EXPECT_STREQ(s_.d.path, "base!MIX");
    EXPECT_STREQ(s_.storage, "TABLESPACE T1");
    EXPECT_EQ(s_.d.kind, 2);
    // Each pass writes with its own tag, and the runtime's reader then parses the file into back.
    ASSERT_EQ(wr_fde(&s_, tag), 0) << err_name();
    std::string bytes = read("FIL/MIX.fde");
    FdeDesc back{};
    ASSERT_EQ(fde_parse(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), zone_,
                        "MIX.fde", &back),
              0)
        << err_name();
    // The header's sub-type letter follows the tag, so the expected description takes the letter
    // the file was written with before the two are compared.
    s_.d.subtype = tag ? 'K' : 'L';
    EXPECT_EQ(dump(back), dump(s_.d));
  }
  // An SQL kind: the 8-bit text is stored as a zero-ended one.
  EXPECT_EQ(s_.d.fields[2].type, 370);
  EXPECT_EQ(s_.d.fields[2].elem, 11);
}

struct Case {
  const char* what;
  std::string text;
  int error;           // 0: accepted
  const char* expect;  // accepted: a line of the dump that must appear; refused: the end
                       // of the error's name (what was read, and where)
};

std::vector<Case> cases() {
  // The kind line "2" gives kind 1 in every case that uses k2.
  const std::string k2 = "2";
  const std::vector<std::string> one = {"A\t3\t0\t1\t"};
  // Decimal lengths 10.2, 10.3 and 10 give sizes 7, 8 and 6 and extras 1002, 1003 and 1000. Text
  // is accepted at 255 characters but refused at 300 and at 0. Names of 12 characters pass and 13
  // are refused, as are 17 keys and 17 key parts.
  return {
      {"quoted path", source("\"base!ART\"", k2, one, {}), 0, "[base!ART] kind 1 flags 0"},
      {"single quotes", source("'base!ART'", k2, one, {}), 0, "[base!ART] kind 1 flags 0"},
      {"quoted #V is a view", source("\"#Vbase!V1\"", k2, one, {}), 0,
       "[base!V1] kind 1 flags 64"},
      {"plain path", source("base!ART", k2, one, {}), 0, "[base!ART] kind 1"},
      {"empty path", source("", k2, one, {}), 0, "[] kind 1"},
      {"kind line 4 (kind 3)", source("p", "4", one, {}), 19, "ligne 4 (type de table)"},
      {"kind line 7", source("p", "7", one, {}), 0, "kind 6"},
      {"kind line 0", source("p", "0", one, {}), 19, "ligne 4 (type de table)"},
      {"decimal 10.2", source("p", k2, {"D\t4\t10.2\t1\t"}, {}), 0, "D 303 7 1 1002 @0/7"},
      {"decimal 10.3", source("p", k2, {"D\t4\t10.3\t1\t"}, {}), 0, "D 303 8 1 1003 @0/8"},
      {"decimal 10", source("p", k2, {"D\t4\t10\t1\t"}, {}), 0, "D 303 6 1 1000 @0/6"},
      {"key A+B(2)-C(1,5)",
       source("p", k2, {"A\t3\t0\t1\t", "B\t3\t0\t3\t", "C\t7\t10\t1\t"}, {"K\t2\tA+B(2)-C(1,5)"}),
       0, "K 1: 1(0)[0,0]+302/0 2(2)[0,0]+302/0 3(0)[1,5]-306/5"},
      {"text of 300 characters", source("p", k2, {"T\t7\t300\t1\t"}, {}), 19,
       "ligne 6 (champ T : longueur)"},
      {"text of 255 characters", source("p", k2, {"T\t7\t255\t1\t"}, {}), 0, "T 306 255 1 0"},
      {"binary code of 256", source("p", k2, {"T\t81\t256\t1\t"}, {}), 19,
       "ligne 6 (champ T : longueur)"},
      {"packed l + d = 30", source("p", k2, {"P\t9\t20.10\t1\t"}, {}), 19, nullptr},
      {"packed l + d = 29", source("p", k2, {"P\t9\t19.10\t1\t"}, {}), 0, "P 308 250 1 0 @0/15"},
      {"packed with 16 decimals", source("p", k2, {"P\t9\t2.16\t1\t"}, {}), 19, nullptr},
      {"decimal size byte over 255", source("p", k2, {"D\t4\t600\t1\t"}, {}), 19, nullptr},
      {"type without a stored form", source("p", k2, {"X\t5000\t1\t1\t"}, {}), 19,
       "ligne 6 (champ X : type)"},
      {"text of length 0", source("p", k2, {"T\t7\t0\t1\t"}, {}), 19,
       "ligne 6 (champ T : longueur)"},
      {"type code 0", source("p", k2, {"X\t0\t1\t1\t"}, {}), 19, "ligne 6 (champ X : type)"},
      {"dimension 0", source("p", k2, {"X\t3\t0\t0\t"}, {}), 19, "ligne 6 (champ X : dimension)"},
      {"dimension 32768", source("p", k2, {"X\t3\t0\t32768\t"}, {}), 19, nullptr},
      {"field count 0", source("p", k2, {}, {}), 19, "ligne 5 (nombre de champs)"},
      {"name of 12 characters", source("p", k2, {"ABCDEFGHIJKL\t3\t0\t1\t"}, {}), 0,
       "ABCDEFGHIJKL 302"},
      {"name of 13 characters", source("p", k2, {"ABCDEFGHIJKLM\t3\t0\t1\t"}, {}), 19,
       "ligne 6 (champ 1)"},
      {"a system variable's name", source("p", k2, {"A\t3\t0\t1\t", "Status\t3\t0\t1\t"}, {}), 19,
       "ligne 7 (champ Status : nom d'une variable systeme)"},
      {"no tab after the dimension", source("p", k2, {"A\t3\t0\t2", "B\t3\t0\t1"}, {}), 0,
       "B 302 0 1 0 @8/4"},
      {"abbreviation of 6 characters",
       "#<TmrFL> @(#) 1.0.0.0 T\nABCDEF\np\n2\n1\nA\t3\t0\t1\t\n0\n", 19, "ligne 2 (abreviation)"},
      {"path of 256 characters", source("'" + std::string(256, 'x') + "'", k2, one, {}), 19,
       "ligne 3 (chemin de la table)"},
      {"lines ended by CR LF", source("\"base!ART\"", k2, {"A\t3\t0\t1\t"}, {"K\t0\tA"}, "\r\n"), 0,
       "[base!ART] kind 1 flags 0 reclen 4"},
      {"a source header of another type",
       "#<TmrTL> @(#) 1.0.0.0 T\nA\np\n2\n1\nA\t3\t0\t1\t\n0\n", 19, "ligne 1 (entete)"},
      {"no header", "A\np\n2\n1\nA\t3\t0\t1\t\n0\n", 19, "ligne 1 (entete)"},
      {"key count 17", source("p", k2, one, std::vector<std::string>(17, "K\t0\tA")), 19,
       "ligne 7 (nombre de cles)"},
      {"key kind -1", source("p", k2, one, {"K\t-1\tA"}), 19, "ligne 8 (cle K)"},
      {"key on an unknown field", source("p", k2, one, {"K\t0\tA+Z"}), 6,
       "Z (FIL/ART.srf ligne 8, cle K)"},
      {"range on a number", source("p", k2, one, {"K\t0\tA(1,2)"}), 8,
       "A (FIL/ART.srf ligne 8, cle K)"},
      {"occurrence beyond the dimension", source("p", k2, one, {"K\t0\tA(1)"}), 8, nullptr},
      {"range beyond the text", source("p", k2, {"C\t7\t10\t1\t"}, {"K\t0\tC(2,11)"}), 8, nullptr},
      {"range start after its end", source("p", k2, {"C\t7\t10\t1\t"}, {"K\t0\tC(6,5)"}), 8,
       nullptr},
      {"key of 515 bytes",
       source("p", k2, {"C\t7\t255\t1\t", "D\t7\t255\t1\t"}, {"K\t0\tC+D"}), 55,
       "D (FIL/ART.srf ligne 9, cle K)"},
      {"key name of 13 characters", source("p", k2, one, {"ABCDEFGHIJKLM\t0\tA"}), 19,
       "ligne 8 (cle 1)"},
      {"key of 17 parts",
       source("p", k2, {"A\t3\t0\t20\t"},
              {"K\t0\tA(0)+A(1)+A(2)+A(3)+A(4)+A(5)+A(6)+A(7)+A(8)+A(9)+A(10)+A(11)+A(12)+"
               "A(13)+A(14)+A(15)+A(16)"}),
       19, nullptr},
      {"key syntax", source("p", k2, one, {"K\t0\tA+"}), 5, nullptr},
      {"source cut after the fields", source("p", k2, one, {}).substr(0, 40), 19, nullptr},
  };
}

TEST_F(TableDesc, SourceCases) {
  // All cases share the one fixture and s_, and a refused parse is expected to leave s_ with no
  // fields.
  for (const Case& c : cases()) {
    int rc = parse(c.text);
    if (c.error != 0) {
      // parse returns the error number negated, for example -19 for format errors and -6 for a key
      // on an unknown field.
      EXPECT_EQ(rc, -c.error) << c.what;
      EXPECT_EQ(s_.d.nfields, 0) << c.what;
      if (c.expect != nullptr) {
        // Only the end of the name is compared, so the source name prefix need not be repeated in
        // each case.
        EXPECT_TRUE(std::string(err_name()).ends_with(c.expect)) << c.what << ": " << err_name();
      }
    } else {
      ASSERT_EQ(rc, 0) << c.what << ": " << err_last() << " " << err_name();
      std::string d = dump(s_.d);
      // An accepted case only needs its expected line to appear somewhere in the dump.
      EXPECT_NE(d.find(c.expect), std::string::npos) << c.what << "\n" << d;
    }
  }
}

// The names of the errors: the source, its line and the item read there
// for format errors; the part, then the source, line and key for key
// errors.
TEST_F(TableDesc, ErrorNames) {
  EXPECT_EQ(parse(source("p", "4", {"A\t3\t0\t1\t"}, {})), -19);
  EXPECT_STREQ(err_name(), "FIL/ART.srf ligne 4 (type de table)");
  EXPECT_EQ(parse(source("p", "2", {"A\t3\t0\t1\t", "ABCDEFGHIJKLM\t3\t0\t1\t"}, {})), -19);
  EXPECT_STREQ(err_name(), "FIL/ART.srf ligne 7 (champ 2)");  // the second field
  EXPECT_EQ(parse(source("p", "2", {"A\t3\t0\t1\t", "B\t4\t600\t1\t"}, {})), -19);
  EXPECT_STREQ(err_name(), "FIL/ART.srf ligne 7 (champ B : longueur)");
  EXPECT_EQ(parse(source("p", "2", {"A\t3\t0\t1\t"}, {"K1\t0\tA", "K2\t0\tA+ZZ"})), -6);
  EXPECT_STREQ(err_name(), "ZZ (FIL/ART.srf ligne 9, cle K2)");
}

// A missing source is error 20, and a failed write leaves the previous
// description file as it was.
TEST_F(TableDesc, MissingSourceAndKeptFile) {
  // With no source file for NONE, rd_srf returns -20.
  EXPECT_EQ(rd_srf(&s_, "NONE", "APP", zone_), -20);
  write("FIL/ART.srf", source("p", "2", {"A\t3\t0\t1\t"}, {}));
  ASSERT_EQ(rd_srf(&s_, "ART", "APP", zone_), 0) << err_name();
  write("FIL/ART.fde", "previous");
  // Each write fails in turn: header, then each section.
  for (int skip = 0; skip < 4; ++skip) {
    wr_unit_fault(skip, E_NOSPACE);
    EXPECT_EQ(wr_fde(&s_, 0), -E_NOSPACE) << skip;
    // The fault is cleared after each attempt so that the next pass sets exactly one failure.
    wr_unit_fault(0, 0);
  }
  int files = 0;
  for (const auto& e : fs::directory_iterator(root_ + "/APP/FIL")) files += e.is_regular_file();
  // No temporary file survives the failed writes: only ART.srf and the previous ART.fde remain.
  EXPECT_EQ(files, 2);
  EXPECT_EQ(read("FIL/ART.fde"), "previous");
}

// The text of a view: UTF-8 read whole (a character is never split between
// two reads) into a large text; a missing file and bytes that are no UTF-8
// are errors.
TEST_F(TableDesc, ViewText) {
  std::string text = "Select * From ART Where NOM = '\xc3\xa9t\xc3\xa9'";
  // With 254 spaces in front and 300 characters after, the text is much longer than 255 bytes.
  text = std::string(254, ' ') + text + std::string(300, 'x');  // a character across 255
  write("FIL/V.viw", text);
  TypedValue v{};
  ASSERT_EQ(rd_viw("V", "APP", zone_, &v), 0) << err_name();
  ASSERT_EQ(v.type, VT_LONGTEXT);
  ASSERT_NE(v.text, nullptr);
  // Each é is two UTF-8 bytes but one UTF-16 unit, so the two of them make the length 2 less than
  // the byte count.
  EXPECT_EQ(v.text->len, static_cast<int>(text.size()) - 2);
  // "Select * From ART Where NOM = '" is 31 characters long, so the first é lands at index 254 +
  // 31 = 285.
  EXPECT_EQ(v.text->text[254 + 31], u'\u00e9');
  // A missing view file is reported as not found rather than as an empty text.
  EXPECT_EQ(rd_viw("NONE", "APP", zone_, &v), -E_NOTFOUND);
  write("FIL/B.viw", "ab\xff");
  // Clearing the error state here leaves the format error as the only one recorded.
  raz_err();
  EXPECT_EQ(rd_viw("B", "APP", zone_, &v), -E_FORMAT);
}

}  // namespace
}  // namespace tmr
