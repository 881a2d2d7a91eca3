// SPDX-License-Identifier: GPL-3.0-or-later
// The built quorvel-reader -gui under a virtual X server, with the loopback
// client it carries: it opens on a pre-filled inbox in a data directory,
// receives submissions sent with quorvel-send (one of them not stored whole),
// and ends with status 0 on SIGTERM; after receiving stopped for good, or
// its receive side died, it stays open and ends with status 1. Nothing is written outside the data
// directory: the home directory stays empty, and no temporary file is left.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "process_helpers.h"
#include "reader/link/client_process.h"
#include "reader_output.h"

namespace quorvel::e2e {
namespace {

using ::testing::IsEmpty;

const std::string kReader = QUORVEL_BINARY_DIR "/src/app/quorvel-reader";
// The same program, taking smaller limits for restoring the link.
const std::string kReaderWithLimits = QUORVEL_BINARY_DIR "/tests/faults/quorvel-reader-test-limits";
const std::string kSend = QUORVEL_SEND;
const std::string kXvfb = "/usr/bin/Xvfb";
constexpr auto kStartTimeout = milliseconds(90000);

std::string comm(pid_t pid) {
  std::string name = ReadText(fmt::format("/proc/{}/comm", pid));
  if (name.ends_with('\n')) name.pop_back();
  return name;
}

int countTexts(const std::string& dir) {
  std::vector<std::string> names = ListDir(dir);
  return static_cast<int>(std::count_if(names.begin(), names.end(),
                                        [](const std::string& n) { return n.ends_with(".txt"); }));
}

int countWholeTexts(const std::string& dir) {
  std::vector<std::string> names = ListDir(dir);
  return static_cast<int>(std::count_if(names.begin(), names.end(), [](const std::string& n) {
    return n.ends_with(".complete.txt");
  }));
}

TEST(WindowE2E, OpensTheInboxReceivesAndEndsCleanlyLeavingNoTrace) {
  if (!reader::carriesLoopbackClient()) GTEST_SKIP() << "this build carries a real nym-client";
  if (::access(kXvfb.c_str(), X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";

  ScratchDir scratch;
  const std::string home = scratch.Sub("home", true);
  const std::string tmp = scratch.Sub("tmp", true);
  const std::string runtime = scratch.Sub("run", true);
  const std::string data = scratch.Sub("data");
  const std::string inbox = data + "/quorvel-inbox";
  const std::string id = fmt::format("gui-e2e-{}", ::getpid());
  const std::string port = std::to_string(FreePort());
  // A leak inside the system's D-Bus library, which Qt loads under X, would
  // turn a sanitizer build's exit status into 1.
  const std::string lsan = scratch.Sub("lsan.supp");
  ASSERT_TRUE(fs::WriteNewFile(lsan, "leak:libdbus-1.so\nleak:libfontconfig.so\n", 0600));
  Env env;
  env.Set("HOME", home).Set("TMPDIR", tmp).Set("XDG_RUNTIME_DIR", runtime);
  env.Set("LSAN_OPTIONS", "suppressions=" + lsan);
  for (const char* name : {"NYM_HOME_DIR", "QUORVEL_DEBUG", "DBUS_SESSION_BUS_ADDRESS",
                           "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME",
                           "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
    env.Unset(name);
  }

  // A console run makes the key and the identity and tells the address.
  std::string address;
  {
    Process console({kReader, "-data-dir", data, "-id", id, "-ws-port", port}, env,
                    scratch.Sub("console.out"), scratch.Sub("console.err"));
    address =
        WaitForReaderStart(scratch.Sub("console.out"), scratch.Sub("console.err"), kStartTimeout);
    ASSERT_TRUE(WaitForSignalHandler(console.pid(), SIGINT, milliseconds(10000)));
    console.Signal(SIGINT);
    std::optional<int> status = console.Wait(milliseconds(30000));
    ASSERT_TRUE(status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  }
  ASSERT_FALSE(address.empty());
  const std::string publicKey = PublicKeyHexOf(data + "/.quorvel-reader/privkey.hex");
  // Earlier runs' submissions, one with an attachment.
  ASSERT_TRUE(fs::WriteNewFile(inbox + "/20240101-090000.txt", "an earlier one", 0600));
  ASSERT_TRUE(fs::WriteNewFile(inbox + "/20240101-090000-a.pdf", "%PDF", 0600));
  ASSERT_TRUE(fs::WriteNewFile(inbox + "/20240102-090000.txt", "another", 0600));
  ASSERT_THAT(ListDir(home), IsEmpty());

  // Waits until the window shows its receive thread; the reader's pid.
  const auto startWindow = [&] {
    pid_t reader = -1;
    EXPECT_TRUE(WaitUntil(
        [&] {
          for (pid_t p : ProcessesWith("-gui -data-dir " + data)) {
            // The kernel keeps 15 bytes of the name: "quorvel-reader-" for
            // the build with test limits.
            if (comm(p).starts_with("quorvel-reader")) reader = p;
          }
          // The receive thread is started once the start is over and the
          // window has its own signal handlers back.
          return reader > 0 && HasThread(reader, "qv-receive");
        },
        kStartTimeout))
        << ReadText(scratch.Sub("gui.err"));
    return reader;
  };
  // The window's own X server, ended with the test however it ends.
  VirtualDisplay x(scratch, {"-screen", "0", "1024x768x24"}, kStartTimeout);
  ASSERT_FALSE(x.display().empty()) << x.errors();
  Env windowEnv = env;
  windowEnv.Set("DISPLAY", x.display());
  const std::vector<std::string> guiArgs = {kReader, "-gui", "-data-dir", data,
                                            "-id",   id,     "-ws-port",  port};
  {
    Process gui(guiArgs, windowEnv, scratch.Sub("gui.out"), scratch.Sub("gui.err"));
    const pid_t reader = startWindow();
    ASSERT_GT(reader, 0);
    // The window, which starts programs for the user, is not confined; the
    // receive side, its one child, is.
    EXPECT_EQ(StatusField(reader, "NoNewPrivs"), "0");
    const std::vector<pid_t> receiveSide = ChildrenOf(reader);
    ASSERT_EQ(receiveSide.size(), 1u);
    EXPECT_EQ(StatusField(receiveSide[0], "NoNewPrivs"), "1");
    EXPECT_EQ(StatusField(receiveSide[0], "Seccomp"), "2");

    // The last one has a line that looks like an attachment and is none: it
    // is not stored whole, and the window lists it with its whole text.
    for (const char* message : {"first of this run", "second of this run",
                                "Dear editor,\n---FILE:see below\nThe documents prove it."}) {
      std::string err;
      EXPECT_EQ(
          RunToEnd({kSend, "-to", address, "-key", publicKey, "-m", message}, env, nullptr, &err),
          0)
          << err;
    }
    EXPECT_TRUE(WaitUntil([&] { return countWholeTexts(inbox) == 1; }, milliseconds(30000)))
        << ::testing::PrintToString(ListDir(inbox));
    EXPECT_EQ(countTexts(inbox), 6) << ::testing::PrintToString(ListDir(inbox));

    ::kill(reader, SIGTERM);
    std::optional<int> status = gui.Wait(milliseconds(30000));
    ASSERT_TRUE(status) << "the window did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0)
        << "status " << *status << "\n"
        << ReadText(scratch.Sub("gui.err"));
  }

  // Receiving stops for good at the first end of nym-client: the window
  // stays open with its alarm, and its run ends with status 1.
  Env stopping = windowEnv;
  stopping.Set("QUORVEL_TEST_LINK_LIMITS", "restarts=0,pause_ms=50,max_pause_ms=400");
  {
    std::vector<std::string> stopArgs = guiArgs;
    std::replace(stopArgs.begin(), stopArgs.end(), kReader, kReaderWithLimits);
    Process gui(stopArgs, stopping, scratch.Sub("gui-stop.out"), scratch.Sub("gui-stop.err"));
    const pid_t reader = startWindow();
    ASSERT_GT(reader, 0);
    const std::vector<pid_t> clients = ProcessesWith("run --id " + id);
    ASSERT_EQ(clients.size(), 1u);
    ASSERT_EQ(::kill(clients[0], SIGKILL), 0);
    EXPECT_TRUE(WaitUntil([&] { return !HasThread(reader, "qv-receive"); }, milliseconds(30000)))
        << "receiving did not stop";
    EXPECT_EQ(::kill(reader, 0), 0) << "the window closed by itself";
    ::kill(reader, SIGTERM);
    std::optional<int> status = gui.Wait(milliseconds(30000));
    ASSERT_TRUE(status) << "the window did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
        << "status " << *status << "\n"
        << ReadText(scratch.Sub("gui-stop.err"));
  }

  // A receive side that dies is a stop too: the window stays open with its
  // alarm and ends with status 1, and the copy of nym-client the receive
  // side left is gone (below).
  {
    Process gui(guiArgs, windowEnv, scratch.Sub("gui-dead.out"), scratch.Sub("gui-dead.err"));
    const pid_t reader = startWindow();
    ASSERT_GT(reader, 0);
    const std::vector<pid_t> receiveSide = ChildrenOf(reader);
    ASSERT_EQ(receiveSide.size(), 1u);
    const auto extractions = [&] {
      std::vector<std::string> names = ListDir(tmp);
      std::erase_if(names, [](const std::string& n) { return !n.starts_with("quorvel-reader-"); });
      return names;
    };
    ASSERT_FALSE(extractions().empty()) << "no copy of nym-client in TMPDIR";
    ASSERT_EQ(::kill(receiveSide[0], SIGKILL), 0);
    EXPECT_TRUE(WaitUntil([&] { return !HasThread(reader, "qv-receive"); }, milliseconds(30000)))
        << "the window did not notice";
    EXPECT_EQ(::kill(reader, 0), 0) << "the window closed by itself";
    EXPECT_THAT(extractions(), IsEmpty());
    ::kill(reader, SIGTERM);
    std::optional<int> status = gui.Wait(milliseconds(30000));
    ASSERT_TRUE(status) << "the window did not end";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 1)
        << "status " << *status << "\n"
        << ReadText(scratch.Sub("gui-dead.err"));
  }

  EXPECT_THAT(ListDir(home), IsEmpty());
  EXPECT_THAT(ListDir(tmp), IsEmpty());
  for (const std::string& name : ListDir(runtime)) {
    EXPECT_TRUE(name.starts_with("quorvel-loopback-"))
        << "written outside the data directory: " << name;
  }
  EXPECT_TRUE(ProcessesWith("--id " + id).empty()) << "a nym-client outlived the window";
}

}  // namespace
}  // namespace quorvel::e2e
