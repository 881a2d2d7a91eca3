// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/fs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

#include <cerrno>

#include "common/env.h"
#include "common/path.h"
#include "common/unique_fd.h"

namespace quorvel::fs {
namespace {

// Tries the entry as a file first and falls back to removing it as a directory tree; `shown` is
// the path used in error messages, extended by each level of recursion. The first failure is
// returned, but removal goes on for everything else.
Status removeAllAt(int parent, const char* name, const std::string& shown) {
  if (::unlinkat(parent, name, 0) == 0 || errno == ENOENT) return {};
  // EISDIR and EPERM are the answers unlinkat gives for a directory, so both lead on to the
  // directory case.
  if (errno != EISDIR && errno != EPERM) {
    // A process confined with Landlock may remove directories where it may
    // not remove files: the refusal then comes before the kernel sees a
    // directory.
    const int err = errno;
    struct stat st;
    if (err != EACCES || ::fstatat(parent, name, &st, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(st.st_mode))
      return Fail(Error::Sys("unlink", shown, err));
  }
  // Opening relative to `parent` descends into the directory already reached instead of resolving
  // the whole path again, and O_NOFOLLOW refuses a symlink in its place. ENOENT here means the
  // entry vanished meanwhile, which counts as removed.
  int dfd = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dfd < 0) {
    if (errno == ENOENT) return {};
    return Fail(Error::Sys("open", shown, errno));
  }
  DIR* d = ::fdopendir(dfd);
  if (d == nullptr) {
    // errno is saved before close() can overwrite it.
    int err = errno;
    ::close(dfd);
    return Fail(Error::Sys("opendir", shown, err));
  }
  Status first;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n == "." || n == "..") continue;
    Status s = removeAllAt(::dirfd(d), e->d_name, shown + "/" + std::string(n));
    // Only the first failure is kept; later ones are dropped while the loop still tries every
    // remaining entry.
    if (!s && first) first = s;
  }
  ::closedir(d);
  // The directory is removed after its stream is closed. Its own failure is reported only when no
  // child failed, since a child's failure usually explains it.
  if (::unlinkat(parent, name, AT_REMOVEDIR) != 0 && errno != ENOENT && first)
    first = Fail(Error::Sys("rmdir", shown, errno));
  return first;
}

}  // namespace

Status MkdirAll(const std::string& dir, mode_t mode) {
  struct stat st;
  // stat follows symlinks, so a symlink to a directory is accepted as the directory.
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return {};
    return Fail(Error::Sys("mkdir", dir, ENOTDIR));
  }
  std::string parent = path::Dir(dir);
  // Parents are made first, from the top down; recursion ends once the parent is the path itself,
  // "." or "/".
  if (parent != dir && parent != "." && parent != "/") {
    QV_RETURN_IF_ERROR(MkdirAll(parent, mode));
  }
  if (::mkdir(dir.c_str(), mode) != 0) {
    int err = errno;
    // Another process may have made it meanwhile.
    if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return {};
    return Fail(Error::Sys("mkdir", dir, err));
  }
  return {};
}

Status RemoveAll(const std::string& p) {
  // An empty path removes nothing and succeeds.
  if (p.empty()) return {};
  return removeAllAt(AT_FDCWD, p.c_str(), p);
}

Result<std::string> ReadFile(const std::string& p) {
  UniqueFd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.get() < 0) return Fail(Error::Sys("open", p, errno));
  std::string out;
  struct stat st;
  // The size only reserves room; reading still goes on until end of file, so a file that grows or
  // shrinks meanwhile is read as it is.
  if (::fstat(f.get(), &st) == 0 && S_ISREG(st.st_mode))
    out.reserve(static_cast<std::size_t>(st.st_size));
  char buf[65536];
  while (true) {
    ssize_t n = ::read(f.get(), buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Error::Sys("read", p, errno));
    }
    if (n == 0) break;
    out.append(buf, static_cast<std::size_t>(n));
  }
  return out;
}

Result<std::size_t> ReadFileInto(const std::string& p, std::span<std::uint8_t> out) {
  UniqueFd f(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
  if (f.get() < 0) return Fail(Error::Sys("open", p, errno));
  std::size_t done = 0;
  // Short reads are repeated; the loop ends early only at end of file.
  while (done < out.size()) {
    ssize_t n = ::read(f.get(), out.data() + done, out.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Error::Sys("read", p, errno));
    }
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return done;
}

Status WriteAll(int fd, std::string_view data, std::string_view what) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(Error::Sys("write", what, errno));
    }
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status WriteNewFile(Env& env, const std::string& p, std::string_view data, mode_t mode) {
  QV_ASSIGN_OR_RETURN(const int fd, env.open(p, O_WRONLY | O_CREAT | O_EXCL, mode));
  Status s = env.writeAll(fd, data, p);
  // Each step runs only while `s` still holds success, so `s` keeps the first failure.
  if (s) s = env.sync(fd, p);
  // Released even when it fails; a failed close may have lost the data.
  Status closed = env.close(fd, p);
  if (s) s = std::move(closed);
  // O_EXCL guarantees the file at `p` was made by this call, so removing it on failure touches
  // nothing else.
  if (!s) (void)env.remove(p);
  return s;
}

Status WriteNewFile(const std::string& p, std::string_view data, mode_t mode) {
  return WriteNewFile(Env::Default(), p, data, mode);
}

Status ReplaceFile(Env& env, const std::string& p, std::string_view data, mode_t mode) {
  // The temporary file sits beside `p`, so the rename stays on one file system.
  const std::string tmp = p + ".new";
  // Left by a run that ended between the write and the rename.
  (void)env.remove(tmp);
  QV_RETURN_IF_ERROR(WriteNewFile(env, tmp, data, mode));
  // A failed rename leaves `p` untouched and removes the temporary file.
  if (Status renamed = env.rename(tmp, p); !renamed) {
    (void)env.remove(tmp);
    return renamed;
  }
  return {};
}

Status ReplaceFile(const std::string& p, std::string_view data, mode_t mode) {
  return ReplaceFile(Env::Default(), p, data, mode);
}

}  // namespace quorvel::fs
