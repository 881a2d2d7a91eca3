// SPDX-License-Identifier: GPL-3.0-or-later
// The inbox as the list shows it: sorted on any column and narrowed to the
// new submissions, to the results of a search, or both. A search narrows to
// the submissions it found so far, so results show as they come.
//
// Thread safety: event thread only.
#pragma once

#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include <QSortFilterProxyModel>

#include "app/gui/inbox_model.h"

namespace quorvel::app {

class InboxFilter : public QSortFilterProxyModel {
  Q_OBJECT

 public:
  explicit InboxFilter(InboxModel* inbox, QObject* parent = nullptr);

  InboxModel* inbox() const { return inbox_; }
  // The source row of a row of this model, or -1.
  int sourceRow(int row) const;

  // Received, newest first, is the inbox's own order and needs none of the
  // rows not yet handed out; any other order needs them all.
  void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

  void setNewOnly(bool on);
  bool newOnly() const { return newOnly_; }
  // Narrows to the submissions found by a search, none yet.
  void startSearch();
  void addFound(const std::vector<std::string>& keys);
  void endSearch();
  bool searching() const { return found_.has_value(); }
  // A submission that stays listed while it is open, although it no longer
  // is new: it went out of "new only" only by being read.
  void setPinned(std::string key);

 protected:
  bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
  bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

 private:
  void needAll();

  InboxModel* inbox_;
  bool newOnly_ = false;
  std::optional<std::unordered_set<std::string>> found_;
  std::string pinned_;
};

}  // namespace quorvel::app
