// SPDX-License-Identifier: GPL-3.0-or-later
#include "mailbox/mailbox.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <utility>

#include <fmt/format.h>

#include "common/fs.h"
#include "common/quote.h"
#include "common/unique_fd.h"
#include "nym/address.h"

#ifndef QUORVEL_MAILBOX_ROOT_PREFIX
#error "QUORVEL_MAILBOX_ROOT_PREFIX must be defined by the build"
#endif

namespace quorvel::mailbox {
namespace {

constexpr std::string_view kMessageSuffix = ".msg";
constexpr std::string_view kRawSuffix = ".raw";

using Fd = fs::UniqueFd;

// Opens `name` below `parent` as a directory of this user that no one else
// can write to, creating it with 0700 when missing. Never follows a link.
Result<int> openPrivateDir(int parent, const std::string& name, const std::string& shown,
                           bool create) {
  // EEXIST is accepted, so senders that race to create the same directory all go on. The directory
  // that already exists still has to pass the checks below.
  if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) {
    return Fail(Error::Sys("mkdir", shown, errno));
  }
  // With O_NOFOLLOW a link at `name` fails with ELOOP, and with O_DIRECTORY a plain file fails
  // with ENOTDIR. Both are reported as "not a directory".
  Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ELOOP || errno == ENOTDIR) {
      return Fail(fmt::format("mailbox {} is not a directory", shown));
    }
    return Fail(Error::Sys("open", shown, errno));
  }
  struct stat st;
  if (::fstat(fd.get(), &st) != 0) return Fail(Error::Sys("stat", shown, errno));
  // The owner and mode are checked on the opened descriptor, so the directory checked is the one
  // that is then used.
  if (st.st_uid != ::geteuid()) {
    return Fail(fmt::format("mailbox {} belongs to uid {}, not to this user (uid {}); refusing it",
                            shown, st.st_uid, ::geteuid()));
  }
  // 022 selects the group-write and other-write bits. For example mode 0700 or 0755 passes, and
  // 0770 is refused.
  if ((st.st_mode & 022) != 0) {
    return Fail(fmt::format("mailbox {} is writable by others (mode {:04o}); refusing it", shown,
                            st.st_mode & 07777));
  }
  return fd.Release();
}

bool isIdentityText(std::string_view s) {
  // Refuses empty text, anything longer than 44 characters, and any character outside
  // nym::base58Alphabet.
  return !s.empty() && s.size() <= 44 &&
         s.find_first_not_of(nym::base58Alphabet) == std::string_view::npos;
}

std::string entryName(Kind kind) {
  static std::atomic<unsigned> counter{0};
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                std::chrono::system_clock::now().time_since_epoch())
                .count();
  // Fixed, zero-padded widths make string order match numeric order. The nanosecond time comes
  // first, so List's sort by name gives arrival order. The pid and the per-process counter keep
  // names apart when two posts share a nanosecond.
  return fmt::format("{:020}-{:010}-{:010}{}", ns, ::getpid(), counter.fetch_add(1),
                     kind == Kind::kRawFrame ? kRawSuffix : kMessageSuffix);
}

}  // namespace

std::string Root() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty XDG_RUNTIME_DIR counts as unset.
  std::string base = (runtime != nullptr && *runtime != '\0') ? runtime : "/tmp";
  return fmt::format("{}/{}{}", base, QUORVEL_MAILBOX_ROOT_PREFIX, ::geteuid());
}

