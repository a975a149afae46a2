// user_files.cpp - a user id's name from /etc/passwd where the name service
// is files-first (see user_files.h).
#include "core/sys/proc/user_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/sys/proc/small_file.h"

namespace tmr {

const UserFiles kSystemUserFiles = {"/etc/nsswitch.conf", "/etc/passwd", "/var/run/nscd/socket"};

namespace {

constexpr int kUndecided = -1;

bool uf_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool uf_service_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// Reads the whole of a small file into buf (at most cap - 1 bytes, then
// terminated). Returns its length, -1 when it cannot be read or is larger.
int uf_read_small(const char* path, char* buf, int cap) {
  int n = sys_read_small(path, buf, cap);
  return n == cap - 1 ? -1 : n;
}

// True when the configuration's one passwd line names plain services,
// "files" first, and no line holds an action in brackets (a list the
// library could refuse as a whole).
bool uf_files_first(char* text, int n) {
  if (std::memchr(text, '\0', static_cast<size_t>(n)) != nullptr) return false;
  int found = 0;
  bool files_first = false;
  for (char* line = text; line != nullptr && *line != '\0';) {
    char* end = std::strchr(line, '\n');
    char* next = end != nullptr ? end + 1 : nullptr;
    if (end != nullptr) *end = '\0';
    if (char* hash = std::strchr(line, '#'); hash != nullptr) *hash = '\0';
    if (std::strchr(line, '[') != nullptr) return false;
    char* p = line;
    while (uf_blank(*p)) ++p;
    char* name = p;
    while (*p != '\0' && !uf_blank(*p) && *p != ':') ++p;
    size_t len = static_cast<size_t>(p - name);
    while (uf_blank(*p)) ++p;
    line = next;
    if (len == 0 || *p != ':') continue;  // not a database line
    if (len != 6 || strncasecmp(name, "passwd", 6) != 0) continue;
    if (std::strncmp(name, "passwd", 6) != 0) return false;
    if (++found > 1) return false;
    ++p;
    files_first = false;
    bool first = true;
    for (;;) {
      while (uf_blank(*p)) ++p;
      if (*p == '\0') break;
      char* word = p;
      while (uf_service_char(*p)) ++p;
      if (p == word || (*p != '\0' && !uf_blank(*p))) return false;
      if (first) files_first = p - word == 5 && std::strncmp(word, "files", 5) == 0;
      first = false;
    }
  }
  return found == 1 && files_first;
}

// A field of plain decimal digits ended by ':' (or, when end_ok, by the
// end of the line): its value into *v and the text after it into *rest.
// False for anything else the library's reader could take otherwise.
bool uf_number(const char* p, bool end_ok, unsigned long long* v, const char** rest) {
  int digits = 0;
  unsigned long long x = 0;
  while (*p >= '0' && *p <= '9') {
    if (++digits > 10) return false;
    x = x * 10 + static_cast<unsigned>(*p - '0');
    ++p;
  }
  if (digits == 0 || x > 0xffffffffULL) return false;
  if (*p == ':') {
    ++p;
  } else if (!(end_ok && *p == '\0')) {
    return false;
  }
  *v = x;
  *rest = p;
  return true;
}

// One line of the password file (terminated, without its newline):
// 1 the entry of uid (its name, up to the first ':', in *name / *name_len),
// 0 another id or a line the library skips too, -1 undecided.
int uf_passwd_line(const char* line, unsigned uid, const char** name, size_t* name_len) {
  const char* p = line;
  while (uf_blank(*p)) ++p;
  if (*p == '\0' || *p == '#') return 0;
  if (p != line) return kUndecided;
  if (*p == '+' || *p == '-') return kUndecided;
  const char* colon = std::strchr(p, ':');
  if (colon == nullptr) return kUndecided;
  const char* pw = colon + 1;
  const char* uid_field = std::strchr(pw, ':');
  if (uid_field == nullptr) return kUndecided;
  unsigned long long id = 0;
  unsigned long long gid = 0;
  const char* rest = nullptr;
  if (!uf_number(uid_field + 1, false, &id, &rest)) return kUndecided;
  if (id != uid) return 0;
  if (!uf_number(rest, true, &gid, &rest)) return kUndecided;
  *name = p;
  *name_len = static_cast<size_t>(colon - p);
  return 1;
}

}  // namespace

int files_user_name(const UserFiles& files, unsigned uid, char* out, int size) {
  if (size > 0) out[0] = '\0';
  struct stat st;
  if (::stat(files.cache_socket, &st) == 0 || errno != ENOENT) return kUndecided;
  char conf[8192];
  int n = uf_read_small(files.nsswitch, conf, sizeof conf);
  if (n < 0 || !uf_files_first(conf, n)) return kUndecided;

  int fd = ::open(files.passwd, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return kUndecided;
  char buf[8192];
  int have = 0;
  bool eof = false;
  int result = kUndecided;
  while (result == kUndecided) {
    if (!eof && have < static_cast<int>(sizeof buf) - 1) {
      ssize_t r = ::read(fd, buf + have, sizeof buf - 1 - static_cast<size_t>(have));
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) break;
      if (r == 0) eof = true;
      have += static_cast<int>(r);
    }
    if (std::memchr(buf, '\0', static_cast<size_t>(have)) != nullptr) break;
    buf[have] = '\0';
    char* line = buf;
    bool stop = false;
    for (;;) {
      char* nl = std::strchr(line, '\n');
      if (nl == nullptr && !eof) break;  // a partial line: read on
      if (nl != nullptr) *nl = '\0';
      const char* name = nullptr;
      size_t len = 0;
      int r = uf_passwd_line(line, uid, &name, &len);
      if (r < 0) {
        stop = true;
        break;
      }
      if (r > 0) {
        if (size > 0) {
          size_t cut = len < static_cast<size_t>(size) - 1 ? len : static_cast<size_t>(size) - 1;
          std::memmove(out, name, cut);
          out[cut] = '\0';
          result = static_cast<int>(cut);
        } else {
          result = 0;
        }
        stop = true;
        break;
      }
      if (nl == nullptr) {  // the last line, at the end of the file
        stop = true;
        break;
      }
      line = nl + 1;
    }
    if (stop) break;
    int kept = have - static_cast<int>(line - buf);
    if (kept == static_cast<int>(sizeof buf) - 1) break;  // a line longer than the buffer
    std::memmove(buf, line, static_cast<size_t>(kept));
    have = kept;
  }
  ::close(fd);
  return result;
}

}  // namespace tmr
