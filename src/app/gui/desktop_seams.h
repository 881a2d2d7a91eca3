// SPDX-License-Identifier: GPL-3.0-or-later
// What the window asks of the desktop, behind seams that tests replace:
// opening files and folders, and notifications.
//
// Thread safety: event thread only.
#pragma once

#include <QString>

namespace quorvel::app {

// Hands files and folders to the desktop's own programs.
class DesktopOpener {
 public:
  virtual ~DesktopOpener() = default;
  // Opens `file` in the program the desktop picks for it.
  virtual bool openFile(const QString& file) = 0;
  // Opens `dir` in the desktop's file manager.
  virtual bool showFolder(const QString& dir) = 0;
};

// Through QDesktopServices::openUrl (xdg-open): no shell reads the path.
class SystemOpener : public DesktopOpener {
 public:
  bool openFile(const QString& file) override;
  bool showFolder(const QString& dir) override;
};

// Tells the desktop that submissions arrived; never says what they hold.
class Notifier {
 public:
  virtual ~Notifier() = default;
  // One submission arrived; `newCount` are new in the whole inbox.
  virtual void submissionArrived(int newCount) = 0;
};

// org.freedesktop.Notifications over the session bus. Without a bus or a
// notification service nothing happens.
class DBusNotifier : public Notifier {
 public:
  void submissionArrived(int newCount) override;
};

// The notification's two lines: a fixed summary and the count; nothing of
// any submission.
QString notificationSummary();
QString notificationBody(int newCount);

}  // namespace quorvel::app
