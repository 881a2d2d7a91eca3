// SPDX-License-Identifier: GPL-3.0-or-later
// The edges of a run: a stop while the messages that waited are stored, a
// second reader on the same key, a neighbour's listener on the port, a
// client that drops every connection, and one that cannot start.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include <fmt/format.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "reader_fixture.h"

namespace quorvel::faults {
namespace {

using ::testing::AllOf;
using ::testing::Contains;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Not;
using ::testing::SizeIs;

constexpr char kReconnected[] = "Reconnected to nym-client: receiving submissions again.\n";

int exitStatus(const std::optional<int>& status) {
  return status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

std::size_t count(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

// A stop signal while a submission that waited is being stored ends it
// after the file at hand, keeps its whole text, and ends the run in order.
TEST_F(FaultReader, StopWhileStoringAWaitingSubmission) {
  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty());
  StopReader();

  std::vector<std::string> files;
  for (int i = 0; i < 100; ++i) {
    std::string data(200 << 10, static_cast<char>('a' + i % 26));
    files.push_back(WriteScratchFile(fmt::format("part{:03}.bin", i), data));
  }
  Send(address, "a hundred parts", files);
  ASSERT_THAT(e2e::ListDir(MailboxOf(address)), SizeIs(1));

  StartReader();
  ASSERT_TRUE(e2e::WaitForText(out(), "  attachment -> ", milliseconds(60000)))
      << e2e::ReadText(err());
  reader_->Signal(SIGINT);
  const std::optional<int> status = reader_->Wait(milliseconds(60000));
  ASSERT_TRUE(status) << "the reader did not stop";
  EXPECT_EQ(exitStatus(status), 0) << "status " << *status;
  reader_.reset();

  EXPECT_THAT(e2e::ReadText(out()), EndsWith("\nShutting down.\n"));
  EXPECT_THAT(e2e::ReadText(err()), HasSubstr("(stopped by shutdown before the last attachment)"));
  const InboxListing inbox = ListInbox(this->inbox());
  EXPECT_THAT(inbox.temporaries, IsEmpty());
  EXPECT_THAT(inbox.finals, Contains(EndsWith(".complete.txt")));
  EXPECT_LT(inbox.finals.size(), 102u) << "every part was stored: the stop came too late";
  ExpectNothingLeft();
}

// One key, one nym-client identity: a second reader on the same home
// directory waits, whatever inbox it is given, and starts no nym-client
// while it waits.
TEST_F(FaultReader, SecondReaderOnTheSameKeyWaits) {
  StartReader();
  ASSERT_FALSE(WaitForStart().empty());
  const std::string otherOut = scratch_.Sub("second.out"), otherErr = scratch_.Sub("second.err");
  // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one path, the build directory's
  e2e::Process second({QUORVEL_BINARY_DIR "/src/app/quorvel-reader", "-id", id_ + "-2", "-ws-port",
                       std::to_string(e2e::FreePort()), "-out", scratch_.Sub("other-inbox")},
                      env_, otherOut, otherErr);
  const std::string waiting = fmt::format(
      "key dir {}/.quorvel-reader is in use by another quorvel-reader: waiting for it to end, "
      "then receiving here\n",
      home_);
  ASSERT_TRUE(e2e::WaitForText(otherOut, waiting, milliseconds(60000))) << e2e::ReadText(otherErr);
  EXPECT_THAT(e2e::ProcessesWith("--id " + id_ + "-2"), IsEmpty());
  ASSERT_TRUE(e2e::WaitForSignalHandler(second.pid(), SIGINT, milliseconds(10000)));
  second.Signal(SIGINT);
  const std::optional<int> status = second.Wait(milliseconds(30000));
  ASSERT_TRUE(status) << "the second reader still waits";
  EXPECT_EQ(exitStatus(status), 0);
  EXPECT_EQ(e2e::ReadText(otherOut), waiting + "\nShutting down.\n");
  EXPECT_EQ(e2e::ReadText(otherErr), "");
  StopReader();
  ExpectNothingLeft();
}

// Another user listening on [::]:P with IPV6_V6ONLY neither clashes with
// nym-client's 127.0.0.1:P nor takes its connections: the reader starts and
// reconnects as if it were not there.
TEST_F(FaultReader, NeighbourOnTheIPv6AnyAddress) {
  std::vector<std::string> argv;
  if (::geteuid() == 0) {
    argv = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  const std::string said = scratch_.Sub("neighbour.out");
  for (const std::string& a :
       {std::string("/usr/bin/python3"), std::string("-c"),
        fmt::format("import socket,time\n"
                    "s=socket.socket(socket.AF_INET6)\n"
                    "s.setsockopt(socket.IPPROTO_IPV6,socket.IPV6_V6ONLY,1)\n"
                    "s.bind(('::',{}))\ns.listen()\n"
                    "print('up',flush=True)\ntime.sleep(600)\n",
                    port_)}) {
    argv.push_back(a);
  }
  e2e::Process neighbour(argv, env_, said, scratch_.Sub("neighbour.err"));
  if (!e2e::WaitForText(said, "up\n", milliseconds(20000))) {
    GTEST_SKIP() << "no IPv6 listener could be made: "
                 << e2e::ReadText(scratch_.Sub("neighbour.err"));
  }

  StartReader();
  const std::string address = WaitForStart();
  ASSERT_FALSE(address.empty()) << e2e::ReadText(err());
  const pid_t client = ClientPid();
  ASSERT_EQ(::kill(client, SIGKILL), 0);
  ASSERT_TRUE(e2e::WaitForText(out(), kReconnected, milliseconds(30000))) << e2e::ReadText(err());
  EXPECT_THAT(e2e::ReadText(err()), Not(HasSubstr("another program holds port")));
  Send(address, "past the neighbour");
  EXPECT_EQ(e2e::ReadText(WaitForSubmission(1)), "past the neighbour");
  StopReader();
  ExpectNothingLeft();
}

// A client that accepts every connection and drops it at once: the pauses
// between connections keep growing instead of starting again at each one.
TEST_F(FaultReader, ClientThatDropsEveryConnection) {
  env_.Set("QUORVEL_LOOPBACK_DROP_AFTER_ANSWER", "1");
  StartReader();
  ASSERT_FALSE(WaitForStart().empty()) << e2e::ReadText(err());
  // Growing pauses from 0.5 s make about five connections in ten seconds;
  // pauses that start over after every connection made twenty and more.
  ASSERT_TRUE(e2e::WaitForText(out(), kReconnected, milliseconds(30000))) << e2e::ReadText(err());
  const auto window = milliseconds(10000);
  std::this_thread::sleep_for(window);
  const std::size_t reconnections = count(e2e::ReadText(out()), kReconnected);
  EXPECT_LE(reconnections, 10u) << "re-dialled more than once a second";
  EXPECT_GE(reconnections, 2u);
  StopReader();
  ExpectNothingLeft();
}

// What a client that cannot start says on stderr reaches the operator.
TEST_F(FaultReader, ClientThatCannotStartIsQuoted) {
  env_.Set("QUORVEL_LOOPBACK_RUN_FAILS", "error: the gateway \x1b[31mrefused\x1b[0m us");
  StartReader();
  const std::optional<int> status = reader_->Wait(milliseconds(60000));
  ASSERT_TRUE(status) << "the reader runs";
  EXPECT_EQ(exitStatus(status), 1);
  reader_.reset();
  const std::string text = e2e::ReadText(err());
  EXPECT_THAT(text, AllOf(HasSubstr("nym-client exited with status 1 (it said: "),
                          HasSubstr("error: the gateway \\x1b[31mrefused\\x1b[0m us")))
      << text;
  EXPECT_THAT(text, Not(HasSubstr("\x1b"))) << "the client's bytes reached the terminal raw";
  ExpectNothingLeft();
}

}  // namespace
}  // namespace quorvel::faults
