// SPDX-License-Identifier: GPL-3.0-or-later
// The language and the time locale the environment asks for, read as
// gettext and the C library read them.
#include "app/gui/ui_language.h"

#include <map>
#include <string>

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSplitter>
#include <QTreeView>

#include "app/gui/reader_window.h"
#include "app/gui/translations.h"

namespace quorvel::app {
namespace {

using Vars = std::map<std::string, std::string>;

// The lambda holds its own copy of the map, so the lookup outlives its argument. A name missing
// from the map reads as an empty string, exactly like a variable set to empty, which is why
// "nothing set" and "every variable empty" give the same list.
EnvLookup lookup(const Vars& vars) {
  return [vars](const char* name) {
    const auto it = vars.find(name);
    return it == vars.end() ? std::string() : it->second;
  };
}

// The locale is the first non-empty of LC_ALL, LC_MESSAGES and LANG. It is stripped of codeset and
// modifier and followed by its bare language, so "fa_IR.UTF-8@euro" gives fa_IR, fa, en. LANGUAGE
// replaces it only when a locale is set and is not C, C.UTF-8 or POSIX. Names already listed are
// dropped, the list stops at the first English or C entry, and in every case here it ends with
// "en".
TEST(UiLanguage, RequestedLanguagesFollowGettext) {
  const struct {
    const char* what;
    Vars env;
    QStringList want;
  } cases[] = {
      {"nothing set", {}, {"en"}},
      {"every variable empty",
       {{"LC_ALL", ""}, {"LC_MESSAGES", ""}, {"LANG", ""}, {"LANGUAGE", ""}},
       {"en"}},
      {"LANG alone", {{"LANG", "de_DE.UTF-8"}}, {"de_DE", "de", "en"}},
      {"codeset and modifier", {{"LANG", "fa_IR.UTF-8@euro"}}, {"fa_IR", "fa", "en"}},
      {"modifier only", {{"LANG", "uk_UA@cyrillic"}}, {"uk_UA", "uk", "en"}},
      {"bare language", {{"LANG", "tr"}}, {"tr", "en"}},
      {"LC_MESSAGES over LANG",
       {{"LC_MESSAGES", "ru_RU.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
       {"ru_RU", "ru", "en"}},
      {"LC_ALL over the others",
       {{"LC_ALL", "ar_EG.UTF-8"}, {"LC_MESSAGES", "ru_RU.UTF-8"}, {"LANG", "de_DE.UTF-8"}},
       {"ar_EG", "ar", "en"}},
      {"an empty LC_ALL is skipped",
       {{"LC_ALL", ""}, {"LANG", "es_ES.UTF-8"}},
       {"es_ES", "es", "en"}},
      {"LANGUAGE over the locale",
       {{"LANGUAGE", "fr:de"}, {"LANG", "es_ES.UTF-8"}},
       {"fr", "de", "en"}},
      {"LANGUAGE ignored under C", {{"LANGUAGE", "fa"}, {"LANG", "C"}}, {"en"}},
      {"LANGUAGE ignored under C.UTF-8", {{"LANGUAGE", "fa"}, {"LANG", "C.UTF-8"}}, {"en"}},
      {"LANGUAGE ignored under POSIX", {{"LANGUAGE", "fa"}, {"LC_ALL", "POSIX"}}, {"en"}},
      {"LC_ALL=C over a LANG", {{"LC_ALL", "C"}, {"LANG", "de_DE.UTF-8"}}, {"en"}},
      {"LANGUAGE ignored without a locale", {{"LANGUAGE", "fa"}}, {"en"}},
      {"an empty LANGUAGE is no list",
       {{"LANGUAGE", ""}, {"LANG", "uk_UA.UTF-8"}},
       {"uk_UA", "uk", "en"}},
      {"pairs, each with its language",
       {{"LANGUAGE", "pt_BR:fa_IR:es_MX"}, {"LANG", "pt_BR.UTF-8"}},
       {"pt_BR", "pt", "fa_IR", "fa", "es_MX", "es", "en"}},
      {"a language named twice once",
       {{"LANGUAGE", "fa_IR:fa:fa_AF"}, {"LANG", "fa_IR.UTF-8"}},
       {"fa_IR", "fa", "fa_AF", "en"}},
      {"empty entries skipped", {{"LANGUAGE", "::de::"}, {"LANG", "de_DE.UTF-8"}}, {"de", "en"}},
      {"English first wins", {{"LANGUAGE", "en_GB:fa"}, {"LANG", "fa_IR.UTF-8"}}, {"en_GB", "en"}},
      {"English after another language",
       {{"LANGUAGE", "xx:en:de"}, {"LANG", "de_DE.UTF-8"}},
       {"xx", "en"}},
      {"English locale", {{"LANG", "en_US.UTF-8"}}, {"en_US", "en"}},
      {"C inside LANGUAGE ends it",
       {{"LANGUAGE", "xx:C:de"}, {"LANG", "de_DE.UTF-8"}},
       {"xx", "en"}},
      {"unknown languages end in English", {{"LANG", "xx_YY.UTF-8"}}, {"xx_YY", "xx", "en"}},
  };
  // Each failing case prints its own description.
  for (const auto& c : cases) {
    EXPECT_EQ(RequestedLanguages(lookup(c.env)), c.want) << c.what;
  }
}

// The first requested name of the installed language keeps its country: fa_AF stays fa_AF. Where
// only the bare "de" was asked for, the locale is German as QLocale("de") resolves it, de_DE.
TEST(UiLanguage, InterfaceLocaleKeepsTheRequestedCountry) {
  EXPECT_EQ(InterfaceLocale({"fa_AF", "fa", "en"}, "fa").name(), "fa_AF");
  EXPECT_EQ(InterfaceLocale({"pt_BR", "pt", "de", "en"}, "de").name(), "de_DE");
  EXPECT_EQ(InterfaceLocale({"en"}, "en").language(), QLocale::English);
}

// The language chosen as the program starts, from the environment to the
// translator installed and the direction of the window built after it.
TEST(UiLanguage, ChosenLanguageSetsTheWindowsDirection) {
  // Each case gives the environment, the language installTranslators should report, and the
  // direction the window should end up with.
  const struct {
    Vars env;
    QString installed;  // empty: English
    Qt::LayoutDirection direction;
  } cases[] = {
      {{{"LANG", "fa_IR.UTF-8"}}, "fa", Qt::RightToLeft},
      {{{"LANGUAGE", "ar:de"}, {"LANG", "de_DE.UTF-8"}}, "ar", Qt::RightToLeft},
      {{{"LANGUAGE", "pt_BR:fa"}, {"LANG", "pt_BR.UTF-8"}}, "fa", Qt::RightToLeft},
      {{{"LANG", "de_DE.UTF-8"}}, "de", Qt::LeftToRight},
      {{{"LC_ALL", "uk_UA.UTF-8"}, {"LANG", "fa_IR.UTF-8"}}, "uk", Qt::LeftToRight},
      {{{"LANGUAGE", "en_GB:fa"}, {"LANG", "fa_IR.UTF-8"}}, "", Qt::LeftToRight},
      {{{"LANGUAGE", "fa"}, {"LANG", "C.UTF-8"}}, "", Qt::LeftToRight},
      {{{"LANG", "xx_YY.UTF-8"}}, "", Qt::LeftToRight},
      {{}, "", Qt::LeftToRight},
  };
  QCoreApplication& app = *QCoreApplication::instance();
  // Kept so the end of the test can put back the default locale that the calls in the loop may
  // change.
  const QLocale before;
  for (const auto& c : cases) {
    // Requested list, then the first language carried, then the direction. With "pt_BR:fa",
    // Portuguese is not carried, so Persian is installed and the window reads right to left.
    const QStringList requested = RequestedLanguages(lookup(c.env));
    const QString installed = installTranslators(app, requested);
    EXPECT_EQ(installed, c.installed) << testing::PrintToString(c.env);
    EXPECT_EQ(UseInterfaceLanguage(requested, installed), c.direction);
    // The window is built after the direction is chosen, and both it and its "split" and "list"
    // children must take that direction.
    ReaderWindow window;
    EXPECT_EQ(window.layoutDirection(), c.direction) << testing::PrintToString(c.env);
    for (const char* part : {"split", "list"}) {
      const QWidget* w = window.findChild<QWidget*>(part);
      ASSERT_NE(w, nullptr) << part;
      EXPECT_EQ(w->layoutDirection(), c.direction) << part;
    }
  }
  // Back to English, left to right and the saved default locale, so the tests after this one see
  // what they expect.
  installTranslators(app, {});
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
  QLocale::setDefault(before);
}

// Only LC_ALL, LC_TIME and LANG count, in that order. Nothing set, C, C.UTF-8 and POSIX all give
// "C", and neither LC_MESSAGES nor LANGUAGE changes the result.
TEST(UiLanguage, TimeLocaleFollowsLcTime) {
  const struct {
    Vars env;
    QString want;
  } cases[] = {
      {{}, "C"},
      {{{"LANG", "C.UTF-8"}}, "C"},
      {{{"LANG", "POSIX"}}, "C"},
      {{{"LANG", "de_DE.UTF-8"}}, "de_DE"},
      {{{"LC_TIME", "fa_IR.UTF-8"}, {"LANG", "de_DE.UTF-8"}}, "fa_IR"},
      {{{"LC_ALL", "C"}, {"LC_TIME", "fa_IR.UTF-8"}}, "C"},
      {{{"LC_ALL", "ar_EG.UTF-8"}, {"LC_TIME", "de_DE.UTF-8"}}, "ar_EG"},
      // Messages and times are categories of their own.
      {{{"LC_MESSAGES", "fa_IR.UTF-8"}, {"LANG", "C"}}, "C"},
      {{{"LANGUAGE", "fa"}, {"LANG", "en_GB.UTF-8"}}, "en_GB"},
  };
  for (const auto& c : cases) {
    // The environment is printed with each failing case.
    EXPECT_EQ(TimeLocaleOf(lookup(c.env)).name(), c.want) << testing::PrintToString(c.env);
  }
}

}  // namespace
}  // namespace quorvel::app
