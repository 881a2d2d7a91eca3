// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>

namespace quorvel::app {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
  setTextFormat(Qt::PlainText);
  setWordWrap(false);
  // With the width policy Ignored, the layout may make the label narrower than its text; elide()
  // then fits the text to whatever width it is given.
  setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setFullText(const QString& text) {
  full_ = text;
  setToolTip(text);
  setAccessibleDescription(text);
  elide();
}

// About twelve average characters wide at least, so the label can shrink far but never vanish.
QSize ElidedLabel::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 12, QLabel::minimumSizeHint().height()};
}

QSize ElidedLabel::sizeHint() const {
  return {fontMetrics().horizontalAdvance(full_) + 8, QLabel::sizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
  QLabel::resizeEvent(event);
  elide();
}

void ElidedLabel::elide() {
  const int width = contentsRect().width();
  // Before the first layout the width can be zero, so the whole text is shown; the next resize
  // elides it.
  setText(width > 0 ? fontMetrics().elidedText(full_, Qt::ElideMiddle, width) : full_);
}

}  // namespace quorvel::app
