// smtp_client.cpp - commands, data lines and replies of the SMTP dialogue.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tools/mail/mail.h"

namespace tmr {

namespace {

constexpr size_t kReplyLineMax = 1024;

// One reply line without its CR LF: at most 1024 bytes kept, the rest of a
// longer line read and dropped. Returns 0, or error 25 "smtp" at the end of
// the stream before a line feed.
int smtp_line(SmtpConn* c, std::string* line) {
  line->clear();
  for (;;) {
    char ch;
    int r = sys_sock_recv(c->sock, &ch, 1);
    if (r < 0) {
      raz_err();
      return seterr(E_SYSTEM, "smtp");
    }
    if (ch == '\n') break;
    if (line->size() < kReplyLineMax) line->push_back(ch);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return 0;
}

}  // namespace

int smtp_put(SmtpConn* c, const std::string& text) {
  if (c->verbose) {
    std::printf("%s\n", text.c_str());
    std::fflush(stdout);
  }
  std::string wire = text + "\r\n";
  return sys_sock_send(c->sock, wire.data(), static_cast<int>(wire.size()));
}

int smtp_data(SmtpConn* c, const std::string& line) {
  return smtp_put(c, !line.empty() && line[0] == '.' ? "." + line : line);
}

bool smtp_parse_line(const std::string& line, int* code, std::string* text) {
  size_t digit = line.find_first_of("0123456789");
  size_t end = digit == std::string::npos ? line.size() : line.find_first_not_of("0123456789", digit);
  if (end == std::string::npos) end = line.size();
  *code = 0;
  // At most 9 digits count: a longer number is no reply code.
  if (digit != std::string::npos && end - digit <= 9)
    *code = std::atoi(line.substr(digit, end - digit).c_str());
  bool more = end < line.size() && line[end] == '-';
  size_t start = line.find_first_not_of(' ', more ? end + 1 : end);
  *text = start == std::string::npos ? "" : line.substr(start);
  return more;
}

int smtp_reply(SmtpConn* c, int expect) {
  std::string line;
  for (;;) {
    int r = smtp_line(c, &line);
    if (r < 0) return r;
    if (!smtp_parse_line(line, &c->code, &c->text)) break;
  }
  if (c->verbose) {
    std::printf("%d : %s\n", c->code, c->text.c_str());
    std::fflush(stdout);
  }
  if (expect != 0 && c->code != expect) return seterr(E_SYSTEM, c->text.c_str());
  return 0;
}

}  // namespace tmr
