// SPDX-License-Identifier: GPL-3.0-or-later
// Keeps an interrupted start, or a reader ended by a second shutdown signal,
// from leaving anything behind.
//
// While a StartGuard lives, SIGINT, SIGTERM and SIGHUP first kill the tracked child
// and remove the tracked extraction directory, then end the process as the
// signal would have. Not reentrant: one Start at a time per process. After
// HandOver the child and the directory stay tracked for EmergencyCleanup,
// which the front end's own signal handler calls, until the instance that
// owns them untracks them as it closes.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <string>

namespace quorvel::reader {

class StartGuard {
 public:
  StartGuard();
  ~StartGuard();
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;

  // The extraction directory and the one executable inside it.
  void TrackExtraction(const std::string& binPath, const std::string& tmpDir);
  void TrackChild(pid_t pid);
  // Stops tracking: the start cleaned up by itself.
  void Forget();
  // The start succeeded: the signals get their previous handling back, the
  // child and the directory stay tracked.
  void HandOver();

 private:
  bool handedOver_ = false;
};

// Kills the tracked child and removes the tracked extraction directory.
// Async-signal-safe, for a handler that is about to end the process.
void EmergencyCleanup() noexcept;

// Every signal that ends a reader, at its start or later: Ctrl+C,
// termination, a closed terminal.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// EmergencyCleanup, then the default action of `sig`, which ends the
// process. Async-signal-safe: for the handler of a stop signal that may not
// wait for an orderly end.
void EndBySignal(int sig) noexcept;

// The child has been killed, or the directory removed, by the normal path.
void untrackChild();
// A restarted child takes the place of the one killed and untracked.
void trackChild(pid_t pid);
void untrackExtraction();

}  // namespace quorvel::reader
