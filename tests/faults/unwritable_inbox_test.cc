// SPDX-License-Identifier: GPL-3.0-or-later
// The inbox loses its write permission while the reader runs as an ordinary
// user: the failure is reported, the reader runs on, nothing is left behind,
// and once the inbox is writable again submissions are stored.
#include <sys/stat.h>

#include <cerrno>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/error.h"
#include "reader_fixture.h"

namespace quorvel::faults {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::StartsWith;

TEST_F(FaultReader, UnwritableInboxIsReportedAndRecovered) {
  RunUnprivileged();
  StartReader();
  std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());

  ASSERT_EQ(::chmod(inbox().c_str(), 0500), 0);
  Send(address, "arrives while the inbox is read-only");
  ASSERT_TRUE(e2e::WaitForText(err(), "\n", milliseconds(30000))) << e2e::ReadText(out());
  std::vector<std::string> errors = Lines(e2e::ReadText(err()));
  ASSERT_EQ(errors.size(), 1u) << e2e::ReadText(err());
  EXPECT_THAT(errors[0], StartsWith("save submission: create " + inbox() + "/"));
  EXPECT_THAT(errors[0], HasSubstr(Error::FromErrno(EACCES).message()));
  EXPECT_FALSE(reader_->Wait(milliseconds(0))) << "the reader ended";
  EXPECT_THAT(e2e::ListDir(inbox()), IsEmpty());

  ASSERT_EQ(::chmod(inbox().c_str(), 0700), 0);
  Send(address, "arrives once it is writable again");
  std::string path = WaitForSubmission(1);
  EXPECT_EQ(e2e::ReadText(path), "arrives once it is writable again");
  StopReader();
  EXPECT_THAT(Lines(e2e::ReadText(err())), ElementsAre(errors[0]));
  EXPECT_THAT(ListInbox(inbox()).temporaries, IsEmpty());
  ExpectNothingLeft();
}

}  // namespace
}  // namespace quorvel::faults
