// version_note.cpp - the programs' version note and its reader.
//
// NOTES
// - The note is defined here and pulled into every program by the link
//   option of tmr_program (cmake/tmr.cmake: --undefined=tmr_version_note),
//   since nothing calls into it.
// - The assembler gives sections named ".note..." the note type, which the
//   reader looks for; notes of sections aligned on 8 bytes are walked with
//   8-byte padding (the GNU property notes), the others with 4.
#include "core/sys/host/version_note.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/err/err.h"
#include "core/sys/base/sys_errno.h"

#define TMR_PRODUCT_VERSION "1.0.0"

namespace {

struct VersionNote {
  uint32_t namesz;
  uint32_t descsz;
  uint32_t type;
  char name[4];
  char desc[(sizeof TMR_PRODUCT_VERSION + 3) / 4 * 4];
};

}  // namespace

extern "C" {
extern const VersionNote tmr_version_note;
__attribute__((section(".note.tmr.version"), used, aligned(4))) const VersionNote tmr_version_note =
    {4, sizeof TMR_PRODUCT_VERSION, tmr::kVersionNoteType, "TMR", TMR_PRODUCT_VERSION};
}

namespace tmr {

namespace {

constexpr uint32_t kShtNote = 7;
constexpr size_t kFileMax = 256u << 20;

struct Image {
  const uint8_t* p;
  size_t len;
  bool big;  // big-endian words

  // Reads an n-byte word at off; false when it passes the end.
  bool word(size_t off, int n, uint64_t* v) const {
    if (off > len || static_cast<size_t>(n) > len - off) return false;
    uint64_t r = 0;
    for (int i = 0; i < n; i++) {
      int shift = big ? 8 * (n - 1 - i) : 8 * i;
      r |= static_cast<uint64_t>(p[off + i]) << shift;
    }
    *v = r;
    return true;
  }
};

size_t pad(uint64_t n, uint64_t align) { return static_cast<size_t>((n + align - 1) / align * align); }

// Walks the notes of one section; 1 found, 0 not here, error 19.
int scan_notes(const Image& im, uint64_t off, uint64_t size, uint64_t align, char* out, int outsz) {
  if (off > im.len || size > im.len - off) return 0;  // a section outside the file: not ours
  size_t pos = static_cast<size_t>(off), end = static_cast<size_t>(off + size);
  while (end - pos >= 12) {
    uint64_t namesz = 0, descsz = 0, type = 0;
    im.word(pos, 4, &namesz);
    im.word(pos + 4, 4, &descsz);
    im.word(pos + 8, 4, &type);
    size_t name_at = pos + 12;
    if (namesz > end - name_at) return 0;
    size_t desc_at = name_at + pad(namesz, align);
    if (desc_at > end || descsz > end - desc_at) return 0;
    if (namesz == sizeof kVersionNoteOwner && type == kVersionNoteType &&
        std::memcmp(im.p + name_at, kVersionNoteOwner, sizeof kVersionNoteOwner) == 0) {
      const char* text = reinterpret_cast<const char*>(im.p + desc_at);
      size_t n = strnlen(text, static_cast<size_t>(descsz));
      if (n == descsz || n > static_cast<size_t>(kVersionTextMax))
        return seterr(E_FORMAT, "elf_version");
      size_t keep = n < static_cast<size_t>(outsz - 1) ? n : static_cast<size_t>(outsz - 1);
      std::memcpy(out, text, keep);
      out[keep] = '\0';
      return 1;
    }
    size_t next = desc_at + pad(descsz, align);
    if (next <= pos || next > end) return 0;
    pos = next;
  }
  return 0;
}

}  // namespace

const char* tmr_product_version() { return tmr_version_note.desc; }

int elf_version(const uint8_t* data, size_t len, char* out, int size) {
  if (out == nullptr || size < 1) return seterr(E_INVALID, "elf_version");
  out[0] = '\0';
  if (data == nullptr || len < 16 || std::memcmp(data, "\x7f" "ELF", 4) != 0) return 0;
  int cls = data[4], order = data[5];
  if ((cls != 1 && cls != 2) || (order != 1 && order != 2)) return 0;
  Image im{data, len, order == 2};
  bool wide = cls == 2;
  uint64_t shoff = 0, shentsize = 0, shnum = 0;
  if (!im.word(wide ? 0x28 : 0x20, wide ? 8 : 4, &shoff) ||
      !im.word(wide ? 0x3A : 0x2E, 2, &shentsize) || !im.word(wide ? 0x3C : 0x30, 2, &shnum))
    return 0;
  uint64_t need = wide ? 0x40 : 0x28;
  if (shentsize < need) return 0;
  for (uint64_t i = 0; i < shnum; i++) {
    if (shoff > len || i * shentsize > len - shoff) return 0;
    size_t sh = static_cast<size_t>(shoff + i * shentsize);
    uint64_t type = 0, off = 0, sz = 0, align = 0;
    if (!im.word(sh + 4, 4, &type) || !im.word(sh + (wide ? 0x18 : 0x10), wide ? 8 : 4, &off) ||
        !im.word(sh + (wide ? 0x20 : 0x14), wide ? 8 : 4, &sz) ||
        !im.word(sh + (wide ? 0x30 : 0x20), wide ? 8 : 4, &align))
      return 0;
    if (type != kShtNote) continue;
    int r = scan_notes(im, off, sz, align == 8 ? 8 : 4, out, size);
    if (r != 0) {
      if (r < 0) out[0] = '\0';
      return r;
    }
  }
  return 0;
}

int sys_file_version(const char* path, char* out, int size) {
  if (out == nullptr || size < 1) return seterr(E_INVALID, "sys_file_version");
  out[0] = '\0';
  int fd;
  do {
    fd = ::open(path, O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return sys_fail(errno, path);
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    int e = errno;
    ::close(fd);
    return sys_fail(e, path);
  }
  if (!S_ISREG(st.st_mode) || st.st_size == 0 || static_cast<uint64_t>(st.st_size) > kFileMax) {
    ::close(fd);
    return 0;
  }
  // Mapped, so that only the pages the reader looks at are read.
  size_t len = static_cast<size_t>(st.st_size);
  void* map = ::mmap(nullptr, len, PROT_READ, MAP_PRIVATE, fd, 0);
  int e = errno;
  ::close(fd);
  if (map == MAP_FAILED) return sys_fail(e, path);
  int r = elf_version(static_cast<const uint8_t*>(map), len, out, size);
  ::munmap(map, len);
  return r;
}

}  // namespace tmr
