// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/stop_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>
#include <thread>

namespace quorvel::app {
namespace {

// The handler may only make async-signal-safe calls: it writes one byte to
// a pipe, and a thread of this module does the rest. The flag gives the
// request its room of one: only the first signal writes.
int gPipe[2] = {-1, -1};
std::atomic<bool> gAsked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

Interrupt& stopInterrupt() {
  static Interrupt stop;
  return stop;
}

std::mutex& callbackMu() {
  static std::mutex mu;
  return mu;
}

std::function<void()>& callback() {
  static std::function<void()> onStop;
  return onStop;
}

void onStopSignal(int sig) {
  const int saved = errno;
  if (gAsked.exchange(true)) {
    EndBySignal(sig);  // asked twice: no waiting for the orderly end
  } else {
    (void)!::write(gPipe[1], "x", 1);
  }
  errno = saved;
}

void watch() {
  char byte = 0;
  while (::read(gPipe[0], &byte, 1) < 0 && errno == EINTR) {
  }
  // Under the lock: whoever sees the request also sees the callback run.
  std::lock_guard lock(callbackMu());
  stopInterrupt().Request();
  if (callback()) callback()();
}

}  // namespace

void EndBySignal(int sig) noexcept {
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

void CatchStopSignals() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Without a pipe no signal could be passed on; the handlers would then
    // lose the first one, so the defaults stay.
    if (::pipe2(gPipe, O_CLOEXEC) != 0) return;
    std::thread(watch).detach();
    struct sigaction sa {};
    sa.sa_handler = onStopSignal;
    sigemptyset(&sa.sa_mask);
    for (int sig : kStopSignals) sigaddset(&sa.sa_mask, sig);
    sa.sa_flags = SA_RESTART;
    // Fails only for invalid arguments, which these are not.
    for (int sig : kStopSignals) ::sigaction(sig, &sa, nullptr);
  });
}

const Interrupt& StopRequested() { return stopInterrupt(); }

void RequestStop() {
  if (!gAsked.exchange(true)) (void)!::write(gPipe[1], "x", 1);
}

void WaitForStop() {
  while (Env::Default().waitFor(std::chrono::hours(24), stopInterrupt())) {
  }
}

void OnStop(std::function<void()> onStop) {
  std::lock_guard lock(callbackMu());
  callback() = std::move(onStop);
  if (callback() && stopInterrupt().Requested()) callback()();
}

}  // namespace quorvel::app
