// cnx_writer.cpp - the connection-file writers' main sequence.
#include "tools/cnxfile/cnxfile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/sys/base/usage.h"
#include "core/text/text.h"
#include "tools/common/common.h"

namespace tmr {

namespace {

// Usage lines for tmrora: the first is written as it is, the second is a format taking argv[0],
// and the rest are printed verbatim up to the null entry.
const char* const kOraUsage[] = {"Usage :\r\n",
                                 "    %s -b base -u user -p mot_de_passe\n",
                                 " [ -d tablespace des donnees ]\n",
                                 " [ -i tablespace des index ]\n",
                                 " nom_de_l'appli\n",
                                 " -? -h : Affiche l'Usage\n",
                                 nullptr};
const char* const kOdbcUsage[] = {"Usage :\r\n",
                                  "    %s [-b base] -u user -p mot_de_passe\n",
                                  " -d source_de_donnees \n",
                                  " [-t Groupe_de_fichiers_tables] \n",
                                  " [-i Groupe_de_fichiers_indexes] \n",
                                  " nom_de_l'application\n",
                                  " -? -h : Affiche l'Usage\n",
                                  nullptr};

// Memory limit in kilobytes, passed to adm_memory.
constexpr int kMemKb = 128;
constexpr int kLetters = 128;

// Everything read from the command line; cnx_main clears it before each parse.
struct CnxArgs {
  // Indexed by the option letter's code, so a null entry means the option was not given; read_args
  // treats a second value for a letter as a usage error.
  const char* value[kLetters] = {};     // by option letter
  uint8_t password[kCnxPasswordField];  // scrambled block + line feed
  const char* app = nullptr;
};

// Writes the tool's usage on standard output and returns 1, the usage-error exit status. Lines
// after the second go through "%s", so a '%' in them is printed rather than read as a format.
int usage(const CnxTool& tool, const char* argv0) {
  std::fputs(tool.usage[0], stdout);
  std::printf(tool.usage[1], argv0);
  for (int i = 2; tool.usage[i] != nullptr; i++) std::printf("%s", tool.usage[i]);
  std::fflush(stdout);
  return 1;
}

// The first line of the standard input, at most `max` bytes kept; 0, or
// -1 when the line is longer or cannot be read.
int read_password_line(std::string* out, size_t max) {
  // Reads one byte at a time, so nothing past the line's end is taken from standard input.
  char c;
  for (;;) {
    int n = sys_stdin_read(&c, 1, "stdin");
    if (n < 0) return -1;
    if (n == 0 || c == '\n') break;
    out->push_back(c);
    // With max 8, the ninth byte makes the size 9 and the line is refused; the input "ninechars\n"
    // ends here.
    if (out->size() > max) return -1;
  }
  // Drops a carriage return before the line feed.
  if (!out->empty() && out->back() == '\r') out->pop_back();
  return 0;
}

constexpr int kLongPassword = -2;

// Options, then the application. 0, -1 for a usage error, or
// kLongPassword for a password of more than 8 characters.
int read_args(const CnxTool& tool, int argc, char** argv, CnxArgs* a) {
  // Resets the parser so that each call reads argv from its start.
  opt_reset();
  int c;
  while ((c = getopt(argc, argv, tool.options)) != -1) {
    if (c < 0 || c >= kLetters || a->value[c] != nullptr) return -1;
    // A value longer than a field holds is a usage error rather than a line a reader would cut.
    if (std::strlen(opt_arg) > static_cast<size_t>(kCnxTextMax)) return -1;
    a->value[c] = opt_arg;
    if (c == 'p') {
      std::string pw = opt_arg;
      // With "-p -" the real password comes from standard input, and it goes through the same
      // length check below as one given on the command line.
      if (pw == "-") {
        pw.clear();
        if (read_password_line(&pw, kCnxBlock) < 0) return kLongPassword;
      }
      if (pw.size() > static_cast<size_t>(kCnxBlock)) return kLongPassword;
      // A zero byte from standard input could not pass through c_str(), so it is refused.
      if (pw.find('\0') != std::string::npos) return -1;
      // Only the scrambled block is kept for the file. value['p'] still points at the raw
      // argument, but write_fields writes the block instead of it.
      cnxscr(pw.c_str(), a->password);
      a->password[kCnxBlock] = static_cast<uint8_t>(kCnxFieldEnd);
    }
  }
  // An unknown option stops the parser on its word.
  if (opt_ind != argc - 1 || argv[opt_ind][0] == '-') return -1;
  // Every letter in tool.required must have a value; for tmrora that is "bup".
  for (const char* r = tool.required; *r != '\0'; r++)
    if (a->value[static_cast<int>(*r)] == nullptr) return -1;
  a->app = argv[opt_ind];
  return 0;
}

// Writes one field per letter of tool.fields, in order. For tmrora, "-b BASE -u scott -p tiger -d
// DATA APP" gives "BASE\n", "scott\n", the block, "DATA\n" and "\n", because -i was not given.
int write_fields(const CnxTool& tool, int slot, const CnxArgs& a) {
  for (const char* f = tool.fields; *f != '\0'; f++) {
    int r;
    if (*f == 'p') {
      // The password is written by length, because its scrambled bytes may contain a line feed or
      // a zero byte.
      r = tmf_fwrite(slot, a.password, kCnxPasswordField);
    } else {
      const char* v = a.value[static_cast<int>(*f)];
      r = tmf_uput(slot, v != nullptr ? v : "", kCnxFieldEnd);
    }
    if (r < 0) return r;
  }
  return 0;
}

}  // namespace

const CnxTool kTmrora = {kCnxOraName, "b:d:i:p:u:", "bupdi", "bup", kOraUsage, 5};
const CnxTool kTmrodbc = {kCnxOdbcName, "b:d:p:u:i:t:", "bupdti", "upd", kOdbcUsage, 4};

int cnx_main(const CnxTool& tool, int argc, char** argv) {
  // Reset on each call, so values from an earlier call in the same process do not carry over.
  static CnxArgs a;
  a = CnxArgs{};
  const char* argv0 = argc > 0 ? argv[0] : tool.file;
  if (opt_help(argc, argv)) {
    usage(tool, argv0);
    return 0;
  }
  // The help check above runs before this parse, so "-?" prints the usage with status 0.
  int parsed = read_args(tool, argc, argv, &a);
  if (parsed == kLongPassword) {
    // The file holds 8 characters: a longer password reaches the database
    // another way (the guide says which).
    std::fprintf(stderr, "%s : le mot de passe a plus de %d caracteres\n", argv0, kCnxBlock);
    std::fflush(stderr);
    return usage(tool, argv0);
  }
  if (parsed < 0) {
    opt_refused(argv0, argc, argv, tool.options);
    return usage(tool, argv0);
  }

  // adm_memory requires inivol to have run; fldusr then checks that the named application exists.
  inivol(nullptr);
  int r = fldusr(a.app, nullptr);
  if (r < 0) {
    std::fprintf(stderr, "%s : Application Inexistante%s\n", a.app, adm_rootnote());
    // The error number becomes the exit status: the missing-application test expects 73.
    return adm_status(r);
  }
  r = adm_memory(kMemKb, "FRA", tool.slots);
  if (r < 0) {
    std::fprintf(stderr, "Erreur Ini_malloc %d\n", -r);
    return adm_status(r);
  }

  FileRef ref;
  char path[kFileNameMax + 1] = "";
  r = fn_build(ref, "", tool.file, "", a.app, "", nullptr);
  if (r >= 0) r = tmf_path(ref, path);
  int slot = r;
  if (r >= 0) {
    int fd = sys_create_private(path);
    // A zone is made only for an open descriptor. If that fails, the descriptor is closed and the
    // recorded error becomes the result.
    ZoneHandle z = fd < 0 ? 0 : tmg_new(nullptr, nullptr);
    if (fd >= 0 && z == 0) {
      slot = -err_last();
      sys_close(fd);
    } else {
      slot = fd < 0 ? fd : tmf_sopen(z, fd, "w", tool.file);
    }
  }
  if (slot < 0) {
    // When the path could not be built, path is still empty, so the message names the file alone.
    std::fprintf(stderr, "Erreur a l'ouverture de %s : %d\n", path[0] != '\0' ? path : tool.file,
                 -slot);
    return adm_status(slot);
  }
  r = write_fields(tool, slot, a);
  // The file is closed even after a failed write. The write's error takes precedence, and the
  // close's error counts only when writing succeeded.
  int c = tmf_close(slot);
  if (r >= 0) r = c;
  if (r < 0) std::fprintf(stderr, "Erreur a l'ecriture de %s : %d\n", path, -r);
  return adm_status(r);
}

}  // namespace tmr
