// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's receive side in a process of its own, for both front ends.
//
// The code that reads frames from nym-client, decrypts them and writes
// submissions is where a sender's bytes meet the most parsing, so it runs
// in a child process that confines itself during its start (Landlock,
// seccomp, no_new_privs) and reports to the front end over a pipe. The
// front end stays unconfined: the programs the window starts for the user
// (a file manager, the sandboxed viewer, mat2) inherit nothing, and the
// receive side has no way to start them; all it can do is send the events
// of this pipe, which the front end checks. Confinement binds a whole
// process only when taken before its second thread, and the window's
// toolkit has threads of its own long before: hence a child, started by
// executing this program again rather than forking a process with threads.
#pragma once

#include <sys/types.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "common/env.h"
#include "common/error.h"
#include "common/unique_fd.h"
#include "reader/config.h"
#include "reader/hooks.h"

namespace quorvel::app {

namespace wire {
struct Message;
}

// The only argument of the program run as a receive side; it reads its
// settings from descriptor kControlFd and writes events to kEventsFd.
inline constexpr std::string_view kReceiveSideArg = "--receive-side";
inline constexpr int kEventsFd = 3;
inline constexpr int kControlFd = 4;

// A probe a test build runs in the receive side right after it is
// confined; what it returns is logged.
using ReceiveProbe = std::function<std::string(const reader::Config& cfg)>;

// The front end's handle on its receive side, with the calls of a started
// reader::Instance.
class ReceiveSide {
 public:
  // Starts the receive side with `cfg` and waits for its start, its events
  // reported through `hooks` on this thread meanwhile. A stop requested on
  // `stop` during it ends the start as reader::Start would end it.
  static Result<std::shared_ptr<ReceiveSide>> Start(const reader::Config& cfg, reader::Hooks hooks,
                                                    const Interrupt* stop);
  ~ReceiveSide();
  ReceiveSide(const ReceiveSide&) = delete;
  ReceiveSide& operator=(const ReceiveSide&) = delete;

  const std::string& OutDir() const { return cfg_.OutDir; }
  const std::string& KeyFile() const { return cfg_.KeyFile; }
  const std::string& PublicKeyHex() const { return publicKeyHex_; }
  // The receive side's process, which holds the reader's directories.
  pid_t Pid() const { return pid_; }
  // Whether this start made the key file, as the receive side said.
  bool KeyGenerated() const { return keyGenerated_; }
  // Reports the receive side's events until it ends; fails as
  // reader::Instance::ReceiveLoop does, or when the process ended without
  // saying why: that is reported first as a stop of the link, with how the
  // process ended. An event the front end refuses is reported as a failure
  // and goes no further.
  Status ReceiveLoop();
  // Asks the receive side to close, as reader::Instance::Close; returns at
  // once, and ReceiveLoop returns once it has closed.
  void Close();

 private:
  enum class Step { kEvent, kStarted, kEnded, kRefusedEnd };
  ReceiveSide(reader::Config cfg, reader::Hooks hooks, pid_t pid, fs::UniqueFd events,
              fs::UniqueFd control);
  // Passes an event on to the hooks, or says which step of the run it is;
  // an end (also a refused start or end) leaves its error in endError_.
  Step dispatch(const wire::Message& m);
  // Waits for the process's end; "exited with status 1" and the like. Kills
  // what is left of its process group and removes its copy of nym-client.
  std::string reap();
  // Ends a receive side that broke the pipe's rules, and reaps it.
  void abandon();

  const reader::Config cfg_;  // resolved, so the paths are the front end's own
  const reader::Hooks hooks_;
  pid_t pid_;
  fs::UniqueFd events_;
  std::mutex controlMu_;
  fs::UniqueFd control_;  // under controlMu_; closed to ask for the end
  std::string publicKeyHex_;
  bool keyGenerated_ = false;
  std::optional<Error> endError_;
  bool reaped_ = false;
};

// The receive side process's work, after the program was run with
// kReceiveSideArg; returns its exit status.
int RunReceiveSide(const ReceiveProbe& probe);

}  // namespace quorvel::app
