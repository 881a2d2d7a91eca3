// SPDX-License-Identifier: GPL-3.0-or-later
// The window's stop signals (see app/stop_signals.h): the first SIGINT,
// SIGTERM or SIGHUP reaches the event loop and closes the window, which
// closes the reader as the close button does. A second one, while that
// runs, ends the process at once; the receive side then ends as
// app/stop_signals.h says.
//
// Thread safety: made and destroyed on the event thread; the signals may
// arrive on any thread.
#pragma once

#include <functional>

#include <QObject>

namespace quorvel::app {

class QuitSignals : public QObject {
  Q_OBJECT

 public:
  // Catches the three signals from now on and calls `quit` on the event
  // thread for the first. One per process.
  QuitSignals(std::function<void()> quit, QObject* parent = nullptr);
  // Stops calling `quit`.
  ~QuitSignals() override;

 private:
  std::function<void()> quit_;
};

}  // namespace quorvel::app
