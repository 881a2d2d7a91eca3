// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/read_marks.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <utility>

#include "common/fs.h"
#include "common/locked_file.h"
#include "common/path.h"
#include "common/unique_fd.h"

namespace quorvel::app {

namespace {

void parseMarks(std::string_view rest, std::unordered_set<std::string>& into) {
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    // A name without its line feed may be cut short: it marks nothing. (A
    // name that holds a line feed is marked for one run only.)
    if (end == std::string_view::npos) break;
    if (end > 0) into.emplace(rest.substr(0, end));
    rest.remove_prefix(end + 1);
  }
}

}  // namespace

ReadMarks::ReadMarks(const std::string& stateDir, const FileReader& read, Env& env)
    : env_(env),
      readFile_(read),
      file_(stateDir.empty() ? "" : path::Join({stateDir, kReadMarksName})) {
  if (file_.empty()) return;
  Result<std::string> text = read(file_);
  if (!text) {
    if (!text.error().Is(std::errc::no_such_file_or_directory)) unreadable_ = text.error();
    return;
  }
  parseMarks(*text, read_);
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
  return save(key, read);
}

Status ReadMarks::save(const std::string& key, bool read) const {
  QV_RETURN_IF_ERROR_WRAP(env_.makeDirs(path::Dir(file_), 0700), "read marks dir");
  // Another window on the same inbox keeps its marks in the same file: the
  // file is read again under its lock and only this one mark changed in it.
  QV_ASSIGN_OR_RETURN_WRAP(const fs::UniqueFd held, openLockedFile(env_, file_, O_RDONLY | O_CREAT),
                           "save read marks");
  QV_ASSIGN_OR_RETURN_WRAP(const std::string before, readFile_(file_), "save read marks");
  std::unordered_set<std::string> marks;
  parseMarks(before, marks);
  if (read) {
    marks.insert(key);
  } else {
    marks.erase(key);
  }
  std::string text;
  for (const std::string& k : marks) {
    if (k.find('\n') == std::string::npos) text += k + "\n";
  }
  QV_RETURN_IF_ERROR_WRAP(fs::ReplaceFile(env_, file_, text, 0600), "save read marks");
  return {};
}

}  // namespace quorvel::app
