// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/store/inbox_removal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "common/unique_fd.h"

namespace quorvel::reader {

RemovedFiles removeInboxFiles(const std::string& inboxDir, const std::vector<std::string>& names) {
  RemovedFiles out;
  fs::UniqueFd dir(::open(inboxDir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  const int openErr = errno;
  for (const std::string& name : names) {
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) {
      out.failed.push_back(Error::Sys("remove", name, EINVAL));
      continue;
    }
    if (dir.get() < 0) {
      out.failed.push_back(Error::Wrap("remove " + name, Error::Sys("open", inboxDir, openErr)));
      continue;
    }
    // Flags 0: the entry itself, never what a link points to; a directory
    // fails with EISDIR.
    if (::unlinkat(dir.get(), name.c_str(), 0) == 0 || errno == ENOENT) {
      out.removed.push_back(name);
    } else {
      out.failed.push_back(Error::Sys("remove", name, errno));
    }
  }
  return out;
}

}  // namespace quorvel::reader
