// SPDX-License-Identifier: GPL-3.0-or-later
// The pseudo-locale's text: every letter a translator would change is
// changed, the lines grow, and whatever Qt or the program reads in a text
// reaches the translation as it is.
#include <gtest/gtest.h>
#include <QKeySequence>
#include <QRegularExpression>

#include "pseudo_text.h"

namespace quorvel::pseudo {
namespace {

QString marked(const QString& inner) { return QChar(kOpen) + inner + QChar(kClose); }

// The pieces of `text` that Qt or the program read, in order.
QStringList placeables(const QString& text) {
  static const QRegularExpression re(QStringLiteral(
      R"(%L?(\d+|n)|&&|&(#\d+|#x[0-9a-fA-F]+|[A-Za-z]\w*);|&\w|<[A-Za-z/!][^>]*>|\n)"));
  QStringList out;
  for (const QRegularExpressionMatch& m : re.globalMatch(text)) out << m.captured();
  return out;
}

TEST(PseudoText, KeepsWhatQtReadsAndChangesEveryOtherLetter) {
  const QStringList sources = {
      QStringLiteral("Copy &key"),
      QStringLiteral("Showing the first %1 KiB of %2. The whole text is %3."),
      QStringLiteral("%n new submission(s)"),
      QStringLiteral("%L1 bytes, %Ln files, %12 left"),
      QStringLiteral("Fish && chips"),
      QStringLiteral("<b>Weak</b> confinement &amp; more &#38; &#x26;"),
      QStringLiteral("The inbox address has changed: %1\nThe old one no longer reaches: %2"),
      QStringLiteral("\"%1\" came from an anonymous source."),
  };
  for (const QString& source : sources) {
    SCOPED_TRACE(source.toStdString());
    const QString pseudo = Text(source);
    ASSERT_TRUE(pseudo.startsWith(kOpen) && pseudo.endsWith(kClose));
    EXPECT_EQ(placeables(pseudo), placeables(source));
    EXPECT_EQ(QKeySequence::mnemonic(pseudo), QKeySequence::mnemonic(source));
    EXPECT_EQ(pseudo.count(u'\n'), source.count(u'\n'));
    // No ASCII letter is left outside the placeables.
    QString rest = pseudo;
    for (const QString& p : placeables(source)) rest.replace(p, QString());
    EXPECT_FALSE(rest.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
        << rest.toStdString();
  }
}

TEST(PseudoText, EveryLineGrowsByAboutTwoFifths) {
  const QString source = QStringLiteral("Public key\nSubmissions saved to: %1");
  const QStringList lines = Text(source).mid(1).chopped(1).split(u'\n');
  const QStringList before = source.split(u'\n');
  ASSERT_EQ(lines.size(), 2);
  for (int i = 0; i < 2; ++i) {
    EXPECT_GE(lines[i].size(), before[i].size() * 14 / 10) << lines[i].toStdString();
    EXPECT_LE(lines[i].size(), before[i].size() * 15 / 10 + 2) << lines[i].toStdString();
  }
}

TEST(PseudoText, AccentsLettersOneForOne) {
  EXPECT_EQ(Text(QStringLiteral("Aa Zz")), marked(QStringLiteral("Åá Žž ľø")));
  EXPECT_EQ(Text(QString()), QString());
}

}  // namespace
}  // namespace quorvel::pseudo
