// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/translations.h"

#include <gtest/gtest.h>
#include <QCoreApplication>

#include "app/gui/reader_window.h"
#include "app/gui/window_parts.h"

namespace quorvel::app {
namespace {

// The count beside the title, as the English translation built into the
// program gives it.
QString newCount(int n) { return ReaderWindow::tr("%n new submission(s)", nullptr, n); }

class Translations : public ::testing::Test {
 protected:
  // Back to what every other test sees: English alone.
  void TearDown() override { installTranslators(*QCoreApplication::instance(), {}); }
};

TEST_F(Translations, EnglishPluralsAreBuiltIn) {
  EXPECT_TRUE(installTranslators(*QCoreApplication::instance(), {}).isEmpty());
  EXPECT_EQ(newCount(1), QStringLiteral("1 new submission"));
  EXPECT_EQ(newCount(2), QStringLiteral("2 new submissions"));
}

TEST_F(Translations, LanguageNotCarriedFallsBackToEnglish) {
  EXPECT_TRUE(
      installTranslators(*QCoreApplication::instance(), {QStringLiteral("xx"), {}}).isEmpty());
  EXPECT_EQ(newCount(1), QStringLiteral("1 new submission"));
  EXPECT_EQ(newCount(3), QStringLiteral("3 new submissions"));
}

TEST_F(Translations, FirstLanguageCarriedWins) {
  EXPECT_EQ(installTranslators(*QCoreApplication::instance(),
                               {QStringLiteral("xx"), QStringLiteral("de"), QStringLiteral("fr")}),
            QStringLiteral("de"));
  // German's own plural forms, not French ones and not the English.
  EXPECT_EQ(newCount(1), QStringLiteral("1 neue Einreichung"));
  EXPECT_EQ(newCount(2), QStringLiteral("2 neue Einreichungen"));
}

// Qt's own words in the window (standard buttons, "Show Details...") come
// with the chosen language, built in like the window's own.
TEST_F(Translations, QtOwnTextsFollowTheLanguage) {
  const auto details = [] { return QCoreApplication::translate("QMessageBox", "Show Details..."); };
  EXPECT_EQ(details(), QStringLiteral("Show Details..."));
  ASSERT_EQ(installTranslators(*QCoreApplication::instance(), {QStringLiteral("de")}),
            QStringLiteral("de"));
  EXPECT_NE(details(), QStringLiteral("Show Details..."));
  installTranslators(*QCoreApplication::instance(), {});
  EXPECT_EQ(details(), QStringLiteral("Show Details..."));
}

// Sizes beyond an int pick their plural form as the number itself would:
// by its last two digits, and never as one or none.
TEST(PluralCount, CountsBeyondAnIntKeepTheirLastTwoDigits) {
  EXPECT_EQ(pluralCount(1), 1);
  EXPECT_EQ(pluralCount(2'147'483'647), 2'147'483'647);
  for (const std::uint64_t n : {2'147'483'648ULL, 5'000'000'001ULL, 5'000'000'011ULL,
                                4'000'000'000ULL, 18'446'744'073'709'551'615ULL}) {
    const int count = pluralCount(n);
    EXPECT_GT(count, 100) << n;
    EXPECT_EQ(static_cast<std::uint64_t>(count) % 100, n % 100) << n;
  }
}

}  // namespace
}  // namespace quorvel::app
