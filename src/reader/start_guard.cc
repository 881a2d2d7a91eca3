/*
 * Installs one handler for SIGINT and SIGTERM while the guard lives, and restores the saved
 * actions when it ends. TrackExtraction, TrackChild and Forget set or clear the globals that the
 * handler reads. Each of them does so with both signals blocked in the calling thread, so a
 * handler on that thread never sees a half-copied path. On a signal, the handler kills the child,
 * deletes the executable and removes its directory, then raises the signal again under its default
 * action.
 */
#include "reader/start_guard.h"

#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstring>

namespace quorvel::reader {
namespace {

// Read by the signal handler; written only with both signals blocked.
char gBinPath[PATH_MAX];
char gTmpDir[PATH_MAX];
// -1 means there is no child; the handler kills only a positive pid, so 0 never signals the whole
// process group.
volatile pid_t gChild = -1;
struct sigaction gOldInt, gOldTerm;

void onSignal(int sig) {
  // Only async-signal-safe calls: kill, unlink, rmdir, sigaction, raise.
  if (gChild > 0) ::kill(gChild, SIGKILL);
  if (gBinPath[0] != '\0') ::unlink(gBinPath);
  // The executable is unlinked first because rmdir removes only an empty directory.
  if (gTmpDir[0] != '\0') ::rmdir(gTmpDir);
  // With the default action back, the raised signal ends the process with that signal's own status
  // once it is no longer blocked.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);
}

class BlockSignals {
 public:
  BlockSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~BlockSignals() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

void copyPath(char* dst, const std::string& src) {
  if (src.size() >= PATH_MAX) return;  // cannot occur for a mkdtemp name
  std::memcpy(dst, src.c_str(), src.size() + 1);
}

}  // namespace

StartGuard::StartGuard() {
  BlockSignals block;
  gBinPath[0] = gTmpDir[0] = '\0';
  gChild = -1;
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  sigaddset(&sa.sa_mask, SIGINT);
  sigaddset(&sa.sa_mask, SIGTERM);
  ::sigaction(SIGINT, &sa, &gOldInt);
  ::sigaction(SIGTERM, &sa, &gOldTerm);
}

StartGuard::~StartGuard() {
  BlockSignals block;
  ::sigaction(SIGINT, &gOldInt, nullptr);
  ::sigaction(SIGTERM, &gOldTerm, nullptr);
  gBinPath[0] = gTmpDir[0] = '\0';
  gChild = -1;
}

void StartGuard::TrackExtraction(const std::string& binPath, const std::string& tmpDir) {
  BlockSignals block;
  copyPath(gBinPath, binPath);
  copyPath(gTmpDir, tmpDir);
}

void StartGuard::TrackChild(pid_t pid) {
  BlockSignals block;
  gChild = pid;
}

void StartGuard::Forget() {
  BlockSignals block;
  gBinPath[0] = gTmpDir[0] = '\0';
  gChild = -1;
}

}  // namespace quorvel::reader
