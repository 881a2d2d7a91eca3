// SPDX-License-Identifier: GPL-3.0-or-later
// Helper programs run to their end, to their deadline, or until stopped,
// and nothing they started outlives them.
#include "app/desk/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <optional>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/unique_fd.h"
#include "scratch.h"
#include "tests/common/scoped_env.h"
#include "tests/desk/orphans.h"

namespace quorvel::desk {
namespace {

using quorvel::testing::Killed;
using quorvel::testing::OrphanAdopter;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;
using ::testing::StartsWith;
using namespace std::chrono_literals;

// A shell script that starts a sleeper in the background, notes its
// process ID in `pids`, and then goes on with `rest`. A `rest` that waits
// ends in exec: a shell that waits could reap the sleeper itself, before
// the test sees how it ended.
std::string script(Scratch& s, const std::string& pids, const std::string& rest) {
  return s.put("prog", "#!/bin/sh\nsleep 100000 &\necho $! >>'" + pids + "'\n" + rest + "\n", 0700);
}

TEST(RunProgram, ReportsOutputAndHowItEnded) {
  const struct {
    std::string shell;
    int status;
    std::string output;
  } cases[] = {
      {"echo out; echo err >&2", 0, "out\nerr\n"},
      {"echo failed; exit 3", 3, "failed\n"},
      {"kill -TERM $$", 128 + SIGTERM, ""},
  };
  for (const auto& c : cases) {
    Result<ProgramResult> run = RunProgram({"/bin/sh", "-c", c.shell}, {.deadline = 60s});
    ASSERT_TRUE(run) << run.error().message();
    EXPECT_EQ(run->status, c.status) << c.shell;
    EXPECT_EQ(run->output, c.output) << c.shell;
    EXPECT_FALSE(run->timedOut || run->stopped) << c.shell;
  }
  Result<ProgramResult> missing = RunProgram({"/nonexistent/mat2"});
  ASSERT_FALSE(missing);
  EXPECT_THAT(missing.error().message(), HasSubstr("/nonexistent/mat2"));
}

// A program that hangs, with a helper of its own, is killed with the helper
// at its deadline.
TEST(RunProgram, HangingProgramAndItsGroupAreKilledAtTheDeadline) {
  Scratch s;
  const std::string pids = s.root() + "/pids";
  const std::string prog = script(s, pids, "echo waiting\nexec sleep 100000");
  const OrphanAdopter adopter;
  // A deadline that comes before the program has even started its helper
  // proves little: the next try gives it twice as long.
  for (std::chrono::milliseconds deadline = 250ms;; deadline *= 2) {
    ::unlink(pids.c_str());
    Result<ProgramResult> run = RunProgram({prog}, {.deadline = deadline});
    ASSERT_TRUE(run) << run.error().message();
    EXPECT_TRUE(run->timedOut);
    EXPECT_FALSE(run->stopped);
    EXPECT_EQ(run->status, 128 + SIGKILL);
    for (pid_t helper : OrphanAdopter::Listed(pids)) {
      EXPECT_TRUE(Killed(OrphanAdopter::Reap(helper))) << "the helper outlived the deadline";
    }
    if (run->output == "waiting\n") break;
    ASSERT_LT(deadline, 60s) << "the program never got as far as hanging";
  }
}

// A helper left running when the program ends holds its output pipe open;
// the run ends all the same, and the helper with it.
TEST(RunProgram, HelperLeftBehindIsKilledWhenTheProgramEnds) {
  Scratch s;
  const std::string pids = s.root() + "/pids";
  const std::string prog = script(s, pids, "echo done");
  const OrphanAdopter adopter;
  Result<ProgramResult> run = RunProgram({prog});
  ASSERT_TRUE(run) << run.error().message();
  EXPECT_EQ(run->status, 0);
  EXPECT_EQ(run->output, "done\n");
  EXPECT_FALSE(run->timedOut);
  const std::vector<pid_t> helpers = OrphanAdopter::Listed(pids);
  ASSERT_EQ(helpers.size(), 1U);
  EXPECT_TRUE(Killed(OrphanAdopter::Reap(helpers[0])));
}

// A stop asked for from another thread ends a program that has no deadline.
TEST(RunProgram, StopEndsTheProgramAndItsGroup) {
  Scratch s;
  const std::string pids = s.root() + "/pids";
  const std::string fifo = s.root() + "/started";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::UniqueFd started(::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  ASSERT_GE(started.get(), 0);
  const std::string prog = script(s, pids, "echo started >'" + fifo + "'\nexec sleep 100000");
  const OrphanAdopter adopter;
  std::stop_source stop;
  auto run = std::async(std::launch::async,
                        [&] { return RunProgram({prog}, {.stop = stop.get_token()}); });
  pollfd p{started.get(), POLLIN, 0};
  ASSERT_EQ(::poll(&p, 1, 60 * 1000), 1) << "the program did not start";
  stop.request_stop();
  Result<ProgramResult> result = run.get();
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_TRUE(result->stopped);
  EXPECT_FALSE(result->timedOut);
  EXPECT_EQ(result->status, 128 + SIGKILL);
  const std::vector<pid_t> helpers = OrphanAdopter::Listed(pids);
  ASSERT_EQ(helpers.size(), 1U);
  EXPECT_TRUE(Killed(OrphanAdopter::Reap(helpers[0])));

  // Asked before the start, the stop keeps the program from running at all.
  const std::string ran = s.root() + "/ran";
  Result<ProgramResult> never =
      RunProgram({"/bin/sh", "-c", "touch '" + ran + "'"}, {.stop = stop.get_token()});
  ASSERT_TRUE(never);
  EXPECT_TRUE(never->stopped);
  EXPECT_NE(::access(ran.c_str(), F_OK), 0);
}

using quorvel::testing::ScopedEnv;

// A helper gets the search path and the language, but nothing that leads
// to the session bus, an agent or the display, and it starts in a session
// of its own, with only the output pipe and /dev/null open.
TEST(RunProgram, StartsCleanWithAnAllowListedEnvironment) {
  const ScopedEnv env[] = {
      {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"},
      {"SSH_AUTH_SOCK", "/tmp/ssh-agent.sock"},
      {"GPG_AGENT_INFO", "/run/user/1000/gnupg/S.gpg-agent:0:1"},
      {"XAUTHORITY", "/home/jo/.Xauthority"},
      {"DISPLAY", ":0"},
      {"WAYLAND_DISPLAY", "wayland-0"},
      {"XDG_RUNTIME_DIR", "/run/user/1000"},
      {"LANG", "de_DE.UTF-8"},
      {"LC_TIME", "C"},
  };
  Result<ProgramResult> run = RunProgram({QUORVEL_SUBPROCESS_PROBE, "1"}, {.deadline = 60s});
  ASSERT_TRUE(run) << run.error().message();
  ASSERT_EQ(run->status, 0) << run->output;
  std::vector<std::string> lines;
  std::istringstream in(run->output);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  EXPECT_THAT(lines, IsSupersetOf({"fds: 0 1 2", "null: 0", "session: own", "ignored: ",
                                   "blocked: ", "env: LANG=de_DE.UTF-8", "env: LC_TIME=C"}));
  EXPECT_THAT(lines, Contains(StartsWith("env: PATH=")));
  for (const char* name : {"DBUS_SESSION_BUS_ADDRESS", "SSH_AUTH_SOCK", "GPG_AGENT_INFO",
                           "XAUTHORITY", "DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR"}) {
    EXPECT_THAT(lines, Not(Contains(StartsWith(std::string("env: ") + name + "="))));
  }
}

}  // namespace
}  // namespace quorvel::desk
