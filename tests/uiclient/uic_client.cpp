// uic_client.cpp - the scripted test client (uic_client.h).
#include "tests/uiclient/uic_client.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>

#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "tests/support/program_run.h"

namespace uic {

namespace {

constexpr int kLevelCurrent = 2;

std::string num(int v) { return std::to_string(v); }

// Control characters shown as "^" and a letter (SOH is "^A").
std::string visible(const std::string& s) {
  std::string v;
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 32) {
      v += '^';
      v += static_cast<char>(c + 64);
    } else {
      v += c;
    }
  }
  return v;
}

}  // namespace

std::string Frame::name() const {
  std::string n = num(cls()) + "/" + num(sub());
  if (cls() == 14 && sub() == 1) n += "/" + num(op());
  return n;
}

Client::Client() = default;

// After adopt, in_fd and out_fd hold the same socket; out_fd is cleared first so that only in_fd
// still refers to it when the child record is closed.
Client::~Client() {
  if (child_.out_fd == child_.in_fd) child_.out_fd = -1;
  // Only a program this client started and has not yet reaped is killed and waited for (up to 5000
  // ms). Adopted streams have pid -1, and drain negates the pid once it has reaped the program.
  if (child_.pid > 0) {
    tmr::sys_kill(child_.pid, 9);
    int st;
    tmr::sys_wait(child_.pid, 5000, &st);
  }
  tmr::sys_child_close(&child_);
}

// Records the reason in `error` and returns false, so callers can end with `return fail(...)`.
bool Client::fail(const std::string& why) {
  error = why;
  return false;
}

bool Client::start(const std::string& path, const std::vector<std::string>& args,
                   const std::vector<std::string>& env) {
  // The argument vector starts with the program path itself, followed by `args`.
  std::vector<std::string> words = {path};
  words.insert(words.end(), args.begin(), args.end());
  tmr::testkit::Words argv(std::move(words));
  tmr::testkit::Words envp(env);
  if (tmr::sys_spawn_sock(path.c_str(), argv.argv(), envp.env(), 1, &child_) != 0)
    return fail("cannot start " + path);
  transcript += "start " + path + "\n";
  return true;
}

void Client::adopt(int sock) {
  child_ = tmr::SysChild{};
  child_.pid = -1;
  child_.in_fd = child_.out_fd = sock;
  transcript += "adopt " + num(sock) + "\n";
}

// The descriptor fields are named from the child's side: read_exact reads out_fd and send writes
// in_fd. The read descriptor therefore goes into out_fd.
void Client::adopt_fds(int read_fd, int write_fd) {
  child_ = tmr::SysChild{};
  child_.pid = -1;
  child_.out_fd = read_fd;
  child_.in_fd = write_fd;
  transcript += "adopt " + num(read_fd) + " " + num(write_fd) + "\n";
}

bool Client::send(const Bytes& b) {
  // The transcript line is written before the write, so a failed send still shows what was
  // attempted.
  transcript += "-> " + to_hex(b.data(), static_cast<int>(b.size())) + "\n";
  // A negative in_fd (after close) makes the send fail without writing.
  if (child_.in_fd < 0 || tmr::sys_fd_write(child_.in_fd, b.data(), static_cast<int>(b.size())) != 0) {
    tmr::raz_err();
    return fail("cannot send");
  }
  return true;
}

bool Client::send_lines(const std::vector<std::string>& lines) {
  std::string all;
  // Every line, empty ones included, ends in a newline. The test's 17-element vector therefore
  // sends "APP", the level line and 15 empty lines.
  for (const auto& l : lines) all += l + "\n";
  transcript += "-> lines\n";
  if (tmr::sys_fd_write(child_.in_fd, all.data(), static_cast<int>(all.size())) != 0) {
    tmr::raz_err();
    return fail("cannot send the start-up lines");
  }
  return true;
}

bool Client::read_exact(int n, Bytes* out) {
  out->clear();
  uint8_t buf[4096];
  // Reads in chunks of at most 4096 bytes until exactly n have arrived. The step_ms limit applies
  // to each read, not to the whole call.
  while (static_cast<int>(out->size()) < n) {
    int want = std::min(n - static_cast<int>(out->size()), static_cast<int>(sizeof buf));
    int got = tmr::sys_read_wait(child_.out_fd, buf, want, step_ms);
    if (got < 0) {
      tmr::raz_err();
      return fail("no bytes in " + num(step_ms) + " ms (wanted " + num(n) + ")");
    }
    // A read returning 0 means the peer closed the stream before n bytes arrived.
    if (got == 0) return fail("end of stream (wanted " + num(n) + " bytes)");
    out->insert(out->end(), buf, buf + got);
  }
  // Bytes are logged only once the full count has arrived; a failed read leaves no "<-" line.
  transcript += "<- " + to_hex(out->data(), n) + "\n";
  return true;
}

