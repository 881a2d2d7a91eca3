// SPDX-License-Identifier: GPL-3.0-or-later
// The list as a newsroom works in it: columns to sort on, a search over the
// texts, "new only", and "Delete..." for a submission's files.
#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/gui/folder_warning.h"
#include "app/gui/inbox_filter.h"
#include "app/gui/reader_window.h"
#include "app/gui/shown_time.h"
#include "app/gui/text_search.h"
#include "app/gui/window_parts.h"
#include "reader/store/inbox_index.h"
#include "reader/store/inbox_removal.h"

namespace quorvel::app {
namespace {

// Names listed in the question itself; the rest are one click away, so that
// a submission of 1,000 attachments still asks in a dialog that fits.
constexpr int kNamedFiles = 8;

bool askBeforeDeleting(QWidget* parent, const QString& text, const QStringList& files) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Delete submission?"), text,
                  QMessageBox::NoButton, parent);
  box.setObjectName("deleteConfirm");
  box.setTextFormat(Qt::PlainText);
  QStringList named = files.mid(0, kNamedFiles);
  if (files.size() > kNamedFiles) {
    named << QStringLiteral("and %1 more (Show Details...)").arg(files.size() - kNamedFiles);
    box.setDetailedText(files.join(QLatin1Char('\n')));
  }
  box.setInformativeText(named.join(QLatin1Char('\n')));
  QPushButton* yes = box.addButton(QStringLiteral("&Delete"), QMessageBox::DestructiveRole);
  QPushButton* cancel = box.addButton(QMessageBox::Cancel);
  box.setDefaultButton(cancel);
  box.setEscapeButton(cancel);
  box.exec();
  return box.clickedButton() == yes;
}

// The widest a received time is written in `fm`: a date of two-digit day
// and month, in the morning and in the afternoon, where the locale's
// format tells them apart by name.
QString widestReceivedTime(const QFontMetrics& fm) {
  if (TimeLocale().language() == QLocale::C) return QStringLiteral("0000-00-00 00:00:00");
  QString widest;
  for (const char* stamp : {"20261228-085858", "20261228-205858"}) {
    const QString text = ReceivedTime(stamp);
    if (fm.horizontalAdvance(text) > fm.horizontalAdvance(widest)) widest = text;
  }
  return widest;
}

}  // namespace

void ReaderWindow::setUpList() {
  list_->setObjectName("list");
  list_->setAccessibleName(QStringLiteral("Submissions"));
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setRootIsDecorated(false);
  list_->setItemsExpandable(false);
  list_->setUniformRowHeights(true);
  list_->setAllColumnsShowFocus(true);
  list_->setWordWrap(false);
  // A row too long for its column is elided; the list never scrolls sideways.
  list_->setTextElideMode(Qt::ElideRight);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  list_->setContextMenuPolicy(Qt::ActionsContextMenu);

  auto* markNew = new QAction(QStringLiteral("Mark as &new"), list_);
  markNew->setObjectName("markNew");
  markNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  list_->addAction(markNew);
  connect(markNew, &QAction::triggered, this, &ReaderWindow::markSelectedNew);
  auto* remove = new QAction(QStringLiteral("&Delete..."), list_);
  remove->setObjectName("deleteAction");
  remove->setShortcut(QKeySequence::Delete);
  remove->setShortcutContext(Qt::WidgetShortcut);
  list_->addAction(remove);
  connect(remove, &QAction::triggered, this, &ReaderWindow::deleteSelected);
  connect(delete_, &QPushButton::clicked, this, &ReaderWindow::deleteSelected);
  delete_->setEnabled(false);  // until a row is current

  search_->setObjectName("search");
  search_->setPlaceholderText(QStringLiteral("Search texts"));
  search_->setAccessibleName(QStringLiteral("Search texts"));
  connect(search_, &QLineEdit::textChanged, this, &ReaderWindow::search);
  newOnly_->setObjectName("newOnly");
  newOnly_->setAccessibleName(QStringLiteral("New only"));
  newOnly_->setToolTip(QStringLiteral("List only the submissions not opened yet"));
  connect(newOnly_, &QCheckBox::toggled, this, [this](bool on) {
    if (filter_ != nullptr) quietly([&] { filter_->setNewOnly(on); });
  });
  searchStatus_->setAccessibleName(QStringLiteral("Search"));
}

QWidget* ReaderWindow::makeListTools() {
  auto* pane = new QWidget;
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* heading = plainLabel(QStringLiteral("Submissions"), "listHeading", pane);
  heading->setBuddy(list_);
  auto* tools = new QHBoxLayout;
  tools->addWidget(search_, 1);
  tools->addWidget(newOnly_);
  tools->addWidget(delete_);
  layout->addWidget(heading);
  layout->addLayout(tools);
  layout->addWidget(searchStatus_);
  layout->addWidget(list_, 1);
  searchStatus_->setVisible(false);

  return pane;
}

void ReaderWindow::sizeColumns() {
  // Widths from the font, not from the rows: measuring the rows of a large
  // inbox would cost the event thread, and a hostile preview could push the
  // other columns out of view. The text takes what is left.
  QHeaderView* header = list_->header();
  header->setStretchLastSection(false);
  header->setSectionsMovable(false);
  // New rows are bold, and wider.
  QFont bold = list_->font();
  bold.setBold(true);
  const QFontMetrics fm(bold);
  const QFontMetrics hm = header->fontMetrics();
  const int pad = 2 * list_->style()->pixelMetric(QStyle::PM_HeaderMargin) + 4;
  const auto width = [&](const QString& cell, const QString& title) {
    return std::max(fm.horizontalAdvance(cell), hm.horizontalAdvance(title)) + pad;
  };
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionResizeMode(InboxModel::kText, QHeaderView::Stretch);
  header->resizeSection(InboxModel::kReceived,
                        width(widestReceivedTime(fm), QStringLiteral("Received")));
  header->resizeSection(InboxModel::kAttachments,
                        width(QStringLiteral("00000"), QStringLiteral("Attachments")));
  header->resizeSection(InboxModel::kSize,
                        width(QStringLiteral("000.0 MiB"), QStringLiteral("Size")));
  header->setSortIndicator(InboxModel::kReceived, Qt::DescendingOrder);
  list_->setSortingEnabled(true);
}

