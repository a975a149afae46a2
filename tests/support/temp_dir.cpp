// temp_dir.cpp - private temporary folders for tests.
#include "tests/support/temp_dir.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <system_error>

namespace tmr::testkit {

namespace fs = std::filesystem;

TempDir::TempDir(const char* tag) {
  std::error_code ec;
  // temp_directory_path consults TMPDIR and similar variables; when it fails, /tmp is used.
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  // mkdtemp replaces the trailing XXXXXX in place in templ's buffer. On failure path_ stays empty
  // and ok() is false.
  std::string templ = (base / (std::string(tag) + "XXXXXX")).string();
  if (mkdtemp(templ.data()) != nullptr) path_ = templ;
}

TempDir::~TempDir() {
  std::error_code ec;
  // Skipped when creation failed, so remove_all never receives an empty path. Its errors are
  // ignored.
  if (!path_.empty()) fs::remove_all(path_, ec);
}

std::string TempDir::mkdir(const std::string& rel) const {
  std::error_code ec;
  // The path is returned even when the folders could not be made.
  fs::create_directories(file(rel), ec);
  return file(rel);
}

std::string TempDir::write(const std::string& rel, const std::string& bytes) const {
  fs::path p = file(rel);
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  // trunc replaces any earlier content. A failed open or write is not reported.
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return p.string();
}

std::string TempDir::read(const std::string& rel) const {
  std::ifstream in(file(rel), std::ios::binary);
  // A missing file leaves the stream failed, so the iterator range is empty and the result is "".
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TempDir::listing() const {
  std::set<std::string> lines;
  std::error_code ec;
  // increment(ec) ends the loop at the first error, so a listing can be partial.
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    // rel keeps its leading '/' because path_ has no trailing slash.
    std::string rel = it->path().string().substr(path_.size());
    struct stat st {};
    // lstat describes a link itself, not its target. Entries that vanish between the iteration and
    // the lstat are skipped.
    if (::lstat(it->path().c_str(), &st) != 0) continue;
    std::string line = rel;
    if (S_ISLNK(st.st_mode)) {
      line += " l " + fs::read_symlink(it->path(), ec).string();
    } else if (S_ISDIR(st.st_mode)) {
      line += " d";
    } else {
      // mode & 07777 keeps the permission and set-id bits, written in decimal. The ctime also
      // moves on a chmod, which leaves the size and mtime as they were.
      line += " f " + std::to_string(st.st_size) + " " + std::to_string(st.st_mode & 07777) + " " +
              std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec) + " " +
              std::to_string(st.st_ctim.tv_sec) + "." + std::to_string(st.st_ctim.tv_nsec);
    }
    // The set sorts the lines, so the order in which entries are visited does not change the
    // listing.
    lines.insert(line);
  }
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace tmr::testkit
