// uic_script.cpp - the script runner of the test client (uic_script.h).
//
// Each run lays out a private installation: a copy of the installation
// tree as TMRDIR with an application folder APP (TRT/, an empty sessions
// file) and an empty registry (TMRREG); compiled files are read without
// archives (TMRNOAR). Through the daemon the installation also gets the
// daemon's part (uic_daemon.h) and, as root, is given to the session's
// user.
#include "tests/uiclient/uic_script.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include <memory>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tests/support/app_install.h"
#include "tests/uiclient/uic_client.h"
#include "tests/uiclient/uic_daemon.h"

namespace uic {

namespace fs = std::filesystem;

// A sixth character above '9' is taken as the level byte itself; otherwise the digits after the
// third character are used. Examples: "150066" gives 66, "150200" gives 66, "150005" gives 4, and
// "150" or "150ab" gives 0.
int proto_level(const std::string& line) {
  int level;
  if (line.size() >= 6 && static_cast<unsigned char>(line[5]) > '9') {
    level = static_cast<unsigned char>(line[5]);
  } else {
    if (line.size() < 4) return 0;
    std::string digits = line.substr(3);
    for (char c : digits)
      if (c < '0' || c > '9') return 0;
    level = std::atoi(digits.c_str());
  }
  if (level > 66) level = 66;
  // Levels below 7 drop by one, and 0 falls to -1, which the next line clamps to 0.
  if (level < 7) level -= 1;
  return level < 0 ? 0 : level;
}

namespace {

// Holds the state that commands share across a script: the client, the private installation,
// tamrol's environment, the 17 start-up lines and the process sources compiled at start.
struct Runner {
  const ScriptEnv& senv;
  Client client;
  std::string root, inst;
  std::vector<std::string> env;
  // The start-up lines are 0-based here, while the "line N" command counts from 1.
  std::vector<std::string> lines = std::vector<std::string>(17);
  // Pairs of process name and source text, kept so that each "start" compiles all of them.
  std::vector<std::pair<std::string, std::string>> procs;
  bool closed = false;
  std::unique_ptr<Daemon> daemon;
  // Stays 0 unless a session is opened through the daemon; the destructor kills it only when
  // positive and still alive.
  int session = 0;  // tamrol's pid through the daemon

  explicit Runner(const ScriptEnv& e) : senv(e) {
    lines[0] = "APP";
    lines[1] = "150066";
  }
  // The daemon goes first, then a session still alive is killed, then the temporary tree is
  // removed.
  ~Runner() {
    daemon.reset();
    if (session > 0 && tmr::sys_proc_alive(session) == 1) tmr::sys_proc_kill(session, "uis");
    tmr::raz_err();
    std::error_code ec;
    if (!root.empty()) fs::remove_all(root, ec);
  }
  bool via_daemon() const { return !senv.tmrd.empty(); }

  // Starts the daemon and opens the session on its connection.
  bool start_session(Client& c, std::string* why) {
    // A fresh Daemon is made on each call, and its environment entries are added to the shared env
    // before tmrd starts.
    daemon = std::make_unique<Daemon>();
    if (!daemon->prepare(root, inst, senv.tmrsrv, senv.tamrol, &env, why)) return false;
    // As root, the launcher runs the session as the daemon user, so the whole tree is given to
    // that user first.
    if (tmr::sys_euid() == 0) {
      std::error_code ec;
      tmr::sys_chown_file(root.c_str(), kDaemonUid, kDaemonUid);
      for (const auto& e : fs::recursive_directory_iterator(root, ec))
        tmr::sys_chown_file(e.path().c_str(), kDaemonUid, kDaemonUid);
      tmr::raz_err();
    }
    if (!daemon->start(senv.tmrd, env, c.step_ms, why)) return false;
    // The socket returned becomes the client's stream, and session gets tamrol's pid.
    int sock = daemon->open_session(c.step_ms, &session, why);
    if (sock < 0) return false;
    c.adopt(sock);
    c.transcript += "session pid " + std::to_string(session) + "\n";
    return true;
  }

  // The installation entries are put before any "env" lines already read, so a script's own
  // entries come later in the list.
  bool layout() {
    char templ[] = "/tmp/uisXXXXXX";
    if (mkdtemp(templ) == nullptr) return false;
    root = templ;
    inst = root + "/inst";
    std::string why;
    std::vector<std::string> own = tmr::testkit::app_install(senv.install_tree, inst, root + "/reg", &why);
    if (own.empty()) return false;
    own.insert(own.end(), {"TMRPWD", "TMRSRVPWD", "HOMEPATH"});
    env.insert(env.begin(), own.begin(), own.end());
    return true;
  }

