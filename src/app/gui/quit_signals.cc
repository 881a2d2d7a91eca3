// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/quit_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include <QSocketNotifier>

#include "reader/link/start_guard.h"

namespace quorvel::app {
namespace {

int pipeFds[2] = {-1, -1};
std::atomic<bool> asked{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void onQuitSignal(int sig) {
  const int saved = errno;
  if (!asked.exchange(true)) {
    const char byte = 1;
    (void)!::write(pipeFds[1], &byte, 1);
    errno = saved;
    return;
  }
  // Asked twice: the user does not want to wait for the orderly end.
  reader::EndBySignal(sig);
  errno = saved;
}

void setHandler(void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  for (int sig : reader::kStopSignals) sigaddset(&sa.sa_mask, sig);
  sa.sa_flags = SA_RESTART;
  for (int sig : reader::kStopSignals) sigaction(sig, &sa, nullptr);
}

}  // namespace

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0)
    return;  // no descriptors: signals stay as they are
  asked.store(false);
  notifier_ = new QSocketNotifier(pipeFds[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, [this] {
    char byte = 0;
    while (::read(pipeFds[0], &byte, 1) > 0) {
    }
    if (quit_) quit_();
  });
  setHandler(onQuitSignal);
}

QuitSignals::~QuitSignals() {
  if (notifier_ == nullptr) return;
  // The handlers stay: a late first signal now finds no pipe and does
  // nothing, a second one still ends the process.
  delete notifier_;
  ::close(pipeFds[0]);
  ::close(pipeFds[1]);
  pipeFds[0] = pipeFds[1] = -1;
}

}  // namespace quorvel::app
