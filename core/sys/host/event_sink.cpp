// event_sink.cpp - events to syslog and to the test sink file.
#include "core/sys/host/event_sink.h"

#include <fcntl.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/sys/base/clock_env.h"

namespace tmr {

namespace {

constexpr const char* kSinkVariable = "TMREVTSINK";
// sys_evt_open cuts a longer source to 63 characters, and sys_evt_close empties the buffer.
char g_source[64] = "";  // syslog keeps the pointer it is given

const char* type_word(int type) {
  switch (type) {
    case kEvtWarning: return "warning";
    case kEvtInformation: return "information";
    case kEvtError: return "error";
    // A null word makes sys_evt_write report nothing at all.
    default: return nullptr;
  }
}

int syslog_level(int type) {
  return type == kEvtError ? LOG_ERR : type == kEvtWarning ? LOG_WARNING : LOG_INFO;
}

void append_clean(std::string* line, const char* s) {
  for (; *s != 0; ++s) {
    unsigned char c = static_cast<unsigned char>(*s);
    // Bytes below 0x20 and DEL become blanks, so a tab or line feed inside a string cannot add a
    // field or split a sink line; bytes from 0x80 up pass unchanged.
    line->push_back(c < 0x20 || c == 0x7F ? ' ' : static_cast<char>(c));
  }
}

}  // namespace

int sys_evt_open(const char* source) {
  std::snprintf(g_source, sizeof g_source, "%s", source != nullptr ? source : "");
  ::openlog(g_source, LOG_PID | LOG_NDELAY, LOG_DAEMON);
  return 0;
}

void sys_evt_close() {
  ::closelog();
  g_source[0] = 0;
}

void sys_evt_write(int type, uint32_t id, int count, const char* const* strings) {
  const char* word = type_word(type);
  if (word == nullptr) return;
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i > 0) text += " | ";
    append_clean(&text, strings[i] != nullptr ? strings[i] : "");
  }
  ::syslog(LOG_DAEMON | syslog_level(type), "[0x%08X] %s", id, text.c_str());
  const char* sink = sys_getenv(kSinkVariable);
  if (sink == nullptr || sink[0] == 0) return;
  std::string line;
  append_clean(&line, g_source);
  line += '\t';
  line += word;
  char hex[16];
  std::snprintf(hex, sizeof hex, "\t0x%08X", id);
  line += hex;
  for (int i = 0; i < count; ++i) {
    line += '\t';
    append_clean(&line, strings[i] != nullptr ? strings[i] : "");
  }
  line += '\n';
  // The variable is read and the file opened anew for each event; a failure to open or write loses
  // only that sink line.
  int fd = ::open(sink, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;
  ssize_t w = ::write(fd, line.data(), line.size());
  (void)w;
  ::close(fd);
}

}  // namespace tmr
