// fsq_decode_fuzz.cpp - the file server fed with any stream of requests,
// as its request loop reads them: messages (a code byte, a 2-byte length,
// the body), each decoded and served in turn; the bytes of a write follow
// their message on the stream. Replies go to a memory channel. The
// server's installation is a private folder holding an application folder
// APP, so requests that would touch files find only that folder, and
// commands, removals and the end of a process are refused (the connection
// is not authenticated).
//
// Each input starts from a server as it starts (fsq_reset: no file and no
// archive open) in an installation as it was made (only APP/.users), so an
// input's time is its own. The suite runs this
// target with an input time limit (TMR_FUZZ_TIMED, cmake/tmr.cmake): a
// message must cost no more than its own size and the data it names, also
// when it repeats a request on an archive a message before it opened
// (the seeds repeat_* hold the worst such repetitions found: a request
// thousands of times on an archive whose index a message before grew to
// the most entries a reader takes).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/files/files.h"
#include "core/mem/mem.h"
#include "core/sys/sys.h"
#include "core/wire/wire.h"
#include "servers/fsq/fsq.h"
#include "servers/shell/shell.h"
#include "tests/support/fuzz_setup.h"

namespace {

constexpr int kChan = 1;

// The installation as every input finds it: the folder APP with its
// sessions file and nothing else (what an input made is gone).
bool fresh_installation(const std::string& dir) {
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove_all(e.path(), ec);
  std::filesystem::create_directories(dir + "/APP", ec);
  std::ofstream users(dir + "/APP/.users");
  return !ec && users.good();
}

bool setup() {
  using namespace tmr;
  const std::string& dir = testkit::fuzz_folder("tmrfsqfuzz");
  if (dir.empty() || sys_setenv("TMRDIR", dir.c_str()) < 0) return false;
  inivol(nullptr);
  return testkit::fuzz_comms();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace tmr;
  static bool up = setup();
  if (!up || size == 0 || size > 32768) return 0;
  if (!fresh_installation(testkit::fuzz_folder("tmrfsqfuzz"))) return 0;
  if (testkit::fuzz_channel(kChan) == 0) return 0;
  g_fsq_reply = kChan;
  static uint8_t body[kSrvBodyMax + 1];
  if (w_qraw(kChan, data, static_cast<int>(size)) >= 0) {
    for (;;) {
      int code = 0, len = 0;
      if (r_msg(kChan, &code, &len, body, sizeof body) < 0) break;
      if (fsq_dispatch(code, body, len < 0 ? 0 : len) < 0) break;
      testkit::fuzz_drain(chnptr(kChan)->reply_r);
    }
  }
  fsq_reset();
  raz_err();
  chnfree(kChan);
  return 0;
}
