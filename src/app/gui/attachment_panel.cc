// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/attachment_panel.h"

#include <sys/stat.h>

#include <cstdint>
#include <utility>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/desk/export_files.h"
#include "app/desk/program.h"
#include "app/gui/folder_warning.h"
#include "app/gui/window_parts.h"
#include "common/path.h"
#include "common/quote.h"

namespace quorvel::app {
namespace {

QString sizeText(const std::string& file) {
  struct stat st {};
  //: Shown in place of an attachment's size: its file was deleted.
  if (::lstat(file.c_str(), &st) != 0) return AttachmentPanel::tr("deleted");
  const auto bytes = static_cast<std::uint64_t>(st.st_size);
  //: An attachment's size; %1 is the number of bytes.
  return AttachmentPanel::tr("%1 byte(s)", nullptr, pluralCount(bytes)).arg(bytes);
}

}  // namespace

QString openWarningTitle() {
  //: The title of the warning before an attachment is opened.
  return AttachmentPanel::tr("Open attachment?");
}

QString openWarningText(const QString& name) {
  //: A warning before an attachment is opened; %1 is the file's name as the
  //: source gave it. Anonymous source: a person who sent the submission
  //: without saying who they are.
  return AttachmentPanel::tr("\"%1\" came from an anonymous source.").arg(name);
}

QString openWarningDetail(const QString& sandboxProblem) {
  if (!sandboxProblem.isEmpty()) {
    //: A warning before an attachment is opened where no sandbox is at hand;
    //: %1 says why not. A sandbox is a confinement that keeps the program
    //: opening the file away from the network and the recipient's files.
    //: This warning must stay as clear as the English: a hostile file can
    //: harm the recipient or reveal their address.
    return AttachmentPanel::tr(
               "A file from an unknown sender may attack the computer that opens it, and may "
               "tell its sender your address the moment it opens. It cannot be opened in a "
               "sandbox here: %1\n\n"
               "It is safer to open it on a computer that is offline, or in a disposable "
               "virtual machine.")
        .arg(sandboxProblem);
  }
  //: A warning before an attachment is opened. The sandbox is a confinement
  //: that keeps the program opening the file away from the network, the
  //: recipient's files and the session bus (the desktop's message channel).
  //: This warning must stay as clear as the English: a hostile file can
  //: harm the recipient or reveal their address.
  return AttachmentPanel::tr(
      "A file from an unknown sender may attack the computer that opens it, and may tell its "
      "sender your address the moment it opens.\n\n"
      "In the sandbox, its application runs without network, without your files and without "
      "the session bus, and ends when this window closes. It cannot read your screen or "
      "other windows, nor type into them.\n\n"
      "The sandbox cannot stop what the file shows you: distrust its links and "
      "instructions. Its application still draws its own windows, and may read and change "
      "what you copy while one of them has the focus. A computer that is offline, or a "
      "disposable virtual machine, is safer still.");
}

namespace {

bool confirmWithoutSandbox(QWidget* parent, const QString& name) {
  return askCautiously(
      //: The title of the second warning, before a file is opened unconfined.
      parent, "openWithoutSandboxConfirm", AttachmentPanel::tr("Open without sandbox?"),
      //: %1 is the file's name as the source gave it.
      AttachmentPanel::tr("Open \"%1\" without the sandbox?").arg(name),
      //: A warning: this must stay as clear as the English.
      AttachmentPanel::tr("Its application will run with all your rights: it can read and change "
                          "your files, use the network and tell the sender your address, and it "
                          "keeps running after this window closes."),
      AttachmentPanel::tr("Open without sandbox"));
}

}  // namespace

OpenChoice askBeforeOpening(QWidget* parent, const QString& name, const QString& sandboxProblem) {
  QMessageBox box(QMessageBox::Warning, openWarningTitle(), openWarningText(name),
                  QMessageBox::NoButton, parent);
  box.setObjectName("openWarning");
  box.setTextFormat(Qt::PlainText);
  box.setInformativeText(openWarningDetail(sandboxProblem));
  QPushButton* sandbox = nullptr;
  if (sandboxProblem.isEmpty()) {
    sandbox = box.addButton(AttachmentPanel::tr("Open in &sandbox"), QMessageBox::AcceptRole);
    sandbox->setObjectName("openInSandbox");
  }
  QPushButton* unsandboxed =
      box.addButton(AttachmentPanel::tr("Open &without sandbox..."), QMessageBox::DestructiveRole);
  unsandboxed->setObjectName("openWithoutSandbox");
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(sandbox != nullptr ? sandbox : cancel);
  box.setEscapeButton(cancel);
  box.exec();
  if (sandbox != nullptr && box.clickedButton() == sandbox) return OpenChoice::kSandbox;
  if (box.clickedButton() == unsandboxed && confirmWithoutSandbox(parent, name)) {
    return OpenChoice::kWithoutSandbox;
  }
  return OpenChoice::kCancel;
}

AttachmentPanel::AttachmentPanel(QWidget* parent)
    : QWidget(parent),
      list_(new QListWidget(this)),
      openButton_(new QPushButton(tr("&Open..."), this)),
      folderButton_(new QPushButton(tr("Show in &folder"), this)),
      exportButton_(new QPushButton(tr("&Export..."), this)),
      opener_(std::make_unique<SystemOpener>()),
      viewer_(std::make_unique<DesktopViewer>()),
      warning_(askBeforeOpening),
      alert_(showFailure),
      folderWarning_(askBeforeShowingFolder) {
  auto* heading = new QLabel(tr("Attachments"), this);
  heading->setObjectName("attachmentsHeading");
  heading->setTextFormat(Qt::PlainText);
  heading->setBuddy(list_);

  list_->setObjectName("attachments");
  list_->setAccessibleName(tr("Attachments"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  openButton_->setObjectName("openButton");
  openButton_->setAccessibleName(tr("Open attachment"));
  openButton_->setToolTip(tr("Open the selected attachment, after a warning"));
  folderButton_->setObjectName("folderButton");
  folderButton_->setAccessibleName(tr("Show attachment in folder"));
  folderButton_->setToolTip(tr("Open the inbox folder in the file manager"));
  exportButton_->setObjectName("exportButton");
  exportButton_->setAccessibleName(tr("Export submission"));
  exportButton_->setToolTip(
      //: Metadata: what a file says about itself beside its content (author,
      //: device, GPS position, edit history), which can identify a source.
      tr("Copy this submission's files to a folder, with their metadata removed"));

  auto* openAction = new QAction(tr("Open..."), list_);
  auto* folderAction = new QAction(tr("Show in folder"), list_);
  list_->addAction(openAction);
  list_->addAction(folderAction);
  connect(openAction, &QAction::triggered, this, &AttachmentPanel::openSelected);
  connect(folderAction, &QAction::triggered, this, &AttachmentPanel::showSelectedInFolder);
  connect(openButton_, &QPushButton::clicked, this, &AttachmentPanel::openSelected);
  connect(folderButton_, &QPushButton::clicked, this, &AttachmentPanel::showSelectedInFolder);
  connect(exportButton_, &QPushButton::clicked, this, &AttachmentPanel::exportFiles);
  // Enter or a double click asks as the button does: never an open without
  // the warning.
  connect(list_, &QListWidget::itemActivated, this, &AttachmentPanel::openSelected);
  connect(list_, &QListWidget::currentRowChanged, this, &AttachmentPanel::updateButtons);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(openButton_);
  buttons->addWidget(folderButton_);
  buttons->addWidget(exportButton_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(heading);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  watchViewer();
  updateButtons();
}

AttachmentPanel::~AttachmentPanel() = default;

void AttachmentPanel::setOpener(std::unique_ptr<DesktopOpener> opener) {
  opener_ = std::move(opener);
}

void AttachmentPanel::setViewer(std::unique_ptr<AttachmentViewer> viewer) {
  viewer_ = std::move(viewer);
  watchViewer();
}

// A sandboxed viewer that fails, such as one that cannot find a library
// outside the system directories, says so in the Events list.
void AttachmentPanel::watchViewer() {
  auto* desktop = dynamic_cast<DesktopViewer*>(viewer_.get());
  if (desktop == nullptr) return;
  desktop->setPrivateDirs(privateDirs_);
  connect(desktop, &DesktopViewer::viewerEnded, this,
          [this](const QString& file, int code, const QByteArray& output) {
            if (code == 0) return;
            const std::string last = desk::LastLine(output.toStdString());
            const QString name = shown(path::Base(file.toStdString()));
            // One substitution for all: a name holding "%2" stays as it is.
            if (last.empty()) {
              //: An entry of the Events list: %1 is a file's name, %2 an exit status.
              emit eventOccurred(tr("The sandboxed viewer of %1 ended with status %2")
                                     .arg(name, QString::number(code)));
            } else {
              //: An entry of the Events list: %1 is a file's name, %2 an exit
              //: status, %3 the viewer's last line of output.
              emit eventOccurred(tr("The sandboxed viewer of %1 ended with status %2: %3")
                                     .arg(name, QString::number(code), shown(last)));
            }
          });
}

void AttachmentPanel::setWarning(Warning warning) { warning_ = std::move(warning); }

void AttachmentPanel::setAlert(Alert alert) { alert_ = std::move(alert); }

void AttachmentPanel::setExportTools(ExportTools tools) { exportTools_ = std::move(tools); }

void AttachmentPanel::setPrivateDirs(std::vector<std::string> dirs) {
  privateDirs_ = std::move(dirs);
  if (auto* desktop = dynamic_cast<DesktopViewer*>(viewer_.get())) {
    desktop->setPrivateDirs(privateDirs_);
  }
}

void AttachmentPanel::show(const std::string& dir, const std::vector<std::string>& names,
                           const std::string& text) {
  list_->clear();
  dir_ = fromBytes(dir);
  dirPath_ = dir;
  text_ = text;
  names_ = names;
  for (const std::string& name : names) {
    const std::string file = path::Join({dir, name});
    //: An attachment in the list: %1 is its name, %2 its size.
    list_->addItem(tr("%1  (%2)").arg(shown(name), sizeText(file)));
  }
  if (list_->count() > 0) list_->setCurrentRow(0);
  updateButtons();
}

void AttachmentPanel::clear() { show({}, {}); }

const std::string* AttachmentPanel::selectedName() const {
  const int row = list_->currentRow();
  if (row < 0 || static_cast<std::size_t>(row) >= names_.size()) return nullptr;
  return &names_[static_cast<std::size_t>(row)];
}

void AttachmentPanel::updateButtons() {
  const bool any = list_->currentItem() != nullptr;
  openButton_->setEnabled(any);
  folderButton_->setEnabled(any);
  exportButton_->setEnabled(!dir_.isEmpty() && (any || !text_.empty()));
}

void AttachmentPanel::openSelected() {
  const std::string* name = selectedName();
  if (name == nullptr) return;
  const QString file = dir_ + QLatin1Char('/') + fromBytes(*name);
  const QString nameShown = shown(*name);
  const QString problem = viewer_->sandboxProblem();
  OpenChoice choice = OpenChoice::kSandbox;
  if (!sandboxed_.contains(file) || !problem.isEmpty()) {
    choice = warning_ ? warning_(this, nameShown, problem) : OpenChoice::kCancel;
    if (choice == OpenChoice::kCancel) return;
    // The sandbox was not offered: choosing it anyway opens nothing.
    if (choice == OpenChoice::kSandbox && !problem.isEmpty()) return;
  }
  const bool sandboxed = choice == OpenChoice::kSandbox;
  Result<QString> opened = viewer_->open(path::Join({dirPath_, *name}), sandboxed);
  if (!opened) {
    const QString cause = shown(opened.error().message());
    //: An entry of the Events list: %1 is a file's name, %2 the cause.
    emit eventOccurred(tr("Could not open %1: %2").arg(nameShown, cause));
    alert_(this, tr("Could not open attachment"),
           //: %1 is a file's name, %2 the cause, as the system gave it.
           tr("\"%1\" could not be opened: %2").arg(nameShown, cause));
    return;
  }
  if (sandboxed) sandboxed_.insert(file);
  //: An entry of the Events list: %1 is a file's name, %2 the program that opened it.
  emit eventOccurred((sandboxed ? tr("Opened %1 in the sandbox with %2")
                                //: An entry of the Events list: %1 is a file's name, %2 the
                                //: program that opened it.
                                : tr("Opened %1 without the sandbox with %2"))
                         .arg(nameShown, shown(opened->toStdString())));
}

void AttachmentPanel::exportFiles() {
  if (dirPath_.empty()) return;
  ExportDialog dialog(dirPath_, desk::SubmissionFiles(dirPath_, text_, names_), exportTools_, this);
  dialog.exec();
}

void AttachmentPanel::setFolderWarning(std::function<bool(QWidget*)> warning) {
  folderWarning_ = std::move(warning);
}

void AttachmentPanel::showSelectedInFolder() {
  if (selectedName() == nullptr) return;
  if (!folderWarned_) {
    if (folderWarning_ && !folderWarning_(this)) return;
    folderWarned_ = true;
  }
  if (Status opened = opener_->showFolder(dir_); !opened) {
    //: %1 is the cause, as the system gave it.
    emit failed(tr("Show in folder: %1").arg(shown(opened.error().message())));
  }
}

}  // namespace quorvel::app
