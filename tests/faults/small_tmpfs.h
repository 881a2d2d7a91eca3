// SPDX-License-Identifier: GPL-3.0-or-later
// A tmpfs of a few hundred KiB that fills up for real. It is mounted by a
// short-lived child in a mount namespace of its own, so nothing shows in the
// machine's mount table and nothing needs unmounting; this process reaches
// it through an open directory descriptor, which keeps it alive.
#pragma once

#include <cstddef>
#include <string>

namespace quorvel::faults {

class SmallTmpfs {
 public:
  // Mounts a tmpfs of `bytes` bytes on the empty directory `mountPoint`.
  // When neither a mount namespace (root) nor a user namespace with one
  // (non-root) can be made, ok() is false and why() says what failed.
  SmallTmpfs(const std::string& mountPoint, std::size_t bytes);
  ~SmallTmpfs();
  SmallTmpfs(const SmallTmpfs&) = delete;
  SmallTmpfs& operator=(const SmallTmpfs&) = delete;

  bool ok() const { return fd_ >= 0; }
  const std::string& why() const { return why_; }
  // The root of the file system, as a path of this process.
  std::string path() const;

 private:
  int fd_ = -1;
  std::string why_;
};

}  // namespace quorvel::faults
