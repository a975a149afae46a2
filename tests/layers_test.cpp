// layers_test.cpp - the include order of the tree: every #include of the
// sources read and checked against the order table tests/layers.txt.
//
// A room includes only the rooms below it; inside a room whose order the
// table states, a sub-folder's code includes only the sub-folders below
// it; production code never includes tests/ or a test helper. Tests, fuzz
// targets and test helpers (files named *_test.cpp, *_fuzz.cpp, and the
// helpers' *_testkit.h, *_test_fixture.h, *_test_support.h, *_fixture.h;
// testing/ folders) may include tests/support and any sub-folder of their
// room, but not a room above theirs. The exceptions the table lists are
// includes still to be removed: one that is no longer there fails too, so
// that the list only shrinks.
//
// With TMR_LAYERS_LIST set in the environment the test prints every
// violation in the table's "allow:" form.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Ranks of names in one order line: "a < b c < d" gives a 0, b 1, c 1, d 2.
using Ranks = std::map<std::string, int>;

struct Table {
  Ranks rooms;
  std::map<std::string, Ranks> orders;  // by room or folder path
  std::set<std::string> programs;       // folders free of the room order
  std::set<std::pair<std::string, std::string>> allow;  // file, folder
};

Ranks parse_order(const std::string& text) {
  Ranks r;
  std::istringstream in(text);
  std::string word;
  int rank = 0;
  while (in >> word) {
    if (word == "<") {
      ++rank;
      continue;
    }
    r[word] = rank;
  }
  return r;
}

std::string trim(const std::string& s) {
  size_t b = s.find_first_not_of(" \t");
  size_t e = s.find_last_not_of(" \t\r");
  return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

bool read_table(const fs::path& path, Table* t, std::string* why) {
  std::ifstream in(path);
  if (!in) {
    *why = "cannot read " + path.string();
    return false;
  }
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    line = trim(line);
    if (line.empty() || line[0] == '#') continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos) {
      *why = path.string() + ":" + std::to_string(n) + ": no ':'";
      return false;
    }
    std::string key = trim(line.substr(0, colon));
    std::string rest = trim(line.substr(colon + 1));
    if (key == "rooms") {
      t->rooms = parse_order(rest);
    } else if (key == "program") {
      t->programs.insert(rest);
    } else if (key == "allow") {
      std::istringstream words(rest);
      std::string file, folder;
      words >> file >> folder;
      t->allow.insert({file, folder});
    } else {
      t->orders[key] = parse_order(rest);
    }
  }
  return true;
}

bool ends_with(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool is_test_code(const std::string& rel) {
  std::string name = fs::path(rel).filename().string();
  for (const char* end : {"_test.cpp", "_fuzz.cpp", "_testkit.h", "_test_fixture.h", "_test_support.h",
                          "_fixture.h"})
    if (ends_with(name, end)) return true;
  return rel.find("/testing/") != std::string::npos;
}

std::vector<std::string> split_path(const std::string& p) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(p);
  while (std::getline(in, part, '/')) parts.push_back(part);
  return parts;
}

// The included paths of the tree's own headers ("room/...") in a file.
std::vector<std::pair<int, std::string>> includes_of(const fs::path& file) {
  std::vector<std::pair<int, std::string>> out;
  std::ifstream in(file);
  std::string line;
  int n = 0;
  while (std::getline(in, line)) {
    ++n;
    std::string s = trim(line);
    if (s.rfind("#", 0) != 0) continue;
    s = trim(s.substr(1));
    if (s.rfind("include", 0) != 0) continue;
    size_t q = s.find('"');
    if (q == std::string::npos) continue;
    size_t e = s.find('"', q + 1);
    if (e == std::string::npos) continue;
    out.push_back({n, s.substr(q + 1, e - q - 1)});
  }
  return out;
}

struct Violation {
  std::string file;
  int line;
  std::string folder;  // the folder included, as an "allow:" names it
  std::string why;
};

// The order key that holds both paths (the longest), the sub-folder of
// each under it ("" for a file directly in the key's folder).
bool common_order(const Table& t, const std::vector<std::string>& a, const std::vector<std::string>& b,
                  std::string* key, std::string* sa, std::string* sb) {
  bool found = false;
  std::string prefix;
  for (size_t i = 0; i + 1 < a.size() && i + 1 < b.size() && a[i] == b[i]; ++i) {
    prefix += (i ? "/" : "") + a[i];
    if (t.orders.count(prefix) == 0) continue;
    found = true;
    *key = prefix;
    *sa = i + 2 < a.size() ? a[i + 1] : "";
    *sb = i + 2 < b.size() ? b[i + 1] : "";
  }
  return found;
}

