// SPDX-License-Identifier: GPL-3.0-or-later
// Small pieces the window's panes are built from, and how they show bytes
// that came from outside.
//
// Thread safety: the widget makers on the event thread only; the text
// functions anywhere.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include <QScrollArea>
#include <QSplitter>
#include <QString>

#include "reader/hooks.h"

class QLabel;
class QPushButton;
class QWidget;

namespace quorvel::app {

QString fromBytes(std::string_view bytes);

// Names, paths, texts and error messages as the reader's lines show them:
// control characters and invisible reordering characters made visible, so
// that a name cannot hide its real ending.
QString shown(std::string_view bytes);

// The count that picks a translation's plural form for `n`: `n` itself
// where it fits an int, else a number with the same last two digits, which
// is all any language's plural rules look at beyond the small numbers.
int pluralCount(std::uint64_t n);

// The connection line: the link's state, then `detail` as shown.
QString linkText(reader::LinkState state, const std::string& detail);

// Paths, previews and error messages carry submitters' bytes: no label may
// read them as markup.
QLabel* plainLabel(const QString& text, const char* name, QWidget* parent);

// A pane with a heading on top and `body` taking the rest; the heading
// names the body for screen readers.
QWidget* headedPane(const QString& heading, const char* headingName, QWidget* body);

QPushButton* button(const QString& text, const char* name, const QString& accessible,
                    QWidget* parent);

// A splitter that asks for no more than its minimum: in a layout beside
// texts that ask for their room, they get it first and it takes the rest.
class ModestSplitter : public QSplitter {
  Q_OBJECT

 public:
  using QSplitter::QSplitter;
  QSize sizeHint() const override { return minimumSizeHint(); }
};

// Texts that come and go above the lists (alarms, notices): shown whole,
// as if no scroll area held them, while the window has the room; scrolled,
// never cut off, where a small window or a long translation leaves too
// little. Asks for `content` whole at its width and gives way down to a few
// lines of it.
class FittingScrollArea : public QScrollArea {
  Q_OBJECT

 public:
  explicit FittingScrollArea(QWidget* content, QWidget* parent = nullptr);

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  int wholeHeight() const;
};

}  // namespace quorvel::app
