// SPDX-License-Identifier: GPL-3.0-or-later
// The nym-client child process: the extraction directory, the child's
// environment and command lines, and that no child outlives the reader.
#include "reader/link/client_process.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/fs.h"
#include "process_helpers.h"
#include "reader/link/nym_client_blob.h"
#include "tests/common/scoped_env.h"
#include "tests/storage/fault_fs.h"

namespace quorvel::reader {
namespace {

using e2e::ScratchDir;
using std::chrono::milliseconds;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Splits at sep without an empty last element for a trailing separator. For "a\nb\n": start 0, end
// 1 gives "a"; start 2, end 3 gives "b"; start 4 equals the size, so the loop ends. An empty
// middle line, as in "a\n\nb", is kept. With '\0' it splits /proc environ, where each entry ends
// in NUL.
std::vector<std::string> lines(const std::string& text, char sep = '\n') {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find(sep, start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

using quorvel::testing::ScopedEnv;

// childEnvFrom(nymHome, readerEnv, tmpDir) filters and rewrites the reader's environment. With a
// data directory, every HOME=, USERPROFILE= and NYM_HOME_DIR= entry goes, and HOME and USERPROFILE
// pointing at it are appended; without one, they pass unchanged. Sockets, agents and displays go,
// and so does EDITOR=vi; names must match exactly. A tmpDir replaces TMPDIR and SQLITE_TMPDIR,
// appended after the homes.
TEST(ChildEnv, Table) {
  struct Case {
    const char* name;
    std::string nymHome;
    std::vector<std::string> readerEnv;
    std::vector<std::string> want;
    // Empty leaves the temporary directory variables out.
    std::string tmpDir = "";
  };
  const Case cases[] = {
      {"no data directory keeps the homes",
       "",
       {"HOME=/home/u", "PATH=/bin", "NYM_HOME_DIR=/n", "USERPROFILE=/u"},
       {"HOME=/home/u", "PATH=/bin", "NYM_HOME_DIR=/n", "USERPROFILE=/u"}},
      {"every HOME= goes, order kept",
       "/media/usb/q",
       {"HOME=/home/u", "PATH=/bin", "HOME=/x"},
       {"PATH=/bin", "HOME=/media/usb/q", "USERPROFILE=/media/usb/q"}},
      {"USERPROFILE= and NYM_HOME_DIR= go",
       "/d",
       {"USERPROFILE=C:\\u", "NYM_HOME_DIR=/elsewhere", "LANG=C"},
       {"LANG=C", "HOME=/d", "USERPROFILE=/d"}},
      {"sockets, agents and displays never pass",
       "",
       {"DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1/bus", "SSH_AUTH_SOCK=/run/ssh",
        "GPG_AGENT_INFO=/run/gpg", "DISPLAY=:0", "WAYLAND_DISPLAY=wayland-0",
        "XAUTHORITY=/home/u/.Xauthority", "LC_ALL=C.UTF-8", "SSL_CERT_FILE=/etc/ca.pem",
        "RUST_LOG=info", "QUORVEL_LOOPBACK_FORM=json", "EDITOR=vi"},
       {"LC_ALL=C.UTF-8", "SSL_CERT_FILE=/etc/ca.pem", "RUST_LOG=info",
        "QUORVEL_LOOPBACK_FORM=json"}},
      {"only exact names pass",
       "/d",
       {"HOMEDIR=x", "home=x", "HOME", "PATHX=y", "XPATH=z", "LC=1"},
       {"HOME=/d", "USERPROFILE=/d"}},
      {"empty environment", "/d", {}, {"HOME=/d", "USERPROFILE=/d"}},
      {"the client's temporary directory replaces the reader's",
       "",
       {"TMPDIR=/tmp", "SQLITE_TMPDIR=/var/tmp", "PATH=/bin"},
       {"PATH=/bin", "TMPDIR=/t/tmp", "SQLITE_TMPDIR=/t/tmp"},
       "/t/tmp"},
      {"the temporary directory after the homes",
       "/d",
       {"HOME=/h", "TMPDIR=/tmp"},
       {"HOME=/d", "USERPROFILE=/d", "TMPDIR=/t/tmp", "SQLITE_TMPDIR=/t/tmp"},
       "/t/tmp"},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ compares element by element, so order is part of each case.
    EXPECT_EQ(childEnvFrom(c.nymHome, c.readerEnv, c.tmpDir), c.want) << c.name;
  }
}

// The runtime directory passes (the stand-in keeps its mailboxes there);
// the bus address that names a socket in it does not.
TEST(ChildEnv, RuntimeDirectoryButNotTheBusInIt) {
  // childBaseEnv keeps XDG_RUNTIME_DIR and drops the bus address, though its value lies inside
  // that directory.
  const std::vector<std::string> env = childBaseEnv(
      {"XDG_RUNTIME_DIR=/run/user/1", "DBUS_SESSION_BUS_ADDRESS=unix:path=/run/user/1/bus"});
  EXPECT_THAT(env, ElementsAre("XDG_RUNTIME_DIR=/run/user/1"));
}

TEST(ChildEnv, ReadsTheCurrentEnvironment) {
  // ScopedEnv sets a variable of the test process and restores it at scope end; childEnv reads the
  // live environment.
  ScopedEnv marker("RUST_LOG", "m1");
  ScopedEnv bus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nowhere");
  ScopedEnv nymHome("NYM_HOME_DIR", "/somewhere");
  // Without a data directory, NYM_HOME_DIR passes.
  EXPECT_THAT(childEnv(""), ::testing::Contains("NYM_HOME_DIR=/somewhere"));
  auto env = childEnv("/data");
  EXPECT_THAT(env, ::testing::Contains("RUST_LOG=m1"));
  EXPECT_THAT(env, ::testing::Not(::testing::Contains("NYM_HOME_DIR=/somewhere")));
  EXPECT_THAT(env, ::testing::Not(::testing::Contains(StartsWith("DBUS_SESSION_BUS_ADDRESS="))));
  ASSERT_GE(env.size(), 2u);
  // With a data directory, the two home entries come last, after everything kept.
  EXPECT_EQ(env[env.size() - 2], "HOME=/data");
  EXPECT_EQ(env[env.size() - 1], "USERPROFILE=/data");
}

// Keeps the permission bits, including setuid, setgid and sticky. On a failed stat the failure is
// reported, and the zeroed struct yields 0.
mode_t modeOf(const std::string& p) {
  struct stat st {};
  EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
  return st.st_mode & 07777;
}

TEST(ExtractNymClient, PrivateDirectoryHoldingTheCarriedBytes) {
  ScratchDir scratch;
  // Extraction follows TMPDIR, here into the scratch directory.
  ScopedEnv tmp("TMPDIR", scratch.path().c_str());
  auto a = extractNymClient();
  ASSERT_TRUE(a) << a.error().message();
  auto b = extractNymClient();
  ASSERT_TRUE(b) << b.error().message();

  // Each call makes a directory of its own.
  EXPECT_NE(a->tmpDir, b->tmpDir);
  EXPECT_THAT(a->tmpDir, StartsWith(scratch.path() + "/quorvel-reader-"));
  EXPECT_EQ(a->binPath, a->tmpDir + "/nym-client");
  // The directory holds only the binary and the client's temporary directory.
  EXPECT_THAT(e2e::ListDir(a->tmpDir), ::testing::UnorderedElementsAre("nym-client", "tmp"));
  EXPECT_EQ(a->clientTmp(), a->tmpDir + "/tmp");
  // Under the usual umask 022 nothing is taken away from 0700.
  EXPECT_EQ(modeOf(a->tmpDir), 0700u);
  EXPECT_EQ(modeOf(a->binPath), 0700u);
  EXPECT_EQ(modeOf(a->clientTmp()), 0700u);

  auto carried = carriedFile(kNymClientResource);
  ASSERT_TRUE(carried);
  auto written = fs::ReadFile(a->binPath);
  ASSERT_TRUE(written);
  // Compares the whole contents byte for byte.
  EXPECT_TRUE(*written == *carried) << "the extracted file differs from the carried bytes";
}

// An empty TMPDIR counts as unset. The directory lands in /tmp, outside any scratch, so the test
// removes it itself.
TEST(ExtractNymClient, EmptyTmpdirMeansTmp) {
  ScopedEnv tmp("TMPDIR", "");
  auto x = extractNymClient();
  ASSERT_TRUE(x) << x.error().message();
  EXPECT_THAT(x->tmpDir, StartsWith("/tmp/quorvel-reader-"));
  EXPECT_TRUE(fs::RemoveAll(x->tmpDir));
}

TEST(ExtractNymClient, MissingTmpdirFailsLeavingNothing) {
  ScratchDir scratch;
  std::string missing = scratch.Sub("missing");
  ScopedEnv tmp("TMPDIR", missing.c_str());
  auto x = extractNymClient();
  ASSERT_FALSE(x);
  EXPECT_THAT(x.error().message(), StartsWith("mktemp: "));
  // The error keeps its errno kind from the failed mkdtemp.
  EXPECT_TRUE(x.error().Is(std::errc::no_such_file_or_directory));
  // Nothing is left behind in the scratch directory.
  EXPECT_THAT(e2e::ListDir(scratch.path()), ::testing::IsEmpty());
}

// A failure past the directory's creation takes the directory with it.
TEST(ExtractNymClient, FailedWriteLeavesNothing) {
  ScratchDir scratch;
  ScopedEnv tmp("TMPDIR", scratch.path().c_str());
  // Each FaultFs operation fails in turn. Each one, even after the directory exists, must remove
  // it and report io_error under the "extract nym-client: " prefix.
  for (const char* op : {"lock", "open", "writeAll", "close", "makeDirs"}) {
    SCOPED_TRACE(op);
    // A fresh FaultFs per operation, so only that one fails.
    reader::testing::FaultFs env;
    env.failOps = {op};
    auto x = extractNymClient(env);
    ASSERT_FALSE(x);
    EXPECT_THAT(x.error().message(), StartsWith("extract nym-client: "));
    EXPECT_TRUE(x.error().Is(std::errc::io_error)) << x.error().message();
    EXPECT_THAT(e2e::ListDir(scratch.path()), ::testing::IsEmpty());
  }
}

// Only a directory whose reader is gone goes: a running reader's (locked),
// one still being made (no executable yet), a link and a stranger's name
// stay.
TEST(RemoveStaleExtractions, RemovesOnlyWhatKilledReadersLeft) {
  ScratchDir scratch;
  ScopedEnv tmp("TMPDIR", scratch.path().c_str());
  auto running = extractNymClient();
  ASSERT_TRUE(running) << running.error().message();
  auto killed = extractNymClient();
  ASSERT_TRUE(killed) << killed.error().message();
  // Releasing the lock as a killed process would leaves the directory complete but ownerless.
  killed->lock.Close();  // what the kernel does when a reader is killed

  // Fits the naming but has no nym-client yet, so it counts as still being made.
  const std::string making = scratch.Sub("quorvel-reader-AbC123");
  ASSERT_EQ(::mkdir(making.c_str(), 0700), 0);
  const std::string elsewhere = scratch.Sub("elsewhere");
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  ASSERT_TRUE(fs::WriteNewFile(elsewhere + "/nym-client", "x", 0700));
  // A link named like an extraction, pointing at a directory that holds a nym-client; it must not
  // be followed.
  ASSERT_EQ(::symlink(elsewhere.c_str(), scratch.Sub("quorvel-reader-Link00").c_str()), 0);
  // Its suffix differs in form from the generated ones, so it is not taken for an extraction
  // despite its nym-client.
  const std::string stranger = scratch.Sub("quorvel-reader-other");
  ASSERT_EQ(::mkdir((stranger + "-name").c_str(), 0700), 0);
  ASSERT_TRUE(fs::WriteNewFile(stranger + "-name/nym-client", "x", 0700));

  // Looks in TMPDIR, as extraction does.
  removeStaleExtractions();

  EXPECT_EQ(::access(killed->tmpDir.c_str(), F_OK), -1) << "left: " << killed->tmpDir;
  // The running reader's directory still holds its lock.
  EXPECT_EQ(::access(running->binPath.c_str(), F_OK), 0);
  EXPECT_EQ(::access(making.c_str(), F_OK), 0);
  EXPECT_EQ(::access((elsewhere + "/nym-client").c_str(), F_OK), 0);
  EXPECT_EQ(::access((stranger + "-name/nym-client").c_str(), F_OK), 0);
}

// The build carries the file that QUORVEL_NYM_CLIENT named (the loopback
// client when it was empty), byte for byte.
TEST(CarriedFile, IsTheFileNamedAtConfigureTime) {
  // QUORVEL_CARRIED_FILE and QUORVEL_EXPECT_LOOPBACK are macros given to the test build.
  auto want = fs::ReadFile(QUORVEL_CARRIED_FILE);
  ASSERT_TRUE(want) << want.error().message();
  auto got = carriedFile(kNymClientResource);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), want->size());
  EXPECT_TRUE(*got == *want) << "carried bytes differ from " << QUORVEL_CARRIED_FILE;
  // carriesLoopbackClient must agree with what the build expects.
  EXPECT_EQ(carriesLoopbackClient(), QUORVEL_EXPECT_LOOPBACK != 0);
}

TEST(CarriedFile, OnlyTheNymClientResource) {
  // Only kNymClientResource resolves; any other name gives this exact not-found message.
  auto other = carriedFile("bin/other");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().message(), "open bin/other: file does not exist");
}

// A stand-in nym-client that records what it was given: its arguments, its
// exact environment (as execve passed it), where its streams point, what
// its standard input holds and its working directory.
class FakeClient : public ::testing::Test {
 protected:
  // The script names its records after its first argument, the subcommand, as in "init.args" or
  // "run.env". It writes the pid file last, so that file's newline means every other record is
  // complete. For "run" it then execs sleep under the same pid and keeps running; otherwise it
  // exits 3.
  void SetUp() override {
    script_ = scratch_.Sub("fake-nym-client");
    std::ofstream(script_) << "#!/bin/sh\n"
                              "out=\""
                           << scratch_.path()
                           << "/$1\"\n"
                              "printf '%s\\n' \"$@\" > \"$out.args\"\n"
                              "cat /proc/$$/environ > \"$out.env\"\n"
                              "s1=$(readlink /proc/$$/fd/1); s2=$(readlink /proc/$$/fd/2)\n"
                              "printf '%s\\n%s\\n' \"$s1\" \"$s2\" > \"$out.streams\"\n"
                              "cat > \"$out.stdin\"\n"
                              "pwd > \"$out.cwd\"\n"
                              "echo $$ > \"$out.pid\"\n"
                              "if [ \"$1\" = run ]; then exec sleep 60; fi\n"
                              "exit 3\n";
    // The std::ofstream temporary was closed at the end of its statement, so the script is
    // complete before it is made runnable.
    ASSERT_EQ(::chmod(script_.c_str(), 0700), 0);
  }

