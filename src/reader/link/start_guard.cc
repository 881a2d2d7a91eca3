// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/start_guard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <cstring>
#include <iterator>

namespace quorvel::reader {
namespace {

// Read by signal handlers on any thread. The paths are written only while
// gHasDir is false, and gHasDir is published after them.
char gBinPath[PATH_MAX];
char gTmpDir[PATH_MAX];
std::atomic<bool> gHasDir{false};
std::atomic<pid_t> gChild{-1};
// Holds the previous action for each entry of kStopSignals, in the same order, so the destructor
// can restore each one.
struct sigaction gOld[std::size(kStopSignals)];
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

// Blocks the stop signals in the calling thread only while the shared state or the handlers
// change, so a handler on this thread cannot see them half-updated. The destructor restores the
// earlier mask.
class BlockSignals {
 public:
  BlockSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (int sig : kStopSignals) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void copyPath(char* dst, const std::string& src) {
  if (src.size() >= PATH_MAX) return;  // cannot occur for a mkdtemp name
  std::memcpy(dst, src.c_str(), src.size() + 1);
}

}  // namespace

void EmergencyCleanup() noexcept {
  // Only async-signal-safe calls: kill, unlink, rmdir.
  if (pid_t child = gChild.exchange(-1); child > 0) ::kill(child, SIGKILL);
  // Clearing the flag as it is read means the paths are removed at most once. An empty path is
  // skipped.
  if (gHasDir.exchange(false)) {
    if (gBinPath[0] != '\0') ::unlink(gBinPath);
    if (gTmpDir[0] != '\0') ::rmdir(gTmpDir);
  }
}

void EndBySignal(int sig) noexcept {
  EmergencyCleanup();
  // The default action is restored before raise so that the re-raised signal ends the process
  // instead of calling this handler again.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

void untrackChild() { gChild.store(-1); }

void trackChild(pid_t pid) { gChild.store(pid); }

void untrackExtraction() { gHasDir.store(false); }

StartGuard::StartGuard() {
  BlockSignals block;
  // Both trackers start cleared, so state left over from an earlier guard is never cleaned up.
  gHasDir.store(false);
  gChild.store(-1);
  struct sigaction sa {};
  sa.sa_handler = EndBySignal;
  sigemptyset(&sa.sa_mask);
  // The other stop signals wait while the handler runs, so a second signal of a different kind
  // cannot interrupt the cleanup.
  for (int sig : kStopSignals) sigaddset(&sa.sa_mask, sig);
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &sa, &gOld[i]);
  }
}

StartGuard::~StartGuard() {
  BlockSignals block;
  for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
    ::sigaction(kStopSignals[i], &gOld[i], nullptr);
  }
  // Unless HandOver was called, tracking is cleared, so a later signal finds nothing to kill or
  // remove.
  if (!handedOver_) Forget();
}

void StartGuard::TrackExtraction(const std::string& binPath, const std::string& tmpDir) {
  BlockSignals block;
  // The flag drops before the paths are overwritten, so a handler never treats a half-copied path
  // as tracked.
  gHasDir.store(false);
  copyPath(gBinPath, binPath);
  copyPath(gTmpDir, tmpDir);
  gHasDir.store(true);
}

void StartGuard::TrackChild(pid_t pid) {
  BlockSignals block;
  gChild.store(pid);
}

void StartGuard::Forget() {
  BlockSignals block;
  gHasDir.store(false);
  gChild.store(-1);
}

void StartGuard::HandOver() { handedOver_ = true; }

}  // namespace quorvel::reader
