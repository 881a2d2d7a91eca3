// SPDX-License-Identifier: GPL-3.0-or-later
#include "process_helpers.h"

#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <thread>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "common/fs.h"

// POSIX does not declare environ in a header; Env copies it at construction.
extern char** environ;

namespace quorvel::e2e {

// The factor is worked out once, on the first call. from_chars leaves n at 0 when the text is
// missing or not a number, and anything below 1 becomes 4. For example, "3" turns 2000 ms into
// 6000 ms, while "0" or "abc" gives 8000 ms.
milliseconds Patient(milliseconds limit) {
  static const int factor = [] {
    // NOLINTNEXTLINE(concurrency-mt-unsafe): read once, and nothing here sets the environment
    const char* set = std::getenv("QUORVEL_TEST_PATIENCE");
    const std::string_view v = set != nullptr ? set : "";
    int n = 0;
    std::from_chars(v.data(), v.data() + v.size(), n);
    return n >= 1 ? n : 4;
  }();
  return limit * factor;
}

// mkdtemp replaces XXXXXX in place and makes the directory 0700; on failure only a test failure is
// recorded, and path_ still holds the template.
ScratchDir::ScratchDir() {
  std::string tmpl = ::testing::TempDir() + "quorvel-e2e-XXXXXX";
  if (::mkdtemp(tmpl.data()) == nullptr) ADD_FAILURE() << "mkdtemp failed";
  path_ = tmpl;
}

namespace {

// Makes a tree the test may have left unreadable or unwritable removable
// again: each directory is opened up before it is walked.
void openUp(const std::string& dir) {
  (void)::chmod(dir.c_str(), S_IRWXU);
  // The directory is chmod'ed before it is listed, so an unreadable one can still be walked. lstat
  // keeps symlinks to directories from being followed out of the tree.
  for (const std::string& name : ListDir(dir)) {
    const std::string path = fmt::format("{}/{}", dir, name);
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) openUp(path);
  }
}

}  // namespace

// Permissions are opened up first so that RemoveAll can go into every directory; any errors are
// ignored.
ScratchDir::~ScratchDir() {
  openUp(path_);
  (void)fs::RemoveAll(path_);
}

// Without mkdir this only builds the path; a MkdirAll failure is ignored.
std::string ScratchDir::Sub(std::string_view name, bool mkdir) const {
  std::string p = path_ + "/" + std::string(name);
  if (mkdir) (void)fs::MkdirAll(p, 0700);
  return p;
}

// Binding port 0 lets the kernel pick a port, and getsockname reads it back. The socket is closed
// before returning, so another process may take the port before the caller binds it. If bind
// fails, addr keeps port 0 and 0 is returned.
std::uint16_t FreePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = 0;
  socklen_t len = sizeof addr;
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    ADD_FAILURE() << "no free port";
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Later changes to the test's own environment are not seen by this copy.
Env::Env() {
  for (char** e = environ; *e != nullptr; ++e) entries_.emplace_back(*e);
}

// Matching on "name=" keeps Unset("HOME") from removing HOMEDIR=..., and every duplicate entry is
// removed.
Env& Env::Unset(std::string_view name) {
  std::string prefix = std::string(name) + "=";
  std::erase_if(entries_, [&](const std::string& e) { return e.starts_with(prefix); });
  return *this;
}

// Unsetting first leaves exactly one entry for the name, added at the end.
Env& Env::Set(std::string_view name, std::string_view value) {
  Unset(name);
  entries_.push_back(std::string(name) + "=" + std::string(value));
  return *this;
}

// The pointers point into the caller's strings and are only used during posix_spawn. args[0] must
// be a path, because posix_spawn does not search PATH.
Process::Process(const std::vector<std::string>& argv, const Env& env,
                 const std::string& stdoutPath, const std::string& stderrPath, bool ownGroup,
                 const std::string& stdinPath) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& e : env.entries()) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // stdin is opened read-write because it may be a terminal; O_NOCTTY stops that terminal from
  // becoming the child's controlling terminal.
  posix_spawn_file_actions_addopen(&actions, 0, stdinPath.c_str(), O_RDWR | O_NOCTTY, 0);
  // Output files are created 0600 or truncated, so a rerun never shows text left over from an
  // earlier run.
  posix_spawn_file_actions_addopen(&actions, 1, stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The signals a test sends must have their default effect in the child.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGPIPE);
  // An empty mask stops the child from inheriting signals that the test thread has blocked.
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  // A pgroup of 0 gives the child a new group whose id is its own pid.
  if (ownGroup) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);
  int rc = ::posix_spawn(&pid_, args[0], &actions, &attr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // A pid of -1 makes the destructor, Signal and Wait do nothing.
  if (rc != 0) {
    ADD_FAILURE() << "posix_spawn " << argv[0] << ": " << rc;
    pid_ = -1;
  }
}

// waitpid reaps the killed child so no zombie is left behind.
Process::~Process() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void Process::Signal(int sig) const {
  if (pid_ > 0) ::kill(pid_, sig);
}

