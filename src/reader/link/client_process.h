// SPDX-License-Identifier: GPL-3.0-or-later
// The carried nym-client: written out to a private temporary directory,
// initialised, and run as a child process.
//
// Thread safety: call these from a thread that stays alive for as long as
// the child should run (the reader's main thread, or the receive task for a
// restarted child). A child is tied to the thread that started it: it gets
// SIGKILL when that thread ends, so it can never outlive the reader; a
// handle that goes kills and reaps its child. Each child runs in a session
// of its own (see common/subprocess.h), out of reach of the terminal and
// its signals.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/env.h"
#include "common/error.h"
#include "common/unique_fd.h"
#include "reader/confine/confine.h"
#include "reader/link/client_failure.h"

namespace quorvel::reader {

// The last bytes a child wrote to its standard error, kept in memory only
// (never on disk: they may name the inbox), read by a thread of its own so
// that a chatty child never blocks on a full pipe.
class OutputTail {
 public:
  static constexpr std::size_t kKeep = 4096;

  // Takes the read end of the child's stderr pipe.
  explicit OutputTail(fs::UniqueFd readEnd);
  ~OutputTail();
  OutputTail(const OutputTail&) = delete;
  OutputTail& operator=(const OutputTail&) = delete;

  // Up to the last kKeep bytes, starting at a line's beginning where the
  // cut allows, without the final line end.
  std::string Text() const;
  // Waits until the child's end of the pipe is closed (all its output is
  // in), or at most `limit`.
  void WaitForEnd(std::chrono::milliseconds limit) const;

 private:
  void drain();

  fs::UniqueFd readEnd_;
  fs::UniqueFd stopRead_, stopWrite_;
  mutable std::mutex mu_;
  mutable std::condition_variable ended_;
  bool done_ = false;
  std::string kept_;
  std::thread thread_;
};

// A running child; killed and reaped when its owner lets it go. Move-only.
class ChildProcess {
 public:
  ChildProcess() = default;
  // Owns `pid`, and the tail of its stderr if there is one; `confinement`
  // says what limits it runs under.
  explicit ChildProcess(pid_t pid, std::unique_ptr<OutputTail> tail = nullptr,
                        confine::Report confinement = {});
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess() { Kill(); }

  pid_t pid() const { return pid_; }
  const confine::Report& confinement() const { return confinement_; }
  // How the child ended, as "exited with status 1" or "was killed by signal
  // 9 (Killed)"; nothing while it runs. A child that exited by itself adds
  // what it last wrote to stderr. The child is not reaped: its pid stays
  // its own until Kill.
  std::optional<std::string> Ended() const;
  // The same, as its status and its last words (none when it was killed);
  // nothing while it runs.
  std::optional<ClientEnding> Ending() const;
  // Sends SIGKILL and reaps the child; a second call does nothing.
  void Kill();

 private:
  pid_t pid_ = -1;
  std::unique_ptr<OutputTail> tail_;
  confine::Report confinement_;
};

// The carried executable in a private directory, removed with its owner
// through `env`. Move-only.
struct ExtractedClient {
  ExtractedClient(std::string binPath, std::string tmpDir, fs::UniqueFd lock,
                  Env& env = Env::Default());
  ExtractedClient(ExtractedClient&& other) noexcept;
  ExtractedClient& operator=(ExtractedClient&&) = delete;
  ~ExtractedClient();

  // The client's own temporary directory, <tmpDir>/tmp (mode 0700): the
  // only place outside its state where the confined client may write.
  std::string clientTmp() const;

