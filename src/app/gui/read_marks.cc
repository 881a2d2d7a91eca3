// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/gui/read_marks.h"

#include <stdio.h>
#include <unistd.h>

#include <cerrno>

#include "common/fs.h"
#include "common/path.h"

namespace quorvel::app {

ReadMarks::ReadMarks(std::string stateDir)
    : file_(stateDir.empty() ? "" : path::Join({stateDir, kReadMarksName})) {
  if (file_.empty()) return;
  Result<std::string> text = fs::ReadFile(file_);
  if (!text) return;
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
  return save();
}

Status ReadMarks::save() const {
  std::string text;
  for (const std::string& key : read_) {
    if (key.find('\n') == std::string::npos) text += key + "\n";
  }
  QV_RETURN_IF_ERROR_WRAP(fs::MkdirAll(path::Dir(file_), 0700), "read marks dir");
  const std::string tmp = file_ + ".new";
  (void)::unlink(tmp.c_str());
  QV_RETURN_IF_ERROR_WRAP(fs::WriteNewFile(tmp, text, 0600), "save read marks");
  if (::rename(tmp.c_str(), file_.c_str()) != 0) {
    const int err = errno;
    (void)::unlink(tmp.c_str());
    return Fail(Error::Sys("rename", file_, err));
  }
  return {};
}

}  // namespace quorvel::app
