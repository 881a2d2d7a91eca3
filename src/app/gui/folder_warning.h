// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says around "Show in folder": the warning before the
// first one of a run, and a failure with its cause; and the shape of every
// warning before an action on hostile files.
//
// Thread safety: event thread only.
#pragma once

#include <QString>

class QWidget;

namespace quorvel::app {

QString folderWarningTitle();
QString folderWarningText();
QString folderWarningDetail();

// A warning dialog as plain text: `proceed` or "Cancel", Cancel the default
// and the answer to Escape. True when `proceed` was chosen.
bool askCautiously(QWidget* parent, const char* objectName, const QString& title,
                   const QString& text, const QString& detail, const QString& proceed);

// The warning as a dialog: "Show folder" or "Cancel", Cancel the default.
bool askBeforeShowingFolder(QWidget* parent);

// A failure said in a message box, as plain text.
void showFailure(QWidget* parent, const QString& title, const QString& text);

}  // namespace quorvel::app
