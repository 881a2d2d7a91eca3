// SPDX-License-Identifier: GPL-3.0-or-later
// The window beside a reader that receives in the background (the service):
// it views that reader's inbox instead of starting one of its own. It reads
// no key and starts no nym-client; it shows what the receiving reader
// publishes of itself, learns of changes from the watch on the reader's
// directory and of its end from the kernel, and offers to receive here once
// it has ended.
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include <QFileSystemWatcher>
#include <QLabel>
#include <QPushButton>
#include <QSocketNotifier>

#include "app/gui/elided_label.h"
#include "app/gui/inbox_model.h"
#include "app/gui/reader_window.h"
#include "app/gui/window_parts.h"

namespace quorvel::app {

bool heldElsewhere(const Error& err) {
  return err.message().find("is in use by another quorvel-reader") != std::string::npos;
}

void ReaderWindow::setSharedInbox(SharedInbox inbox) { shared_ = std::move(inbox); }

void ReaderWindow::view() {
  if (!shared_) return;
  const SharedInbox& shared = *shared_;
  viewing_ = true;
  tryAgain_->setVisible(false);
  receiveHere_->setVisible(true);
  outDirLabel_->setText(tr("Submissions saved to: %1").arg(shown(shared.outDir)));
  //: An entry of the Events list. quorvel-reader is the program's name and
  //: stays as it is; the inbox is the folder the submissions are stored in.
  addEvent(
      tr("Another quorvel-reader receives into this inbox: this window shows it without "
         "receiving."));
  openInbox(shared.outDir, shared.stateDir, shared.indexDir, *shared.env);
  // The state is replaced whole under its name: a change of the directory's
  // entries. Nothing else wakes the viewer but the inbox's own watch.
  stateWatch_ = new QFileSystemWatcher(this);
  stateWatch_->addPath(QString::fromStdString(shared.stateDir));
  connect(stateWatch_, &QFileSystemWatcher::directoryChanged, this,
          &ReaderWindow::refreshBackground);
  refreshBackground();
}

void ReaderWindow::refreshBackground() {
  if (!viewing_ || !shared_) return;
  const std::optional<BackgroundReader> state =
      shared_->readState ? shared_->readState() : std::nullopt;
  if (state) {
    showBackground(*state);
    return;
  }
  watchEnd(0);
  addrLabel_->setEnabled(false);
  addrLabel_->setToolTip(tr("Not receiving: this address reaches no running reader."));
  copyAddr_->setEnabled(false);
  if (shared_->heldByAnother && shared_->heldByAnother()) {
    // A reader that says nothing of itself (one being started or ended).
    //: The connection's state. The background reader is a quorvel-reader
    //: run as a service, without a window.
    setStatus(tr("Background reader: another quorvel-reader holds this inbox."));
    stopBanner_->setVisible(false);
    backgroundEnded_ = false;
    return;
  }
  setStatus(tr("Not receiving: no reader receives into this inbox."));
  //: A warning banner. "Receive here" names the banner's button; use its translation.
  stopText_->setText(
      tr("The background reader has ended: submissions sent to the inbox address do not reach "
         "this inbox until a reader receives again. Receive here, or start the reader service "
         "again."));
  receiveHere_->setEnabled(static_cast<bool>(start_) && !restarter_.joinable());
  stopBanner_->setVisible(true);
  if (std::exchange(backgroundEnded_, true)) return;
  addEvent(tr("The background reader has ended: nothing is received now."));
  if (notifier_) notifier_->alarm(Alarm::kStopped);
}

void ReaderWindow::showBackground(const BackgroundReader& state) {
  backgroundEnded_ = false;
  watchEnd(state.pid);
  //: The connection's state (%1) of the reader run as a service, without a window.
  QString line = tr("Background reader: %1")
                     .arg(state.starting ? tr("Starting...") : linkText(state.link, {}));
  // The times are the window's own writing, marks of the locale's format
  // (Arabic's U+200F) included.
  if (!state.since.empty()) {
    //: %1 is the line so far, %2 a time.
    line = tr("%1 Receiving since %2.").arg(line, fromBytes(state.since));
  }
  if (!state.lastArrival.empty()) {
    //: %1 is the line so far, %2 the time the last submission arrived.
    line = tr("%1 Last submission %2.").arg(line, fromBytes(state.lastArrival));
  }
  setStatus(line);
  statusLabel_->setToolTip(shown(state.confinement));
  keyLabel_->setFullText(shown(state.publicKeyHex));
  copyKey_->setEnabled(!state.publicKeyHex.empty());

  if (!state.address.empty()) {
    const std::string before = std::exchange(backgroundAddress_, state.address);
    if (!before.empty() && before != state.address) {
      onAddressChanged(shown(before), shown(state.address));
    }
    addrLabel_->setFullText(shown(state.address));
  }
  const bool live = state.link != reader::LinkState::kStopped && !state.address.empty();
  addrLabel_->setEnabled(live);
  addrLabel_->setToolTip(live ? QString()
                              : tr("Not receiving: this address reaches no running reader."));
  copyAddr_->setEnabled(live);

  if (state.link != reader::LinkState::kStopped) {
    stopBanner_->setVisible(false);
    backgroundStopped_ = false;
    return;
  }
  //: A warning banner.
  stopText_->setText(
      tr("The background reader has stopped receiving: submissions sent to the inbox address do "
         "not reach this inbox until a reader receives again. Restart the reader service, or end "
         "it and receive here."));
  receiveHere_->setEnabled(static_cast<bool>(start_) && !restarter_.joinable());
  stopBanner_->setVisible(true);
  if (std::exchange(backgroundStopped_, true)) return;
  addEvent(tr("The background reader has stopped receiving."));
  if (notifier_) notifier_->alarm(Alarm::kStopped);
}

void ReaderWindow::watchEnd(pid_t pid) {
  if (pid == watchedPid_) return;
  watchedPid_ = pid;
  delete endWatch_;
  endWatch_ = nullptr;
  endFd_ = fs::UniqueFd();
  if (pid <= 0) return;
  // A pidfd reads as ready once the process has ended, its locks gone.
  const long fd = ::syscall(SYS_pidfd_open, pid, 0);
  if (fd < 0) return;  // already gone: the state read next says so
  endFd_ = fs::UniqueFd(static_cast<int>(fd));
  endWatch_ = new QSocketNotifier(endFd_.get(), QSocketNotifier::Read, this);
  connect(endWatch_, &QSocketNotifier::activated, this, [this] {
    endWatch_->setEnabled(false);
    refreshBackground();
  });
}

void ReaderWindow::receiveHere() {
  if (!viewing_ || !start_ || restarter_.joinable() || closed_) return;
  receiveHere_->setEnabled(false);
  stopText_->setText(tr("Starting to receive in this window..."));
  addEvent(tr("Receive here: starting a reader in this window."));
  // The address comes from the new reader, through the hooks.
  setStatus(tr("Starting..."));
  addrLabel_->setFullText(tr("(appears here once connected)"));
  addrLabel_->setEnabled(true);
  addrLabel_->setToolTip(QString());
  copyAddr_->setEnabled(false);
  restart();
}

void ReaderWindow::takeOverFromViewing(Result<RunningReader> running) {
  if (!running) {
    addEvent(heldElsewhere(running.error())
                 ? tr("Another quorvel-reader took the inbox meanwhile: this window goes on "
                      "viewing it.")
                 : tr("Failed to start: %1").arg(shown(running.error().message())));
    backgroundEnded_ = backgroundStopped_ = false;
    refreshBackground();
    return;
  }
  viewing_ = false;
  delete stateWatch_;
  stateWatch_ = nullptr;
  watchEnd(0);
  receiveHere_->setVisible(false);
  tryAgain_->setVisible(true);
  stopBanner_->setVisible(false);
  statusLabel_->setToolTip(QString());
  showReader(*running);
  adoptReader(std::move(*running));
}

void ReaderWindow::notifyViewedArrivals() {
  if (inbox_ == nullptr || !inbox_->scanned()) return;
  const int count = inbox_->newCount();
  const int before = std::exchange(viewedNewCount_, count);
  if (before < 0 || count <= before) return;
  const bool inView = isVisible() && !isMinimized() && isActiveWindow();
  if (notifier_ && !inView) notifier_->submissionArrived(count);
}

}  // namespace quorvel::app
