// SPDX-License-Identifier: GPL-3.0-or-later
// What the window says around "Show in folder": the warning before the
// first one of a run, and a failure with its cause.
//
// Thread safety: event thread only.
#pragma once

#include <QString>

class QWidget;

namespace quorvel::app {

QString folderWarningTitle();
QString folderWarningText();
QString folderWarningDetail();

// The warning as a dialog: "Show folder" or "Cancel", Cancel the default.
bool askBeforeShowingFolder(QWidget* parent);

// A failure said in a message box, as plain text.
void showFailure(QWidget* parent, const QString& title, const QString& text);

}  // namespace quorvel::app
