// wss_server.h - a small web-services server (server kind 11) for the
// tests of Callws: it listens on 127.0.0.1 (a port the system chose),
// takes the connection handshake, reads each request whole and answers it
// from a list the test gives. Test-only; nothing of it is installed.
//
//   WssServer srv({answer1, answer2});   // listening; port() to connect
//   ... a runtime runs Callws "a", "b", "127.0.0.1:PORT" ...
//   srv.requests()                       // what came, in order
//
// A request as it reads it (numbers big-endian):
//   first byte, credential block (T, T bytes); answered with a 4-byte pid
//   code (1), length (2), body: 1 | five WireStrings | 3 x 14 bytes of
//     pool sizes | 3 entry words (2)
//   the pools of the three screens (the sizes' bytes)
//   four blocks (a 4-byte length, its bytes): descriptor and values of the
//     first screen, then of the second
// Its answer: code 0, length, the head body 19 1 | 1 0 0 0 0 0 | error (2)
//   | line 0 (2) | WireString process | failed (1) | WireString message;
//   then the result block (length 2, the empty value) and the outputs
//   block (a 4-byte length, then the answer's outputs bytes as given).
//
// NOTES
// - The parsing is written here from the layout above, apart from the
//   runtime's codec, so that a fault in one is not hidden by the other.
// - A connection serves requests until the runtime closes it; the server
//   stops when the object goes.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tmr::testkit {

struct WssRequest {
  int first_byte = 0;
  std::string user;                    // of the credential block
  std::vector<std::string> texts;      // the five WireStrings (UTF-8)
  std::array<std::array<int, 7>, 3> sizes{};
  std::array<int, 3> entries{};
  std::array<std::vector<uint8_t>, 4> blocks;  // desc 1, values 1, desc 2, values 2
  int connection = 0;                  // 1 for the first connection, ...
};

struct WssAnswer {
  int err = 0;
  std::string proc;
  std::string msg;
  std::vector<uint8_t> outputs;        // count (2), entries: the block's bytes
};

class WssServer {
 public:
  // Answers requests in order with `answers` (the last one again once
  // they run out).
  explicit WssServer(std::vector<WssAnswer> answers);
  ~WssServer();
  WssServer(const WssServer&) = delete;
  WssServer& operator=(const WssServer&) = delete;

  bool ok() const { return ls_ >= 0; }
  int port() const { return port_; }
  std::vector<WssRequest> requests();
  // What went wrong in a connection (a request out of its layout).
  std::string problems();

 private:
  void run();
  void serve(int s, int connection);

  std::vector<WssAnswer> answers_;
  int ls_ = -1;
  int port_ = 0;
  std::mutex mu_;
  std::vector<WssRequest> requests_;
  std::string problems_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace tmr::testkit
