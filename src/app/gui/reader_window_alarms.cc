// SPDX-License-Identifier: GPL-3.0-or-later
// The window's lasting alarms: receiving stopped for good, with "Try again",
// an inbox address that changed, and a confinement weaker than it should be. A status line and an
// event scroll away; these stay in view until they are dealt with, and each also goes to the
// desktop as a notification that says nothing of the address.
#include <pthread.h>

#include <utility>

#include <fmt/format.h>
#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gui/elided_label.h"
#include "app/gui/event_thread.h"
#include "app/gui/reader_window.h"
#include "app/gui/window_parts.h"

namespace quorvel::app {
namespace {

QFrame* bannerFrame(const char* name, QLabel* text, std::initializer_list<QPushButton*> buttons) {
  auto* frame = new QFrame;
  frame->setObjectName(name);
  frame->setFrameShape(QFrame::StyledPanel);
  frame->setAutoFillBackground(true);
  QPalette alert = frame->palette();
  alert.setColor(QPalette::Window, QColor(0xfd, 0xe8, 0xc8));
  alert.setColor(QPalette::WindowText, Qt::black);
  frame->setPalette(alert);
  text->setWordWrap(true);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QFont bold = text->font();
  bold.setBold(true);
  text->setFont(bold);
  auto* layout = new QHBoxLayout(frame);
  layout->addWidget(text, 1);
  for (QPushButton* b : buttons) layout->addWidget(b, 0, Qt::AlignTop);
  frame->setVisible(false);
  return frame;
}

}  // namespace

QWidget* ReaderWindow::makeBanners() {
  stopText_ = plainLabel(QString(), "stopText", this);
  stopText_->setAccessibleName(tr("Receiving stopped"));
  tryAgain_ = button(tr("&Try again"), "tryAgain", tr("Start receiving again"), this);
  connect(tryAgain_, &QPushButton::clicked, this, &ReaderWindow::tryAgain);
  receiveHere_ =
      button(tr("&Receive here"), "receiveHere", tr("Start receiving in this window"), this);
  connect(receiveHere_, &QPushButton::clicked, this, &ReaderWindow::receiveHere);
  stopBanner_ = bannerFrame("stopBanner", stopText_, {tryAgain_, receiveHere_});
  receiveHere_->setVisible(false);  // while viewing only

  addressText_ = plainLabel(QString(), "addressText", this);
  addressText_->setAccessibleName(tr("Inbox address changed"));
  QPushButton* copyNew =
      button(tr("Copy &new address"), "copyNewAddr", tr("Copy the new inbox address"), this);
  QPushButton* dismiss =
      button(tr("D&ismiss"), "dismissAddress", tr("Dismiss the address change"), this);
  connect(copyNew, &QPushButton::clicked, this,
          [this] { QGuiApplication::clipboard()->setText(newAddress_); });
  addressBanner_ = bannerFrame("addressBanner", addressText_, {copyNew, dismiss});
  connect(dismiss, &QPushButton::clicked, addressBanner_, &QWidget::hide);

  confineText_ = plainLabel(QString(), "confineText", this);
  confineText_->setAccessibleName(tr("Weak confinement"));
  confineBanner_ = bannerFrame("confineBanner", confineText_, {});

  auto* box = new QWidget(this);
  auto* layout = new QVBoxLayout(box);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stopBanner_);
  layout->addWidget(addressBanner_);
  layout->addWidget(confineBanner_);
  return box;
}

void ReaderWindow::onLink(reader::LinkState state, const QString& text) {
  setStatus(text);
  addEvent(text);
  if (state != reader::LinkState::kStopped) return;
  stopped_ = true;
  //: A warning banner. %1 is the connection's state. The inbox address is
  //: the Nym address sources send their submissions to.
  stopText_->setText(tr("%1\nSubmissions sent to the inbox address do not reach this reader "
                        "until it receives again. Try again, or restart the reader.")
                         .arg(text));
  tryAgain_->setEnabled(static_cast<bool>(start_));
  stopBanner_->setVisible(true);
  // The address no longer reaches anyone: shown as dead, not offered to copy.
  addrLabel_->setEnabled(false);
  //: The inbox address's tooltip while nothing receives.
  addrLabel_->setToolTip(tr("Not receiving: this address reaches no running reader."));
  copyAddr_->setEnabled(false);
  if (notifier_) notifier_->alarm(Alarm::kStopped);
}

namespace {

// An address as a banner shows it: its start and its end, the middle left
// out. A whole one is a single word too long for the window's width, and
// the banner would push its own buttons out of sight; "Copy new address"
// copies it whole, and the Events list keeps both whole.
QString bannerAddress(const QString& address) {
  constexpr qsizetype kEnd = 20;
  if (address.size() <= 2 * kEnd + 1) return address;
  return address.left(kEnd) + QChar(0x2026) + address.right(kEnd);
}

}  // namespace

void ReaderWindow::onAddressChanged(const QString& previous, const QString& current) {
  newAddress_ = current;
  //: A warning banner. %1 is the new inbox address (the Nym address sources
  //: send to), %2 the old one.
  const QString text = tr("The inbox address has changed. Sources must be given the new one: %1\n"
                          "The old one no longer reaches this reader: %2")
                           .arg(bannerAddress(current), bannerAddress(previous));
  addressText_->setText(text);
  addressBanner_->setVisible(true);
  //: An entry of the Events list. %1 is the new inbox address, %2 the old one.
  addEvent(tr("The inbox address has changed: sources must be given the new address "
              "%1; %2 no longer reaches this reader.")
               .arg(current, previous));
  if (notifier_) notifier_->alarm(Alarm::kAddressChanged);
}

void ReaderWindow::tryAgain() {
  if (!start_ || restarter_.joinable() || closed_) return;
  tryAgain_->setEnabled(false);
  stopText_->setText(tr("Starting the reader again..."));
  setStatus(tr("Starting..."));
  addEvent(tr("Trying again: starting the reader anew."));
  // The stopped reader goes first: its nym-client, port and directories are
  // the new one's.
  closeReaderOnly();
  restart();
}

void ReaderWindow::restart() {
  // A start may take a minute (nym-client, the connection): off the event
  // thread, so that the window stays usable and can be closed meanwhile.
  std::shared_ptr<EventThread> events = eventThread_;
  restarter_ = std::thread([this, events, start = start_, hooks = makeHooks()] {
    Result<RunningReader> running = start(hooks);
    {
      std::lock_guard lock(restartMu_);
      restarted_ = std::move(running);
    }
    events->post([this] { adoptRestart(); });
  });
  (void)::pthread_setname_np(restarter_.native_handle(), "qv-restart");
}

void ReaderWindow::adoptRestart() {
  if (restarter_.joinable()) restarter_.join();
  std::optional<Result<RunningReader>> running;
  {
    std::lock_guard lock(restartMu_);
    running = std::exchange(restarted_, std::nullopt);
  }
  if (!running || closed_) return;
  if (viewing_) {
    takeOverFromViewing(std::move(*running));
    return;
  }
  if (!*running) {
    //: %1 is the cause, as the system gave it.
    const QString text = tr("Failed to start again: %1").arg(shown(running->error().message()));
    setStatus(text);
    addEvent(text);
    stopText_->setText(text);
    tryAgain_->setEnabled(true);
    return;
  }
  // The address shows as live again once the new reader has asked for it.
  stopped_ = false;
  stopBanner_->setVisible(false);
  adoptReader(std::move(**running));
}

}  // namespace quorvel::app
