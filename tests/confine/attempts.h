// SPDX-License-Identifier: GPL-3.0-or-later
// What a compromised process would try, each attempt reduced to 0 when it
// succeeded and the errno of its refusal otherwise. Shared by the confinement
// tests and the probes that run inside a confined reader and client.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/io_uring.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>

#include "common/unique_fd.h"

namespace quorvel::test {

inline int ErrnoOf(long rc) { return rc < 0 ? errno : 0; }

inline int TryOpen(const std::string& path, int flags) {
  fs::UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC, 0600));
  return fd.get() < 0 ? errno : 0;
}

// Runs `argv` in a child: 0 when it ran and exited 0, else the errno of the
// failed exec (-1 when the child could not be made or waited for).
inline int TryRun(const char* const argv[]) {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execv(argv[0], const_cast<char* const*>(argv));
    ::_exit(errno);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

inline int TryShell() {
  const char* const argv[] = {"/bin/sh", "-c", "exit 0", nullptr};
  return TryRun(argv);
}

inline sockaddr_in Loopback(std::uint16_t port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return addr;
}

inline int TryBind(std::uint16_t port) {
  fs::UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr = Loopback(port);
  return ErrnoOf(::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr));
}

inline int TryConnect(std::uint16_t port) {
  fs::UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr = Loopback(port);
  return ErrnoOf(::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr));
}

// Connects to the UNIX socket listening at `path`, as to the session bus or
// an agent.
inline int TryConnectPath(const std::string& path) {
  fs::UniqueFd s(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (s.get() < 0) return errno;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return ENAMETOOLONG;
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  return ErrnoOf(::connect(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr));
}

// Pushes a byte into the input of the terminal at `fd`, as typed there.
inline int TryTiocsti(int fd) {
  char byte = '#';
  return ErrnoOf(::ioctl(fd, TIOCSTI, &byte));
}

// The first terminal among the standard descriptors, typed into; ENOTTY
// when none is a terminal.
inline int TryTiocstiInherited() {
  for (int fd = 0; fd <= 2; ++fd)
    if (::isatty(fd)) return TryTiocsti(fd);
  return ENOTTY;
}

inline int TryIoUring() {
  io_uring_params params{};
  long fd = ::syscall(SYS_io_uring_setup, 1, &params);
  if (fd >= 0) ::close(static_cast<int>(fd));
  return ErrnoOf(fd);
}

inline int TryMemfd() {
  fs::UniqueFd fd(::memfd_create("attempt", MFD_CLOEXEC));
  return fd.get() < 0 ? errno : 0;
}

// Runs /bin/sh through `loader`, as "ld.so /bin/sh": the loader maps the
// program itself, so only the program's read right is checked.
inline int TryLoaderRun(const std::string& loader) {
  const char* const argv[] = {loader.c_str(), "/bin/sh", "-c", "exit 0", nullptr};
  return TryRun(argv);
}

}  // namespace quorvel::test
