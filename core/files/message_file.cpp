// message_file.cpp - message files through sequential-file slots: opening
// and indexing chapters (`ini_mess`, `open_mess`), lookups (`get_mess`,
// `nxt_mess`).
//
// NOTES
// Each message slot keeps the sequential-file slot of its file, the zone
// that owns it and a table of chapter start offsets in that zone. Freeing
// the zone closes the file (the sequential-file layer) and drops the table;
// a slot is only used while its file slot is still open in the same zone,
// so a freed zone never leaves a lookup reading another file.
// Lines are read whole: a line longer than 255 characters is cut and the
// rest of it skipped, so that line numbers always count real lines.
// A lookup that meets a read error answers an empty text; the error stays
// recorded as the file layer left it.
#include "core/files/message_file.h"

#include <cstring>

#include "core/mem/mem.h"
#include "core/files/file_name.h"
#include "core/files/message_file_line.h"
#include "core/files/seq_file.h"
#include "core/text/text.h"

namespace tmr {

namespace {

constexpr int kTableStep = 64;     // chapter entries added at a time
constexpr int kMaxChapters = 0xffff;

struct MessSlot {
  int seq = 0;               // sequential-file slot, 0 = not open
  ZoneHandle zone = 0;       // owner of the file and of the table
  uint16_t count = 0;        // chapters
  int64_t* starts = nullptr; // chapter start offsets (64-bit positions)
  int cap = 0;               // entries of the table
};

MessSlot g_slot[2];
ZoneHandle g_zone0 = 0;       // message zone of slot 0
char g_lang[kMessLangMax + 1] = "";
char g_answer[kMessLineMax + 1] = "";

// True while the slot's file is still open in the slot's zone.
bool live(int slot) {
  MessSlot& m = g_slot[slot];
  if (m.seq == 0) return false;
  if (tmg_index(m.zone) != 0 && tmf_valid(m.seq) && tmf_zone(m.seq) == m.zone) return true;
  m = MessSlot{};  // the zone went away with the file
  return false;
}

// Reads one line of the slot's file into line (at most 255 characters, the
// rest of a longer line skipped); *used gets the bytes it took from the
// file, its line feed included. Returns 1, 0 at the end of the file, or the
// read error.
int read_line(int seq, char line[kMessLineMax + 1], int64_t* used) {
  int n = 0;
  int rc = tmf_uget(seq, line, '\n', kMessLineMax, &n);
  if (rc < 0) return rc;
  if (rc == 0 && n == 0) return 0;
  *used = n;
  if (n == kMessLineMax) {
    // No line feed among the first 255 bytes: skip to the end of the line.
    char c = 0;
    int r;
    while ((r = tmf_getc(seq, &c)) == 1) {
      ++*used;
      if (c == '\n') break;
    }
    if (r < 0) return r;
  } else if (rc == 1) {
    ++*used;  // the line feed that ended the line
  }
  return 1;
}

void drop(int slot) {
  MessSlot& m = g_slot[slot];
  if (live(slot)) {
    tmf_close(m.seq);
    if (m.starts != nullptr) tmg_memfree(m.zone, m.starts);
  }
  m = MessSlot{};
}

// Fails the indexing of `seq` with error 58 named by the file's path.
int unreadable(int seq, const FileRef& ref) {
  char path[256] = "";
  if (tmf_path(ref, path) < 0 || path[0] == '\0') cpyn(path, ref.full, sizeof path);
  raz_err();
  int rc = seterr(E_MSGFILE, path);
  tmf_close(seq);
  return rc;
}

// Adds a chapter starting at `pos` to the slot's table. 0 or error.
int add_chapter(MessSlot& m, int* count, int64_t pos, const FileRef& ref) {
  if (*count == kMaxChapters) return unreadable(m.seq, ref);
  if (*count == m.cap) {
    void* p = tmg_realloc(m.zone, m.starts, sizeof(int64_t) * (m.cap + kTableStep));
    if (p == nullptr) {
      int e = err_last() != 0 ? -err_last() : seterr(E_NOMEM, "open_mess");
      if (tmf_valid(m.seq) && tmf_zone(m.seq) == m.zone) tmf_close(m.seq);
      return e;
    }
    m.starts = static_cast<int64_t*>(p);
    m.cap += kTableStep;
  }
  m.starts[(*count)++] = pos;
  return 0;
}

// Reads the whole file in blocks, recording the start of each chapter: the
// byte after a break line (a form feed alone on its line, or followed by a
// NUL byte: what a lookup's line reader takes for one). Positions are
// counted from the bytes read, with no question to the file's host: the
// file was just opened for reading, at its first byte.
int index_chapters(MessSlot& m, const FileRef& ref) {
  m.starts[0] = 0;
  int64_t pos = 0;  // of the next byte read
  int count = 1;
  int col = 0;                // bytes of the current line before this one
  bool feed = false;          // the current line began with a form feed
  bool cut = false;           // ... and its second byte ended it as a break
  char block[4096];
  for (;;) {
    int got = tmf_fread(m.seq, block, sizeof block);
    if (got < 0) return unreadable(m.seq, ref);
    for (int i = 0; i < got; ++i, ++pos) {
      char c = block[i];
      if (c == '\n') {
        if (feed && (col == 1 || cut)) {
          int rc = add_chapter(m, &count, pos + 1, ref);
          if (rc < 0) return rc;
        }
        col = 0;
        feed = cut = false;
        continue;
      }
      if (col == 0) feed = c == '\f';
      if (col == 1) cut = c == '\0';
      ++col;
      if (col >= 2) {
        // Whether the line breaks is known: the rest of it up to its line feed.
        const void* nl = std::memchr(block + i + 1, '\n', static_cast<size_t>(got - i - 1));
        int skip = nl == nullptr ? got - i - 1
                                 : static_cast<int>(static_cast<const char*>(nl) - (block + i + 1));
        i += skip;
        pos += skip;
      }
    }
    if (got < static_cast<int>(sizeof block)) break;  // fewer only at the end of the file
  }
  if (feed && (col == 1 || cut)) {  // a break on the last line, without a line feed
    int rc = add_chapter(m, &count, pos, ref);
    if (rc < 0) return rc;
  }
  m.count = static_cast<uint16_t>(count);
  return 0;
}

}  // namespace

const char* mess_lang() { return g_lang; }

int open_mess(ZoneHandle zone, int slot, const FileRef& ref) {
  if ((slot != 0 && slot != 1) || tmg_index(zone) == 0) return seterr(E_INVALID, "open_mess");
  drop(slot);
  MessSlot m;
  m.zone = zone;
  int seq = tmf_open(zone, ref, "r");
  if (seq < 0) return seq;
  m.seq = seq;
  m.starts = static_cast<int64_t*>(tmg_malloc(zone, sizeof(int64_t) * kTableStep));
  if (m.starts == nullptr) {
    int e = err_last() != 0 ? -err_last() : seterr(E_NOMEM, "open_mess");
    if (tmf_valid(seq) && tmf_zone(seq) == zone) tmf_close(seq);
    return e;
  }
  m.cap = kTableStep;
  int rc = index_chapters(m, ref);
  if (rc < 0) {
    if (tmg_index(zone) != 0) tmg_memfree(zone, m.starts);
    return rc;
  }
  g_slot[slot] = m;
  return 0;
}

int ini_mess(const char* code) {
  if (code == nullptr || code[0] == '\0') code = "FRA";
  if (!mess_lang_ok(code)) return seterr(E_BOUNDS, "ini_mess");
  if (g_zone0 != 0 && tmg_index(g_zone0) != 0) {
    int rc = tmg_free(g_zone0);
    if (rc < 0) return rc;
  }
  g_zone0 = 0;
  g_slot[0] = MessSlot{};
  ZoneHandle zone = tmg_new(nullptr, nullptr);
  if (zone == 0) return err_last() != 0 ? -err_last() : seterr(E_NOMEM, "ini_mess");
  g_zone0 = zone;
  std::strcpy(g_lang, code);
  FileRef ref;
  int rc = fn_build(ref, "!lan", code, "", "", "", nullptr);
  if (rc < 0) return rc;
  return open_mess(zone, 0, ref);
}

const char* get_mess(int slot, int chapter, int number) {
  g_answer[0] = '\0';
  if ((slot != 0 && slot != 1) || number < 0 || !live(slot)) return g_answer;
  MessSlot& m = g_slot[slot];
  if (chapter < 0 || chapter >= m.count) {
    tmf_fseek(m.seq, 0, 2);
    return g_answer;
  }
  if (tmf_fseek(m.seq, m.starts[chapter], 0) < 0) return g_answer;
  char line[kMessLineMax + 1];
  int64_t pos = m.starts[chapter];  // where the next line starts
  for (int i = 0; i <= number; ++i) {
    int64_t used = 0;
    int rc = read_line(m.seq, line, &used);
    if (rc <= 0 || mess_is_break(line)) {
      // The chapter has fewer lines: leave the file at that line.
      tmf_fseek(m.seq, pos, 0);
      return g_answer;
    }
    pos += used;
  }
  mess_text(g_answer, line);
  return g_answer;
}

void mess_test_reset() {
  g_slot[0] = MessSlot{};
  g_slot[1] = MessSlot{};
  g_zone0 = 0;
  g_lang[0] = '\0';
}

const char* nxt_mess(int slot) {
  g_answer[0] = '\0';
  if ((slot != 0 && slot != 1) || !live(slot)) return g_answer;
  char line[kMessLineMax + 1];
  int64_t used = 0;
  int rc = read_line(g_slot[slot].seq, line, &used);
  if (rc <= 0) return nullptr;
  mess_text(g_answer, line);
  return g_answer;
}

}  // namespace tmr
