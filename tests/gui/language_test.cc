// SPDX-License-Identifier: GPL-3.0-or-later
// The window in every language it ships: no text cut off at the size the
// window opens at, and each key to one control. In the pseudo-locale, whose
// texts are longer than any language's and marked, every text the window
// writes itself is translated.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTextDocumentFragment>
#include <QTextEdit>

#include "app/gui/elided_label.h"
#include "pseudo_text.h"
#include "window_tour.h"

namespace quorvel::app {
namespace {

// The languages the program carries, and the pseudo-locale this test adds.
const std::vector<std::string> kLanguages = {"en", "fa", "ar", "ru", "uk",
                                             "es", "fr", "de", "tr", "pseudo"};

// The main window's first size, which every text must fit.
constexpr QSize kWindowSize(900, 560);

QString describe(const QWidget* w) {
  return QStringLiteral("%1 %2").arg(
      QString::fromLatin1(w->metaObject()->className()),
      w->objectName().isEmpty() ? QStringLiteral("(unnamed)") : w->objectName());
}

QString plain(const QLabel* l) {
  const bool rich = l->textFormat() == Qt::RichText ||
                    (l->textFormat() == Qt::AutoText && Qt::mightBeRichText(l->text()));
  return rich ? QTextDocumentFragment::fromHtml(l->text()).toPlainText() : l->text();
}

// The texts `window` shows that its widgets cut off at the size they have
// now, and the main window grown past its first size because its texts
// need more room.
QStringList clipped(QWidget* window, const QString& name) {
  QStringList out;
  const auto cut = [&](const QWidget* w, const QString& text) {
    out << QStringLiteral("%1: %2 cuts off \"%3\"").arg(name, describe(w), text);
  };
  if (qobject_cast<ReaderWindow*>(window) != nullptr && window->size() != kWindowSize) {
    out << QStringLiteral("%1: opened at %2x%3, not %4x%5: its texts need more room")
               .arg(name)
               .arg(window->width())
               .arg(window->height())
               .arg(kWindowSize.width())
               .arg(kWindowSize.height());
  }
  // How much of a widget lies outside what holds it, such as a label wider
  // than a scroll area that does not scroll sideways: that much of it is
  // cut off however it sizes itself.
  const auto outside = [window](const QWidget* w) {
    int most = 0;
    for (const QWidget* p = w->parentWidget(); p != nullptr; p = p->parentWidget()) {
      const QRect r(w->mapTo(p, QPoint(0, 0)), w->size());
      most = std::max({most, -r.left(), r.right() + 1 - p->width()});
      if (p == window) break;
    }
    return most;
  };
  for (QWidget* w : window->findChildren<QWidget*>()) {
    if (w->window() != window || !w->isVisible()) continue;
    // Shows the middle of a key or an address elided on purpose, the whole
    // of it in its tool tip and to screen readers.
    if (qobject_cast<ElidedLabel*>(w) != nullptr) continue;
    if (auto* l = qobject_cast<QLabel*>(w)) {
      if (l->text().isEmpty()) continue;
      // Laid out in the width that shows, the text needs no more room.
      const int shown = l->width() - outside(l);
      if (l->wordWrap() ? l->heightForWidth(shown) > l->height() : l->sizeHint().width() > shown) {
        cut(l, plain(l));
      }
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
      if (!b->text().isEmpty() && b->width() - outside(b) < b->sizeHint().width()) {
        cut(b, b->text());
      }
    } else if (auto* h = qobject_cast<QHeaderView*>(w); h != nullptr && h->model() != nullptr) {
      // The room a section's title needs, as the list's own widths count it.
      const int margins = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
      for (int i = 0; i < h->count(); ++i) {
        if (h->isSectionHidden(i)) continue;
        const QString title = h->model()->headerData(i, h->orientation()).toString();
        if (h->sectionSize(i) < h->fontMetrics().horizontalAdvance(title) + margins) {
          cut(h, title);
        }
      }
    }
  }
  return out;
}

// Every text `window` shows: its title, its widgets' texts, tool tips,
// accessible names and placeholders, its lists' titles and rows, its
// actions; each with where it is.
QList<std::pair<QString, QString>> shownTexts(QWidget* window) {
  QList<std::pair<QString, QString>> out;
  const auto add = [&](const QString& where, const QString& text) {
    if (!text.isEmpty()) out.append({where, text});
  };
  add(QStringLiteral("window title"), window->windowTitle());
  QList<QWidget*> widgets = window->findChildren<QWidget*>();
  widgets.prepend(window);
  for (QWidget* w : widgets) {
    if (w->window() != window || !w->isVisible()) continue;
    const QString at = describe(w);
    add(at + QStringLiteral(" tool tip"), w->toolTip());
    add(at + QStringLiteral(" accessible name"), w->accessibleName());
    // An elided key or address: what it stands for, whole.
    if (auto* e = qobject_cast<ElidedLabel*>(w)) {
      add(at, e->fullText());
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
      add(at, plain(l));
    }
    if (auto* b = qobject_cast<QAbstractButton*>(w)) add(at, b->text());
    if (auto* e = qobject_cast<QLineEdit*>(w))
      add(at + QStringLiteral(" placeholder"), e->placeholderText());
    if (auto* p = qobject_cast<QTextEdit*>(w)) add(at, p->toPlainText());
    for (QAction* a : w->actions()) add(at + QStringLiteral(" action"), a->text());
    // A list's header shows its titles, taken with the list's.
    if (qobject_cast<QHeaderView*>(w) != nullptr) continue;
    if (auto* v = qobject_cast<QAbstractItemView*>(w); v != nullptr && v->model() != nullptr) {
      const QAbstractItemModel* m = v->model();
      for (int c = 0; c < m->columnCount(); ++c) {
        add(at + QStringLiteral(" column title"), m->headerData(c, Qt::Horizontal).toString());
      }
      // Rows and the rows under them, as far as a tour's lists go.
      QList<QModelIndex> parents = {QModelIndex()};
      while (!parents.isEmpty()) {
        const QModelIndex parent = parents.takeFirst();
        for (int r = 0; r < m->rowCount(parent); ++r) {
          for (int c = 0; c < m->columnCount(parent); ++c) {
            const QModelIndex i = m->index(r, c, parent);
            add(at + QStringLiteral(" row %1").arg(r), i.data().toString());
            add(at + QStringLiteral(" row %1 tool tip").arg(r), i.data(Qt::ToolTipRole).toString());
            if (c == 0) parents << i;
          }
        }
      }
    }
  }
  return out;
}

// Qt's own texts, which Qt's translations translate, not the program's: the
// buttons QMessageBox makes.
const QStringList kQtTexts = {
    QStringLiteral("Cancel"), QStringLiteral("&Cancel"),         QStringLiteral("OK"),
    QStringLiteral("&OK"),    QStringLiteral("Show Details..."), QStringLiteral("Hide Details...")};

class PseudoLocaleTest : public WindowTourTest {
 protected:
  PseudoLocaleTest() : WindowTourTest(QStringLiteral("pseudo")) {}

