// uic_peer.cpp - the test client as a program that another program starts,
// installed under the names of the programs the launcher starts:
//
//   q5  the client program of server kind 1, started by the launcher on
//       pipes for a runtime in pipe mode (-p): it reads the runtime's eight
//       lines on descriptor 0, writes the 17 start-up lines on descriptor 1
//       and answers the session's messages to its end;
//   lp  the server of kind 5, started by the launcher in daemon mode with
//       the connection's socket (the fourth word from the end): it answers
//       the client calls of a runtime's call on that host (the version
//       exchange 18/12 first, then the call, then 18/2) to the end of the
//       stream.
//
// The role is told by the command line: the four connection words make an
// lp, none a q5.
//
// Settings (environment):
//   UICPEER_REPORT   folder of the report: the file "<role>.<pid>" holds
//                    one "key=value" line per event (below)
//   UICPEER_LEVEL    q5: the level of start-up line 2 ("150" and three
//                    digits; 66 when unset)
//   UICPEER_ANSWERS  the answer lines of the line-mode calls, in order:
//                    calls separated by ";", lines by "|"
//   UICPEER_TEXT     the answer of an Askui, a typed text
//
// Report lines:
//   lines=L1|L2|...   q5: the eight lines received
//   frame=NAME        each message received, in order
//   call=A|B|...      the argument lines of each class-18 call
//   end=N             the status byte of an 18/2
//   nap=TEXT          each 14/26
//   title=TEXT        the title of window 1 at the end
//   ended=1           the session ended (14/25 or 14/21)
//   stop=WHY          why the exchange stopped (the end of the stream is
//                     "end of stream ..."), then the transcript
#include <cstdlib>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "tests/uiclient/uic_client.h"
#include "tests/uiclient/uic_script.h"

namespace {

std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    size_t e = s.find(sep, at);
    out.push_back(s.substr(at, e == std::string::npos ? std::string::npos : e - at));
    if (e == std::string::npos) return out;
    at = e + 1;
  }
}

std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i > 0 ? "|" : "") + v[i];
  return s;
}

bool number(const char* s) {
  if (*s == 0) return false;
  for (; *s != 0; ++s)
    if (*s < '0' || *s > '9') return false;
  return true;
}

// Reads one line (to its newline) byte by byte.
bool read_line(uic::Client* c, std::string* line) {
  line->clear();
  for (;;) {
    uic::Bytes b;
    if (!c->read_exact(1, &b)) return false;
    if (b[0] == '\n') return true;
    line->push_back(static_cast<char>(b[0]));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* dir = tmr::sys_getenv("UICPEER_REPORT");
  const char* level_text = tmr::sys_getenv("UICPEER_LEVEL");
  const char* answers = tmr::sys_getenv("UICPEER_ANSWERS");
  const char* text = tmr::sys_getenv("UICPEER_TEXT");
  bool lp = argc >= 5 && number(argv[argc - 4]);
  std::string report;

  uic::Client c;
  if (answers != nullptr)
    for (const auto& call : split(answers, ';'))
      c.call_answers.push_back(call.empty() ? std::vector<std::string>{} : split(call, '|'));
  if (text != nullptr) c.call_texts.push_back(text);
  bool ok = true;
  if (lp) {
    c.adopt(std::atoi(argv[argc - 4]));
  } else {
    c.adopt_fds(0, 1);
    int level = level_text != nullptr ? std::atoi(level_text) : 66;
    c.level = uic::proto_level("150" + std::string(level < 10 ? "00" : level < 100 ? "0" : "") +
                               std::to_string(level));
    std::vector<std::string> got(8);
    for (auto& l : got) ok = ok && read_line(&c, &l);
    report += "lines=" + joined(got) + "\n";
    std::vector<std::string> start(17);
    start[0] = "APP";
    start[1] = "150" + std::string(level < 10 ? "00" : level < 100 ? "0" : "") + std::to_string(level);
    ok = ok && c.send_lines(start);
  }
  while (ok) {
    uic::Frame f;
    if (!c.next(&f)) break;
    std::string name = f.name();
    report += "frame=" + name + "\n";
    if (name == "18/2") report += "end=" + std::to_string(c.model.call_end) + "\n";
    else if (f.cls() == 18) report += "call=" + joined(c.model.call_lines) + "\n";
    if (name == "14/26") report += "nap=" + c.model.nap + "\n";
  }
  if (!lp) report += "title=" + c.model.titles[1] + "\n";
  if (c.model.ended) report += "ended=1\n";
  report += "stop=" + c.error + "\n" + c.transcript;
  if (dir != nullptr) {
    // Written under another name and renamed: a reader waiting for the
    // report never sees it half written.
    std::string name = std::string(lp ? "lp." : "q5.") + std::to_string(tmr::sys_pid());
    std::string part = std::string(dir) + "/.part." + name;
    if (tmr::sys_create_file(part.c_str(), report.data(), static_cast<int>(report.size()), 0644) == 0)
      tmr::sys_rename(part.c_str(), (std::string(dir) + "/" + name).c_str());
  }
  return 0;
}
