// SPDX-License-Identifier: GPL-3.0-or-later
#include "small_tmpfs.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace quorvel::faults {
namespace {

// The child reports in one message: "ok" with the descriptor attached, or
// the reason it failed.
void reply(int sock, const char* text, int fd) {
  // The text goes without its terminating NUL; the constructor adds one after the bytes it
  // receives.
  iovec iov{const_cast<char*>(text), std::strlen(text)};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  // Room for exactly one descriptor, attached only when fd is valid, so failure replies carry text
  // alone.
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  if (fd >= 0) {
    msg.msg_control = control;
    msg.msg_controllen = sizeof control;
    cmsghdr* c = CMSG_FIRSTHDR(&msg);
    c->cmsg_level = SOL_SOCKET;
    c->cmsg_type = SCM_RIGHTS;
    c->cmsg_len = CMSG_LEN(sizeof(int));
    std::memcpy(CMSG_DATA(c), &fd, sizeof fd);
  }
  (void)::sendmsg(sock, &msg, 0);
}

bool writeProc(const char* file, const char* text) {
  int fd = ::open(file, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // True only when one write takes the whole text, as the /proc id map files expect.
  bool ok = ::write(fd, text, std::strlen(text)) == static_cast<ssize_t>(std::strlen(text));
  ::close(fd);
  return ok;
}

// Root may make a mount namespace directly; anyone else needs a user
// namespace in which it is root.
bool enterNamespace(char* why, std::size_t size) {
  if (::unshare(CLONE_NEWNS) == 0) return true;
  // Kept before the second unshare overwrites errno, so both failures can be reported.
  int rootErr = errno;
  uid_t uid = ::getuid();
  gid_t gid = ::getgid();
  if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
    std::snprintf(why, size, "unshare(CLONE_NEWNS): %s; unshare(CLONE_NEWUSER|CLONE_NEWNS): %s",
                  ::strerrordesc_np(rootErr), ::strerrordesc_np(errno));
    return false;
  }
  char map[64];
  // Maps namespace uid 0 to the caller alone: uid 1000 gives "0 1000 1". setgroups is denied
  // first, as the kernel requires before an unprivileged process may write gid_map.
  std::snprintf(map, sizeof map, "0 %u 1", static_cast<unsigned>(uid));
  bool mapped = writeProc("/proc/self/setgroups", "deny") && writeProc("/proc/self/uid_map", map);
  std::snprintf(map, sizeof map, "0 %u 1", static_cast<unsigned>(gid));
  // When the uid map already failed, gid_map is not tried and errno still holds that earlier
  // failure.
  if (!mapped || !writeProc("/proc/self/gid_map", map)) {
    std::snprintf(why, size, "user namespace id maps: %s", ::strerrordesc_np(errno));
    return false;
  }
  return true;
}

// Every path sends exactly one reply and then calls _exit, so the parent's single recvmsg sees the
// whole outcome.
[[noreturn]] void mountInChild(int sock, const char* mountPoint, std::size_t bytes) {
  char why[256] = "";
  if (!enterNamespace(why, sizeof why)) {
    reply(sock, why, -1);
    ::_exit(1);
  }
  // Private first: a shared root would carry the new mount out to the
  // machine's namespace.
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
    std::snprintf(why, sizeof why, "make mounts private: %s", ::strerrordesc_np(errno));
    reply(sock, why, -1);
    ::_exit(1);
  }
  char options[64];
  // The size is in bytes, so 262144 gives "size=262144,mode=0700"; the root is closed to everyone
  // but its owner.
  std::snprintf(options, sizeof options, "size=%zu,mode=0700", bytes);
  if (::mount("tmpfs", mountPoint, "tmpfs", MS_NOSUID | MS_NODEV, options) != 0) {
    std::snprintf(why, sizeof why, "mount tmpfs: %s", ::strerrordesc_np(errno));
    reply(sock, why, -1);
    ::_exit(1);
  }
  // This descriptor, once passed to the parent, is what keeps the mount reachable after the child
  // and its namespace are gone.
  int fd = ::open(mountPoint, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::snprintf(why, sizeof why, "open %s: %s", mountPoint, ::strerrordesc_np(errno));
    reply(sock, why, -1);
    ::_exit(1);
  }
  reply(sock, "ok", fd);
  ::_exit(0);
}

}  // namespace

SmallTmpfs::SmallTmpfs(const std::string& mountPoint, std::size_t bytes) {
  int sv[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
    why_ = std::string("socketpair: ") + ::strerrordesc_np(errno);
    return;
  }
  // Namespaces are changed in a child: a mount namespace cannot be entered by
  // a process with threads, and the test's own view stays untouched.
  pid_t pid = ::fork();
  if (pid < 0) {
    why_ = std::string("fork: ") + ::strerrordesc_np(errno);
    ::close(sv[0]);
    ::close(sv[1]);
    return;
  }
  if (pid == 0) {
    ::close(sv[0]);
    mountInChild(sv[1], mountPoint.c_str(), bytes);
  }
  ::close(sv[1]);

  char text[256] = "";
  // One byte is held back so text[n] can terminate even a 255-byte reply.
  iovec iov{text, sizeof text - 1};
  msghdr msg{};
  msg.msg_iov = &iov;
  msg.msg_iovlen = 1;
  alignas(cmsghdr) char control[CMSG_SPACE(sizeof(int))];
  msg.msg_control = control;
  msg.msg_controllen = sizeof control;
  // MSG_CMSG_CLOEXEC marks the received descriptor close-on-exec, so programs the test starts
  // later do not inherit it.
  ssize_t n = ::recvmsg(sv[0], &msg, MSG_CMSG_CLOEXEC);
  ::close(sv[0]);
  ::waitpid(pid, nullptr, 0);
  // Zero or less means the child ended or failed without replying.
  if (n <= 0) {
    why_ = "the mounting child sent nothing";
    return;
  }
  text[n] = '\0';
  cmsghdr* c = CMSG_FIRSTHDR(&msg);
  // A failure text, or an "ok" without a descriptor, becomes why_ and leaves fd_ at -1, so ok() is
  // false.
  if (std::strcmp(text, "ok") != 0 || c == nullptr || c->cmsg_type != SCM_RIGHTS) {
    why_ = text;
    return;
  }
  std::memcpy(&fd_, CMSG_DATA(c), sizeof fd_);
}

SmallTmpfs::~SmallTmpfs() {
  if (fd_ >= 0) ::close(fd_);
}

// With fd_ 7 this gives "/proc/self/fd/7", which names the tmpfs root only inside this process and
// only while fd_ is open.
std::string SmallTmpfs::path() const { return "/proc/self/fd/" + std::to_string(fd_); }

}  // namespace quorvel::faults
