// SPDX-License-Identifier: GPL-3.0-or-later
// The attachments of the selected submission, with "Open...", "Show in
// folder" and "Export...". Attachments come from anonymous sources and are
// handled as hostile: nothing is opened without the operator asking, and
// "Open..." shows a warning whose default opens the file in a sandbox; once
// a file was opened there, it opens there again without the warning. An
// open without the sandbox is asked for every time.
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

#include "app/gui/attachment_viewer.h"
#include "app/gui/desktop_seams.h"
#include "app/gui/export_dialog.h"

class QListWidget;
class QPushButton;

namespace quorvel::app {

enum class OpenChoice { kCancel, kSandbox, kWithoutSandbox };

class AttachmentPanel : public QWidget {
  Q_OBJECT

 public:
  // Asks how to open the attachment `name` (as shown). `sandboxProblem` is
  // empty when the sandbox can be used, else why not and how to fix it.
  using Warning = std::function<OpenChoice(QWidget* parent, const QString& name,
                                           const QString& sandboxProblem)>;
  // Shows a failure to the operator.
  using Alert = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

  explicit AttachmentPanel(QWidget* parent = nullptr);
  ~AttachmentPanel() override;

  void setOpener(std::unique_ptr<DesktopOpener> opener);
  void setViewer(std::unique_ptr<AttachmentViewer> viewer);
  void setWarning(Warning warning);
  void setAlert(Alert alert);
  void setExportTools(ExportTools tools);
  // Directories a sandboxed viewer must not see besides the inbox.
  void setPrivateDirs(std::vector<std::string> dirs);
  // Asks, once per run, before the file manager is shown the inbox; true to
  // show it.
  void setFolderWarning(std::function<bool(QWidget* parent)> warning);

  // Lists the attachments `names` of `dir`; `text` is the submission's
  // text file, exported with them.
  void show(const std::string& dir, const std::vector<std::string>& names,
            const std::string& text = {});
  void clear();

  // Act on the selected attachment.
  void openSelected();
  void showSelectedInFolder();
  // The export dialog for the shown submission's files.
  void exportFiles();

 signals:
  // A line for the window's Events list.
  void eventOccurred(const QString& text);

 signals:
  // Something the operator asked for failed; `text` says what and why.
  void failed(const QString& text);

 private:
  const std::string* selectedName() const;
  void updateButtons();
  void watchViewer();

  QListWidget* list_;
  QPushButton* openButton_;
  QPushButton* folderButton_;
  QPushButton* exportButton_;
  std::unique_ptr<DesktopOpener> opener_;
  std::unique_ptr<AttachmentViewer> viewer_;
  Warning warning_;
  Alert alert_;
  ExportTools exportTools_;
  std::vector<std::string> privateDirs_;
  QString dir_;
  std::string dirPath_;  // dir_ as given, byte for byte
  std::string text_;
  std::vector<std::string> names_;  // as stored, one per row
  QSet<QString> sandboxed_;         // files opened in the sandbox in this run
  std::function<bool(QWidget*)> folderWarning_;
  bool folderWarned_ = false;  // the folder warning was accepted in this run
};

// The warning's title and texts.
QString openWarningTitle();
QString openWarningText(const QString& name);
QString openWarningDetail(const QString& sandboxProblem);

// The warning as a dialog: "Open in sandbox" (the default), "Open without
// sandbox..." and "Cancel". Without a usable sandbox it says why and offers
// only the second, with Cancel the default. The open without the sandbox is
// confirmed in a second dialog whose default is Cancel.
OpenChoice askBeforeOpening(QWidget* parent, const QString& name, const QString& sandboxProblem);

// A message box naming the cause.

}  // namespace quorvel::app
