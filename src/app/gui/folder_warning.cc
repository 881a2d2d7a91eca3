// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/folder_warning.h"

#include <QMessageBox>
#include <QPushButton>

namespace quorvel::app {

QString folderWarningTitle() { return QStringLiteral("Show in folder?"); }

QString folderWarningText() {
  return QStringLiteral("The file manager may make previews of the files in the inbox folder.");
}

QString folderWarningDetail() {
  return QStringLiteral(
      "To draw a thumbnail, a file manager reads a file much as opening it would, and a file "
      "from an anonymous source may be made to attack the program that reads it. Turn off "
      "previews in the file manager first, or look at the folder on a computer that is "
      "offline.\n\nThis is asked once per run.");
}

bool askCautiously(QWidget* parent, const char* objectName, const QString& title,
                   const QString& text, const QString& detail, const QString& proceed) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::NoButton, parent);
  box.setObjectName(objectName);
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(detail);
  QPushButton* yes = box.addButton(proceed, QMessageBox::AcceptRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == yes;
}

bool askBeforeShowingFolder(QWidget* parent) {
  return askCautiously(parent, "folderWarning", folderWarningTitle(), folderWarningText(),
                       folderWarningDetail(), QStringLiteral("&Show folder"));
}

void showFailure(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.setObjectName("failureBox");
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace quorvel::app
