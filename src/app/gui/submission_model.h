// The submissions of this run, newest first, as rows of the list view.
//
// Thread safety: read and changed on the event thread only; makeEntry may
// run on any thread.
#pragma once

#include <deque>
#include <string>
#include <string_view>

#include <QAbstractListModel>
#include <QString>

namespace quorvel::app {

struct SubmissionEntry {
  QString label;     // the row text
  std::string path;  // the submission's text file, bytes as the reader gave them
};

// The row for a stored submission: the file name without ".txt" (its time
// stamp, with any collision counter), two spaces, and the preview on one line,
// cut after 80 bytes with "...". Invalid UTF-8 shows as U+FFFD.
SubmissionEntry makeEntry(std::string_view path, std::string_view preview);

class SubmissionModel : public QAbstractListModel {
  Q_OBJECT

 public:
  using QAbstractListModel::QAbstractListModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

  // Puts `entry` on the top row; the rows below, and any selection on them,
  // move down by one.
  void prepend(SubmissionEntry entry);
  // The entry at `row`, or nullptr when there is none.
  const SubmissionEntry* entryAt(int row) const;

 private:
  std::deque<SubmissionEntry> entries_;
};

}  // namespace quorvel::app