// Polls every 10 ms without blocking. Once the child is reaped, pid_ becomes -1, so a later Wait
// returns nothing and the destructor cannot signal a reused pid. With the default factor of 4, a
// 5000 ms timeout waits up to 20 s.
std::optional<int> Process::Wait(milliseconds timeout) {
  if (pid_ <= 0) return std::nullopt;
  auto deadline = std::chrono::steady_clock::now() + Patient(timeout);
  while (true) {
    int status = 0;
    pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      pid_ = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

namespace {

// -displayfd 1 makes Xvfb write its display number to fd 1, which is the out_ file.
std::vector<std::string> xvfbArgv(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"/usr/bin/Xvfb", "-displayfd", "1", "-nolisten", "tcp"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

}  // namespace

// out_ and err_ are declared before x_, so both paths exist before the process is spawned.
VirtualDisplay::VirtualDisplay(const ScratchDir& scratch, const std::vector<std::string>& args,
                               milliseconds limit)
    : out_(scratch.Sub("xvfb.out")),
      err_(scratch.Sub("xvfb.err")),
      x_(xvfbArgv(args), Env(), out_, err_) {
  // The number comes, with a line end, once the server takes clients.
  // A server that fails to start (no Xvfb, say) ends, and is reaped here.
  if (WaitUntil([&] { return ReadText(out_).ends_with('\n') || x_.Wait(milliseconds(0)); },
                limit)) {
    // The wait may have ended because the server exited, so the text is used only if it ends in a
    // newline. For example, "7\n" becomes ":7".
    std::string number = ReadText(out_);
    if (number.ends_with('\n')) {
      number.pop_back();
      display_ = ":" + number;
    }
  }
}

std::string VirtualDisplay::errors() const { return ReadText(err_); }

// Output goes to a scratch directory of its own, which is removed on return. If the wait times
// out, the Process destructor kills the child.
int RunToEnd(const std::vector<std::string>& argv, const Env& env, std::string* out,
             std::string* err, milliseconds timeout) {
  ScratchDir dir;
  std::string outPath = dir.Sub("stdout"), errPath = dir.Sub("stderr");
  Process p(argv, env, outPath, errPath);
  std::optional<int> status = p.Wait(timeout);
  if (out != nullptr) *out = ReadText(outPath);
  if (err != nullptr) *err = ReadText(errPath);
  if (!status) {
    ADD_FAILURE() << argv[0] << " did not end in time";
    return -1;
  }
  // A child killed by a signal gives -1, the same as a timeout.
  return WIFEXITED(*status) ? WEXITSTATUS(*status) : -1;
}

// For example, "a\n\nb\n" gives {"a", "", "b"}: a final newline adds no empty line, and empty text
// gives no lines.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// A missing or unreadable file reads as empty, so polling treats it the same as "not yet".
std::string ReadText(const std::string& path) { return fs::ReadFile(path).value_or(""); }

bool WaitForText(const std::string& path, std::string_view text, milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + Patient(timeout);
  while (ReadText(path).find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(20));
  }
  return true;
}

// SigCgt is a hex mask of caught signals in which signal n is bit n-1; SIGINT (2) is bit 1, which
// is 0x2. While the status file is missing, the loop keeps polling until the deadline.
bool WaitForSignalHandler(pid_t pid, int sig, milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + Patient(timeout);
  std::string status = "/proc/" + std::to_string(pid) + "/status";
  while (true) {
    std::string text = ReadText(status);
    std::size_t at = text.find("SigCgt:\t");
    if (at != std::string::npos &&
        (std::stoull(text.substr(at + 8, 16), nullptr, 16) >> (sig - 1) & 1) != 0) {
      return true;
    }
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

// The first line starting with "name:" wins, and leading spaces and tabs are stripped from its
// value.
std::string StatusField(pid_t pid, std::string_view name) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  const std::string key = std::string(name) + ":";
  for (std::string line; std::getline(status, line);) {
    if (!line.starts_with(key)) continue;
    const auto value = line.find_first_not_of(" \t", key.size());
    return value == std::string::npos ? "" : line.substr(value);
  }
  return "";
}

// The per-thread children files are read in turn, and their pids are collected into one list.
std::vector<pid_t> ChildrenOf(pid_t pid) {
  // Each thread lists the children it forked.
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  std::vector<pid_t> children;
  for (const std::string& task : ListDir(tasks)) {
    std::ifstream list(fmt::format("{}/{}/children", tasks, task));
    for (pid_t child; list >> child;) children.push_back(child);
  }
  return children;
}

bool HasThread(pid_t pid, std::string_view name) {
  const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
  for (const std::string& tid : ListDir(tasks)) {
    if (ReadText(fmt::format("{}/{}/comm", tasks, tid)) == fmt::format("{}\n", name)) return true;
  }
  return false;
}

// Only numeric /proc entries are processes. The state letter is taken after the last ')' because
// the command name may itself contain ')' or spaces. A process that ends mid-scan reads as empty
// and is skipped.
std::vector<pid_t> ProcessesWith(std::string_view needle) {
  std::vector<pid_t> pids;
  for (const std::string& name : ListDir("/proc")) {
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat = ReadText("/proc/" + name + "/stat");
    std::size_t paren = stat.rfind(')');
    if (paren == std::string::npos || paren + 2 >= stat.size() || stat[paren + 2] == 'Z') continue;
    std::string cmdline = ReadText("/proc/" + name + "/cmdline");
    // Arguments are NUL-separated; turning the NULs into spaces lets a needle such as "--id x"
    // match across two arguments.
    std::replace(cmdline.begin(), cmdline.end(), '\0', ' ');
    if (cmdline.find(needle) != std::string::npos) pids.push_back(std::stoi(name));
  }
  return pids;
}

// Names are sorted so that results compare the same way from run to run.
std::vector<std::string> ListDir(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    std::string_view n = e->d_name;
    if (n != "." && n != "..") names.emplace_back(n);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace quorvel::e2e
