// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Sys builds the message "open /k/key.hex: " plus the errno's text, and keeps ENOENT as the code
// that Is matches.
Status failingOpen() { return Fail(Error::Sys("open", "/k/key.hex", ENOENT)); }

Status loadKey() {
  QV_RETURN_IF_ERROR_WRAP(failingOpen(), "read key");
  return {};
}

Result<int> parsePort(bool ok) {
  if (!ok) return Fail("bad port");
  return 1977;
}

Result<int> port(bool ok) {
  // On failure the macro returns parsePort's error as it is, with no wrapping, so port(false)
  // carries "bad port" and no cause. On success p is 1977 and port returns 1978.
  QV_ASSIGN_OR_RETURN(int p, parsePort(ok));
  return p + 1;
}

TEST(Error, WrapKeepsCauseAndCodeThroughChain) {
  Status s = loadKey();
  ASSERT_FALSE(s);
  const Error& e = s.error();
  EXPECT_EQ(e.message(), "read key: open /k/key.hex: no such file or directory");
  EXPECT_TRUE(e.Is(std::errc::no_such_file_or_directory));
  EXPECT_FALSE(e.Is(std::errc::permission_denied));
  EXPECT_FALSE(e.code());  // the code sits on the innermost link

  // Wrapping again prefixes "start: " and adds a link. Is still finds ENOENT two links down, as
  // the cause checks below show.
  Error outer = Error::Wrap("start", e);
  ASSERT_NE(outer.cause(), nullptr);
  EXPECT_EQ(outer.cause()->message(), e.message());
  ASSERT_NE(outer.cause()->cause(), nullptr);
  EXPECT_TRUE(outer.Is(std::errc::no_such_file_or_directory));
  EXPECT_EQ(outer.message(), "start: read key: open /k/key.hex: no such file or directory");
}

TEST(Error, PlainErrorHasNoCauseOrCode) {
  Error e("nym-client websocket did not start in time");
  EXPECT_EQ(e.cause(), nullptr);
  EXPECT_FALSE(e.Is(std::errc::no_such_file_or_directory));
}

TEST(Error, SysWithoutPathAndFromErrno) {
  // An empty path drops the path part, and FromErrno gives the errno's text with no operation
  // prefix.
  EXPECT_EQ(Error::Sys("pipe", "", EMFILE).message(), "pipe: too many open files");
  EXPECT_EQ(Error::FromErrno(EACCES).message(), "permission denied");
  EXPECT_TRUE(Error::FromErrno(EACCES).Is(std::errc::permission_denied));
}

TEST(Error, AssignOrReturnPassesErrorUnchanged) {
  EXPECT_EQ(port(true).value(), 1978);
  Result<int> r = port(false);
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().message(), "bad port");
  EXPECT_EQ(r.error().cause(), nullptr);
}

}  // namespace
}  // namespace quorvel
