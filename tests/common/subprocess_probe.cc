// SPDX-License-Identifier: GPL-3.0-or-later
// A child for the subprocess tests: writes what it was started with to the
// descriptor named by its first argument, one "key: value" line each, then
// its environment as "env: NAME=value" lines.
//
//   fds:      every open descriptor, ascending
//   null:     which of 0-2 are /dev/null
//   session:  "own" when it leads its own session, else "inherited"
//   tty:      what opening /dev/tty did: "opened" or the errno's name
//   tiocsti:  what TIOCSTI on descriptor 0 did: "typed" or the errno's name
//   ignored:  the signals whose disposition is SIG_IGN
//   blocked:  the blocked signals
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string errName(int err) {
  const char* name = ::strerrorname_np(err);
  return name != nullptr ? name : std::to_string(err);
}

// Adds n to a list of numbers separated by spaces. (Appending in steps
// rather than as " " + text keeps g++ 12 -O3 from a false -Wrestrict.)
void appendNumber(std::string& out, int n) {
  if (!out.empty()) out += ' ';
  out += std::to_string(n);
}

std::string openFds() {
  std::vector<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return "?";
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const int fd = std::atoi(e->d_name);
    if (fd != ::dirfd(dir)) fds.push_back(fd);
  }
  ::closedir(dir);
  std::sort(fds.begin(), fds.end());
  std::string out;
  for (int fd : fds) appendNumber(out, fd);
  return out;
}

std::string nullFds() {
  struct stat devNull {};
  if (::stat("/dev/null", &devNull) != 0) return "?";
  std::string out;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == devNull.st_rdev) {
      appendNumber(out, fd);
    }
  }
  return out;
}

std::string signals(bool (*pick)(int sig)) {
  std::string out;
  for (int sig = 1; sig < NSIG; ++sig) {
    if (pick(sig)) appendNumber(out, sig);
  }
  return out;
}

struct sigaction dispositionOf(int sig) {
  struct sigaction sa {};
  ::sigaction(sig, nullptr, &sa);
  return sa;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  const int out = std::atoi(argv[1]);
  std::string report;
  const auto line = [&](const char* key, const std::string& value) {
    report += std::string(key) + ": " + value + "\n";
  };
  line("fds", openFds());
  line("null", nullFds());
  line("session", ::getsid(0) == ::getpid() ? "own" : "inherited");
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  line("tty", tty >= 0 ? "opened" : errName(errno));
  char c = ' ';
  line("tiocsti", ::ioctl(0, TIOCSTI, &c) == 0 ? "typed" : errName(errno));
  line("ignored", signals([](int sig) { return dispositionOf(sig).sa_handler == SIG_IGN; }));
  line("blocked", signals([](int sig) {
         sigset_t mask;
         ::pthread_sigmask(SIG_SETMASK, nullptr, &mask);
         return sigismember(&mask, sig) == 1;
       }));
  for (char** e = environ; *e != nullptr; ++e) line("env", *e);
  std::size_t done = 0;
  while (done < report.size()) {
    const ssize_t n = ::write(out, report.data() + done, report.size() - done);
    if (n <= 0) return 3;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}
