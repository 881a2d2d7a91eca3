// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/quit_signals.h"

#include <QMetaObject>

#include "app/stop_signals.h"

namespace quorvel::app {

QuitSignals::QuitSignals(std::function<void()> quit, QObject* parent)
    : QObject(parent), quit_(std::move(quit)) {
  CatchStopSignals();
  OnStop([this] {
    QMetaObject::invokeMethod(
        this,
        [this] {
          if (quit_) quit_();
        },
        Qt::QueuedConnection);
  });
}

QuitSignals::~QuitSignals() {
  // The handlers stay: a late first signal now reaches no window, a second
  // one still ends the process.
  OnStop({});
}

}  // namespace quorvel::app
