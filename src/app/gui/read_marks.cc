// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/read_marks.h"

#include <utility>

#include "common/fs.h"
#include "common/path.h"

namespace quorvel::app {

ReadMarks::ReadMarks(const std::string& stateDir, const FileReader& read, Env& env)
    : env_(env), file_(stateDir.empty() ? "" : path::Join({stateDir, kReadMarksName})) {
  if (file_.empty()) return;
  Result<std::string> text = read(file_);
  if (!text) {
    if (!text.error().Is(std::errc::no_such_file_or_directory)) unreadable_ = text.error();
    return;
  }
  std::string_view rest = *text;
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // A name without its line feed may be cut short: it marks nothing. (A
    // name that holds a line feed is marked for one run only.)
    if (end == std::string_view::npos) break;
    if (end > 0) read_.emplace(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
}

Status ReadMarks::setRead(const std::string& key, bool read) {
  const bool changed = read ? read_.insert(key).second : read_.erase(key) > 0;
  if (!changed || file_.empty() || key.find('\n') != std::string::npos) return {};
  if (unreadable_) {
    if (std::exchange(toldUnsaved_, true)) return {};
    return FailWrap("read marks kept for this run only: " + file_ +
                        " could not be read at the start and is left as it is",
                    *unreadable_);
  }
  return save();
}

Status ReadMarks::save() const {
  std::string text;
  for (const std::string& key : read_) {
    if (key.find('\n') == std::string::npos) text += key + "\n";
  }
  QV_RETURN_IF_ERROR_WRAP(env_.makeDirs(path::Dir(file_), 0700), "read marks dir");
  QV_RETURN_IF_ERROR_WRAP(fs::ReplaceFile(env_, file_, text, 0600), "save read marks");
  return {};
}

}  // namespace quorvel::app