  std::string binPath;  // <tmpDir>/nym-client, mode 0700
  std::string tmpDir;   // $TMPDIR (or /tmp)/quorvel-reader-XXXXXX, mode 0700
  fs::UniqueFd lock;    // an exclusive lock on tmpDir, held while it is in use
  Env* env;             // removes tmpDir
};

// The name of the client's temporary directory inside the extraction.
inline constexpr std::string_view kClientTmpName = "tmp";

// Where an extraction directory may be made, in the order tried: $TMPDIR
// (or /tmp); then, for a $TMPDIR that cannot run programs (mounted noexec),
// $XDG_RUNTIME_DIR when it is an absolute path, and `ownDir`, a private
// directory of the reader's (its receive side's directory), when given.
std::vector<std::string> extractionPlaces(const std::string& ownDir = "");

// Writes the carried executable into a new private directory in the first
// of `places` (extractionPlaces() when empty) whose file system can run
// it, every file call through `env`; a place that cannot is left as it was.
// Fails with "mktemp: ..." when the first place takes no directory, and
// with "extract nym-client: cannot run nym-client from ...", naming each
// place and why, when none can run it. On failure nothing is left behind.
Result<ExtractedClient> extractNymClient(Env& env = Env::Default(),
                                         const std::vector<std::string>& places = {});

// Removes the extraction directories in `places` (extractionPlaces() when
// empty) that belong to this user and that no running reader holds: those
// of readers that were killed. Opens, locks and removes through `env`;
// failures are ignored.
void removeStaleExtractions(Env& env = Env::Default(), const std::vector<std::string>& places = {});

// What of the reader's environment its children (the receive side,
// nym-client) may see: the entries of `readerEnv` named in an allow list
// (the locale, PATH, TZ, TMPDIR, the homes, the client's TLS and log
// settings, the stand-ins' and the test build's own), never one that names
// a socket, an agent or a display (the session bus, ssh-agent, gpg-agent,
// DISPLAY, XAUTHORITY, WAYLAND_DISPLAY). A build that carries the loopback
// stand-in adds XDG_RUNTIME_DIR, where the stand-in keeps its mailboxes.
std::vector<std::string> childBaseEnv(const std::vector<std::string>& readerEnv);

// nym-client's environment: childBaseEnv of the reader's, and when
// `nymHome` is given, without HOME=, USERPROFILE= and NYM_HOME_DIR=
// entries, followed by HOME=<nymHome> and USERPROFILE=<nymHome>. When
// `tmpDir` is given, TMPDIR= and SQLITE_TMPDIR= entries give way to
// TMPDIR=<tmpDir> and SQLITE_TMPDIR=<tmpDir> at the end: the confined
// client may write no other temporary directory.
std::vector<std::string> childEnv(const std::string& nymHome, const std::string& tmpDir = "");

// childEnv with `readerEnv` standing for the reader's environment.
std::vector<std::string> childEnvFrom(const std::string& nymHome,
                                      const std::vector<std::string>& readerEnv,
                                      const std::string& tmpDir = "");

// Each child is confined to `confinement` between fork and exec (its paths
// opened and its filter built before the fork); nullopt runs it with all of
// the reader's rights, for programs that are not nym-client.
using Confinement = std::optional<confine::Policy>;

// Runs "init --id <id>" to its end. Fails with describeEnding's "nym-client
// init [said: <its last output>; it ]<how it ended>" when it does not exit
// with status 0; an
// identity made in an earlier run makes init fail, so the caller decides
// what the failure is worth.
// `tmpDir` is the client's temporary directory, as childEnv takes it.
Status initNymClient(const std::string& binPath, const std::string& id, const std::string& nymHome,
                     const Confinement& confinement, const std::string& tmpDir = "");

// Starts "run --id <id> --port <wsPort>" in the background, its stderr kept
// in an OutputTail. Fails with
// "nym-client start: <reason>" when the program cannot be run at all.
Result<ChildProcess> startNymClient(const std::string& binPath, const std::string& id,
                                    std::int64_t wsPort, const std::string& nymHome,
                                    const Confinement& confinement, const std::string& tmpDir = "");

// True when the carried executable is the loopback stand-in, not the
// official client.
bool carriesLoopbackClient();

}  // namespace quorvel::reader
