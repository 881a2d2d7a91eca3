// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/attachment_panel.h"

#include <sys/stat.h>

#include <utility>

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/gui/folder_warning.h"
#include "common/path.h"
#include "common/quote.h"

namespace quorvel::app {
namespace {

QString fromBytes(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

QString sizeText(const std::string& file) {
  struct stat st {};
  if (::lstat(file.c_str(), &st) != 0) return QStringLiteral("deleted");
  const auto bytes = static_cast<qint64>(st.st_size);
  return bytes == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(bytes);
}

}  // namespace

QString openWarningTitle() { return QStringLiteral("Open attachment?"); }

QString openWarningText(const QString& name) {
  return QStringLiteral("\"%1\" came from an anonymous source.").arg(name);
}

QString openWarningDetail() {
  return QStringLiteral(
      "A file from an unknown sender may attack the computer that opens it. It is safer to "
      "open it on a computer that is offline, or in a disposable virtual machine.\n\n"
      "Open it on this computer anyway?");
}

bool askBeforeOpening(QWidget* parent, const QString& name) {
  return askCautiously(parent, "openWarning", openWarningTitle(), openWarningText(name),
                       openWarningDetail(), QStringLiteral("&Open anyway"));
}

AttachmentPanel::AttachmentPanel(QWidget* parent)
    : QWidget(parent),
      list_(new QListWidget(this)),
      openButton_(new QPushButton(QStringLiteral("&Open..."), this)),
      folderButton_(new QPushButton(QStringLiteral("Show in &folder"), this)),
      opener_(std::make_unique<SystemOpener>()),
      warning_(askBeforeOpening),
      folderWarning_(askBeforeShowingFolder) {
  auto* heading = new QLabel(QStringLiteral("Attachments"), this);
  heading->setObjectName("attachmentsHeading");
  heading->setTextFormat(Qt::PlainText);
  heading->setBuddy(list_);

  list_->setObjectName("attachments");
  list_->setAccessibleName(QStringLiteral("Attachments"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);
  openButton_->setObjectName("openButton");
  openButton_->setAccessibleName(QStringLiteral("Open attachment"));
  openButton_->setToolTip(QStringLiteral("Open the selected attachment, after a warning"));
  folderButton_->setObjectName("folderButton");
  folderButton_->setAccessibleName(QStringLiteral("Show attachment in folder"));
  folderButton_->setToolTip(QStringLiteral("Open the inbox folder in the file manager"));

  auto* openAction = new QAction(QStringLiteral("Open..."), list_);
  auto* folderAction = new QAction(QStringLiteral("Show in folder"), list_);
  list_->addAction(openAction);
  list_->addAction(folderAction);
  connect(openAction, &QAction::triggered, this, &AttachmentPanel::openSelected);
  connect(folderAction, &QAction::triggered, this, &AttachmentPanel::showSelectedInFolder);
  connect(openButton_, &QPushButton::clicked, this, &AttachmentPanel::openSelected);
  connect(folderButton_, &QPushButton::clicked, this, &AttachmentPanel::showSelectedInFolder);
  // Enter or a double click asks as the button does: never an open without
  // the warning.
  connect(list_, &QListWidget::itemActivated, this, &AttachmentPanel::openSelected);
  connect(list_, &QListWidget::currentRowChanged, this, &AttachmentPanel::updateButtons);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(openButton_);
  buttons->addWidget(folderButton_);
  buttons->addStretch(1);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(heading);
  layout->addWidget(list_, 1);
  layout->addLayout(buttons);
  updateButtons();
}

AttachmentPanel::~AttachmentPanel() = default;

void AttachmentPanel::setOpener(std::unique_ptr<DesktopOpener> opener) {
  opener_ = std::move(opener);
}

void AttachmentPanel::setWarning(Warning warning) { warning_ = std::move(warning); }

void AttachmentPanel::show(const std::string& dir, const std::vector<std::string>& names) {
  list_->clear();
  dir_ = fromBytes(dir);
  names_ = names;
  for (const std::string& name : names) {
    const std::string file = path::Join({dir, name});
    list_->addItem(fromBytes(TerminalSafe(name)) + QStringLiteral("  (") + sizeText(file) +
                   QStringLiteral(")"));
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
}

void AttachmentPanel::openSelected() {
  const std::string* name = selectedName();
  if (name == nullptr) return;
  const QString file = dir_ + QLatin1Char('/') + fromBytes(*name);
  if (!accepted_.contains(file)) {
    if (!warning_ || !warning_(this, fromBytes(TerminalSafe(*name)))) return;
    accepted_.insert(file);
  }
  opener_->openFile(file);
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
  if (Status shown = opener_->showFolder(dir_); !shown) {
    emit failed(QStringLiteral("Show in folder: ") +
                fromBytes(TerminalSafe(shown.error().message())));
  }
}

}  // namespace quorvel::app