void ReaderWindow::setDeleteConfirm(DeleteConfirm confirm) { deleteConfirm_ = std::move(confirm); }

void ReaderWindow::setSearchHold(std::function<void()> hold) {
  searchHold_ = std::move(hold);
  if (searcher_) searcher_->setBeforeWholeTexts(searchHold_);
}

int ReaderWindow::currentRow() const {
  if (filter_ == nullptr) return -1;
  const QModelIndex current = list_->currentIndex();
  return current.isValid() ? filter_->mapToSource(current).row() : -1;
}

void ReaderWindow::search(const QString& typed) {
  if (filter_ == nullptr) return;
  const QString query = typed.trimmed();
  searcher_->cancel();
  searched_.clear();
  found_ = 0;
  if (query.isEmpty()) {
    searchRun_ = 0;
    quietly([&] { filter_->endSearch(); });
    searchStatus_->setVisible(false);
    return;
  }
  quietly([&] { filter_->startSearch(); });  // every row handed out, none listed yet
  std::vector<SearchItem> items;
  for (int r = 0; r < inbox_->rowCount(); ++r) {
    const StoredSubmission* s = inbox_->at(r);
    searched_.insert(s->key);
    if (!s->text.empty()) items.push_back({s->key, s->text});
  }
  searchRun_ = searcher_->start(query, std::move(items));
  searchStatus_->setText(QStringLiteral("Searching..."));
  searchStatus_->setVisible(true);
}

// Submissions that arrive while a search is open are searched too, so that
// the list does not hide them only because they came later.
void ReaderWindow::searchArrivals() {
  if (searchRun_ == 0 || inbox_ == nullptr) return;
  inbox_->fetchAll();
  std::vector<SearchItem> items;
  for (int r = 0; r < inbox_->rowCount(); ++r) {
    const StoredSubmission* s = inbox_->at(r);
    if (searched_.insert(s->key).second && !s->text.empty()) items.push_back({s->key, s->text});
  }
  if (items.empty()) return;
  searchStatus_->setText(QStringLiteral("Searching..."));
  searcher_->add(std::move(items));
}

void ReaderWindow::takeFound(std::uint64_t run, std::vector<std::string> keys, bool done) {
  if (run != searchRun_ || filter_ == nullptr) return;
  found_ += static_cast<int>(keys.size());
  quietly([&] { filter_->addFound(keys); });
  if (!done) return;
  searchStatus_->setText(found_ == 0   ? QStringLiteral("Nothing found")
                         : found_ == 1 ? QStringLiteral("1 submission found")
                                       : QStringLiteral("%1 submissions found").arg(found_));
  emit searchFinished(found_);
}

void ReaderWindow::deleteSelected() {
  const StoredSubmission* selected = inbox_ == nullptr ? nullptr : inbox_->at(currentRow());
  if (selected == nullptr) return;
  const StoredSubmission victim = *selected;
  const QString received =
      filter_->index(list_->currentIndex().row(), InboxModel::kReceived).data().toString();
  std::vector<std::string> files;
  if (!victim.text.empty()) files.push_back(victim.text);
  files.insert(files.end(), victim.attachments.begin(), victim.attachments.end());
  if (!victim.wholeText.empty()) files.push_back(victim.wholeText);
  QStringList names;
  for (const std::string& f : files) names << shown(f);
  const QString question =
      files.size() == 1 ? QStringLiteral(
                              "This file of the submission will be removed from the inbox folder "
                              "for good:")
                        : QStringLiteral(
                              "These %1 files of the submission will be removed from the inbox "
                              "folder for good:")
                              .arg(files.size());
  const bool yes = deleteConfirm_ ? deleteConfirm_(this, question, names)
                                  : askBeforeDeleting(this, question, names);
  if (!yes) return;

  const reader::RemovedFiles removed = reader::removeInboxFiles(inbox_->inboxDir(), files);
  QStringList problems;
  for (const Error& e : removed.failed) problems << shown(e.message());
  // The index line and the read mark go only with the last file: while any
  // file stays, the line still says which submission it belongs to.
  if (removed.failed.empty()) {
    if (!indexDir_.empty() && victim.counter >= 0) {
      if (Status s = reader::removeIndexEntries(indexDir_, victim.key); !s) {
        problems << shown("inbox index: " + s.error().message());
      }
    }
    if (Status s = inbox_->forget(victim.key); !s) problems << shown(s.error().message());
  }
  if (!removed.removed.empty()) {
    addEvent(QStringLiteral("Deleted %1 file(s) of the submission received %2.")
                 .arg(removed.removed.size())
                 .arg(received));
  }
  if (problems.isEmpty()) return;
  for (const QString& p : problems) addEvent(QStringLiteral("error: could not delete: ") + p);
  const QString text = QStringLiteral("Not all of the submission could be deleted:\n") +
                       problems.join(QLatin1Char('\n'));
  if (failureBox_) failureBox_(this, QStringLiteral("Quorvel Reader"), text);
}

}  // namespace quorvel::app
