// SPDX-License-Identifier: GPL-3.0-or-later
// The processes that a program under test starts and leaves behind. While an
// OrphanAdopter lives, this process adopts them when their parent ends
// (PR_SET_CHILD_SUBREAPER), so that a test can reap them and see how each
// one ended instead of guessing from the outside.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace quorvel::testing {

class OrphanAdopter {
 public:
  OrphanAdopter() { EXPECT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0), 0); }
  ~OrphanAdopter() { ::prctl(PR_SET_CHILD_SUBREAPER, 0, 0, 0, 0); }
  OrphanAdopter(const OrphanAdopter&) = delete;
  OrphanAdopter& operator=(const OrphanAdopter&) = delete;

  // Waits for the adopted `pid` to end, a minute at most, and reaps it: its
  // wait status. Nullopt when it did not end (it is killed then, so that no
  // test leaves it behind) or is no child of this process.
  static std::optional<int> Reap(pid_t pid) {
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (fd < 0) return std::nullopt;
    pollfd p{fd, POLLIN, 0};
    const bool ended = ::poll(&p, 1, 60 * 1000) == 1;
    ::close(fd);
    if (!ended) ::kill(pid, SIGKILL);
    // A process that has just ended may still be its own parent's until
    // that parent is reaped too: only then is it adopted here.
    int status = 0;
    for (int tries = 0; ::waitpid(pid, &status, 0) != pid; ++tries) {
      if (errno == EINTR) continue;
      if (errno != ECHILD || tries == kAdoptionTries) return std::nullopt;
      ::usleep(kAdoptionPauseUs);
    }
    return ended ? std::optional<int>(status) : std::nullopt;
  }

  static constexpr int kAdoptionTries = 6000;
  static constexpr useconds_t kAdoptionPauseUs = 10'000;

  // The process IDs that the file `file` lists, one a line.
  static std::vector<pid_t> Listed(const std::string& file) {
    std::vector<pid_t> out;
    std::ifstream in(file);
    for (long pid = 0; in >> pid;) out.push_back(static_cast<pid_t>(pid));
    return out;
  }
};

// True for the wait status of a process that SIGKILL ended.
inline bool Killed(std::optional<int> status) {
  return status && WIFSIGNALED(*status) && WTERMSIG(*status) == SIGKILL;
}

}  // namespace quorvel::testing
