// message_box_test.cpp - messages go to standard error, never to standard
// output (the client channel of a session).
#include "core/sys/host/message_box.h"

#include <gtest/gtest.h>

namespace tmr {
namespace {

TEST(MessageBox, WritesOnStandardErrorOnly) {
  for (int windowed = 0; windowed < 2; ++windowed) {
    if (windowed) set_gui();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(msgbox("Version 1.0"), 0);
    std::string err = ::testing::internal::GetCapturedStderr();
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, "Version 1.0\n");
    EXPECT_EQ(out, "");
  }
}

}  // namespace
}  // namespace tmr
