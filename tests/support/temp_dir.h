// temp_dir.h - a private temporary folder that a test removes at its end.
//
// NOTES
// - The folder is made under $TMPDIR (else /tmp) with a unique name that
//   starts with the tag; it and everything below it go when the object goes.
#pragma once

#include <string>

namespace tmr::testkit {

class TempDir {
 public:
  // Makes the folder; ok() tells whether that worked (path() is then empty).
  explicit TempDir(const char* tag = "tmr");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // path() + "/" + name.
  std::string file(const std::string& name) const { return path_ + "/" + name; }
  // Makes the folder `rel` (and its parents) below path(); returns its path.
  std::string mkdir(const std::string& rel) const;
  // Writes `bytes` to the file `rel` below path() (parents made); returns
  // its path.
  std::string write(const std::string& rel, const std::string& bytes) const;
  // The bytes of the file `rel` below path() (empty when it cannot be read).
  std::string read(const std::string& rel) const;
  // Everything below path(), one line a thing, sorted: its relative path,
  // its kind (d folder, l link and its target, f file), and for a file its
  // size, permissions and last change in nanoseconds, so that two listings
  // differ when anything was made, removed, written or changed there.
  std::string listing() const;

 private:
  std::string path_;
};

}  // namespace tmr::testkit
