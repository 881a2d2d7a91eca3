// SPDX-License-Identifier: GPL-3.0-or-later
// Every submission of the inbox directory, newest first, as rows of the list
// view: when it was received, the start of its text, its attachments and its
// size. Rows are handed to the view in batches as it scrolls (fetchMore) and
// a row's preview is read from its file the first time the row is shown, so
// a large inbox opens at once and its texts stay on disk. A view that sorts
// or filters needs every row and asks for them all (fetchAll).
//
// Thread safety: event thread only.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <QAbstractTableModel>
#include <QString>

#include "app/gui/read_marks.h"
#include "reader/store/inbox_listing.h"
#include "reader/store/inbox_scan.h"

namespace quorvel::app {

using reader::StoredSubmission;

class InboxModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Rows handed to the view per fetchMore.
  static constexpr int kBatch = 200;
  enum Column { kReceived, kText, kAttachments, kSize, kColumns };
  // The text column's preview alone, without the window's own marks: what
  // a sender wrote, whose direction is its own.
  static constexpr int kSenderTextRole = Qt::UserRole + 1;

  // The inbox in `inboxDir`; the read marks live in `stateDir` (empty:
  // marks for this run only), the index in `indexDir` (empty: none). Reads
  // nothing until rescan. The read marks and the index are read and the
  // marks written through `env`.
  InboxModel(std::string inboxDir, std::string stateDir, std::string indexDir,
             QObject* parent = nullptr, Env& env = Env::Default());

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
  bool canFetchMore(const QModelIndex& parent) const override;
  void fetchMore(const QModelIndex& parent) override;
  // Hands every row to the view at once.
  void fetchAll();

  // Reads the directory and the index again and brings the rows up to date:
  // new submissions appear in place, deleted ones go, and the rows in
  // between keep their place and selection. Returns the directory's error.
  Status rescan();
  // The same with a reading made elsewhere (a watcher's thread).
  void replaceAll(std::vector<StoredSubmission> next);
  // Brings the rows of each changed second up to date, in place.
  void applyChanges(std::vector<reader::SecondChange> changes);

  // The submission on `row`, or nullptr when there is none.
  const StoredSubmission* at(int row) const;
  // The row of the submission with `key`, or -1 when it is not shown.
  int rowOf(const std::string& key) const;
  // Whether the inbox holds the submission with `key`, shown or not yet.
  bool contains(const std::string& key) const;
  bool isNew(int row) const;
  Status setNew(int row, bool isNew);
  // Forgets the read mark of a submission that was deleted.
  Status forget(const std::string& key);
  // The preview of the submission with `key`, as the store made it when it
  // stored it (see previewLine): its row shows that without reading the
  // file.
  void takePreview(const std::string& key, QString preview);
  // The text column of `row` as shown; reads the preview when not yet read.
  QString text(int row) const;
  // New submissions in the whole inbox, shown or not yet.
  int newCount() const;
  const std::string& inboxDir() const { return inboxDir_; }
  // Whether a whole reading has been taken in.
  bool scanned() const { return scanned_; }

 signals:
  void newCountChanged(int count);

 private:
  QString cell(const StoredSubmission& s, int column) const;
  // The preview of a submission with a text file; read when first asked.
  QString preview(const StoredSubmission& s) const;
  void rowChanged(int row, const QList<int>& roles = {});
  void applyChange(reader::SecondChange change);
  void countNew();

  std::string inboxDir_;
  std::string stateDir_;
  std::string indexDir_;
  Env& env_;
  ReadMarks marks_;
  std::vector<StoredSubmission> all_;  // the whole inbox; rows are its first shown_
  int shown_ = 0;
  bool scanned_ = false;
  int newCount_ = 0;
  mutable std::unordered_map<std::string, QString> previews_;  // of rows already shown
};

// A preview the store made, as a row shows it: on one line, control and
// hidden characters made visible. The store cuts it at whole characters.
QString previewLine(std::string_view preview);

// The preview of a text file as a row shows it, for files of earlier runs:
// its first line-worth of text on one line, cut after 80 bytes with "..." (a
// character the cut would split is left out whole), control and hidden
// characters made visible. Reads only the file's first bytes, and only from
// a regular file: anything else (a FIFO, a device) shows no preview, and
// opening it never blocks.
QString readPreview(const std::string& file);

}  // namespace quorvel::app
