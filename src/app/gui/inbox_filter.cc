// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/inbox_filter.h"

#include <tuple>
#include <utility>

namespace quorvel::app {

InboxFilter::InboxFilter(InboxModel* inbox, QObject* parent)
    : QSortFilterProxyModel(parent), inbox_(inbox) {
  setSourceModel(inbox);
  // Rows that change are sorted and filtered again as they change; marking a
  // row read is what takes it out of "new only" (unless it is pinned).
  setDynamicSortFilter(true);
}

int InboxFilter::sourceRow(int row) const {
  const QModelIndex i = index(row, 0);
  return i.isValid() ? mapToSource(i).row() : -1;
}

void InboxFilter::needAll() { inbox_->fetchAll(); }

void InboxFilter::sort(int column, Qt::SortOrder order) {
  if (column != InboxModel::kReceived || order != Qt::DescendingOrder) needAll();
  QSortFilterProxyModel::sort(column, order);
}

void InboxFilter::setNewOnly(bool on) {
  if (on == newOnly_) return;
  newOnly_ = on;
  if (on) needAll();
  invalidateFilter();
}

void InboxFilter::startSearch() {
  needAll();
  found_.emplace();
  invalidateFilter();
}

void InboxFilter::addFound(const std::vector<std::string>& keys) {
  if (!found_) return;
  bool added = false;
  for (const std::string& key : keys) added |= found_->insert(key).second;
  if (added) invalidateFilter();
}

void InboxFilter::endSearch() {
  if (!found_) return;
  found_.reset();
  invalidateFilter();
}

void InboxFilter::setPinned(std::string key) {
  if (key == pinned_) return;
  pinned_ = std::move(key);
  // The one pinned before may go now.
  if (newOnly_) invalidateFilter();
}

bool InboxFilter::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
  const StoredSubmission* s = inbox_->at(sourceRow);
  if (s == nullptr) return false;
  if (found_ && !found_->contains(s->key)) return false;
  return !newOnly_ || inbox_->isNew(sourceRow) || s->key == pinned_;
}

bool InboxFilter::lessThan(const QModelIndex& left, const QModelIndex& right) const {
  const StoredSubmission* a = inbox_->at(left.row());
  const StoredSubmission* b = inbox_->at(right.row());
  if (a == nullptr || b == nullptr) return a == nullptr && b != nullptr;
  // Ties go by the time received, so that equal rows keep a steady order.
  const auto received = std::tie(a->time, a->counter) < std::tie(b->time, b->counter);
  switch (left.column()) {
    case InboxModel::kText: {
      const int c =
          inbox_->text(left.row()).compare(inbox_->text(right.row()), Qt::CaseInsensitive);
      return c != 0 ? c < 0 : received;
    }
    case InboxModel::kAttachments:
      if (a->attachments.size() != b->attachments.size()) {
        return a->attachments.size() < b->attachments.size();
      }
      return received;
    case InboxModel::kSize:
      return a->bytes != b->bytes ? a->bytes < b->bytes : received;
    default:
      return received;
  }
}

}  // namespace quorvel::app
