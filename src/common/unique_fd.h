// SPDX-License-Identifier: GPL-3.0-or-later
// An owned file descriptor, closed when dropped.
#pragma once

#include <unistd.h>

#include <utility>

namespace quorvel::fs {

// Owns at most one descriptor, -1 meaning none. Copying is not possible, and a move hands the
// descriptor over and leaves -1 behind, so a given descriptor is closed by only one object.
class UniqueFd {
 public:
  explicit UniqueFd(int fd = -1) noexcept : fd_(fd) {}
  UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
  UniqueFd& operator=(UniqueFd&& other) noexcept {
    // Without this check a self-move would close the descriptor and then store it again, already
    // closed.
    if (this != &other) {
      Close();
      fd_ = other.Release();
    }
    return *this;
  }
  ~UniqueFd() { Close(); }

  int get() const { return fd_; }
  // Gives up ownership without closing; the caller must close the returned descriptor.
  int Release() { return std::exchange(fd_, -1); }
  void Close() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }

 private:
  int fd_;
};

}  // namespace quorvel::fs
