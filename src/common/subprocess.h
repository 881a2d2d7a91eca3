// SPDX-License-Identifier: GPL-3.0-or-later
// One way to start a child process, wait for it and say how it ended.
//
// Every child starts clean: in a session of its own (no controlling
// terminal, out of reach of the terminal's signals and of TIOCSTI on the
// user's terminal; also a process group of its own, so that the whole group
// can be killed), with /dev/null on descriptors 0-2 unless the caller hands
// them on, with no other descriptor of this process open but the ones handed
// on, every signal at its default action (or ignored where the caller asks)
// and none blocked, and the environment the caller built, typically from an
// allow list (AllowedEnv). Everything the child needs is built before the
// fork: a process with threads may only make async-signal-safe calls
// between fork and exec.
//
// Thread safety: plain functions, safe from any thread; a Child is owned by
// one thread at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"

namespace quorvel::proc {

// A descriptor of this process that the child gets as `target`.
struct HandOn {
  int fd;
  int target;
};

struct Command {
  std::string path;               // run by this path, never looked up in PATH
  std::vector<std::string> argv;  // argv[0] included
  // The child's whole environment; this process's own when absent.
  std::optional<std::vector<std::string>> env;
  // Placed at their targets (a source may sit where another one goes); 0-2
  // not among the targets get /dev/null, everything else is closed.
  std::vector<HandOn> handOn;
  // Ignored in the child (an ignored disposition lasts across exec); every
  // other signal gets its default action.
  std::vector<int> ignore;
  // Sent to the child when the thread that started it ends (PR_SET_PDEATHSIG);
  // a child whose parent is already gone ends at once. 0: none.
  int deathSignal = 0;
  // Runs in the child just before exec, with descriptors placed and
  // signals reset, and the descriptors that are not handed on still open (a
  // prebuilt confinement's ruleset is applied here); they are closed after
  // it. Async-signal-safe calls only. What it returns comes back as
  // Started::stepResult.
  std::function<int()> beforeExec;
};

struct Started {
  pid_t pid = -1;
  int stepResult = 0;
};

// Starts `cmd`; fails with "fork/exec <path>: <reason>" when the child
// cannot be made or its program cannot be executed (the child is then
// reaped).
Result<Started> Spawn(const Command& cmd);

// How a child ended.
struct ExitStatus {
  bool killed = false;  // by a signal
  int value = 0;        // the exit status, or the signal's number

  bool Success() const { return !killed && value == 0; }
  // "exited with status 1", "was killed by signal 9 (Killed)".
  std::string Text() const;
  // The shell's number for it: the exit status, or 128 + the signal.
  int ShellCode() const { return killed ? 128 + value : value; }
};

enum class Reap {
  kYes,
  kNo,  // the status stays to be collected, and the pid stays the child's
};

// Waits for child `pid` to end, whatever signals arrive meanwhile.
Result<ExitStatus> Wait(pid_t pid, Reap reap = Reap::kYes);
// How child `pid` ended; nothing while it runs.
Result<std::optional<ExitStatus>> Poll(pid_t pid, Reap reap = Reap::kYes);
// Waits at most `limit` for child `pid` to end; nothing when it still runs.
Result<std::optional<ExitStatus>> WaitFor(pid_t pid, std::chrono::milliseconds limit,
                                          Reap reap = Reap::kYes);

// Kills the process group that child `pid` leads (every child of Spawn
// leads one, with what it started and left in it) and reaps the child.
void KillGroupAndReap(pid_t pid);

// This process's environment as "NAME=value" entries.
std::vector<std::string> CurrentEnv();

// The entries of `env` whose names are in `names`, in their order. A name
// that ends in '*' keeps every name that starts with what comes before it
// ("LC_*"). Entries without '=' go.
std::vector<std::string> AllowedEnv(const std::vector<std::string>& env,
                                    std::span<const std::string_view> names);

}  // namespace quorvel::proc
