// smtp_reply_fuzz.cpp - the parser of SMTP reply lines over arbitrary
// bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "tools/mail/mail.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string line(reinterpret_cast<const char*>(data), size);
  int code = -1;
  std::string text;
  tmr::smtp_parse_line(line, &code, &text);
  if (code < 0 || text.size() > line.size()) std::abort();
  return 0;
}
