// message_file_test_support.h - a private installation tree for the
// message-file tests: a temporary folder with lan/ files written by the
// test or copied from the installation tree.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <gtest/gtest.h>

namespace tmr {

class TempTree {
 public:
  TempTree() {
    std::random_device rd;
    root_ = std::filesystem::temp_directory_path() /
            ("tmr_mess_" + std::to_string(rd()) + "_" + std::to_string(rd()));
    std::filesystem::create_directories(root_ / "lan");
  }
  ~TempTree() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  std::string root() const { return root_.string(); }

  // Writes lan/<lang> with the given bytes.
  void write(const std::string& lang, const std::string& bytes) const {
    std::ofstream f(root_ / "lan" / lang, std::ios::binary);
    f << bytes;
  }

  // Copies the installation tree's lan/FRA.
  void copy_fra() const {
    std::filesystem::copy_file(std::filesystem::path(TMR_INSTALL_TREE) / "lan" / "FRA",
                               root_ / "lan" / "FRA",
                               std::filesystem::copy_options::overwrite_existing);
  }

 private:
  std::filesystem::path root_;
};

// Chapters joined by form-feed lines, each chapter given as its lines.
inline std::string chapters(std::initializer_list<std::initializer_list<const char*>> list) {
  std::string out;
  bool first = true;
  for (const auto& ch : list) {
    if (!first) out += "\f\n";
    first = false;
    for (const char* line : ch) {
      out += line;
      out += '\n';
    }
  }
  return out;
}

}  // namespace tmr
