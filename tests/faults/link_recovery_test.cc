// SPDX-License-Identifier: GPL-3.0-or-later
// The reader heals its link to nym-client: a connection that breaks or is
// closed is dialled again, a nym-client that dies is started again (with its
// mailbox), and one that keeps dying ends the run with status 1. A terminal's
// Ctrl+C reaches the reader alone.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reader/link/port_holder.h"
#include "reader_fixture.h"

namespace quorvel::faults {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

constexpr char kReconnected[] = "Reconnected to nym-client: receiving submissions again.\n";
constexpr char kKilled[] =
    "Reconnecting to nym-client: nym-client was killed by signal 9 (Killed); starting it again";

class LinkRecovery : public FaultReader {
 protected:
  // After the link came back: a new submission is stored, and the link was
  // lost exactly once, with the reason starting with `lost`.
  void ExpectRestored(const std::string& address, const std::string& lost, int stored = 0) {
    ASSERT_TRUE(e2e::WaitForText(out(), kReconnected, milliseconds(30000))) << e2e::ReadText(err());
    Send(address, "after the link came back");
    EXPECT_EQ(e2e::ReadText(WaitForSubmission(stored + 1)), "after the link came back");
    EXPECT_THAT(Lines(e2e::ReadText(err())), ElementsAre(StartsWith(lost)));
    const std::string text = e2e::ReadText(out());
    EXPECT_EQ(text.find(kReconnected), text.rfind(kReconnected));
    StopReader();
    ExpectNothingLeft();
  }
};

// Beast fails the whole connection on a text frame that is not UTF-8.
TEST_F(LinkRecovery, TextFrameWithInvalidUtf8) {
  env_.Set("QUORVEL_LOOPBACK_FORM", "json");
  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  SendRaw(address,
          WriteScratchFile("bad-utf8", "{\"type\":\"received\",\"message\":\"\xff\xfe\"}"));
  ExpectRestored(address, "Reconnecting to nym-client: nym-client connection broken: ");
}

// Each connection is closed after two messages, the new one too: the one
// sent after the loss is its first, so that it stays open for the checks.
TEST_F(LinkRecovery, ConnectionClosedByTheClient) {
  env_.Set("QUORVEL_LOOPBACK_CLOSE_AFTER", "2");
  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  Send(address, "first");
  Send(address, "second");
  EXPECT_EQ(e2e::ReadText(WaitForSubmission(2)), "second");
  ExpectRestored(address, "Reconnecting to nym-client: nym-client connection closed: ", 2);
}

// What is posted while nym-client is down waits in its mailbox for the
// restarted one.
TEST_F(LinkRecovery, ClientKilled) {
  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  const pid_t client = ClientPid();
  ASSERT_EQ(::kill(client, SIGKILL), 0);
  Send(address, "posted while nym-client was down");
  ASSERT_GT(WaitForClientOtherThan(client), 0);
  EXPECT_EQ(e2e::ReadText(WaitForSubmission(1)), "posted while nym-client was down");
  EXPECT_EQ(e2e::ReadText(err()), std::string(kKilled) + "\n");
  ExpectRestored(address, kKilled, 1);
}

// nym-client comes back with other keys: the sources need the new address,
// and the reader says so.
TEST_F(LinkRecovery, ChangedAddressReportedLoudly) {
  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  const std::vector<std::string> extracted = e2e::ListDir(tmp_);
  ASSERT_EQ(extracted.size(), 1u);
  std::string initErr;
  ASSERT_EQ(e2e::RunToEnd({tmp_ + "/" + extracted[0] + "/nym-client", "init", "--id", "other"},
                          env_, nullptr, &initErr),
            0)
      << initErr;
  // The running client has read its keys; the restarted one reads these.
  const std::string clients = home_ + "/.nym/clients/";
  ASSERT_EQ(std::system(
                fmt::format("rm -r '{0}{1}/data' && mv '{0}other/data' '{0}{1}/data'", clients, id_)
                    .c_str()),
            0);
  ASSERT_EQ(::kill(ClientPid(), SIGKILL), 0);
  // The warning goes out first, the new address after it, in one write.
  ASSERT_TRUE(e2e::WaitForText(
      out(), std::string(kReconnected) + "Nym inbox address: ", milliseconds(30000)))
      << e2e::ReadText(out()) << e2e::ReadText(err());
  ASSERT_TRUE(e2e::WaitForText(err(), "no longer reaches this reader\n", milliseconds(10000)));
  const std::string text = e2e::ReadText(out());
  const std::size_t last = text.rfind("Nym inbox address: ");
  ASSERT_NE(last, text.find("Nym inbox address: ")) << "the new address was not shown";
  const std::string changed = text.substr(last + 19, text.find('\n', last) - last - 19);
  EXPECT_NE(changed, address);
  EXPECT_THAT(Lines(e2e::ReadText(err())),
              ElementsAre(kKilled, fmt::format("the inbox address has changed: sources must now "
                                               "use {}; {} no longer reaches this reader",
                                               changed, address)));
  EXPECT_EQ(e2e::ReadText(home_ + "/.quorvel-reader/quorvel-receive/last-address"), changed + "\n")
      << "the next run compares with the new address";
  Send(changed, "to the new address");
  EXPECT_EQ(e2e::ReadText(WaitForSubmission(1)), "to the new address");
  StopReader();
  ExpectNothingLeft();
}

TEST_F(LinkRecovery, GivesUpAfterRepeatedRestarts) {
  UseLinkLimits("restarts=2,pause_ms=50,max_pause_ms=400");
  StartReader();
  ASSERT_FALSE(WaitForStart().empty());
  pid_t client = ClientPid();
  for (int kill = 1; kill <= 3; ++kill) {
    ASSERT_EQ(::kill(client, SIGKILL), 0);
    if (kill < 3) client = WaitForClientOtherThan(client);
    ASSERT_GT(client, 0);
  }
  std::optional<int> status = reader_->Wait(milliseconds(30000));
  ASSERT_TRUE(status) << "the reader runs on";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1) << "status " << *status;
  reader_.reset();
  // A kill that lands between a new connection and the address answer also
  // fails that query, and the reader says so: timing, not the subject here.
  std::vector<std::string> lines = Lines(e2e::ReadText(err()));
  std::erase_if(lines, [](const std::string& line) { return line.starts_with("selfAddress "); });
  EXPECT_THAT(lines,
              ElementsAre(kKilled, kKilled,
                          "No longer receiving submissions: nym-client was killed by signal 9 "
                          "(Killed); it was started again 2 times within 10 minutes and is not "
                          "started again"));
  EXPECT_THAT(e2e::ReadText(out()), Not(HasSubstr("Shutting down.")));
  ExpectNothingLeft();
}