void check_file(const Table& t, const fs::path& root, const std::string& rel,
                std::vector<Violation>* out) {
  std::vector<std::string> from = split_path(rel);
  const std::string& room = from[0];
  bool test_code = is_test_code(rel);
  bool program = false;
  for (const std::string& p : t.programs)
    if (rel.rfind(p + "/", 0) == 0) program = true;
  for (const auto& [line, inc] : includes_of(root / rel)) {
    std::vector<std::string> to = split_path(inc);
    if (to.size() < 2) continue;
    const std::string& troom = to[0];
    if (troom == "tests") {
      if (!test_code)
        out->push_back({rel, line, to.size() > 2 ? troom + "/" + to[1] : troom,
                        "production code includes tests/"});
      continue;
    }
    if (!test_code && is_test_code(inc)) {
      out->push_back({rel, line, inc, "production code includes a test helper"});
      continue;
    }
    if (t.rooms.count(troom) == 0) continue;  // not a room of the tree
    if (troom != room) {
      if (program) continue;
      int rf = t.rooms.at(room), rt = t.rooms.at(troom);
      if (rt > rf || rt == rf)
        out->push_back({rel, line, troom, "room " + room + " includes room " + troom + " (not below it)"});
      continue;
    }
    if (test_code) continue;
    std::string key, sa, sb;
    if (!common_order(t, from, to, &key, &sa, &sb)) continue;
    if (sa == sb) continue;
    const Ranks& order = t.orders.at(key);
    // Files directly in the folder (its public header, loose files) are
    // outside its order.
    if (sa.empty() || sb.empty()) continue;
    std::string folder = key + "/" + sb;
    // A folder not yet placed in the table is not checked: place it there.
    if (order.count(sa) == 0 || order.count(sb) == 0) continue;
    if (order.at(sb) >= order.at(sa))
      out->push_back({rel, line, folder, key + "/" + sa + " includes " + folder + " (not below it)"});
  }
}

TEST(Layers, IncludesFollowTheOrder) {
  const fs::path root = TMR_SOURCE_DIR;
  Table t;
  std::string why;
  ASSERT_TRUE(read_table(root / "tests/layers.txt", &t, &why)) << why;
  ASSERT_FALSE(t.rooms.empty());

  std::vector<std::string> files;
  for (const auto& [room, rank] : t.rooms) {
    (void)rank;
    ASSERT_TRUE(fs::is_directory(root / room)) << room;
    for (const auto& e : fs::recursive_directory_iterator(root / room)) {
      if (!e.is_regular_file()) continue;
      std::string ext = e.path().extension().string();
      if (ext != ".h" && ext != ".cpp" && ext != ".c" && ext != ".y") continue;
      files.push_back(fs::relative(e.path(), root).generic_string());
    }
  }
  ASSERT_GT(files.size(), 100u);

  std::vector<Violation> found;
  for (const std::string& f : files) check_file(t, root, f, &found);

  bool list = std::getenv("TMR_LAYERS_LIST") != nullptr;
  std::set<std::pair<std::string, std::string>> used;
  for (const Violation& v : found) {
    if (list) std::printf("allow: %s %s\n", v.file.c_str(), v.folder.c_str());
    if (t.allow.count({v.file, v.folder}) != 0) {
      used.insert({v.file, v.folder});
      continue;
    }
    ADD_FAILURE() << v.file << ":" << v.line << ": " << v.why;
  }
  for (const auto& a : t.allow)
    EXPECT_TRUE(used.count(a) != 0) << "tests/layers.txt allows " << a.first << " -> " << a.second
                                    << ", which is no longer included: remove the line";
}

// The checker itself on a small tree: a sub-folder including one above
// it, a room including a room above it, production code including tests/,
// and what stays allowed.
TEST(Layers, CheckerFindsEachKind) {
  const fs::path root = fs::temp_directory_path() / ("layers_test_" + std::to_string(getpid()));
  fs::remove_all(root);
  auto put = [&](const std::string& rel, const std::string& text) {
    fs::create_directories((root / rel).parent_path());
    std::ofstream(root / rel) << text;
  };
  Table t;
  t.rooms = parse_order("low < high");
  t.orders["low"] = parse_order("a < b");
  put("low/a/up.cpp", "#include \"low/b/b.h\"\n");               // above it
  put("low/b/down.cpp", "#include \"low/a/a.h\"\n");             // fine
  put("low/a/room.h", "#include \"high/x/x.h\"\n");              // room above
  put("low/a/kit.cpp", "#include \"tests/support/temp_dir.h\"\n");  // tests/
  put("low/a/a_test.cpp", "#include \"low/b/b.h\"\n#include \"tests/support/temp_dir.h\"\n");
  put("low/c/new.cpp", "#include \"low/b/b.h\"\n");              // unplaced
  put("high/x/x.cpp", "#include \"low/b/b.h\"\n");               // fine
  std::vector<Violation> found;
  for (const char* f : {"low/a/up.cpp", "low/b/down.cpp", "low/a/room.h", "low/a/kit.cpp",
                        "low/a/a_test.cpp", "low/c/new.cpp", "high/x/x.cpp"})
    check_file(t, root, f, &found);
  fs::remove_all(root);
  std::set<std::string> files;
  for (const Violation& v : found) files.insert(v.file + " " + v.folder);
  EXPECT_EQ(files, (std::set<std::string>{"low/a/up.cpp low/b", "low/a/room.h high",
                                          "low/a/kit.cpp tests/support"}));
}

}  // namespace
