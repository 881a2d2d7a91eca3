// SPDX-License-Identifier: GPL-3.0-or-later
// nym-client dies while it writes a large message to the reader: the reader
// says how it ended and starts it again, stores nothing partial, shuts down
// cleanly on SIGINT, and the next start delivers the message, which never
// left the mailbox.
#include <signal.h>
#include <unistd.h>

#include <thread>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reader_fixture.h"

namespace quorvel::faults {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::SizeIs;

constexpr char kRestarting[] =
    "Reconnecting to nym-client: nym-client was killed by signal 9 (Killed); starting it again";

TEST_F(FaultReader, ClientKilledMidMessage) {
  std::string big(3 << 20, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 % 251);
  const std::string attachment = WriteScratchFile("big.bin", big);
  const std::string message = "sent while nym-client died";

  env_.Set("QUORVEL_LOOPBACK_STALL_BYTES", "65536");
  // Among the mailboxes: the only place the confined client may write.
  const std::string stalled = fmt::format("{}/quorvel-loopback-{}/stalled", runtime_, ::geteuid());
  env_.Set("QUORVEL_LOOPBACK_STALLED_MARK", stalled);
  StartReader();
  std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  Send(address, message, {attachment});
  // Killed only once the first 64 KiB of the frame have gone out: in the
  // middle of the message.
  for (int i = 0; i < 3000 && ::access(stalled.c_str(), F_OK) != 0; ++i) {
    std::this_thread::sleep_for(milliseconds(10));
  }
  ASSERT_EQ(::access(stalled.c_str(), F_OK), 0) << "the client never sent part of the message";
  ASSERT_THAT(e2e::ListDir(MailboxOf(address)), SizeIs(1));
  pid_t client = ClientPid();
  ASSERT_GT(client, 0);
  ASSERT_EQ(::unlink(stalled.c_str()), 0);  // for the next client to make anew
  ASSERT_EQ(::kill(client, SIGKILL), 0);

  ASSERT_TRUE(e2e::WaitForText(err(), std::string(kRestarting) + "\n", milliseconds(10000)))
      << e2e::ReadText(err());
  // The restarted client stalls on the same message again. The reader dials
  // it only once it is done with the broken connection, so whatever it made
  // of the part it got is on disk by now.
  ASSERT_GT(WaitForClientOtherThan(client), 0);
  ASSERT_TRUE(
      e2e::WaitUntil([&] { return ::access(stalled.c_str(), F_OK) == 0; }, milliseconds(30000)))
      << "the restarted client never sent part of the message";
  EXPECT_THAT(Lines(e2e::ReadText(err())), ElementsAre(kRestarting));
  EXPECT_THAT(e2e::ListDir(inbox()), IsEmpty());
  // Still running: it takes SIGINT and says it shuts down.
  StopReader();
  ExpectNothingLeft();
  ASSERT_THAT(e2e::ListDir(MailboxOf(address)), SizeIs(1)) << "the message left the mailbox";

  env_.Unset("QUORVEL_LOOPBACK_STALL_BYTES");
  env_.Unset("QUORVEL_LOOPBACK_STALLED_MARK");
  StartReader();
  ASSERT_EQ(WaitForStart(), address);
  std::string path = WaitForSubmission(1);
  EXPECT_EQ(e2e::ReadText(path), message);
  ASSERT_TRUE(e2e::WaitForText(out(), "big.bin (3145728 bytes)", milliseconds(10000)));
  EXPECT_EQ(e2e::ReadText(path.substr(0, path.size() - 4) + "-big.bin"), big);
  StopReader();
  EXPECT_EQ(e2e::ReadText(err()), "");
  EXPECT_THAT(e2e::ListDir(MailboxOf(address)), IsEmpty());
  ExpectNothingLeft();
}

}  // namespace
}  // namespace quorvel::faults