namespace {

Result<int> openRoot(bool create) {
  std::string root = Root();
  // Splits Root() at its last '/' into the parent directory and the root's own name.
  std::string base = root.substr(0, root.rfind('/'));
  // A path handle: a confined loopback client may reach the root and not
  // list the directory it lies in.
  Fd baseFd(::open(base.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (baseFd.get() < 0) return Fail(Error::Sys("open", base, errno));
  // `base.size() + 1` skips the slash between the parent and the name.
  return openPrivateDir(baseFd.get(), root.substr(base.size() + 1), root, create);
}

}  // namespace

Status MakeRoot() {
  // The descriptor is only needed for the ownership and mode checks, so it is closed at once.
  QV_ASSIGN_OR_RETURN(int rootFd, openRoot(/*create=*/true));
  ::close(rootFd);
  return {};
}

Result<Mailbox> Mailbox::Open(std::string_view identityText, bool create) {
  // The identity is checked before it becomes a path component below the root.
  if (!isIdentityText(identityText)) {
    return Fail(fmt::format("{} is no identity key text", Quote(identityText)));
  }
  std::string root = Root();
  QV_ASSIGN_OR_RETURN(int rootFd, openRoot(create));
  // Closes the root on every path out. The mailbox descriptor opened from it stays valid without
  // it.
  Fd rootGuard(rootFd);
  std::string path = root + "/" + std::string(identityText);
  QV_ASSIGN_OR_RETURN(int fd, openPrivateDir(rootFd, std::string(identityText), path, create));
  return Mailbox(fd, std::move(path));
}

Mailbox::Mailbox(Mailbox&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)) {}

Mailbox& Mailbox::operator=(Mailbox&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
  }
  return *this;
}

Mailbox::~Mailbox() {
  if (fd_ >= 0) ::close(fd_);
}

Result<Entry> Mailbox::Post(std::string_view data, Kind kind) const {
  Entry entry{entryName(kind), kind};
  // The leading '.' hides the file from List while it is being written. O_EXCL refuses to reuse an
  // existing file. The rename within one directory makes the whole message appear at once.
  std::string tmp = "." + entry.name + ".tmp";
  std::string shown = path_ + "/" + tmp;
  Fd f(::openat(fd_, tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (f.get() < 0) return Fail(Error::Sys("open", shown, errno));
  Status s = fs::WriteAll(f.get(), data, shown);
  // Release hands the descriptor over so the guard does not close it a second time. A failing
  // close is treated as a failed post.
  if (s && ::close(f.Release()) != 0) s = Fail(Error::Sys("close", shown, errno));
  if (s && ::renameat(fd_, tmp.c_str(), fd_, entry.name.c_str()) != 0) {
    s = Fail(Error::Sys("rename", shown, errno));
  }
  if (!s) {
    ::unlinkat(fd_, tmp.c_str(), 0);
    return Fail(std::move(s).error());
  }
  return entry;
}

Result<std::vector<Entry>> Mailbox::List() const {
  // Opens a second descriptor because closedir closes the descriptor that fdopendir took, and fd_
  // must stay open.
  int dupFd = ::openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dupFd < 0) return Fail(Error::Sys("open", path_, errno));
  DIR* dir = ::fdopendir(dupFd);
  if (dir == nullptr) {
    int err = errno;
    ::close(dupFd);
    return Fail(Error::Sys("opendir", path_, err));
  }
  std::vector<Entry> entries;
  while (dirent* e = ::readdir(dir)) {
    std::string_view name = e->d_name;
    if (name.starts_with('.')) continue;  // unfinished posts and . and ..
    if (name.ends_with(kMessageSuffix)) {
      entries.push_back({std::string(name), Kind::kMessage});
    } else if (name.ends_with(kRawSuffix)) {
      entries.push_back({std::string(name), Kind::kRawFrame});
    }
  }
  ::closedir(dir);
  // Sorting by name gives oldest first, because of the names entryName makes.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

Result<std::string> Mailbox::Read(const Entry& entry) const {
  std::string shown = path_ + "/" + entry.name;
  Fd f(::openat(fd_, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (f.get() < 0) return Fail(Error::Sys("open", shown, errno));
  struct stat st;
  if (::fstat(f.get(), &st) != 0) return Fail(Error::Sys("stat", shown, errno));
  if (!S_ISREG(st.st_mode)) return Fail(fmt::format("{} is not a regular file", shown));
  std::string data;
  // The buffer is sized from fstat. If the file shrinks, EOF ends the loop early and the final
  // resize trims the buffer to the bytes read.
  data.resize(static_cast<std::size_t>(st.st_size));
  std::size_t got = 0;
  while (got < data.size()) {
    ssize_t n = ::read(f.get(), data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Fail(Error::Sys("read", shown, errno));
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  data.resize(got);
  return data;
}

Status Mailbox::Remove(const Entry& entry) const {
  if (::unlinkat(fd_, entry.name.c_str(), 0) != 0) {
    return Fail(Error::Sys("remove", path_ + "/" + entry.name, errno));
  }
  return {};
}

}  // namespace quorvel::mailbox
