// SPDX-License-Identifier: GPL-3.0-or-later
// What the window asks of the desktop, behind seams that tests replace:
// opening files and folders, and notifications.
//
// Thread safety: event thread only.
#pragma once

#include <QString>

#include "common/error.h"

namespace quorvel::app {

// Hands folders to the desktop's file manager.
class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Opens `dir` in the desktop's file manager; fails with the cause.
  virtual Status showFolder(const QString& dir) = 0;
};

// Through QDesktopServices::openUrl (xdg-open): no shell reads the path.
class SystemOpener : public DesktopOpener {
 public:
  Status showFolder(const QString& dir) override;
};

// What the operator must act on even with the window out of sight.
enum class Alarm {
  kStopped,         // receiving stopped for good
  kAddressChanged,  // sources must be given a new inbox address
};

// Tells the desktop that submissions arrived, or that something needs the
// operator; never says what a submission holds, nor the address.
class Notifier {
 public:
  virtual ~Notifier() = default;
  // One submission arrived; `newCount` are new in the whole inbox.
  virtual void submissionArrived(int newCount) = 0;
  virtual void alarm(Alarm) {}
};

// org.freedesktop.Notifications over the session bus. Without a bus or a
// notification service nothing happens.
class DBusNotifier : public Notifier {
 public:
  void submissionArrived(int newCount) override;
  void alarm(Alarm alarm) override;

 private:
  void notify(const QString& body);
};

// The notification's two lines: a fixed summary and the count; nothing of
// any submission.
QString notificationSummary();
QString notificationBody(int newCount);
QString alarmBody(Alarm alarm);

}  // namespace quorvel::app
