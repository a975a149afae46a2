// version_note.h - the product version that the system's programs carry,
// and reading it back from a program file.
//
// Every program built by the tree carries an ELF note in the section
// ".note.tmr.version": owner "TMR", type 1, its description the product
// version as a NUL-ended text. Tools outside the system ask a file for it
// (Q5Serv's Q5Version); a file without the note has no version.
//
//   note: namesz (4) descsz (4) type (4) | "TMR\0" | version text, NUL,
//         zero-padded to 4 bytes         (words in the file's byte order)
#pragma once

#include <cstddef>
#include <cstdint>

namespace tmr {

constexpr const char kVersionNoteOwner[] = "TMR";
constexpr uint32_t kVersionNoteType = 1;
constexpr int kVersionTextMax = 63;  // characters of a version text

// The version the programs of this build carry.
const char* tmr_product_version();

// Finds the version note in the ELF image `data` of `len` bytes (64-bit or
// 32-bit, either byte order) and copies its text into out (`size` bytes,
// at least 1; cut to fit). Returns 1 with the text; 0 (out empty) when the
// image is not ELF or carries no version note; error 19 "elf_version" when
// the note is there but malformed (out empty). Every offset and length of
// the image is checked before use.
int elf_version(const uint8_t* data, size_t len, char* out, int size);

// The version of the program file `path` (elf_version over its contents;
// files larger than 256 megabytes are not looked into). Returns 1, 0 (out
// empty) for a file without a version, or error 19 as elf_version; the
// mapped system error named by the path when the file cannot be read.
int sys_file_version(const char* path, char* out, int size);

}  // namespace tmr
