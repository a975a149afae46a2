// listers.h - the file listers dirlist and lstmr.
//
// Both list one directory of one or more application folders (-a, up to 16
// names separated by commas or blanks), keeping the names whose base name
// (the part before the first dot) is a plain word and that pass the
// extension or pattern words:
//
//   dirlist: each application's directory read (ls_dir: ls_count, then
//            ls_filter, sorted) -> merged (ls_merge, duplicates once) ->
//            the names from the start name on, at most the count
//   lstmr:   the directory walk (core/files/dir_walk.h, filter dir_filt)
//            counted over every application, then collected into 64-byte
//            entries -> sorted by name or time -> printed forwards or
//            backwards, at most -n
//
// NOTES
// - The directory word comes from a client: a word holding ".." as a path
//   part or starting with "/" is refused, so that no listing leaves the
//   application folders.
// - A name longer than an lstmr entry holds (59 characters) is reported on
//   the standard-error stream and left out, never cut.
#pragma once

#include <string>
#include <vector>

namespace tmr {

constexpr int kLsAppMax = 16;
constexpr int kDirlistPatterns = 4;
constexpr int kLstmrPatterns = 6;

// Splits the -a value into application names (commas and blanks separate).
// Returns the count; -1 when there are more than 16.
int ls_apps(const char* text, std::vector<std::string>* apps);

// True when the directory word stays inside an application folder (no ".."
// part, no leading "/" or "\", not empty).
bool ls_dir_ok(const char* dir);

// True when the word is a wildcard pattern (holds "*", "?", "#" or "!").
bool ls_is_pattern(const char* word);

// The pattern of a word: the word itself for a wildcard pattern, else
// "*." followed by the word.
std::string ls_pattern(const char* word);

// True when every character of the base name (before the first dot) is a
// letter, a digit, "-" or "_"; with `any_first` the first may be any.
bool ls_plain(const char* name, bool any_first);

// The local path of directory `dir` of application `app`, ending with "/".
// Returns 0, or the error of the name building.
int ls_app_dir(const char* app, const char* dir, std::string* out);

// The two tools; each returns its exit status.
int dirlist_main(int argc, char** argv);
int lstmr_main(int argc, char** argv);

}  // namespace tmr
