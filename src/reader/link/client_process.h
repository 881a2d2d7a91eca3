// SPDX-License-Identifier: GPL-3.0-or-later
// The carried nym-client: written out to a private temporary directory,
// initialised, and run as a child process.
//
// Thread safety: call these from a thread that stays alive for as long as
// the child should run (the reader's main thread, or the receive task for a
// restarted child). A child is tied to the thread that started it: it gets
// SIGKILL when that thread ends, so it can never outlive the reader. Each
// child runs in a process group of its own, out of reach of the terminal's
// signals.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "common/error.h"
#include "common/unique_fd.h"

namespace quorvel::reader {

// A running child. Move-only; destroying the handle neither kills nor waits.
class ChildProcess {
 public:
  ChildProcess() = default;
  explicit ChildProcess(pid_t pid) : pid_(pid) {}
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() = default;

  pid_t pid() const { return pid_; }
  // How the child ended, as "exited with status 1" or "was killed by signal
  // 9 (Killed)"; nothing while it runs. The child is not reaped: its pid
  // stays its own until Kill.
  std::optional<std::string> Ended() const;
  // Sends SIGKILL and reaps the child; a second call does nothing.
  void Kill();

 private:
  pid_t pid_ = -1;
};

struct ExtractedClient {
  std::string binPath;  // <tmpDir>/nym-client, mode 0700
  std::string tmpDir;   // $TMPDIR (or /tmp)/quorvel-reader-XXXXXX, mode 0700
  fs::UniqueFd lock;    // an exclusive lock on tmpDir, held while it is in use
};

// Writes the carried executable into a new private directory. On failure
// nothing is left behind.
Result<ExtractedClient> extractNymClient();

// Removes the extraction directories under $TMPDIR (or /tmp) that belong to
// this user and that no running reader holds: those of readers that were
// killed. Failures are ignored.
void removeStaleExtractions();

// The child's environment: none (inherit) when `nymHome` is empty, else the
// reader's environment without HOME=, USERPROFILE= and NYM_HOME_DIR=
// entries, followed by HOME=<nymHome> and USERPROFILE=<nymHome>.
std::optional<std::vector<std::string>> childEnv(const std::string& nymHome);

// childEnv with `readerEnv` standing for the reader's environment.
std::optional<std::vector<std::string>> childEnvFrom(const std::string& nymHome,
                                                     const std::vector<std::string>& readerEnv);

// Runs "init --id <id>" to its end. Always succeeds: an existing identity
// makes the official client fail, and that is expected.
Status initNymClient(const std::string& binPath, const std::string& id, const std::string& nymHome);

// Starts "run --id <id> --port <wsPort>" in the background. Fails with
// "nym-client start: <reason>" when the program cannot be run at all.
Result<ChildProcess> startNymClient(const std::string& binPath, const std::string& id,
                                    std::int64_t wsPort, const std::string& nymHome);

// True when the carried executable is the loopback stand-in, not the
// official client.
bool carriesLoopbackClient();

}  // namespace quorvel::reader
