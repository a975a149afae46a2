// trace_test.cpp - protocol traces: where the files go, what each writer
// puts in them, private files, a refused symbolic link, masked passwords.
#include "core/files/trace.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/files/volume.h"
#include "tests/support/test_support.h"

namespace tmr {
namespace {

namespace fs = std::filesystem;

std::string file_name() { return "tmqtra" + std::to_string(trace_pid()) + "_0.tra"; }

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}


// Trace 2 is opened once for the process, in a directory given by path, and
// every writer is checked on it in turn.
TEST(Trace, WritersOnTrace2) {
  testkit::TempDir dir_tmp("trace_test.");
  fs::path dir = dir_tmp.path();
  ASSERT_FALSE(dir.empty());
  testkit::TempDir outside("trace_test.");
  testkit::EnvGuard root("TMRDIR", dir.string());
  inivol(nullptr);
  // A directory outside the installation gets no trace.
  EXPECT_EQ(opntra(outside.path().c_str(), 2), 0);
  EXPECT_EQ(tra_get(2), nullptr);
  EXPECT_TRUE(fs::is_empty(outside.path()));
  EXPECT_EQ(opntra(dir.c_str(), 2), 0);
  std::FILE* f = tra_get(2);
  ASSERT_NE(f, nullptr);
  fs::path file = dir / file_name();
  ASSERT_TRUE(fs::exists(file));
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  testkit::TempDir other_tmp("trace_test.");
  fs::path other = other_tmp.path();
  EXPECT_EQ(opntra(other.c_str(), 2), 0);  // already open: nothing happens
  EXPECT_EQ(tra_get(2), f);
  EXPECT_FALSE(fs::exists(other / file_name()));

  const unsigned char ab[] = {0x41, 0x00};
  unsigned char many[100];
  std::string many_dump;
  for (int i = 0; i < 100; i++) {
    many[i] = static_cast<unsigned char>(i * 3);
    char item[8];
    std::snprintf(item, sizeof item, "/0x%02x", many[i]);
    many_dump += item;
  }
  struct Case {
    const char* what;
    std::function<void()> write;
    std::string expected;
  };
  const Case cases[] = {
      {"text", [] { tratxt("Connected to ", 2); }, "Connected to "},
      {"long text", [] { tratxt(std::string(300, 'x').c_str(), 2); }, std::string(255, 'x')},
      {"UCS-2 text", [] { trawtx(u"Caf\u00e9\u0141", 2); }, "Caf\xe9\x41"},
      {"dump", [&] { trahex(ab, 2, 2); }, "/0x41/0x00\n"},
      {"long dump", [&] { trahex(many, 100, 2); }, many_dump + "\n"},
      {"empty dump", [] { trahex(nullptr, 0, 2); }, "\n"},
      {"node", [] { tranod(115, 2); }, "NODE PROTOCOLE Q5 : 115\n"},
      {"supplementary error", [] { traerr(7, 2); }, "Erreur supp : 7\n"},
      {"first error",
       [] {
         raz_err();
         seterr(E_NOTFOUND, "fichier");
         seterr(E_SYSTEM, "autre");
         traerr(0, 2);
         raz_err();
       },
       "Erreur : 20,fichier\n"},
      {"password", [] { trapwd("Password: ", 2); }, "Password: ****\n"},
      {"closed trace", [] {
         tratxt("x", 1);
         tratxt("x", 3);
         tranod(1, 0);
       }, ""},
  };
  size_t at = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.write();
    std::string all = read_all(file);  // each write is flushed
    ASSERT_GE(all.size(), at);
    EXPECT_EQ(all.substr(at), c.expected);
    at = all.size();
  }
  fs::remove_all(dir);
  fs::remove_all(other);
}

// Trace 1 lies in the directory "tmp" of the installation root; a symbolic
// link in its place is refused (and left alone), after which it opens.
TEST(Trace, Trace1InTheSystemTmpRefusesASymlink) {
  testkit::TempDir root_tmp("trace_test.");
  fs::path root = root_tmp.path();
  ASSERT_FALSE(root.empty());
  fs::create_directory(root / "tmp");
  fs::path target = root / "cible";
  std::ofstream(target) << "intact";
  fs::path file = root / "tmp" / file_name();
  fs::create_symlink(target, file);

  testkit::EnvGuard root_env("TMRDIR", root.string());
  inivol(nullptr);

  EXPECT_EQ(opntra(nullptr, 1), 0);
  EXPECT_EQ(tra_get(1), nullptr);
  EXPECT_EQ(read_all(target), "intact");
  EXPECT_TRUE(fs::is_symlink(file));

  fs::remove(file);
  EXPECT_EQ(opntra(nullptr, 1), 0);
  EXPECT_NE(tra_get(1), nullptr);
  tratxt("ok", 1);
  EXPECT_EQ(read_all(file), "ok");
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);

  root_env.restore();
  inivol(nullptr);
  fs::remove_all(root);
}

}  // namespace
}  // namespace tmr
