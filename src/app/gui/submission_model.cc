/*
 * Turns stored submissions into list rows and keeps them in a list model, newest at the top.
 * makeEntry builds the label from the file name without its directory and ".txt", two spaces, and
 * the preview on one line cut at 80 bytes, then passes it through TerminalSafe. SubmissionModel
 * keeps the entries in a deque, so prepend adds at the front cheaply. It wraps the insertion in
 * beginInsertRows/endInsertRows so attached views shift their rows. entryAt is the bounds-checked
 * lookup that data relies on.
 */
#include "app/gui/submission_model.h"

#include <utility>

#include "common/quote.h"

namespace quorvel::app {

namespace {

constexpr std::size_t maxPreviewBytes = 80;

std::string_view timeStamp(std::string_view path) {
  // Only the part after the last slash is kept; a path without a slash is used whole.
  if (auto slash = path.rfind('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  if (path.ends_with(".txt")) path.remove_suffix(4);
  return path;
}

std::string oneLine(std::string_view preview) {
  std::string line(preview);
  for (char& c : line) {
    if (c == '\n') c = ' ';
  }
  if (line.size() > maxPreviewBytes) {
    line.resize(maxPreviewBytes);
    line += "...";
  }
  return line;
}

}  // namespace

SubmissionEntry makeEntry(std::string_view path, std::string_view preview) {
  std::string label(timeStamp(path));
  label += "  ";
  label += oneLine(preview);
  // The sender chose the preview: no invisible character may reorder it.
  label = TerminalSafe(label);
  return {QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())), std::string(path)};
}

int SubmissionModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(entries_.size());
}

QVariant SubmissionModel::data(const QModelIndex& index, int role) const {
  const SubmissionEntry* entry = entryAt(index.row());
  // An invalid index has row -1, which entryAt turns into nullptr, so it gives an empty QVariant,
  // as does any role other than display.
  if (!index.isValid() || entry == nullptr || role != Qt::DisplayRole) return {};
  return entry->label;
}

void SubmissionModel::prepend(SubmissionEntry entry) {
  beginInsertRows(QModelIndex(), 0, 0);
  entries_.push_front(std::move(entry));
  endInsertRows();
}

const SubmissionEntry* SubmissionModel::entryAt(int row) const {
  if (row < 0 || static_cast<std::size_t>(row) >= entries_.size()) return nullptr;
  return &entries_[static_cast<std::size_t>(row)];
}

}  // namespace quorvel::app
