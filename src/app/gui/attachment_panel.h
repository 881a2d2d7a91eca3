// SPDX-License-Identifier: GPL-3.0-or-later
// The attachments of the selected submission, with "Open..." and "Show in
// folder". Attachments come from anonymous sources and are handled as
// hostile: nothing is opened without the operator asking, and the first
// "Open..." of each file shows a warning that must be accepted.
//
// Thread safety: event thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QSet>
#include <QString>
#include <QWidget>

#include "app/gui/desktop_seams.h"

class QListWidget;
class QPushButton;

namespace quorvel::app {

class AttachmentPanel : public QWidget {
  Q_OBJECT

 public:
  // Asks whether to open the attachment `name` (as shown); true to open.
  using Warning = std::function<bool(QWidget* parent, const QString& name)>;

  explicit AttachmentPanel(QWidget* parent = nullptr);
  ~AttachmentPanel() override;

  void setOpener(std::unique_ptr<DesktopOpener> opener);
  void setWarning(Warning warning);
  // Asks, once per run, before the file manager is shown the inbox; true to
  // show it.
  void setFolderWarning(std::function<bool(QWidget* parent)> warning);

  // Lists the files `names` of `dir`.
  void show(const std::string& dir, const std::vector<std::string>& names);
  void clear();

  // Act on the selected attachment.
  void openSelected();
  void showSelectedInFolder();

 signals:
  // Something the operator asked for failed; `text` says what and why.
  void failed(const QString& text);

 private:
  const std::string* selectedName() const;
  void updateButtons();

  QListWidget* list_;
  QPushButton* openButton_;
  QPushButton* folderButton_;
  std::unique_ptr<DesktopOpener> opener_;
  Warning warning_;
  QString dir_;
  std::vector<std::string> names_;  // as stored, one per row
  QSet<QString> accepted_;          // files whose warning was accepted in this run
  std::function<bool(QWidget*)> folderWarning_;
  bool folderWarned_ = false;  // the folder warning was accepted in this run
};

// The warning's title and texts.
QString openWarningTitle();
QString openWarningText(const QString& name);
QString openWarningDetail();

// The warning as a dialog: "Open anyway" or "Cancel", Cancel the default.
bool askBeforeOpening(QWidget* parent, const QString& name);

}  // namespace quorvel::app