namespace {

// The window number of a designation at *pos; moves past it.
int window_of(const Frame& f, int level, int* pos) {
  const Bytes& b = f.body;
  int n = static_cast<int>(b.size());
  // At level 2 and above, a designation is 6 bytes with the window in its first byte. For body 0e
  // 3c 01 00 00 00 00 00 00 read from pos 2, the window is 1, pos becomes 8 and the mode byte is
  // 0. pos advances by 6 even past the end of the body.
  if (level >= kLevelCurrent) {
    int w = *pos < n ? b[*pos] : 0;
    *pos += 6;
    return w;
  }
  std::string t;
  // Below level 2, the designation is a text, and the window is the code of its first character. A
  // text that cannot be read, or an empty one, gives window 0.
  if (!get_text(b.data(), n, pos, &t)) return 0;
  return t.empty() ? 0 : static_cast<unsigned char>(t[0]);
}

std::string text_at(const Frame& f, int* pos) {
  std::string t;
  // get_text's result is ignored; an unreadable text yields "".
  get_text(f.body.data(), static_cast<int>(f.body.size()), pos, &t);
  return t;
}

}  // namespace

bool Client::read_status_blocks(std::vector<std::string>* lines) {
  std::string all;
  for (;;) {
    Bytes head;
    // Each block is a status byte, which must be 0, and a 32-bit length. A length of 0 ends the
    // sequence, and lengths above 1 MiB are refused.
    if (!read_exact(5, &head)) return false;
    if (head[0] != 0) return fail("status block with status " + num(head[0]));
    int32_t len = get32(head.data() + 1);
    if (len < 0 || len > 1 << 20) return fail("status block length " + num(len));
    if (len == 0) break;
    Bytes data;
    if (!read_exact(len, &data)) return false;
    all.append(data.begin(), data.end());
  }
  // The joined data is split at newlines. "x\ny\n" gives "x" and "y" with no empty last line,
  // while "x\n\ny" keeps the empty middle line.
  size_t at = 0;
  while (at < all.size()) {
    size_t nl = all.find('\n', at);
    if (nl == std::string::npos) nl = all.size();
    lines->push_back(all.substr(at, nl - at));
    at = nl + 1;
  }
  return true;
}

bool Client::answer_dialog(const Frame& f) {
  // With nothing queued and hold set, nothing is sent and true is returned, so the runtime stays
  // waiting. Without hold, this is a failure.
  if (dialogs.empty()) return hold || fail("no answer queued for the dialog " + f.name());
  DialogAnswer a = dialogs.front();
  dialogs.pop_front();
  if (a.typed.empty()) {
    // An empty typed value becomes an integer: 0x2E, a zero byte, then the 32-bit value.
    a.typed = {0x2E, 0};
    put32(&a.typed, a.value);
  }
  return send(answer_typed(level, a.typed, a.code, a.data, a.desig));
}

