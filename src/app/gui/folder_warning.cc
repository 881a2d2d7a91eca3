// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/folder_warning.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QPushButton>

namespace quorvel::app {

QString folderWarningTitle() {
  //: The title of the warning before the inbox folder is shown in the file manager.
  return QCoreApplication::translate("quorvel::app::AttachmentPanel", "Show in folder?");
}

QString folderWarningText() {
  //: A warning. The inbox folder is where the submissions are stored.
  return QCoreApplication::translate(
      "quorvel::app::AttachmentPanel",
      "The file manager may make previews of the files in the inbox folder.");
}

QString folderWarningDetail() {
  //: A warning: this must stay as clear as the English. Previews (thumbnails)
  //: of a hostile file can attack the program that draws them.
  return QCoreApplication::translate(
      "quorvel::app::AttachmentPanel",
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
  return askCautiously(
      parent, "folderWarning", folderWarningTitle(), folderWarningText(), folderWarningDetail(),
      QCoreApplication::translate("quorvel::app::AttachmentPanel", "&Show folder"));
}

void showFailure(QWidget* parent, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, parent);
  box.setObjectName("failureBox");
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

}  // namespace quorvel::app
