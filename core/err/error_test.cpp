/*
 * Tests of the process-wide error record. The fixture's SetUp calls raz_err before each test, so
 * every test starts with no first error and no name, though the saved system code carries over
 * between tests. The tests cover which error stays first, how names are kept or cut, the 16-bit
 * masking, and the mapping of errno values.
 */
#include "core/err/error.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

namespace tmr {
namespace {

class ErrorTest : public ::testing::Test {
 protected:
  void SetUp() override { raz_err(); }
};

TEST_F(ErrorTest, NumberZeroRecordsNothing) {
  seterr(20, "abc");
  EXPECT_EQ(seterr(0, "xyz"), 0);
  EXPECT_EQ(err_last(), 20);
  EXPECT_EQ(err_first(), 20);
  EXPECT_STREQ(err_name(), "abc");
}

// An empty name still takes the first-error slot, so the later named error 20 only updates `last`.
TEST_F(ErrorTest, FirstErrorWithoutNameIsNotReplaced) {
  EXPECT_EQ(seterr(31, ""), -31);
  EXPECT_EQ(seterr(20, "abc"), -20);
  EXPECT_EQ(err_first(), 31);
  EXPECT_EQ(err_last(), 20);
  EXPECT_STREQ(err_name(), "");
}

TEST_F(ErrorTest, MappedSystemErrorKeepsFirstError) {
  seterr(20, "abc");
  EXPECT_EQ(errsys(EACCES), -27);
  EXPECT_EQ(err_last(), 27);
  EXPECT_EQ(err_first(), 20);
  EXPECT_EQ(err_syscode(), EACCES);
  EXPECT_STREQ(err_name(), "abc");
}

TEST_F(ErrorTest, LongNameKeepsFirst255Characters) {
  std::string name(300, 'x');
  seterr(26, name.c_str());
  EXPECT_EQ(std::string(err_name()), std::string(255, 'x'));
}

// 0x10005 masks to 5. 0x10000 masks to 0, so it records nothing and returns 0.
TEST_F(ErrorTest, OnlyLow16BitsCount) {
  EXPECT_EQ(seterr(0x10000 + 5, "n"), -5);
  EXPECT_EQ(seterr(0x10000, "n"), 0);
}

TEST_F(ErrorTest, WideNameIsKeptApart) {
  seterrw(7, u"nom");
  EXPECT_EQ(err_first(), 7);
  EXPECT_EQ(std::u16string(err_namew()), u"nom");
  EXPECT_STREQ(err_name(), "");
}

TEST_F(ErrorTest, ResetKeepsSystemCode) {
  errsys(ENOSPC);
  raz_err();
  EXPECT_EQ(err_last(), 0);
  EXPECT_EQ(err_syscode(), ENOSPC);
}

// Code 0 and unlisted codes such as EIO and EPIPE must fall to 25.
TEST(ErrnoMapping, BySymbolicName) {
  struct Case { int code; int number; };
  const Case cases[] = {
      {0, 25},        {EPERM, 27},   {EACCES, 27}, {EEXIST, 27},  {EISDIR, 27},
      {EROFS, 27},    {ENOENT, 20},  {ENOTDIR, 20}, {ESRCH, 64},  {EAGAIN, 31},
      {ENOMEM, 31},   {ENFILE, 29},  {EMFILE, 29},  {EFBIG, 65},  {ENOSPC, 44},
      {EDOM, 50},     {ERANGE, 50},  {EDEADLK, 43}, {ENOLCK, 43}, {EIO, 25},
      {EPIPE, 25},
  };
  for (const Case& c : cases) EXPECT_EQ(errno_to_error(c.code), c.number) << "errno " << c.code;
}

}  // namespace
}  // namespace tmr
