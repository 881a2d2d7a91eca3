// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/shutdown_signal.h"

#include <semaphore.h>
#include <signal.h>

#include <atomic>
#include <cerrno>

#include "reader/link/start_guard.h"

namespace quorvel::app {
namespace {

// The handler may run on any thread; sem_post is async-signal-safe and the
// semaphore needs no descriptor, so the subscription cannot fail. The flag
// gives the queue its room of one: only the first signal posts.

sem_t queue;
std::atomic<bool> queued{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onShutdownSignal(int sig) {
  const int saved = errno;
  if (!queued.exchange(true)) {
    sem_post(&queue);
    errno = saved;
    return;
  }
  // Asked twice: the user does not want to wait for the orderly shutdown.
  reader::EndBySignal(sig);
  errno = saved;
}

}  // namespace

void SubscribeShutdownSignals() {
  sem_init(&queue, 0, 0);
  struct sigaction sa = {};
  sa.sa_handler = onShutdownSignal;
  sigemptyset(&sa.sa_mask);
  for (int sig : reader::kStopSignals) sigaddset(&sa.sa_mask, sig);
  sa.sa_flags = SA_RESTART;
  // Fails only for invalid arguments, which these are not.
  for (int sig : reader::kStopSignals) sigaction(sig, &sa, nullptr);
}

void PostShutdown() {
  if (!queued.exchange(true)) sem_post(&queue);
}

void WaitForShutdownSignal() {
  while (sem_wait(&queue) != 0 && errno == EINTR) {
  }
}

}  // namespace quorvel::app
