// SPDX-License-Identifier: GPL-3.0-or-later
// A one-line label for text that may be wider than the window, such as the
// inbox address: it shows the start and the end with "..." between them,
// never a cut-off end, and offers the whole text as its tool tip and to
// screen readers.
#pragma once

#include <QLabel>
#include <QString>

namespace quorvel::app {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  explicit ElidedLabel(QWidget* parent = nullptr);

  void setFullText(const QString& text);
  const QString& fullText() const { return full_; }

  QSize minimumSizeHint() const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void elide();

  QString full_;
};

}  // namespace quorvel::app
