// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/window_parts.h"

#include <limits>

#include <QCoreApplication>
#include <algorithm>

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include "common/quote.h"

namespace quorvel::app {

QString fromBytes(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString shown(std::string_view bytes) { return fromBytes(TerminalSafe(bytes)); }

int pluralCount(std::uint64_t n) {
  constexpr auto kMax = static_cast<std::uint64_t>(std::numeric_limits<int>::max());
  if (n <= kMax) return static_cast<int>(n);
  return static_cast<int>(1'000'000'000 + n % 100);
}

QString linkText(reader::LinkState state, const std::string& detail) {
  QString text;
  switch (state) {
    case reader::LinkState::kConnected:
      //: The connection's state. A submission is one message a source sent.
      text = QCoreApplication::translate("quorvel::app::ReaderWindow",
                                         "Connected -- waiting for submissions.");
      break;
    case reader::LinkState::kReconnecting:
      //: The connection's state. nym-client is the program that connects to
      //: the Nym mixnet; its name stays as it is.
      text = QCoreApplication::translate("quorvel::app::ReaderWindow",
                                         "Reconnecting to nym-client...");
      break;
    case reader::LinkState::kStopped:
      text = QCoreApplication::translate("quorvel::app::ReaderWindow",
                                         "Stopped -- not receiving submissions.");
      break;
  }
  if (!detail.empty()) {
    //: The connection's state (%1), then what the system said about it (%2).
    text =
        QCoreApplication::translate("quorvel::app::ReaderWindow", "%1 %2").arg(text, shown(detail));
  }
  return text;
}

QLabel* plainLabel(const QString& text, const char* name, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  return label;
}

QWidget* headedPane(const QString& heading, const char* headingName, QWidget* body) {
  auto* pane = new QWidget;
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* label = plainLabel(heading, headingName, pane);
  label->setBuddy(body);
  body->setAccessibleName(heading);
  layout->addWidget(label);
  layout->addWidget(body, 1);
  return pane;
}

QPushButton* button(const QString& text, const char* name, const QString& accessible,
                    QWidget* parent) {
  auto* b = new QPushButton(text, parent);
  b->setObjectName(name);
  b->setAccessibleName(accessible);
  return b;
}

FittingScrollArea::FittingScrollArea(QWidget* content, QWidget* parent) : QScrollArea(parent) {
  setFrameShape(QFrame::NoFrame);
  setWidgetResizable(true);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
  // The window's own background, as without the area.
  viewport()->setAutoFillBackground(false);
  content->setAutoFillBackground(false);
  setWidget(content);
  // A text that changes or a notice shown asks for room anew.
  content->installEventFilter(this);
}

int FittingScrollArea::wholeHeight() const {
  const QWidget* content = widget();
  if (content == nullptr) return 0;
  const int width = viewport()->width() > 0 ? viewport()->width() : content->sizeHint().width();
  const int h = content->hasHeightForWidth() ? content->heightForWidth(width) : -1;
  return h >= 0 ? h : content->sizeHint().height();
}

QSize FittingScrollArea::sizeHint() const {
  const QMargins m = contentsMargins();
  return {QScrollArea::sizeHint().width(), wholeHeight() + m.top() + m.bottom()};
}

QSize FittingScrollArea::minimumSizeHint() const {
  // Three lines and the scroll bar's arrows: enough to see that there is
  // more, and to scroll to it.
  const int lines = 3 * fontMetrics().lineSpacing();
  const QMargins m = contentsMargins();
  return {QScrollArea::minimumSizeHint().width(),
          std::min(wholeHeight(), lines) + m.top() + m.bottom()};
}

bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event) {
  if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
  return QScrollArea::eventFilter(watched, event);
}

void FittingScrollArea::resizeEvent(QResizeEvent* event) {
  QScrollArea::resizeEvent(event);
  // The content's height follows the width: another width, another height
  // to ask for.
  updateGeometry();
}

}  // namespace quorvel::app
