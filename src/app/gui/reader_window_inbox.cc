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
#include "app/gui/text_direction.h"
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
  //: The title of the question before a submission's files are deleted.
  QMessageBox box(QMessageBox::Warning, ReaderWindow::tr("Delete submission?"), text,
                  QMessageBox::NoButton, parent);
  box.setObjectName("deleteConfirm");
  box.setTextFormat(Qt::PlainText);
  QStringList named = files.mid(0, kNamedFiles);
  if (files.size() > kNamedFiles) {
    //: After the first names of the files to delete: how many more there are.
    //: "Show Details..." names the dialog's own button; use its translation.
    named << ReaderWindow::tr("and %n more (Show Details...)", nullptr,
                              static_cast<int>(files.size() - kNamedFiles));
    box.setDetailedText(files.join(QLatin1Char('\n')));
  }
  box.setInformativeText(named.join(QLatin1Char('\n')));
  QPushButton* yes = box.addButton(ReaderWindow::tr("&Delete"), QMessageBox::DestructiveRole);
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
  list_->setAccessibleName(tr("Submissions"));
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
  list_->setItemDelegateForColumn(InboxModel::kText,
                                  new OwnDirectionDelegate(InboxModel::kSenderTextRole, list_));

  auto* markNew = new QAction(tr("Mark as &new"), list_);
  markNew->setObjectName("markNew");
  markNew->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
  list_->addAction(markNew);
  connect(markNew, &QAction::triggered, this, &ReaderWindow::markSelectedNew);
  auto* remove = new QAction(tr("&Delete..."), list_);
  remove->setObjectName("deleteAction");
  remove->setShortcut(QKeySequence::Delete);
  remove->setShortcutContext(Qt::WidgetShortcut);
  list_->addAction(remove);
  connect(remove, &QAction::triggered, this, &ReaderWindow::deleteSelected);
  connect(delete_, &QPushButton::clicked, this, &ReaderWindow::deleteSelected);
  delete_->setEnabled(false);  // until a row is current

  search_->setObjectName("search");
  search_->setPlaceholderText(tr("Search texts"));
  search_->setAccessibleName(tr("Search texts"));
  connect(search_, &QLineEdit::textChanged, this, &ReaderWindow::search);
  newOnly_->setObjectName("newOnly");
  newOnly_->setAccessibleName(tr("New only"));
  newOnly_->setToolTip(tr("List only the submissions not opened yet"));
  connect(newOnly_, &QCheckBox::toggled, this, [this](bool on) {
    if (filter_ != nullptr) quietly([&] { filter_->setNewOnly(on); });
  });
  searchStatus_->setAccessibleName(tr("Search"));
}

QWidget* ReaderWindow::makeListTools() {
  auto* pane = new QWidget;
  auto* layout = new QVBoxLayout(pane);
  layout->setContentsMargins(0, 0, 0, 0);
  QLabel* heading = plainLabel(tr("Submissions"), "listHeading", pane);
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
  // The headings as the model gives them, in the window's language.
  const auto width = [&](const QString& cell, int column) {
    const QString title = list_->model()->headerData(column, Qt::Horizontal).toString();
    return std::max(fm.horizontalAdvance(cell), hm.horizontalAdvance(title)) + pad;
  };
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setSectionResizeMode(InboxModel::kText, QHeaderView::Stretch);
  header->resizeSection(InboxModel::kReceived,
                        width(widestReceivedTime(fm), InboxModel::kReceived));
  header->resizeSection(InboxModel::kAttachments,
                        width(QStringLiteral("00000"), InboxModel::kAttachments));
  header->resizeSection(InboxModel::kSize, width(QStringLiteral("000.0 MiB"), InboxModel::kSize));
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
  searchStatus_->setText(tr("Searching..."));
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
  searchStatus_->setText(tr("Searching..."));
  searcher_->add(std::move(items));
}

void ReaderWindow::takeFound(std::uint64_t run, std::vector<std::string> keys, bool done) {
  if (run != searchRun_ || filter_ == nullptr) return;
  found_ += static_cast<int>(keys.size());
  quietly([&] { filter_->addFound(keys); });
  if (!done) return;
  //: The outcome of a search of the submissions' texts.
  searchStatus_->setText(found_ == 0 ? tr("Nothing found")
                                     : tr("%n submission(s) found", nullptr, found_));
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
  //: A warning before deleting, followed by the files' names. The inbox
  //: folder is where the submissions are stored.
  const QString question =
      tr("These %n files of the submission will be removed from the inbox "
         "folder for good:",
         nullptr, static_cast<int>(files.size()));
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
        //: %1 is the cause, as the system gave it. The inbox index is the
        //: list of which files belong to which submission.
        problems << tr("inbox index: %1").arg(shown(s.error().message()));
      }
    }
    if (Status s = inbox_->forget(victim.key); !s) problems << shown(s.error().message());
  }
  if (!removed.removed.empty()) {
    //: An entry of the Events list; %1 is when the submission was received.
    addEvent(tr("Deleted %n file(s) of the submission received %1.", nullptr,
                static_cast<int>(removed.removed.size()))
                 .arg(received));
  }
  if (problems.isEmpty()) return;
  //: An entry of the Events list; %1 is the cause, as the system gave it.
  for (const QString& p : problems) addEvent(tr("error: could not delete: %1").arg(p));
  //: %1 is the list of causes, one a line.
  const QString text =
      tr("Not all of the submission could be deleted:\n%1").arg(problems.join(QLatin1Char('\n')));
  if (failureBox_) failureBox_(this, tr("Quorvel Reader"), text);
}

}  // namespace quorvel::app
