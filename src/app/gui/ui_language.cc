// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/ui_language.h"

#include <cstdlib>
#include <initializer_list>

#include <QGuiApplication>

namespace quorvel::app {
namespace {

// The first non-empty of the variables, as the C library picks a category's
// locale.
std::string firstSet(const EnvLookup& env, std::initializer_list<const char*> names) {
  // Returns the first variable with a non-empty value, so a variable set to the empty string
  // counts as unset; if none has a value, the result is empty.
  for (const char* name : names) {
    std::string value = env(name);
    if (!value.empty()) return value;
  }
  return {};
}

// "fa_IR" of "fa_IR.UTF-8@euro".
QString withoutCodeset(const std::string& locale) {
  // With no '.' or '@', find_first_of gives npos and substr keeps the whole string; for
  // "fa_IR.UTF-8@euro" it cuts at index 5.
  return QString::fromStdString(locale.substr(0, locale.find_first_of(".@")));
}

bool isPosix(const QString& locale) {
  return locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX");
}

QString bareLanguage(const QString& locale) { return locale.section(QLatin1Char('_'), 0, 0); }

}  // namespace

EnvLookup ProcessEnvironment() {
  return [](const char* name) {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read before the window starts any thread
    const char* value = std::getenv(name);
    return value == nullptr ? std::string() : std::string(value);
  };
}

QStringList RequestedLanguages(const EnvLookup& env) {
  const QString en = QStringLiteral("en");
  const std::string messages = firstSet(env, {"LC_ALL", "LC_MESSAGES", "LANG"});
  // The C/POSIX check comes before LANGUAGE is read, so under "C" or with nothing set LANGUAGE
  // never counts.
  if (isPosix(withoutCodeset(messages))) return {en};
  std::string list = env("LANGUAGE");
  if (list.empty()) list = messages;

  QStringList out;
  for (const QString& entry : QString::fromStdString(list).split(QLatin1Char(':'))) {
    const QString locale = withoutCodeset(entry.toStdString());
    // Skips the empty entries that "fa::de" or a trailing colon leave.
    if (locale.isEmpty()) continue;
    // A "C" entry ends the list, and the loop falls through to the final "en".
    if (isPosix(locale)) break;
    const QString language = bareLanguage(locale);
    // "fa_IR" adds "fa_IR" then "fa"; a bare "fa" adds itself once, since a name already in the
    // list is not added again.
    for (const QString& name : {locale, language}) {
      if (!name.isEmpty() && !out.contains(name)) out << name;
    }
    // For "de:en:fr" this gives de, en: the entries after English are dropped, and no second "en"
    // is appended.
    if (language == en) return out;
  }
  out << en;
  return out;
}

QLocale InterfaceLocale(const QStringList& requested, const QString& language) {
  for (const QString& name : requested) {
    // With requested "fa_AF", "fa" and language "fa", the locale is fa_AF.
    if (bareLanguage(name) == language) return QLocale(name);
  }
  return QLocale(language);
}

Qt::LayoutDirection UseInterfaceLanguage(const QStringList& requested, const QString& language) {
  const QLocale locale = InterfaceLocale(
      requested, language.isEmpty() ? QStringLiteral("en") : bareLanguage(language));
  QLocale::setDefault(locale);
  const Qt::LayoutDirection direction =
      locale.textDirection() == Qt::RightToLeft ? Qt::RightToLeft : Qt::LeftToRight;
  QGuiApplication::setLayoutDirection(direction);
  return direction;
}

QLocale TimeLocaleOf(const EnvLookup& env) {
  const QString locale = withoutCodeset(firstSet(env, {"LC_ALL", "LC_TIME", "LANG"}));
  return isPosix(locale) ? QLocale::c() : QLocale(locale);
}

}  // namespace quorvel::app