// 17/11: the blocks after the frame, then the answer: an empty value, the
// count byte, the body (code 1025, no field, the head from its error on),
// the result block and the outputs block.
bool Client::answer_wscall(const Frame& f) {
  int pos = 8;
  // Body bytes 2 to 7 are the field designation, and the target text starts at byte 8.
  if (f.body.size() < 8) return fail("17/11 without its designation");
  model.call_desig.assign(f.body.begin() + 2, f.body.begin() + 8);
  model.call_target.clear();
  get_text(f.body.data(), static_cast<int>(f.body.size()), &pos, &model.call_target);
  Bytes* blocks[2] = {&model.call_desc, &model.call_values};
  for (Bytes* b : blocks) {
    Bytes head;
    if (!read_exact(4, &head)) return false;
    // The descriptor block and the values block each carry a 32-bit length prefix; their bytes are
    // kept in the model.
    int32_t len = get32(head.data());
    if (len < 0 || len > 1 << 20) return fail("call block length " + num(len));
    if (!read_exact(len, b)) return false;
  }
  if (ws_answers.empty()) return fail("no answer queued for the call " + model.call_target);
  CallAnswer a = ws_answers.front();
  ws_answers.pop_front();
  Bytes body;
  put16(&body, 1025);
  for (int i = 0; i < 6; ++i) body.push_back(0);
  put16(&body, a.err);
  put16(&body, 0);
  put_text(&body, a.proc);
  // The flag byte after the process text is 1 exactly when the answer carries an error.
  body.push_back(a.err != 0 ? 1 : 0);
  put_text(&body, a.msg);
  Bytes out = {0, 0};
  // The count byte is sent only above level 64, so the default level 66 includes it.
  if (level > 64) out.push_back(0);
  put16(&out, static_cast<int>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  // An empty result is sent as the two-byte empty value {0, 0}.
  Bytes result = a.result.empty() ? Bytes{0, 0} : a.result;
  put32(&out, static_cast<int32_t>(result.size()));
  out.insert(out.end(), result.begin(), result.end());
  put32(&out, static_cast<int32_t>(a.outputs.size()));
  out.insert(out.end(), a.outputs.begin(), a.outputs.end());
  return send(out);
}

int Client::next_call_value() {
  // An empty queue yields 0.
  if (call_values.empty()) return 0;
  int v = call_values.front();
  call_values.pop_front();
  return v;
}

bool Client::serve(const Frame& f) {
  // pos 2 is the first byte after the class and sub bytes. Frames matched by no branch below are
  // not answered, and true is returned.
  int pos = 2;
  int n = static_cast<int>(f.body.size());
  const std::string name = f.name();
  if (name == "14/60") {
    int w = window_of(f, level, &pos);
    int mode = pos < n ? f.body[pos] : 0;
    // Modes 0, 2 and 4 move the window to the front of `windows`, removing any earlier entry so it
    // appears only once. Every 14/60 is answered with byte 1.
    if (mode == 0 || mode == 2 || mode == 4) {
      model.windows.erase(std::remove(model.windows.begin(), model.windows.end(), w),
                          model.windows.end());
      model.windows.insert(model.windows.begin(), w);
    }
    return send({1});
  }
  if (name == "14/51" || name == "14/50") {
    int w = window_of(f, level, &pos);
    model.titles[w] = text_at(f, &pos);
    return true;
  }
  if (name == "14/26") {
    model.nap = text_at(f, &pos);
    return true;
  }
  if (name == "14/1/98") {
    // For 14/1/98 the text starts at byte 3, after the op byte.
    pos = 3;
    model.menu = text_at(f, &pos);
    return true;
  }
  if (name == "14/25") {
    model.bye = text_at(f, &pos);
    model.ended = true;
    return true;
  }
  if (name == "14/21") {
    model.ended = true;
    return true;
  }
  if (name == "14/1/87") {
    // 14/1/87 is followed by an out-of-frame block. Its 32-bit length and data are read and
    // discarded here, so the next frame header is read at the right place.
    Bytes head, data;
    if (!read_exact(4, &head)) return false;
    int32_t len = get32(head.data());
    if (len < 0 || len > 1 << 20) return fail("long-text length " + num(len));
    return read_exact(len, &data);
  }
  if (name == "14/1/8") {
    pos = 5;
    model.boxes.push_back(text_at(f, &pos));
    return answer_dialog(f);
  }
  // Below level 2, 14/30 carries an edit text at byte 3. At level 2 and above it falls through to
  // the plain dialog branch.
  if (name == "17/18" || (name == "14/30" && level < kLevelCurrent)) {
    pos = 3;
    model.edits.push_back(text_at(f, &pos));
    return answer_dialog(f);
  }
  if (name == "14/30" || name == "19/1" || name == "17/24" || name == "17/23" ||
      (f.cls() == 14 && f.sub() == 1 && f.op() >= 10 && f.op() <= 14))
    return answer_dialog(f);
  if (name == "17/5") {
    // An armed interrupt is reported once and then disarmed.
    uint8_t b = interrupt_armed ? 1 : 0;
    interrupt_armed = false;
    return send({b});
  }
  if (name == "17/11") return answer_wscall(f);
  if (name == "14/2") {
    uint8_t b = 0;
    if (!cursor_answers.empty()) {
      b = static_cast<uint8_t>(cursor_answers.front());
      cursor_answers.pop_front();
    }
    return send({b});
  }
  // Old-level declarations need at least 7 bytes so that the 32-bit number at bytes 3 to 6 can be
  // read. They get no answer.
  if (level < kLevelCurrent && f.cls() == 14 && f.sub() == 1 && n >= 7 &&
      ((f.op() >= 20 && f.op() <= 32) || f.op() == 81)) {
    model.declared[get32(f.body.data() + 3)].push_back(f.op());
    return true;
  }
  if (name == "17/16") {
    int b = 0;
    if (!ask_answers.empty()) {
      b = ask_answers.front();
      ask_answers.pop_front();
    }
    return send({static_cast<uint8_t>(b)});
  }
  if (name == "17/17") return send({0, 0, 0, 0});
  if (name == "17/10") {
    if (server_answers.empty()) return send({0});
    Bytes a = server_answers.front();
    server_answers.pop_front();
    return send(a);
  }
  if (name == "17/19") {
    std::vector<int> sent;
    // The count sits at bytes 2 and 3, followed by 16-bit signed numbers. Reading stops early if
    // the body is too short for the count.
    int count = n >= 4 ? get16u(f.body.data() + 2) : 0;
    for (int i = 0; i < count && 4 + 2 * i + 1 < n; ++i) sent.push_back(get16s(f.body.data() + 4 + 2 * i));
    model.blks.push_back(sent);
    std::vector<int> back;
    if (!blk_answers.empty()) {
      back = blk_answers.front();
      blk_answers.pop_front();
    }
    // Only whole groups of four queued numbers are sent, after a byte giving the group count. Six
    // queued numbers send byte 1 and the first four.
    Bytes a = {static_cast<uint8_t>(back.size() / 4)};
    for (size_t i = 0; i < back.size() / 4 * 4; ++i) put16(&a, back[i]);
    return send(a);
  }
  if (name == "18/2") {
    // 18/2 is checked before the general class-18 branch, so it is neither counted as a call nor
    // answered.
    model.call_end = n > 2 ? f.body[2] : -1;
    return true;
  }
  if (f.cls() == 18) {
    ++model.calls;
    model.call_lines.clear();
    if (f.sub() == 1 || f.sub() == 5) {
      for (;;) {
        Bytes len;
        // Arguments are 1-byte-length-prefixed texts, read until a zero length. A 32-bit-length
        // end block then follows and is discarded.
        if (!read_exact(1, &len)) return false;
        if (len[0] == 0) break;
        Bytes t;
        if (!read_exact(len[0], &t)) return false;
        // A single zero byte is the empty argument (a length 0 would be
        // the end block).
        if (t.size() == 1 && t[0] == 0) t.clear();
        model.call_lines.push_back(visible(std::string(t.begin(), t.end())));
      }
      Bytes rest;
      if (!read_exact(4, &rest)) return false;
      int32_t left = get32(rest.data());
      if (left < 0 || left > 1 << 20) return fail("end block length " + num(left));
      if (!read_exact(left, &rest)) return false;
      Bytes a;
      // The 16-bit answer is the next queued call value, or 0.
      put16(&a, next_call_value());
      return send(a);
    }
    if (!read_status_blocks(&model.call_lines)) return false;
    for (auto& l : model.call_lines) l = visible(l);
    if (f.sub() == 13) {
      // Askui: a typed value (a short text: "z", its length, big-endian
      // UCS-2 and a zero; an integer: ".", 0, BE32), a byte, an empty
      // BE16-counted block.
      Bytes a;
      if (!call_texts.empty()) {
        std::string t = call_texts.front();
        call_texts.pop_front();
        // The character count goes into one byte, so longer texts are refused. Each byte is sent
        // as one 16-bit unit.
        if (t.size() > 254) return fail("Askui text too long");
        a = {0x7A, static_cast<uint8_t>(t.size())};
        for (char ch : t) put16(&a, static_cast<unsigned char>(ch));
        put16(&a, 0);
      } else {
        a = {0x2E, 0};
        put32(&a, next_call_value());
      }
      // These three zero bytes are the trailing byte and the empty counted block from the comment
      // above.
      a.insert(a.end(), {0, 0, 0});
      return send(a);
    }
    std::vector<std::string> lines;
    if (!call_answers.empty()) {
      lines = call_answers.front();
      call_answers.pop_front();
    }
    Bytes a;
    std::string all;
    // Queued lines go in one status-0 block, followed by the empty end block. {"a","b"} sends 00,
    // length 4, "a\nb\n", 00, length 0.
    for (const auto& l : lines) all += l + "\n";
    if (!all.empty()) {
      a.push_back(0);
      put32(&a, static_cast<int32_t>(all.size()));
      a.insert(a.end(), all.begin(), all.end());
    }
    a.push_back(0);
    put32(&a, 0);
    return send(a);
  }
  return true;
}

bool Client::next(Frame* f) {
  Bytes head;
  // The header is a code byte and a 16-bit body length; lengths over 32767 are refused. serve's
  // result becomes next's result, so a failed answer fails next.
  if (!read_exact(3, &head)) return false;
  f->code = head[0];
  int len = get16u(head.data() + 1);
  if (len > 32767) return fail("frame length " + num(len));
  if (!read_exact(len, &f->body)) return false;
  transcript += "   frame " + f->name() + " code " + num(f->code) + "\n";
  return serve(*f);
}

// Every frame before the wanted one is still served. The only limit is step_ms on each read.
bool Client::until(const std::string& name, Frame* f) {
  for (;;) {
    if (!next(f)) return false;
    if (f->name() == name) return true;
  }
}

bool Client::drain() {
  // `waited` adds up 100 ms polls and resets on any byte, so step_ms of silence with the program
  // still running is a failure.
  int waited = 0;
  for (;;) {
    Frame f;
    Bytes head;
    uint8_t b;
    int got = tmr::sys_read_wait(child_.out_fd, &b, 1, 100);
    // A peer that ends with bytes of ours unread resets the stream: that is
    // its end too.
    if (got < 0 && tmr::err_syscode() == ECONNRESET) got = 0;
    if (got < 0) {
      tmr::raz_err();
      // The program may have ended while a descriptor of the socket lives
      // on elsewhere: its end counts as the end of the stream.
      int st = 0;
      // A zero-time wait checks whether the program has ended. Its pid is then negated, which
      // keeps the destructor from killing it, and its status is stored for wait_exit.
      if (child_.pid > 0 && tmr::sys_wait(child_.pid, 0, &st) == 1) {
        child_.pid = -child_.pid;
        exited_ = st;
        return true;
      }
      waited += 100;
      if (waited < step_ms) continue;
      return fail("no end of stream in " + num(step_ms) + " ms");
    }
    waited = 0;
    if (got == 0) return true;
    Bytes rest;
    // The byte already read is the frame code. The rest of the header and the body follow as in
    // next, but without the 32767 length check.
    if (!read_exact(2, &rest)) return false;
    f.code = b;
    int len = get16u(rest.data());
    if (!read_exact(len, &f.body)) return false;
    transcript += "   frame " + f.name() + " code " + num(f.code) + "\n";
    if (!serve(f)) return false;
  }
}

void Client::close() {
  transcript += "close\n";
  // The socket is shut down before closing. out_fd is closed separately only when it is a
  // different descriptor, and both are then marked -1.
  if (child_.in_fd >= 0) tmr::sys_sock_shut(child_.in_fd);
  tmr::sys_close(child_.in_fd);
  if (child_.out_fd != child_.in_fd) tmr::sys_close(child_.out_fd);
  child_.in_fd = child_.out_fd = -1;
}

int Client::wait_exit(int ms) {
  int st = 0;
  // A pid below -1 means drain already reaped the program, so its saved status is used. Otherwise
  // the wait is up to `ms`, and -1000 is returned when it does not end.
  if (child_.pid < -1) {
    st = exited_;
  } else {
    int r = tmr::sys_wait(child_.pid, ms, &st);
    if (r != 1) return -1000;
  }
  // pid -1 keeps the destructor from killing or waiting again.
  child_.pid = -1;
  uint8_t buf[4096];
  // stderr is collected until a read gives no bytes, with up to 1000 ms allowed for each read.
  while (child_.err_fd >= 0) {
    int got = tmr::sys_read_wait(child_.err_fd, buf, sizeof buf, 1000);
    if (got <= 0) break;
    err_.append(reinterpret_cast<char*>(buf), static_cast<size_t>(got));
  }
  tmr::raz_err();
  transcript += "exit " + num(st) + "\n";
  return st;
}

std::string Client::stderr_text() { return err_; }

}  // namespace uic
