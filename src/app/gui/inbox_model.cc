// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/inbox_model.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>
#include <utility>

#include <QFont>
#include <QLocale>

#include "app/gui/shown_time.h"
#include "common/path.h"
#include "common/quote.h"
#include "common/text.h"
#include "common/unique_fd.h"
#include "reader/store/inbox_index.h"

namespace quorvel::app {
namespace {

constexpr std::size_t kPreviewBytes = 80;

QString fromBytes(std::string_view bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace

QString previewLine(std::string_view preview) {
  std::string line(preview);
  std::replace(line.begin(), line.end(), '\n', ' ');
  return fromBytes(TerminalSafe(line));
}

QString readPreview(const std::string& file) {
  // A sender's files are in the inbox too: without O_NONBLOCK a FIFO under a
  // text file's name would block the window in open() or read(), and only a
  // regular file is read at all.
  fs::UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) return InboxModel::tr("(text file deleted)");
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  char buf[kPreviewBytes + 1];
  ssize_t n;
  do {
    n = ::read(fd.get(), buf, sizeof buf);
  } while (n < 0 && errno == EINTR);
  std::string line(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (line.size() > kPreviewBytes) {
    line = std::string(CutBetweenCharacters(line, kPreviewBytes)) + "...";
  }
  return fromBytes(TerminalSafe(line));
}

InboxModel::InboxModel(std::string inboxDir, std::string stateDir, std::string indexDir,
                       QObject* parent, Env& env)
    : QAbstractTableModel(parent),
      inboxDir_(std::move(inboxDir)),
      stateDir_(std::move(stateDir)),
      indexDir_(std::move(indexDir)),
      env_(env),
      marks_(
          stateDir_, [&env](const std::string& file) { return env.readFile(file); }, env) {}

void InboxModel::takePreview(const std::string& key, QString preview) {
  previews_[key] = std::move(preview);
  const int row = rowOf(key);
  if (row >= 0) rowChanged(row, {Qt::DisplayRole});
}

int InboxModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

int InboxModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumns;
}

QVariant InboxModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  switch (section) {
    //: Column headings of the list of submissions: when each arrived, the
    //: start of its text, how many attachments it has, its size.
    case kReceived:
      return tr("Received");
    case kText:
      return tr("Text");
    case kAttachments:
      return tr("Attachments");
    case kSize:
      return tr("Size");
    default:
      return {};
  }
}

bool InboxModel::canFetchMore(const QModelIndex& parent) const {
  return !parent.isValid() && static_cast<std::size_t>(shown_) < all_.size();
}

void InboxModel::fetchMore(const QModelIndex& parent) {
  if (!canFetchMore(parent)) return;
  const int more = std::min<int>(kBatch, static_cast<int>(all_.size()) - shown_);
  beginInsertRows(QModelIndex(), shown_, shown_ + more - 1);
  shown_ += more;
  endInsertRows();
}

void InboxModel::fetchAll() {
  if (!canFetchMore({})) return;
  beginInsertRows(QModelIndex(), shown_, static_cast<int>(all_.size()) - 1);
  shown_ = static_cast<int>(all_.size());
  endInsertRows();
}

void InboxModel::rowChanged(int row, const QList<int>& roles) {
  emit dataChanged(index(row, 0), index(row, kColumns - 1), roles);
}

QString InboxModel::cell(const StoredSubmission& s, int column) const {
  switch (column) {
    case kReceived:
      return ReceivedTime(s.time);
    case kText: {
      // The mark first: a row too narrow is elided at its end, and what is
      // cut off then is text the pane shows anyway.
      QString text;
      if (s.text.empty()) {
        //: In place of a submission's text: files whose submission is not known.
        text = s.counter < 0 ? tr("(files without a known submission)")
                             //: In place of a submission's text: its file was deleted.
                             : tr("(text file deleted)");
      } else {
        text = preview(s);
      }
      //: A mark before a submission's text (%1): part of what the source sent
      //: is kept only in a file of the whole submission.
      return s.wholeText.empty() ? text : tr("[not stored whole]  %1").arg(text);
    }
    case kAttachments:
      return s.attachments.empty() ? QString() : QString::number(s.attachments.size());
    case kSize:
      //: A submission's size, under 1 KiB.
      if (s.bytes < 1024) return tr("%n byte(s)", nullptr, static_cast<int>(s.bytes));
      return QLocale::c().formattedDataSize(static_cast<qint64>(s.bytes));
    default:
      return {};
  }
}

QString InboxModel::preview(const StoredSubmission& s) const {
  auto [it, added] = previews_.try_emplace(s.key);
  if (added) it->second = readPreview(path::Join({inboxDir_, s.text}));
  return it->second;
}

QString InboxModel::text(int row) const {
  const StoredSubmission* s = at(row);
  return s == nullptr ? QString() : cell(*s, kText);
}

QVariant InboxModel::data(const QModelIndex& index, int role) const {
  const StoredSubmission* s = at(index.row());
  if (!index.isValid() || s == nullptr) return {};
  switch (role) {
    case Qt::DisplayRole:
      return cell(*s, index.column());
    case kSenderTextRole:
      return index.column() == kText && !s->text.empty() ? preview(*s) : QVariant();
    case Qt::ToolTipRole:
      return index.column() == kText ? cell(*s, kText) : QVariant();
    case Qt::AccessibleTextRole: {
      const QString text = cell(*s, index.column());
      //: What a screen reader says of a submission not opened yet; %1 is when it arrived.
      return index.column() == kReceived && isNew(index.row()) ? tr("New: %1").arg(text) : text;
    }
    case Qt::TextAlignmentRole:
      if (index.column() == kAttachments || index.column() == kSize) {
        return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
      }
      return {};
    case Qt::FontRole:
      if (isNew(index.row())) {
        QFont bold;
        bold.setBold(true);
        return bold;
      }
      return {};
    default:
      return {};
  }
}

const StoredSubmission* InboxModel::at(int row) const {
  if (row < 0 || row >= shown_) return nullptr;
  return &all_[static_cast<std::size_t>(row)];
}

int InboxModel::rowOf(const std::string& key) const {
  for (int r = 0; r < shown_; ++r) {
    if (all_[static_cast<std::size_t>(r)].key == key) return r;
  }
  return -1;
}

bool InboxModel::contains(const std::string& key) const {
  return std::any_of(all_.begin(), all_.end(), [&](const auto& s) { return s.key == key; });
}

bool InboxModel::isNew(int row) const {
  const StoredSubmission* s = at(row);
  return s != nullptr && !marks_.isRead(s->key);
}

Status InboxModel::setNew(int row, bool isNew) {
  const StoredSubmission* s = at(row);
  if (s == nullptr || this->isNew(row) == isNew) return {};
  Status saved = marks_.setRead(s->key, !isNew);
  rowChanged(row, {Qt::FontRole, Qt::AccessibleTextRole});
  countNew();
  return saved;
}

Status InboxModel::forget(const std::string& key) {
  Status saved = marks_.setRead(key, false);
  if (const int row = rowOf(key); row >= 0) rowChanged(row, {Qt::FontRole});
  countNew();
  return saved;
}

int InboxModel::newCount() const { return newCount_; }

void InboxModel::countNew() {
  const int count = static_cast<int>(std::count_if(
      all_.begin(), all_.end(), [&](const auto& s) { return !marks_.isRead(s.key); }));
  if (count == newCount_) return;
  newCount_ = count;
  emit newCountChanged(count);
}

Status InboxModel::rescan() {
  Result<std::vector<std::string>> names = reader::listInbox(inboxDir_);
  if (!names) return Fail(std::move(names).error());
  std::vector<reader::IndexEntry> index;
  if (!indexDir_.empty()) {
    // An unreadable index leaves every file to its time stamp.
    if (auto read = reader::readIndexEntries(indexDir_, env_)) index = std::move(*read);
  }
  std::vector<StoredSubmission> next = reader::groupInbox(*names, index);
  reader::measureSubmissions(inboxDir_, next);
  replaceAll(std::move(next));
  return {};
}

void InboxModel::applyChanges(std::vector<reader::SecondChange> changes) {
  for (reader::SecondChange& change : changes) applyChange(std::move(change));
  countNew();
}

// The rows of one second lie together, as the rows are sorted by time; both
// the old and the new ones are in the same order within it, so one pass
// removes, refreshes and inserts.
void InboxModel::applyChange(reader::SecondChange change) {
  const auto time = [](const StoredSubmission& s) -> const std::string& { return s.time; };
  int lo =
      static_cast<int>(std::partition_point(all_.begin(), all_.end(),
                                            [&](const auto& s) { return time(s) > change.time; }) -
                       all_.begin());
  int hi =
      static_cast<int>(std::partition_point(all_.begin() + lo, all_.end(),
                                            [&](const auto& s) { return time(s) == change.time; }) -
                       all_.begin());
  std::unordered_set<std::string> keys;
  for (const StoredSubmission& s : change.submissions) keys.insert(s.key);
  for (int r = hi - 1; r >= lo; --r) {
    const auto at = all_.begin() + r;
    if (keys.contains(at->key)) continue;
    previews_.erase(at->key);
    if (r < shown_) {
      beginRemoveRows(QModelIndex(), r, r);
      all_.erase(at);
      --shown_;
      endRemoveRows();
    } else {
      all_.erase(at);
    }
    --hi;
  }
  int r = lo;
  for (StoredSubmission& n : change.submissions) {
    if (r < hi && all_[static_cast<std::size_t>(r)].key == n.key) {
      StoredSubmission& old = all_[static_cast<std::size_t>(r)];
      if (!(old == n)) {
        if (old.text != n.text) previews_.erase(n.key);
        old = std::move(n);
        if (r < shown_) rowChanged(r);
      }
      ++r;
      continue;
    }
    // Once every row is shown, new ones are shown too.
    const bool visible =
        r < shown_ || (scanned_ && static_cast<std::size_t>(shown_) == all_.size());
    if (visible) beginInsertRows(QModelIndex(), r, r);
    all_.insert(all_.begin() + r, std::move(n));
    if (visible) {
      ++shown_;
      endInsertRows();
    }
    ++r;
    ++hi;
  }
}

void InboxModel::replaceAll(std::vector<StoredSubmission> next) {
  // Once every row is shown, new ones are shown too; the first scan shows
  // none yet.
  const bool allShown = scanned_ && static_cast<std::size_t>(shown_) == all_.size();
  std::unordered_set<std::string> nextKeys;
  for (const StoredSubmission& s : next) nextKeys.insert(s.key);

  // Shown rows that are gone, from the bottom up.
  for (int r = shown_ - 1; r >= 0; --r) {
    if (nextKeys.contains(all_[static_cast<std::size_t>(r)].key)) continue;
    beginRemoveRows(QModelIndex(), r, r);
    previews_.erase(all_[static_cast<std::size_t>(r)].key);
    all_.erase(all_.begin() + r);
    --shown_;
    endRemoveRows();
  }
  // The shown rows are now in `next` in the same order: insert what came
  // between them, refresh what changed. Rows below the shown ones need no
  // notice; the view fetches them.
  int r = 0;
  std::size_t j = 0;
  for (; j < next.size() && (r < shown_ || allShown); ++j) {
    StoredSubmission& n = next[j];
    if (r < shown_ && all_[static_cast<std::size_t>(r)].key == n.key) {
      StoredSubmission& old = all_[static_cast<std::size_t>(r)];
      if (!(old == n)) {
        if (old.text != n.text) previews_.erase(n.key);
        old = std::move(n);
        rowChanged(r);
      }
      ++r;
      continue;
    }
    beginInsertRows(QModelIndex(), r, r);
    all_.insert(all_.begin() + r, std::move(n));
    ++shown_;
    endInsertRows();
    ++r;
  }
  // Everything below the shown rows, as it is now.
  all_.resize(static_cast<std::size_t>(shown_));
  for (; j < next.size(); ++j) all_.push_back(std::move(next[j]));
  if (!scanned_) {
    // The first batch at once: a view asks for more only as it scrolls.
    scanned_ = true;
    fetchMore({});
  }
  countNew();
}

}  // namespace quorvel::app
