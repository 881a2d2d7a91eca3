// SPDX-License-Identifier: GPL-3.0-or-later
// The window's language: translations built into the program as resources
// under :/i18n/.
//
// Thread safety: on the main thread, before any window is built.
#pragma once

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace quorvel::app {

// Installs the English translation (the plural forms of the English texts),
// then the first of `languages` ("fa", "de", "pt_BR", ...) that the program
// carries, tried in order; its texts not translated yet stay English.
// Returns that language, or an empty string when the program carries none
// of them and the window speaks English. The translators are
// children of `app` and live as long as it does; a second call replaces
// what the first installed.
QString installTranslators(QCoreApplication& app, const QStringList& languages);

}  // namespace quorvel::app
