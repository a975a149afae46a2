// wss_server.cpp - the web-services server of the Callws tests (layout in
// wss_server.h).
#include "tests/support/wss_server.h"

#include <algorithm>

#include "core/sys/sys.h"

namespace tmr::testkit {

namespace {

constexpr int kWaitMs = 30000;         // a runtime that stops talking
// Caps the length taken from a block head before recv_block allocates that many bytes.
constexpr int kBlockMax = 16 << 20;    // a block larger than a test's

// Big-endian: {0x01, 0x02} gives 258.
int get16(const uint8_t* p) { return p[0] << 8 | p[1]; }
int32_t get32(const uint8_t* p) {
  // The high byte is widened to unsigned first, so a byte of 0x80 or more does not shift into the
  // sign of an int.
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]);
}
void put16(std::vector<uint8_t>* out, int v) {
  out->push_back(static_cast<uint8_t>(v >> 8));
  out->push_back(static_cast<uint8_t>(v));
}
void put32(std::vector<uint8_t>* out, int32_t v) {
  // High half first, then low half, so the 4 bytes are big-endian.
  put16(out, static_cast<uint16_t>(static_cast<uint32_t>(v) >> 16));
  put16(out, static_cast<uint16_t>(v));
}
// A WireString of UTF-8 bytes: length + 2, characters, the bytes.
void put_wstring(std::vector<uint8_t>* out, const std::string& s) {
  // Counts the bytes that are not continuation bytes. For "é" (2 bytes) the length field is 4 and
  // the character count is 1.
  int chars = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++chars;
  put16(out, static_cast<int>(s.size()) + 2);
  put16(out, chars);
  out->insert(out->end(), s.begin(), s.end());
}

// A zero-length read succeeds without a call. Otherwise any non-negative return of sys_sock_recv
// counts as success.
bool recv_all(int s, void* p, int n) { return n == 0 || sys_sock_recv(s, p, n) >= 0; }

bool recv_block(int s, std::vector<uint8_t>* out) {
  uint8_t h[4];
  if (!recv_all(s, h, 4)) return false;
  int32_t n = get32(h);
  // A negative length or one above kBlockMax fails the read before any allocation.
  if (n < 0 || n > kBlockMax) return false;
  out->assign(static_cast<size_t>(n), 0);
  return recv_all(s, out->data(), n);
}

}  // namespace

WssServer::WssServer(std::vector<WssAnswer> answers) : answers_(std::move(answers)) {
  int bound = 0;
  // Port 0 takes any free port, which bound reports. The thread starts only when listening worked.
  ls_ = sys_listen_on("127.0.0.1", 0, 0, &bound);
  if (ls_ < 0) return;
  port_ = bound;
  thread_ = std::thread([this] { run(); });
}

WssServer::~WssServer() {
  if (thread_.joinable()) {
    // A connection of its own wakes the accept, which then sees the stop.
    stop_ = true;
    int s = sys_tcp_connect("127.0.0.1", port_);
    thread_.join();
    // The destructor's own end of the wake-up connection is closed after the join; run closes the
    // accepted end.
    if (s >= 0) sys_sock_close(s);
  }
  if (ls_ >= 0) sys_sock_close(ls_);
}

std::vector<WssRequest> WssServer::requests() {
  std::lock_guard<std::mutex> g(mu_);
  // A copy is returned under the lock, so tests can look while the thread still serves.
  return requests_;
}

std::string WssServer::problems() {
  std::lock_guard<std::mutex> g(mu_);
  return problems_;
}

void WssServer::run() {
  // Connections are numbered from 1 in accept order. The destructor's wake-up connection is not
  // served.
  for (int connection = 1;; ++connection) {
    int s = sys_accept_peer(ls_, -1, nullptr);
    // A failed accept ends the thread.
    if (s < 0) return;
    if (stop_) {
      sys_sock_close(s);
      return;
    }
    // The limit keeps a silent runtime from blocking the thread forever, and the destructor's join
    // waits on that thread.
    sys_sock_limit(s, kWaitMs);
    serve(s, connection);
    sys_sock_close(s);
  }
}