  // Whether `text` reads as translated: nothing with a letter is left once
  // the marked translations, what the sender wrote and the test's paths are
  // taken out.
  bool translated(QString text) const {
    if (kQtTexts.contains(text)) return true;
    text.replace(QString::fromStdString(root_), QString());
    for (const QString& s : untranslatedTexts()) text.replace(s, QString());
    int depth = 0;
    for (const QChar c : std::as_const(text)) {
      if (c == pseudo::kOpen) {
        ++depth;
      } else if (c == pseudo::kClose) {
        depth = std::max(depth - 1, 0);
      } else if (depth == 0 && c.isLetter()) {
        return false;
      }
    }
    return true;
  }
};

TEST_F(PseudoLocaleTest, EveryTextTheWindowWritesIsTranslated) {
  // The pseudo-locale reached the test, plural forms and all.
  EXPECT_EQ(
      QCoreApplication::translate("quorvel::app::ReaderWindow", "%n new submission(s)", nullptr, 2),
      pseudo::Text(QStringLiteral("2 new submissions")));
  QStringList found;
  tour(
      [&](QWidget* window, const QString& name) {
        for (const auto& [where, text] : shownTexts(window)) {
          if (!translated(text)) found << QStringLiteral("%1: %2: \"%3\"").arg(name, where, text);
        }
      },
      [&](const QString& name, const QStringList& texts) {
        for (const QString& text : texts) {
          if (!translated(text)) found << QStringLiteral("%1: \"%2\"").arg(name, text);
        }
      });
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

class LanguageTest : public WindowTourTest, public ::testing::WithParamInterface<std::string> {
 protected:
  LanguageTest() : WindowTourTest(QString::fromStdString(GetParam())) {}
};

TEST_P(LanguageTest, NoTextIsCutOffAndEachKeyBelongsToOneControl) {
  QStringList found;
  tour([&found](QWidget* window, const QString& name) {
    found << clipped(window, name) << windowClashes(window, name);
  });
  EXPECT_TRUE(found.isEmpty()) << found.join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Shipped, LanguageTest, ::testing::ValuesIn(kLanguages),
                         [](const ::testing::TestParamInfo<std::string>& language) {
                           return language.param;
                         });

// A language the program comes to carry is toured too.
TEST(Languages, EveryLanguageCarriedIsToured) {
  const QStringList carried =
      QDir(QStringLiteral(":/i18n")).entryList({QStringLiteral("quorvel-reader_*.qm")});
  for (const QString& qm : carried) {
    const QString language = qm.section(u'_', 1).chopped(3);
    EXPECT_NE(std::find(kLanguages.begin(), kLanguages.end(), language.toStdString()),
              kLanguages.end())
        << qm.toStdString();
  }
  EXPECT_EQ(static_cast<std::size_t>(carried.size()), kLanguages.size());
}

}  // namespace
}  // namespace quorvel::app
