// SPDX-License-Identifier: GPL-3.0-or-later
#include "reader/link/client_confinement.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>

#include "common/cpu_limit.h"
#include "common/fs.h"
#include "common/path.h"
#include "reader/confine/elf_interpreter.h"
#include "reader/link/client_process.h"
#include "reader/link/nym_client_blob.h"

namespace quorvel::reader {
namespace {

// Where the client keeps its state when the reader names no home for it.
std::string homeOf(const std::string& nymHome) {
  if (!nymHome.empty()) return nymHome;
  for (const char* var : {"NYM_HOME_DIR", "HOME"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') return value;
  }
  return "";
}

// Makes `dir` (mode 0700) when missing, its parent being there; true when
// it is then a directory of this user that no one else can write to. /tmp
// is shared: a directory someone else made there is never handed on.
bool privateDirAt(const std::string& dir) {
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  return ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
         (st.st_mode & 022) == 0;
}

}  // namespace

std::vector<std::filesystem::path> systemReadOnly() {
  // The libraries, not the programs: the dynamic loader that nym-client
  // needs runs any program it can read ("ld.so /usr/bin/sh"), so /usr/bin,
  // /usr/sbin, /usr/libexec and /usr/games stay unreadable. /lib and the
  // like are links into /usr on merged systems and real directories on
  // older ones. Beside them only the data a TLS client and a clock read:
  // the certificates that /etc/ssl/certs links to and the time zones. The
  // Rust and C runtimes read their own process's files in /proc; Landlock
  // keeps other processes' private ones (memory, environment) out of reach.
  std::vector<std::filesystem::path> paths = {"/usr/lib",
                                              "/usr/lib64",
                                              "/usr/lib32",
                                              "/usr/local/lib",
                                              "/lib",
                                              "/lib64",
                                              "/lib32",
                                              "/usr/share/ca-certificates",
                                              "/usr/local/share/ca-certificates",
                                              "/usr/share/zoneinfo",
                                              "/etc",
                                              "/proc",
                                              "/sys/devices/system/cpu",
                                              "/dev/urandom",
                                              "/dev/random"};
  // Often a link out of /etc (systemd-resolved, NetworkManager): the file it
  // names, or no host name would resolve.
  std::error_code ec;
  std::filesystem::path resolv = std::filesystem::canonical("/etc/resolv.conf", ec);
  if (!ec) paths.push_back(std::move(resolv));
  // The CPU limit of its control group, by which a runtime sizes its worker
  // threads: those files alone, not the tree of every group (missing ones
  // get no rule).
  for (std::string& file : CpuLimitFiles()) paths.emplace_back(std::move(file));
  return paths;
}

std::vector<std::filesystem::path> nymClientWrites(const std::string& nymHome) {
  std::vector<std::filesystem::path> paths = {"/dev/null"};
  if (const std::string home = homeOf(nymHome); !home.empty()) {
    const std::string state = path::Join({home, ".nym"});
    (void)fs::MkdirAll(state, 0700);
    paths.emplace_back(state);
  }
  if (const std::string mailboxes = standInMailboxRoot();
      !mailboxes.empty() && privateDirAt(mailboxes)) {
    paths.emplace_back(mailboxes);
  }
  return paths;
}

std::vector<std::filesystem::path> nymClientExecutes(const std::string& binPath) {
  std::vector<std::filesystem::path> paths = {binPath};
  if (auto loader = confine::ElfInterpreter(binPath); loader && !loader->empty())
    paths.push_back(*loader);
  return paths;
}

confine::Policy nymClientPolicy(const std::string& binPath, std::int64_t wsPort,
                                const std::string& nymHome, int maxAbi, const std::string& tmpDir) {
  confine::Policy p;
  p.maxAbi = maxAbi;
  p.readOnly = systemReadOnly();
  p.readWrite = nymClientWrites(nymHome);
  if (!tmpDir.empty()) p.readWrite.emplace_back(tmpDir);
  p.execute = nymClientExecutes(binPath);
  if (wsPort > 0 && wsPort <= 65535) p.bindPorts = {static_cast<std::uint16_t>(wsPort)};
  // The mixnet's nodes are anywhere on the internet.
  p.connectAnywhere = true;
  return p;
}

}  // namespace quorvel::reader
