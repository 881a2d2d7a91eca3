// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

namespace quorvel::app {
namespace {

constexpr char kTranslatorName[] = "quorvelTranslator";

QString qmFile(const QString& language) {
  return QStringLiteral(":/i18n/quorvel-reader_%1.qm").arg(language);
}

// Owned by the application: it removes and deletes them as it ends. A
// language carried with none of its texts written yet has a file that
// QTranslator does not load: nothing to install, and English shows.
void install(QCoreApplication& app, const QString& file) {
  auto* translator = new QTranslator(&app);
  translator->setObjectName(QLatin1String(kTranslatorName));
  if (!translator->load(file) || !QCoreApplication::installTranslator(translator)) {
    delete translator;
  }
}

// Qt's own texts: standard buttons, "Show Details...", the folder picker.
// Built in where the build found them, else the system's, if installed.
void installQtTexts(QCoreApplication& app, const QString& language) {
  const QString name = QStringLiteral("qtbase_%1.qm").arg(language);
  const QString builtIn = QStringLiteral(":/i18n/") + name;
  install(app, QFile::exists(builtIn)
                   ? builtIn
                   : QLibraryInfo::path(QLibraryInfo::TranslationsPath) + '/' + name);
}

}  // namespace

QString installTranslators(QCoreApplication& app, const QStringList& languages) {
  const QList<QTranslator*> before =
      app.findChildren<QTranslator*>(QLatin1String(kTranslatorName), Qt::FindDirectChildrenOnly);
  for (QTranslator* old : before) {
    QCoreApplication::removeTranslator(old);
    delete old;
  }
  // English first: the one installed last is asked first, and what it
  // lacks (an unfinished text) falls back to English with correct plurals.
  install(app, qmFile(QStringLiteral("en")));
  for (const QString& language : languages) {
    if (language.isEmpty() || language == QLatin1String("en")) continue;
    if (!QFile::exists(qmFile(language))) continue;
    installQtTexts(app, language);
    install(app, qmFile(language));
    return language;
  }
  return {};
}

}  // namespace quorvel::app