  // Any nonzero prcomp status fails the command, with the compiler's output in *why.
  bool compile(const std::string& name, const std::string& source, std::string* why) {
    tmr::testkit::RunResult r = tmr::testkit::app_compile(senv.prcomp, env, inst, name, source);
    if (r.status != 0) {
      *why = "prcomp " + name + " ended with " + std::to_string(r.status) + ": " + r.out;
      return false;
    }
    return true;
  }
};

// Returns the rest of the line after the command and its parsed words, without the single space
// that separates them.
std::string rest_of(std::istringstream& in) {
  std::string r;
  std::getline(in, r);
  if (!r.empty() && r[0] == ' ') r.erase(0, 1);
  return r;
}

Bytes text_bytes(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Runs one command; false with *why on a failure.
bool command(Runner& R, const std::string& cmd, std::istringstream& in, std::string* why) {
  Client& c = R.client;
  // An empty reason means the client's own error text is reported.
  auto failed = [&](const std::string& w) {
    *why = w.empty() ? c.error : w;
    return false;
  };
  if (cmd == "env") {
    R.env.push_back(rest_of(in));
  } else if (cmd == "step") {
    in >> c.step_ms;
  } else if (cmd == "line") {
    int n = 0;
    in >> n;
    if (n < 1 || n > 17) return failed("line number " + std::to_string(n));
    R.lines[n - 1] = rest_of(in);
  } else if (cmd == "protocol") {
    R.lines[1] = rest_of(in);
  } else if (cmd == "level") {
    int n = 0;
    in >> n;
    char b[16];
    // The number is zero-padded to three digits: 7 gives "150007".
    std::snprintf(b, sizeof b, "150%03d", n);
    R.lines[1] = b;
  } else if (cmd == "start") {
    std::vector<std::string> args;
    std::string a;
    bool background = false;
    // Every word is kept as an argument; "-a" anywhere also marks a start without the start-up
    // lines.
    while (in >> a) {
      args.push_back(a);
      background = background || a == "-a";
    }
    for (auto& p : R.procs)
      if (!R.compile(p.first, p.second, why)) return false;
    c.level = background ? 66 : proto_level(R.lines[1]);
    if (R.via_daemon()) {
      // Only no argument, or the single argument "APP", is accepted through the daemon.
      if (!args.empty() && !(args.size() == 1 && args[0] == "APP"))
        return failed("the daemon's launcher gives tamrol its arguments: start takes none");
      if (!R.start_session(c, why)) return false;
    } else {
      // Without arguments, tamrol is started with "APP".
      if (args.empty()) args.push_back("APP");
      if (!c.start(R.senv.tamrol, args, R.env)) return failed("");
    }
    if (!background && !c.send_lines(R.lines)) return failed("");
  } else if (cmd == "raw") {
    Bytes want, got;
    if (!from_hex(rest_of(in), &want)) return failed("bad hex");
    // Reads exactly as many bytes as the hex gives and compares them byte for byte.
    if (!c.read_exact(static_cast<int>(want.size()), &got)) return failed("");
    if (got != want)
      return failed("bytes " + to_hex(got.data(), static_cast<int>(got.size())) + ", wanted " +
                    to_hex(want.data(), static_cast<int>(want.size())));
  } else if (cmd == "frame") {
    std::string name, opt;
    in >> name >> opt;
    Frame f;
    if (!c.until(name, &f)) return failed("");
    // The code byte is checked only when the option starts with "code="; any other option is
    // ignored.
    if (opt.rfind("code=", 0) == 0 && f.code != std::atoi(opt.c_str() + 5))
      return failed("code byte " + std::to_string(f.code) + ", wanted " + opt);
  } else if (cmd == "box") {
    DialogAnswer a;
    in >> a.value;
    c.dialogs.push_back(a);
  } else if (cmd == "edit") {
    DialogAnswer a;
    a.data = text_bytes(rest_of(in));
    c.dialogs.push_back(a);
  } else if (cmd == "menu") {
    DialogAnswer a;
    int item = 0;
    in >> item;
    // The item is sent as BE16 of item + 3072: item 2 gives 0C 02, followed by the text bytes.
    put16(&a.data, item + 3072);
    Bytes t = text_bytes(rest_of(in));
    a.data.insert(a.data.end(), t.begin(), t.end());
    c.dialogs.push_back(a);
  } else if (cmd == "blk") {
    std::vector<int> v;
    int x;
    while (in >> x) v.push_back(x);
    c.blk_answers.push_back(v);
  } else if (cmd == "call-answer") {
    std::vector<std::string> v;
    std::string all = rest_of(in), part;
    std::istringstream parts(all);
    while (std::getline(parts, part, '|')) v.push_back(part);
    c.call_answers.push_back(v);
  } else if (cmd == "call-value") {
    int v = 0;
    in >> v;
    c.call_values.push_back(v);
  } else if (cmd == "call-text") {
    c.call_texts.push_back(rest_of(in));
  } else if (cmd == "hold") {
    c.hold = true;
  } else if (cmd == "interrupt") {
    c.interrupt_armed = true;
  } else if (cmd == "send") {
    Bytes b;
    if (!from_hex(rest_of(in), &b)) return failed("bad hex");
    if (!c.send(b)) return failed("");
  } else if (cmd == "close") {
    c.close();
    R.closed = true;
  } else if (cmd == "exit") {
    int want = 0;
    in >> want;
    // After "close" nothing is read; otherwise the frames are read and answered to the end of the
    // stream.
    if (!R.closed && !c.drain()) return failed("");
    if (R.via_daemon()) {
      // Through the daemon, only the end of the process is checked, and N is read but not
      // compared.
      if (!Daemon::wait_gone(R.session, c.step_ms)) return failed("tamrol did not end");
      return true;
    }
    int st = c.wait_exit(c.step_ms);
    if (st != want) return failed("exit status " + std::to_string(st) + ", wanted " + std::to_string(want));
  } else if (cmd == "expect-title") {
    int w = 0;
    in >> w;
    std::string t = rest_of(in);
    if (c.model.titles[w] != t) return failed("title of " + std::to_string(w) + " is \"" + c.model.titles[w] + "\"");
  } else if (cmd == "expect-nap") {
    std::string t = rest_of(in);
    if (c.model.nap != t) return failed("nap text is \"" + c.model.nap + "\"");
  } else if (cmd == "expect-menu") {
    std::string t = rest_of(in);
    if (c.model.menu != t) return failed("menu text is \"" + c.model.menu + "\"");
  } else if (cmd == "expect-box") {
    std::string t = rest_of(in);
    // Passes as soon as any box holds the text as a substring.
    for (const auto& b : c.model.boxes)
      if (b.find(t) != std::string::npos) return true;
    return failed("no box holds \"" + t + "\"");
  } else if (cmd == "expect-edit") {
    std::string t = rest_of(in);
    if (c.model.edits.empty() || c.model.edits.back() != t) return failed("last edit text differs");
  } else if (cmd == "expect-blk") {
    std::vector<int> v;
    int x;
    while (in >> x) v.push_back(x);
    if (c.model.blks.empty() || c.model.blks.back() != v) return failed("Blk numbers differ");
  } else if (cmd == "expect-call-line") {
    std::string t = rest_of(in);
    for (const auto& l : c.model.call_lines)
      if (l == t) return true;
    return failed("no call line \"" + t + "\"");
  } else if (cmd == "expect-call-args") {
    std::string t = rest_of(in), all;
    // The call lines are joined with "|" and compared with the whole rest of the line.
    for (size_t k = 0; k < c.model.call_lines.size(); ++k)
      all += (k > 0 ? "|" : "") + c.model.call_lines[k];
    if (all != t) return failed("call arguments \"" + all + "\"");
  } else if (cmd == "expect-calls") {
    int n = 0;
    in >> n;
    if (c.model.calls != n) return failed("calls: " + std::to_string(c.model.calls));
  } else if (cmd == "expect-stderr") {
    if (R.via_daemon()) return failed("tamrol's standard error is not seen through the daemon");
    std::string t = rest_of(in);
    if (c.stderr_text().find(t) == std::string::npos) return failed("stderr: " + c.stderr_text());
  } else if (cmd == "expect-ended") {
    if (!c.model.ended) return failed("the session did not end");
  } else {
    return failed("unknown command " + cmd);
  }
  return true;
}

}  // namespace

// Returns 1 at the first failing command, with the transcript and tamrol's standard error on
// std::cerr.
int run_script(const std::string& path, const ScriptEnv& senv) {
  std::ifstream file(path);
  if (!file) {
    std::cerr << path << ": cannot read\n";
    return 1;
  }
  Runner R(senv);
  if (!R.layout()) {
    std::cerr << path << ": cannot lay out the installation\n";
    return 1;
  }
  std::string line;
  int no = 0;
  while (std::getline(file, line)) {
    ++no;
    // Empty lines and lines starting with '#' are skipped, but they are still counted in the line
    // number.
    if (line.empty() || line[0] == '#') continue;
    std::istringstream in(line);
    std::string cmd;
    in >> cmd;
    // A process block is read here, not by command(); its source lines and the "end-process" line
    // are counted, so later error line numbers stay right.
    if (cmd == "process") {
      std::string name, src, l;
      in >> name;
      while (std::getline(file, l) && l != "end-process") {
        ++no;
        src += l + "\n";
      }
      ++no;
      R.procs.emplace_back(name, src);
      continue;
    }
    std::string why;
    if (!command(R, cmd, in, &why)) {
      std::cerr << path << ":" << no << ": " << line << "\n  failed: " << why
                << "\n--- transcript ---\n"
                << R.client.transcript << "--- stderr ---\n"
                << R.client.stderr_text() << "\n";
      return 1;
    }
  }
  return 0;
}

}  // namespace uic
