// SPDX-License-Identifier: GPL-3.0-or-later
// Running built programs in tests: scratch directories, free ports, child
// processes with their output in files, and waiting for text to show up.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace quorvel::e2e {

using std::chrono::milliseconds;

// A private directory, removed with everything in it.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  // path()/name, created as a directory (0700) when `mkdir` is set.
  std::string Sub(std::string_view name, bool mkdir = false) const;

 private:
  std::string path_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t FreePort();

// The test's own environment, changed.
class Env {
 public:
  Env();
  Env& Set(std::string_view name, std::string_view value);
  Env& Unset(std::string_view name);
  const std::vector<std::string>& entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;
};

// A child process; standard input is empty (or the file at `stdinPath`,
// such as a terminal) and the two output streams go to files. A process
// still running at destruction is killed and reaped.
class Process {
 public:
  // With `ownGroup` the process leads a new process group, as a shell starts
  // a job.
  Process(const std::vector<std::string>& argv, const Env& env, const std::string& stdoutPath,
          const std::string& stderrPath, bool ownGroup = false,
          const std::string& stdinPath = "/dev/null");
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  void Signal(int sig) const;
  // The wait status, or nothing when the process still runs after `timeout`
  // (stretched, see Patient).
  std::optional<int> Wait(milliseconds timeout);

 private:
  pid_t pid_ = -1;
};

// A virtual X server (Xvfb) on a display it picks itself (-displayfd), so
// that no display number need be free; it is killed and reaped with this
// object, whatever way the test ends. `args` go to Xvfb (such as "-auth"
// and a file). display() is ":N", or empty when the server did not report
// its display within `limit`.
class VirtualDisplay {
 public:
  VirtualDisplay(const ScratchDir& scratch, const std::vector<std::string>& args,
                 milliseconds limit);

  const std::string& display() const { return display_; }
  // The server's error output, for a failure message.
  std::string errors() const;

 private:
  std::string out_, err_;
  Process x_;
  std::string display_;
};

// Runs a program to its end; returns its exit status (-1 when it did not
// exit normally) and fills the streams.
int RunToEnd(const std::vector<std::string>& argv, const Env& env, std::string* out,
             std::string* err, milliseconds timeout = milliseconds(30000));

std::string ReadText(const std::string& path);

// The lines of `text`, without their line ends.
std::vector<std::string> Lines(const std::string& text);

// Polls the file until it contains `text`.
bool WaitForText(const std::string& path, std::string_view text, milliseconds timeout);

// Every limit these helpers wait with is on something expected to happen,
// set for an idle machine with a margin, and stretched here by
// QUORVEL_TEST_PATIENCE (default 4). A machine at load 8 on two cores gives
// each process about a quarter of a core: a test must not fail only because
// other builds run. A wait ends as soon as what it waits for happens, so
// only a failing test waits the longer.
milliseconds Patient(milliseconds limit);

// Polls `done` every 100 ms until it holds or `limit` (stretched) has
// passed; returns its last answer.
template <class Pred>
bool WaitUntil(Pred done, milliseconds limit) {
  for (auto end = std::chrono::steady_clock::now() + Patient(limit);
       std::chrono::steady_clock::now() < end; std::this_thread::sleep_for(milliseconds(100))) {
    if (done()) return true;
  }
  return done();
}

// Polls until process `pid` has a handler for `sig` installed.
bool WaitForSignalHandler(pid_t pid, int sig, milliseconds timeout);

// Whether process `pid` has a thread called `name` (as /proc shows it).
bool HasThread(pid_t pid, std::string_view name);

// The value of the line "name:" of /proc/<pid>/status; empty when missing.
std::string StatusField(pid_t pid, std::string_view name);

// The child processes of `pid`.
std::vector<pid_t> ChildrenOf(pid_t pid);

// Processes (other than zombies) whose command line contains `needle`.
std::vector<pid_t> ProcessesWith(std::string_view needle);

// Entries of a directory, "." and ".." left out; empty when it is missing.
std::vector<std::string> ListDir(const std::string& dir);

}  // namespace quorvel::e2e
