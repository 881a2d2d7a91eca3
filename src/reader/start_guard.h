// Keeps an interrupted start from leaving anything behind.
//
// While a StartGuard lives, SIGINT and SIGTERM first kill the tracked child
// and remove the tracked extraction directory, then end the process as the
// signal would have. Not reentrant: one Start at a time per process.
#pragma once

#include <sys/types.h>

#include <string>

namespace quorvel::reader {

class StartGuard {
 public:
  StartGuard();
  ~StartGuard();
  StartGuard(const StartGuard&) = delete;
  StartGuard& operator=(const StartGuard&) = delete;

  // The extraction directory and the one executable inside it.
  void TrackExtraction(const std::string& binPath, const std::string& tmpDir);
  void TrackChild(pid_t pid);
  // Stops tracking: the start finished or cleaned up by itself.
  void Forget();
};

}  // namespace quorvel::reader
