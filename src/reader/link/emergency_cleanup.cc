// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/emergency_cleanup.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <mutex>

#include "reader/link/client_process.h"

namespace quorvel::reader {
namespace {

// Read by signal handlers on any thread. The paths are written only while
// gHasDir is false, and gHasDir is published after them; registrations are
// ordered among themselves by gMu, which no handler takes.
char gBinPath[PATH_MAX];
char gTmpDir[PATH_MAX];
char gClientTmp[PATH_MAX];
std::atomic<bool> gHasDir{false};
std::atomic<pid_t> gChild{-1};
std::mutex gMu;
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<pid_t>::is_always_lock_free);

bool copyPath(char* dst, const std::string& src) {
  if (src.size() >= PATH_MAX) return false;  // cannot occur for a mkdtemp name
  std::memcpy(dst, src.c_str(), src.size() + 1);
  return true;
}

}  // namespace

void EmergencyCleanup() noexcept {
  // Only async-signal-safe calls: kill, unlink, rmdir.
  if (pid_t child = gChild.exchange(-1); child > 0) ::kill(child, SIGKILL);
  if (gHasDir.exchange(false)) {
    // A temporary file the client left keeps everything, executable
    // included, so that the next start knows the directory for a killed
    // reader's and removes it whole.
    if (::rmdir(gClientTmp) != 0 && errno != ENOENT) return;
    if (gBinPath[0] != '\0') ::unlink(gBinPath);
    if (gTmpDir[0] != '\0') ::rmdir(gTmpDir);
  }
}

void registerChild(pid_t pid) { gChild.store(pid); }

void unregisterChild(pid_t pid) {
  pid_t expected = pid;
  gChild.compare_exchange_strong(expected, -1);
}

void registerExtraction(const std::string& binPath, const std::string& tmpDir) {
  std::lock_guard lock(gMu);
  gHasDir.store(false);
  if (copyPath(gBinPath, binPath) && copyPath(gTmpDir, tmpDir) &&
      copyPath(gClientTmp, tmpDir + "/" + std::string(kClientTmpName))) {
    gHasDir.store(true);
  }
}

void unregisterExtraction(const std::string& tmpDir) {
  std::lock_guard lock(gMu);
  if (gHasDir.load() && tmpDir == gTmpDir) gHasDir.store(false);
}

}  // namespace quorvel::reader
