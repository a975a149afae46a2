// uic_client.h - the scripted test client: starts tamrol on a socket pair,
// sends the start-up lines, reads the runtime's messages with a time limit
// on every read, keeps a model of what the client shows, and answers what
// the runtime waits for.
//
// Answers given without being asked by the script:
//   14/60        one byte 1            17/5   one byte (0, or 1 once armed)
//   14/2         the queued cursor byte, else 0
//   17/16        the queued ask byte,  17/17  two BE16 0
//                else 0
//   17/10        the queued answer,    17/19  the queued Blk answer, else 0
//                else length byte 0
//   class 18     line mode: the argument blocks are read to the empty one,
//                then the queued answer lines and an empty block;
//                Report and Send: the Text1 arguments to the end block;
//                18/2 (the end of a call on a host): nothing
//   17/11        its descriptor and values blocks read, then the queued
//                CallAnswer (none queued: a failure)
// Dialogs (14/1/8, 14/1/10..14, 17/18, 14/30, 17/23, 17/24, 19/1) take the next queued
// dialog answer; none queued is a failure. Out-of-frame blocks (after
// 14/1/87) are read with their frame.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/sys/sys.h"
#include "tests/uiclient/uic_codec.h"

namespace uic {

struct Frame {
  int code = 0;
  Bytes body;
  int cls() const { return body.size() > 0 ? body[0] : -1; }
  int sub() const { return body.size() > 1 ? body[1] : -1; }
  int op() const { return body.size() > 2 ? body[2] : -1; }
  std::string name() const;  // "14/1/8", "14/60"
};

// The answer to a call (17/11): the head's error, process and message, the
// result block's bytes (a WireValue; empty: the empty value) and the
// outputs block's bytes (count and entries, as the caller reads them).
struct CallAnswer {
  int err = 0;
  std::string proc;
  std::string msg;
  Bytes result;
  Bytes outputs = {0, 0};
};

struct DialogAnswer {
  int32_t value = 0;
  int code = 1;
  Bytes data;
  Bytes typed;  // the typed value as bytes (typed_text); empty: the integer value
  Bytes desig;  // the designation answered (see answer_typed); empty: none
};

// What the client shows.
struct Model {
  std::vector<int> windows;               // opened, most recent first
  std::map<int, std::string> titles;      // by window
  std::string nap;                        // last 14/26 text
  std::string menu;                       // last 14/1/98 text (Men)
  std::vector<std::string> boxes;         // texts of the boxes shown
  std::vector<std::string> edits;         // texts offered for editing
  std::vector<std::vector<int>> blks;     // numbers sent by 17/19
  std::vector<std::string> call_lines;    // argument lines of the last call
  std::string call_target;                // target of the last 17/11
  Bytes call_desig;                       // its field designation (6 bytes)
  Bytes call_desc, call_values;           // its descriptor and values blocks
  int calls = 0;
  int call_end = -1;                      // status byte of the last 18/2
  // Old clients (below level 2): the objects declared to the client
  // (14/1/20 to 32 and 81: BE32 number first), by number: the operations
  // in the order they came.
  std::map<int32_t, std::vector<int>> declared;
  std::string bye;                        // 14/25 text
  bool ended = false;                     // 14/21 or 14/25 seen
};

class Client {
 public:
  Client();
  ~Client();

  // The protocol level the answers are written for (from line 2).
  int level = 66;
  int step_ms = 10000;  // time limit of each read
  Model model;
  std::deque<DialogAnswer> dialogs;
  std::deque<std::vector<int>> blk_answers;
  std::deque<int> cursor_answers;  // bytes answering 14/2 (old clients)
  std::deque<int> ask_answers;     // bytes answering 17/16 (go on sending rows)
  std::deque<CallAnswer> ws_answers;
  std::deque<std::vector<std::string>> call_answers;
  // The answers of Report and Send (BE16) and of Askui (a typed integer),
  // in the order of the calls; 0 when none is queued.
  std::deque<int> call_values;
  // Askui answers as typed texts (taken before call_values).
  std::deque<std::string> call_texts;
  // Answers of 17/10 (the file server of the client's machine), each a
  // length byte n and n bytes (the port as BE16 first); none queued: the
  // length 0.
  std::deque<Bytes> server_answers;
  bool interrupt_armed = false;
  bool hold = false;  // a dialog without a queued answer is left waiting

  // Starts the program (argv[0] first) with the environment changes.
  bool start(const std::string& path, const std::vector<std::string>& args,
             const std::vector<std::string>& env);
  // Talks to a program that another started (a session behind the
  // listener daemon) on the connected socket `sock`, which the client now
  // owns. wait_exit does not apply: the end is the end of the stream.
  void adopt(int sock);
  // The same on two descriptors: the client reads `read_fd` and writes
  // `write_fd` (a client program started on pipes).
  void adopt_fds(int read_fd, int write_fd);
  bool send(const Bytes& b);
  bool send_lines(const std::vector<std::string>& lines);
  // Exactly n bytes (false on a time-out or the end).
  bool read_exact(int n, Bytes* out);
  // One frame, answered as said above (model updated).
  bool next(Frame* f);
  // Frames until one named `name` (then *f holds it).
  bool until(const std::string& name, Frame* f);
  // Reads and answers frames to the end of the stream.
  bool drain();
  // Closes the socket.
  void close();
  // Waits for the end of the program: its status (exit code, or minus the
  // signal), or -1000 on a time-out.
  int wait_exit(int ms);
  std::string stderr_text();

  std::string error;       // why the last step failed
  std::string transcript;  // every exchange, in hex

 private:
  bool fail(const std::string& why);
  bool serve(const Frame& f);
  bool read_status_blocks(std::vector<std::string>* lines);
  bool answer_dialog(const Frame& f);
  bool answer_wscall(const Frame& f);
  int next_call_value();
  tmr::SysChild child_;
  std::string err_;
  int exited_ = 0;
};

}  // namespace uic
