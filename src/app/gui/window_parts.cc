// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/window_parts.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/quote.h"

namespace quorvel::app {

QString fromBytes(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString shown(std::string_view bytes) { return fromBytes(TerminalSafe(bytes)); }

QString linkText(reader::LinkState state, const std::string& detail) {
  QString text;
  switch (state) {
    case reader::LinkState::kConnected:
      text = QStringLiteral("Connected -- waiting for submissions.");
      break;
    case reader::LinkState::kReconnecting:
      text = QStringLiteral("Reconnecting to nym-client...");
      break;
    case reader::LinkState::kStopped:
      text = QStringLiteral("Stopped -- not receiving submissions.");
      break;
  }
  if (!detail.empty()) text += QStringLiteral(" ") + shown(detail);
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

}  // namespace quorvel::app
