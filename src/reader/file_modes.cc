// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/file_modes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include <fmt/format.h>

#include "common/path.h"
#include "common/unique_fd.h"

namespace quorvel::reader {
namespace {

// The group and other permission bits; any one of them set means someone besides the owner has
// some access.
constexpr mode_t kOthers = S_IRWXG | S_IRWXO;

// Only the permission, setuid, setgid and sticky bits, as four octal digits: a regular file's
// st_mode 0100644 prints as "0644".
std::string octal(mode_t mode) { return fmt::format("{:04o}", mode & 07777); }

}  // namespace

std::vector<std::string> keyModeWarnings(const std::string& keyFile) {
  std::vector<std::string> warnings;
  struct stat st {};
  // A stat that fails, as for a key file not yet made, gives no warning.
  if (::stat(keyFile.c_str(), &st) == 0 && (st.st_mode & kOthers) != 0) {
    warnings.push_back(fmt::format(
        "Warning: the key file {} has mode {}: other users may read it. Run: chmod 600 {}", keyFile,
        octal(st.st_mode), keyFile));
  }
  const std::string keyDir = path::Dir(keyFile);
  if (::stat(keyDir.c_str(), &st) == 0 && (st.st_mode & kOthers) != 0) {
    warnings.push_back(
        fmt::format("Warning: the key's directory {} has mode {}: other users may see and "
                    "replace what it holds. Run: chmod 700 {}",
                    keyDir, octal(st.st_mode), keyDir));
  }
  // Above it, only a directory that others may write to matters: they could
  // rename the key's directory away and put their own in its place.
  for (std::string dir = path::Dir(keyDir);; dir = path::Dir(dir)) {
    // A sticky directory is passed over because there others cannot rename or remove entries they
    // do not own.
    if (::stat(dir.c_str(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)) != 0 &&
        (st.st_mode & S_ISVTX) == 0) {
      warnings.push_back(
          fmt::format("Warning: {} (mode {}), above the key, may be written by other users: they "
                      "could put a key of their own in its place",
                      dir, octal(st.st_mode)));
    }
    // Stops at the root, at "." for a relative path, or once Dir returns its input unchanged, so
    // the climb always ends.
    if (dir == "/" || dir == "." || dir == path::Dir(dir)) break;
  }
  return warnings;
}

std::vector<std::string> inboxModeWarnings(const std::string& dir) {
  struct stat st {};
  // A missing inbox or one already closed to others gives an empty list.
  if (::stat(dir.c_str(), &st) != 0 || (st.st_mode & kOthers) == 0) return {};
  return {fmt::format(
      "Warning: the inbox {} has mode {}: other users may see the submissions. Run: chmod 700 {}",
      dir, octal(st.st_mode), dir)};
}

Status tightenDir(const std::string& dir) {
  // Through a descriptor of the directory itself, never a link's target.
  fs::UniqueFd fd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat st {};
  // A failed open and a failed fstat are both reported as "open", with errno.
  if (fd.get() < 0 || ::fstat(fd.get(), &st) != 0) return Fail(Error::Sys("open", dir, errno));
  if ((st.st_mode & kOthers) == 0) return {};
  // Keeps the setuid, setgid and sticky bits and sets the owner's full rights: 0755 becomes 0700,
  // 02775 becomes 02700.
  if (::fchmod(fd.get(), (st.st_mode & 07000) | S_IRWXU) != 0)
    return Fail(Error::Sys("chmod", dir, errno));
  return {};
}

}  // namespace quorvel::reader
