// event_log.cpp - event source, level filter and the two kinds of report.
#include "frontend/evtlog/evtlog.h"

#include <cstdio>
#include <cstdlib>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"

namespace tmr {

namespace {

constexpr const char* kLevelPath =
    "HKEY_LOCAL_MACHINE/SOFTWARE/Microsoft/Windows NT/CurrentVersion/Perflib/EventLogLevel";
constexpr int kEventChapter = 6;

// Set by the first evt_open and cleared only by evt_reset, so the registry level is read once per
// process and later changes to it are not seen.
bool g_level_read = false;
// Events whose level is above this value are dropped. The default of 1 lets level-1 events through
// and drops the level-2 open and close texts.
uint32_t g_level = 1;
bool g_open = false;
int g_perfcnt = 0;

// Returns -1 for any kind outside 0..2. evt_text and evt_report test for it first, so an unknown
// kind reports nothing.
int event_type(int kind) {
  switch (kind) {
    case 0: return kEvtWarning;
    case 1: return kEvtInformation;
    case 2: return kEvtError;
    default: return -1;
  }
}

// Only reached once event_type has accepted the kind, so any kind other than 0 or 1 here is 2, the
// error text id.
uint32_t text_id(int kind) {
  return kind == 0 ? kEvtWarnText : kind == 1 ? kEvtText : kEvtErrText;
}

}  // namespace

int perfcnt_get() {
  const char* v = sys_getenv("PERFCNT");
  // The value is parsed as a decimal number: "x" and "" read as 0, while "-3" and "12" are
  // non-zero and give 1. The result is cached for perfcnt().
  g_perfcnt = (v != nullptr && std::strtol(v, nullptr, 10) != 0) ? 1 : 0;
  return g_perfcnt;
}

int perfcnt() { return g_perfcnt; }

int evt_open(const char* source, const char* language) {
  if (!g_level_read) {
    uint32_t level = 1;
    // The level goes back to 1 on failure, whatever regdword may have left in it.
    if (regdword(kLevelPath, &level) != 0) level = 1;
    g_level = level;
    g_level_read = true;
  }
  if (!g_open) {
    sys_evt_open(source);
    // g_open must be true before the opening text, because evt_text drops everything while the log
    // is closed.
    g_open = true;
    evt_text(1, 2, "An Tamrol application open the Event Log");
  }
  if (language == nullptr) return 1;
  Ini_malloc(128, kZoneBackSystem);
  inivol(nullptr);
  tmf_resv("/dev/null");
  // When loading fails, the log is closed again, so a return of 0 always leaves evt_is_open() at
  // 0.
  if (tmf_init(4) < 0 || ini_mess(language) < 0) {
    evt_close();
    return 0;
  }
  return 1;
}

void evt_close() {
  if (!g_open) return;
  evt_text(1, 2, "An Tamrol application close the Event Log");
  sys_evt_close();
  g_open = false;
}

int evt_is_open() { return g_open ? 1 : 0; }

void evt_text(int kind, int level, const char* text) {
  int type = event_type(kind);
  if (type < 0 || text == nullptr || !g_open) return;
  // The negative check comes before the cast, so the cast cannot wrap. With g_level 1, a level-2
  // text is dropped and a level-1 text is kept.
  if (level < 0 || static_cast<uint32_t>(level) > g_level) return;
  sys_evt_write(type, text_id(kind), 1, &text);
}

void evt_report(int kind, int level, uint32_t id, int count, const char* const* args) {
  int type = event_type(kind);
  // strings holds the message text plus at most two arguments, so a count of 3 is refused outright
  // instead of overflowing the array.
  if (type < 0 || !g_open || count < 0 || count > 2) return;
  if (level < 0 || static_cast<uint32_t>(level) > g_level) return;
  const char* strings[3];
  const char* text = get_mess(0, kEventChapter, static_cast<int>(id & 0xFFFF));
  if (text == nullptr || text[0] == 0) return;
  char first[256];
  // The message text is copied into a 256-byte buffer, which cuts longer texts to 255 characters.
  std::snprintf(first, sizeof first, "%s", text);
  strings[0] = first;
  for (int i = 0; i < count; ++i) {
    // One null argument cancels the whole event before anything is written.
    if (args == nullptr || args[i] == nullptr) return;
    strings[i + 1] = args[i];
  }
  sys_evt_write(type, id, count + 1, strings);
}

// Unlike evt_close, this writes no closing text. Clearing g_level_read makes the next evt_open
// read the level again.
void evt_reset() {
  if (g_open) sys_evt_close();
  g_open = false;
  g_level_read = false;
  g_level = 1;
}

}  // namespace tmr