  // What the fake recorded as `file` ("run.args"), once it has recorded all.
  std::string recorded(const std::string& file) {
    // "run.args" gives "run", whose pid file marks the end of its records.
    std::string command = file.substr(0, file.find('.'));
    // Waits up to 60 seconds; a timeout is reported, and the file is read anyway.
    EXPECT_TRUE(e2e::WaitForText(scratch_.Sub(command + ".pid"), "\n", milliseconds(60000)));
    return e2e::ReadText(scratch_.Sub(file));
  }

  ScratchDir scratch_;
  std::string script_;
};

TEST_F(FakeClient, InitCommandLineAndAllowedEnvironment) {
  ScopedEnv marker("RUST_LOG", "kept");
  ScopedEnv agent("SSH_AUTH_SOCK", "/run/agent");
  // The fake's init ends with status 3, and says nothing on stderr.
  Status init = initNymClient(script_, "my-inbox", "", std::nullopt);
  ASSERT_FALSE(init);
  EXPECT_EQ(init.error().message(), "nym-client init exited with status 3");
  // initNymClient waited: everything is recorded already.
  EXPECT_THAT(lines(e2e::ReadText(scratch_.Sub("init.args"))),
              ElementsAre("init", "--id", "my-inbox"));
  // /proc environ separates entries with NUL.
  std::vector<std::string> env = lines(e2e::ReadText(scratch_.Sub("init.env")), '\0');
  // The child gets exactly childEnv(""), in the same order.
  EXPECT_EQ(env, childEnv(""));
  EXPECT_THAT(env, ::testing::Contains("RUST_LOG=kept"));
  EXPECT_THAT(env, ::testing::Not(::testing::Contains(StartsWith("SSH_AUTH_SOCK="))));
  // stderr goes to the reader, which keeps its last lines for its reports.
  EXPECT_THAT(lines(e2e::ReadText(scratch_.Sub("init.streams"))),
              ElementsAre("/dev/null", StartsWith("pipe:")));
  // Empty: the script's cat met end of input at once.
  EXPECT_EQ(e2e::ReadText(scratch_.Sub("init.stdin")), "");
  char cwd[4096];
  ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
  // The child inherits the reader's working directory; pwd adds the newline.
  EXPECT_EQ(e2e::ReadText(scratch_.Sub("init.cwd")), std::string(cwd) + "\n");
}

TEST_F(FakeClient, RunCommandLineWithDataDirectory) {
  ScopedEnv home("HOME", "/home/someone");
  ScopedEnv nymHome("NYM_HOME_DIR", "/home/someone/nym");
  auto child = startNymClient(script_, "quorvel-inbox", 1977, "/media/usb/q", std::nullopt);
  ASSERT_TRUE(child) << child.error().message();
  EXPECT_THAT(lines(recorded("run.args")),
              ElementsAre("run", "--id", "quorvel-inbox", "--port", "1977"));
  std::vector<std::string> env = lines(recorded("run.env"), '\0');
  EXPECT_EQ(env, childEnv("/media/usb/q"));
  // Nothing of the reader's own home reaches the child.
  EXPECT_THAT(env, ::testing::Not(::testing::Contains(HasSubstr("/home/someone"))));

  // Still running: not waited for. Kill ends and reaps it.
  pid_t pid = child->pid();
  // WNOHANG returns 0 while the child runs unchanged.
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), 0);
  // Kill ends the child, reaps it and sets pid() to -1, so waitpid then fails with ECHILD.
  child->Kill();
  EXPECT_EQ(child->pid(), -1);
  errno = 0;
  EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
  child->Kill();  // a second call does nothing
}

