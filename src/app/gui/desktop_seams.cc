// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/desktop_seams.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QStandardPaths>
#include <QStringList>
#include <QUrl>
#include <QVariantMap>

namespace quorvel::app {
namespace {

// The session bus, only when one is known to run: a bus address in the
// environment or the per-user bus socket. libdbus would otherwise try to
// launch a bus of its own, which writes under the home directory.
QDBusConnection sessionBus() {
  if (qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS")) return QDBusConnection::sessionBus();
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  const QString socket = runtime + QStringLiteral("/bus");
  if (runtime.isEmpty() || ::access(socket.toLocal8Bit().constData(), W_OK) != 0) {
    return QDBusConnection(QStringLiteral("none"));
  }
  return QDBusConnection::connectToBus(QStringLiteral("unix:path=") + socket,
                                       QStringLiteral("quorvel-session"));
}

}  // namespace

Status SystemOpener::showFolder(const QString& dir) {
  // Qt says why only on stderr; the one cause it has is a missing launcher.
  if (QStandardPaths::findExecutable(QStringLiteral("xdg-open")).isEmpty()) {
    return Fail(Error("no program to open folders was found (xdg-open is not installed)"));
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(dir))) {
    return Fail(Error("xdg-open could not be started"));
  }
  return {};
}

QString notificationSummary() {
  //: The program's name, as the desktop's notifications show it.
  return QCoreApplication::translate("quorvel::app::ReaderWindow", "Quorvel Reader");
}

QString notificationBody(int newCount) {
  //: A desktop notification. A submission is one message a source sent;
  //: %n counts those not opened yet.
  return QCoreApplication::translate("quorvel::app::ReaderWindow",
                                     "A submission arrived. %n new submission(s).", nullptr,
                                     newCount);
}

QString alarmBody(Alarm alarm) {
  switch (alarm) {
    case Alarm::kStopped:
      //: A desktop notification.
      return QCoreApplication::translate("quorvel::app::ReaderWindow",
                                         "Receiving has stopped. Open the reader to try again.");
    case Alarm::kAddressChanged:
      //: A desktop notification. The inbox address is the Nym address sources
      //: send their submissions to.
      return QCoreApplication::translate(
          "quorvel::app::ReaderWindow",
          "The inbox address has changed. Open the reader to see what to do.");
  }
  return {};
}

void DBusNotifier::submissionArrived(int newCount) { notify(notificationBody(newCount)); }

void DBusNotifier::alarm(Alarm alarm) { notify(alarmBody(alarm)); }

void DBusNotifier::notify(const QString& body) {
  QDBusConnection bus = sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << QStringLiteral("Quorvel Reader") << 0u << QStringLiteral("mail-unread")
       << notificationSummary() << body << QStringList() << QVariantMap() << -1;
  // No answer is awaited: a missing service only means no notification.
  bus.send(call);
}

}  // namespace quorvel::app
