// trace.cpp - protocol traces.
//
// Two streams, opened once by opntra and never closed. The writers format
// each line here and hand it to the stream with a flush; a trace that is
// not open swallows the line. Nothing here reports a failure: a trace that
// cannot be opened or written stays silent.
//
// NOTES
// - The files are created by trace_fopen (system layer): mode 0600, a
//   symbolic link at the path refused.
// - trapwd is the only way to trace a credential: the secret never reaches
//   this file, only the label and the mask.
#include "core/files/trace.h"

#include <cstring>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/sys/sys.h"
#include "core/files/volume.h"

namespace tmr {
namespace {

constexpr int kTraceCount = 2;
constexpr size_t kTextMax = 255;  // characters of one tratxt or trawtx

std::FILE* g_trace[kTraceCount + 1];  // element 0 unused

void put(int n, const char* bytes, size_t len) {
  std::FILE* f = tra_get(n);
  if (f == nullptr) return;
  std::fwrite(bytes, 1, len, f);
  std::fflush(f);
}

void put_text(int n, const char* text) { put(n, text, std::strlen(text)); }

// The local path of trace n's file, or an empty text when it cannot be had
// or leaves the installation (vol_inside: the directory may come from the
// session's settings).
void trace_path(const char* dir, int n, char path[256]) {
  path[0] = '\0';
  char name[64];
  std::snprintf(name, sizeof name, "tmqtra%ld_0", trace_pid());
  FileRef ref;
  int r = n == 1 ? fn_build(ref, "!tmp", name, "tra", nullptr, nullptr, nullptr)
                 : fn_build(ref, dir, name, "tra", "!", nullptr, nullptr);
  if (r >= 0 && loc_path(ref.full, path) >= 0 && vol_inside(path, ref.full) >= 0) return;
  path[0] = '\0';
  raz_err();  // a trace that cannot be opened is not an error
}

}  // namespace

int opntra(const char* dir, int n) {
  if (n < 1 || n > kTraceCount || g_trace[n] != nullptr) return 0;
  char path[256];
  trace_path(dir != nullptr ? dir : "", n, path);
  if (path[0] != '\0') g_trace[n] = trace_fopen(path);
  return 0;
}

std::FILE* tra_get(int n) { return n >= 1 && n <= kTraceCount ? g_trace[n] : nullptr; }

int tratxt(const char* text, int n) {
  if (text != nullptr) put(n, text, strnlen(text, kTextMax));
  return 0;
}

int trawtx(const char16_t* text, int n) {
  char low[kTextMax];
  size_t len = 0;
  while (text != nullptr && len < kTextMax && text[len] != 0) {
    low[len] = static_cast<char>(text[len] & 0xFF);
    len++;
  }
  put(n, low, len);
  return 0;
}

void trahex(const void* bytes, int32_t len, int n) {
  if (tra_get(n) == nullptr) return;
  const auto* b = static_cast<const unsigned char*>(bytes);
  char chunk[5 * 64 + 1];
  size_t used = 0;
  for (int32_t i = 0; b != nullptr && i < len; i++) {
    used += std::snprintf(chunk + used, sizeof chunk - used, "/0x%02x", b[i]);
    if (used == sizeof chunk - 1) {
      put(n, chunk, used);
      used = 0;
    }
  }
  chunk[used++] = '\n';
  put(n, chunk, used);
}

void tranod(int node, int n) {
  if (tra_get(n) == nullptr) return;  // each request passes here: no text made for nothing
  char line[64];
  std::snprintf(line, sizeof line, "NODE PROTOCOLE Q5 : %d\n", node);
  put_text(n, line);
}

void traerr(int supp, int n) {
  char line[64 + 256];
  if (supp != 0) {
    std::snprintf(line, sizeof line, "Erreur supp : %i\n", supp);
  } else {
    char name[256];
    errnam(name);
    std::snprintf(line, sizeof line, "Erreur : %i,%s\n", static_cast<int>(err_first()), name);
  }
  put_text(n, line);
}

void trapwd(const char* label, int n) {
  tratxt(label, n);
  put_text(n, kTraceMask);
  put_text(n, "\n");
}

}  // namespace tmr