TEST(ChildProcessEnded, TellsHowWithoutReaping) {
  const struct {
    int signal;  // 0: the child exits with status 3 by itself
    const char* want;
  } cases[] = {{0, "exited with status 3"}, {SIGTERM, "was killed by signal 15 (Terminated)"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.want);
    // The child either _exits with 3 or pauses until a signal; _exit skips the test framework's
    // exit handlers in the forked copy.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      if (c.signal == 0) ::_exit(3);
      ::pause();
      ::_exit(0);
    }
    ChildProcess child(pid);
    if (c.signal != 0) {
      // The child is still paused, so Ended has nothing to report yet.
      EXPECT_EQ(child.Ended(), std::nullopt);
      ::kill(pid, c.signal);
    }
    std::optional<std::string> ended;
    // Polls every 10 ms, up to 6000 times or 60 seconds; the assignment in the condition keeps the
    // last answer.
    for (int i = 0; i < 6000 && !(ended = child.Ended()); ++i) {
      std::this_thread::sleep_for(milliseconds(10));
    }
    EXPECT_EQ(ended, c.want);
    // Not reaped: the pid stays the child's, and asking again tells the same.
    EXPECT_EQ(child.Ended(), c.want);
    // kill(pid, 0) succeeds on a zombie: the pid is still unreaped and not reused.
    EXPECT_EQ(::kill(pid, 0), 0);
    // Kill on a child that already ended still reaps it; afterwards Ended reports nothing.
    child.Kill();
    errno = 0;
    EXPECT_EQ(::waitpid(pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(child.Ended(), std::nullopt);
  }
}

TEST_F(FakeClient, ProgramThatCannotRun) {
  struct Case {
    const char* name;
    std::string binPath;
    const char* reason;
  };
  // It has a shebang but mode 0600, so exec fails with permission denied.
  std::string notExecutable = scratch_.Sub("not-executable");
  std::ofstream(notExecutable) << "#!/bin/sh\n";
  ASSERT_EQ(::chmod(notExecutable.c_str(), 0600), 0);
  const Case cases[] = {
      {"missing file", scratch_.Sub("missing"), "no such file or directory"},
      {"no run permission", notExecutable, "permission denied"},
      // Run by its path: a bare name is not looked up in PATH.
      {"bare name", "sh", "no such file or directory"},
  };
  for (const Case& c : cases) {
    // Both calls report exec failures as "fork/exec <path>: <reason>", and startNymClient adds its
    // own prefix.
    Status init = initNymClient(c.binPath, "id", "", std::nullopt);
    ASSERT_FALSE(init) << c.name;
    EXPECT_EQ(init.error().message(), "fork/exec " + c.binPath + ": " + c.reason) << c.name;
    auto child = startNymClient(c.binPath, "id", 1977, "", std::nullopt);
    ASSERT_FALSE(child) << c.name;
    EXPECT_EQ(child.error().message(), "nym-client start: fork/exec " + c.binPath + ": " + c.reason)
        << c.name;
  }
}

TEST_F(FakeClient, ChildDiesWithTheReader) {
  // A stand-in reader process starts the child and ends without killing it.
  pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  // This forked process plays the reader: it starts the client, waits for its pid record, and
  // _exits without killing it.
  if (reader == 0) {
    auto child = startNymClient(script_, "id", 1, "", std::nullopt);
    const bool recorded =
        child && e2e::WaitForText(scratch_.Sub("run.pid"), "\n", milliseconds(60000));
    ::_exit(recorded ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  pid_t child = std::stoi(recorded("run.pid"));
  bool gone = false;
  for (int i = 0; i < 6000 && !gone; ++i) {
    // Empty text means the process is gone. The state letter follows ") ", and rfind finds the
    // last ')' because the command name may contain one. 'Z' means it died and waits to be reaped.
    std::string stat = e2e::ReadText("/proc/" + std::to_string(child) + "/stat");
    std::size_t paren = stat.rfind(')');
    gone = stat.empty() || (paren != std::string::npos && stat[paren + 2] == 'Z');
    if (!gone) std::this_thread::sleep_for(milliseconds(10));
  }
  EXPECT_TRUE(gone) << "the child outlived its reader";
  // A client left running is killed so it does not outlive the test.
  if (!gone) ::kill(child, SIGKILL);
}

}  // namespace
}  // namespace quorvel::reader