void WssServer::serve(int s, int connection) {
  auto problem = [this](const std::string& what) {
    std::lock_guard<std::mutex> g(mu_);
    problems_ += what + "\n";
  };
  uint8_t first = 0, t = 0;
  uint8_t cred[256];
  // The handshake is one byte, then a count t, then t credential bytes. cred holds 256, so any t
  // fits.
  if (!recv_all(s, &first, 1) || !recv_all(s, &t, 1) || !recv_all(s, cred, t)) return problem("handshake");
  WssRequest base;
  base.first_byte = first;
  base.connection = connection;
  // The first credential byte is the user name's length and must be below t so the name stays
  // within what was read. For t = 4 and cred {3,'a','b','c'}, the user is "abc".
  if (t > 0 && cred[0] < t) base.user.assign(reinterpret_cast<char*>(cred + 1), cred[0]);
  const uint8_t pid[4] = {0, 0, 0x30, 0x39};
  // These four bytes answer the handshake before any message is read.
  if (sys_sock_send(s, pid, 4) < 0) return problem("pid answer");
  for (;;) {
    uint8_t head[3];
    // A failure at a message boundary is the normal end of a connection and is not recorded as a
    // problem.
    if (!recv_all(s, head, 3)) return;  // the runtime closed the connection
    // A message head is a zero byte and a 16-bit body length.
    int len = get16(head + 1);
    std::vector<uint8_t> body(static_cast<size_t>(len));
    if (head[0] != 0 || !recv_all(s, body.data(), len)) return problem("message head");
    WssRequest req = base;
    size_t k = 0;
    if (len < 1 || body[k++] != 1) return problem("request byte");
    for (int i = 0; i < 5; ++i) {
      if (k + 4 > body.size()) return problem("text head");
      // A text is a 16-bit length 2 above its byte count, a skipped 16-bit field, then the bytes.
      // A length of 7 gives 5 bytes, and k moves by 9. A wrapped n from a length below 2 is caught
      // on the next line before it is used.
      size_t n = static_cast<size_t>(get16(&body[k])) - 2;
      if (get16(&body[k]) < 2 || k + 4 + n > body.size()) return problem("text");
      req.texts.emplace_back(reinterpret_cast<const char*>(&body[k + 4]), n);
      k += 4 + n;
    }
    // After the five texts, the body must hold exactly the 16-bit values that req.sizes and
    // req.entries take, which keeps the reads below within the body.
    if (k + 3 * 14 + 3 * 2 != body.size()) return problem("sizes and entries");
    for (auto& screen : req.sizes)
      for (int& size : screen) {
        size = get16(&body[k]);
        k += 2;
      }
    for (int& e : req.entries) {
      e = get16(&body[k]);
      k += 2;
    }
    // After the message come one pool per size, read and discarded, then the blocks.
    for (const auto& screen : req.sizes)
      for (int size : screen) {
        std::vector<uint8_t> pool(static_cast<size_t>(size));
        if (!recv_all(s, pool.data(), size)) return problem("pools");
      }
    for (auto& b : req.blocks)
      if (!recv_block(s, &b)) return problem("blocks");
    size_t nth;
    {
      std::lock_guard<std::mutex> g(mu_);
      // nth is this request's index across all connections, which picks its answer.
      nth = requests_.size();
      requests_.push_back(req);
    }
    WssAnswer a;
    // Requests beyond the last answer reuse the last one: with two answers, the third request gets
    // answers_[1]. With none, a default WssAnswer is sent.
    if (!answers_.empty()) a = answers_[std::min(nth, answers_.size() - 1)];
    std::vector<uint8_t> ans = {19, 1, 1, 0, 0, 0, 0, 0};
    put16(&ans, a.err);
    put16(&ans, 0);
    put_wstring(&ans, a.proc);
    ans.push_back(a.err != 0 ? 1 : 0);
    put_wstring(&ans, a.msg);
    // The answer is framed like a request, with a zero byte, a 16-bit length and the body. After
    // it come fixed values and the output bytes with their 32-bit length.
    std::vector<uint8_t> out = {0};
    put16(&out, static_cast<int>(ans.size()));
    out.insert(out.end(), ans.begin(), ans.end());
    put32(&out, 2);
    put16(&out, 0);
    put32(&out, static_cast<int32_t>(a.outputs.size()));
    out.insert(out.end(), a.outputs.begin(), a.outputs.end());
    if (sys_sock_send(s, out.data(), static_cast<int>(out.size())) < 0) return problem("answer");
  }
}

}  // namespace tmr::testkit
