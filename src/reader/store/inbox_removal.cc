// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/inbox_removal.h"

#include <fcntl.h>

#include <cerrno>
#include <system_error>

#include "common/unique_fd.h"

namespace quorvel::reader {

// The directory is opened once before the loop. A failed open leaves the descriptor at -1, and
// each name is then checked for its form before the open's error is reported for it.
RemovedFiles removeInboxFiles(const std::string& inboxDir, const std::vector<std::string>& names,
                              Env& env) {
  RemovedFiles out;
  Result<int> opened = env.open(inboxDir, O_RDONLY | O_DIRECTORY, 0);
  fs::UniqueFd dir(opened.value_or(-1));
  for (const std::string& name : names) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
      out.failed.push_back(Error::Sys("remove", name, EINVAL));
      continue;
    }
    if (!opened) {
      out.failed.push_back(Error::Wrap("remove " + name, opened.error()));
      continue;
    }
    // The entry itself, never what a link points to; a directory fails with
    // EISDIR.
    Status removed = env.removeAt(dir.get(), name);
    // A name that is already gone counts as removed. Removing the same names twice, or a file
    // deleted meanwhile, therefore yields no failure.
    if (removed || removed.error().Is(std::errc::no_such_file_or_directory)) {
      out.removed.push_back(name);
    } else {
      out.failed.push_back(std::move(removed).error());
    }
  }
  return out;
}

}  // namespace quorvel::reader
