// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/desktop_seams.h"

#include <unistd.h>

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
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

bool SystemOpener::openFile(const QString& file) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

bool SystemOpener::showFolder(const QString& dir) {
  return QDesktopServices::openUrl(QUrl::fromLocalFile(dir));
}

QString notificationSummary() { return QStringLiteral("Quorvel Reader"); }

QString notificationBody(int newCount) {
  return newCount == 1 ? QStringLiteral("A submission arrived. 1 new submission.")
                       : QStringLiteral("A submission arrived. %1 new submissions.").arg(newCount);
}

void DBusNotifier::submissionArrived(int newCount) {
  QDBusConnection bus = sessionBus();
  if (!bus.isConnected()) return;
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.Notifications"),
      QStringLiteral("/org/freedesktop/Notifications"),
      QStringLiteral("org.freedesktop.Notifications"), QStringLiteral("Notify"));
  call << QStringLiteral("Quorvel Reader") << 0u << QStringLiteral("mail-unread")
       << notificationSummary() << notificationBody(newCount) << QStringList() << QVariantMap()
       << -1;
  // No answer is awaited: a missing service only means no notification.
  bus.send(call);
}

}  // namespace quorvel::app