// Ctrl+C in a terminal signals the whole foreground process group.
TEST_F(LinkRecovery, InterruptToTheWholeProcessGroup) {
  StartReader(/*ownGroup=*/true);
  ASSERT_FALSE(WaitForStart().empty());
  const pid_t client = ClientPid();
  EXPECT_EQ(::getpgid(client), client) << "nym-client shares the reader's process group";
  ASSERT_TRUE(e2e::WaitForSignalHandler(reader_->pid(), SIGINT, milliseconds(10000)));
  ASSERT_EQ(::kill(-reader_->pid(), SIGINT), 0);
  std::optional<int> status = reader_->Wait(milliseconds(30000));
  ASSERT_TRUE(status) << "the reader did not stop";
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << "status " << *status;
  reader_.reset();
  EXPECT_THAT(e2e::ReadText(out()),
              ::testing::EndsWith("Press Ctrl+C to quit.\n\nShutting down.\n"));
  EXPECT_EQ(e2e::ReadText(err()), "");
  ExpectNothingLeft();
}

// Close does not sleep through a pause between connection tries: here the
// restarted client opens its port late, and the pause is ten minutes.
TEST_F(LinkRecovery, ShutdownDuringAPauseBetweenTries) {
  env_.Set("QUORVEL_LOOPBACK_PORT_DELAY_MS", "5000");
  UseLinkLimits("pause_ms=600000,max_pause_ms=600000");
  StartReader();
  ASSERT_FALSE(WaitForStart().empty());
  const pid_t client = ClientPid();
  ASSERT_EQ(::kill(client, SIGKILL), 0);
  ASSERT_GT(WaitForClientOtherThan(client), 0);
  ASSERT_TRUE(e2e::WaitForText(err(), std::string(kKilled) + "\n", milliseconds(10000)));
  // The port is open, the pause goes on.
  ASSERT_TRUE(e2e::WaitUntil(
      [this] {
        auto listeners = reader::listenersOn(port_);
        return listeners && !listeners->empty();
      },
      milliseconds(30000)));
  EXPECT_THAT(e2e::ReadText(out()), Not(HasSubstr(kReconnected)));
  StopReader();
  ExpectNothingLeft();
}

}  // namespace
}  // namespace quorvel::faults
