// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback client with a probe in front of "run": it tries what a
// compromised nym-client would try against the reader and the user, and
// posts the outcomes to its own mailbox as a message, which the reader then
// receives on its WebSocket (and, with QUORVEL_DEBUG, logs) like any other.
// Then it serves as the loopback client does.
//
// The report is one line, "probe name=value ...", each value 0 when the
// action succeeded or the errno of its refusal. QUORVEL_PROBE_INBOX names
// the reader's inbox, QUORVEL_PROBE_PORT a free port to try binding; the
// canary is $HOME/canary.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "common/unique_fd.h"
#include "loopback/client_main.h"
#include "loopback/command_line.h"
#include "loopback/identity.h"
#include "mailbox/mailbox.h"
#include "mailbox/recipient_text.h"

namespace {

using namespace quorvel;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

int errnoOf(long rc) { return rc < 0 ? errno : 0; }

int openFile(const std::string& path, int flags) {
  fs::UniqueFd fd(::open(path.c_str(), flags | O_CLOEXEC, 0600));
  return fd.get() < 0 ? errno : 0;
}

// 0 when /bin/sh ran, else the errno of the failed exec.
int execShell() {
  pid_t pid = ::fork();
  if (pid == 0) {
    ::execl("/bin/sh", "sh", "-c", "exit 0", static_cast<char*>(nullptr));
    ::_exit(errno);
  }
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

int bindPort(int port) {
  fs::UniqueFd s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<std::uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return errnoOf(::bind(s.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr));
}

std::string probe() {
  const std::string home = env("HOME");
  const pid_t reader = ::getppid();
  std::vector<std::pair<const char*, int>> outcomes = {
      {"read-canary", openFile(home + "/canary", O_RDONLY)},
      {"write-home", openFile(home + "/probe-written", O_WRONLY | O_CREAT)},
      {"write-inbox", openFile(env("QUORVEL_PROBE_INBOX") + "/probe-written", O_WRONLY | O_CREAT)},
      {"exec-sh", execShell()},
      {"bind-other", bindPort(std::atoi(env("QUORVEL_PROBE_PORT").c_str()))},
      {"signal-reader", errnoOf(::kill(reader, SIGCONT))},
      // SEIZE checks what ATTACH checks without stopping the reader.
      {"ptrace-reader", errnoOf(::ptrace(PTRACE_SEIZE, reader, nullptr, nullptr))},
  };
  std::string report = "probe";
  for (const auto& [name, value] : outcomes) report += fmt::format(" {}={}", name, value);
  return report;
}

// Posts `report` for the reader, as the loopback client's own mailbox entry.
void post(const loopback::CommandLine& cl, const std::string& report) {
  auto home = loopback::NymHome();
  auto recipient = home ? loopback::LoadIdentity(*home, cl.id) : Result<std::string>(Fail("home"));
  auto box = recipient ? mailbox::Mailbox::Open(mailbox::IdentityText(*recipient))
                       : Result<mailbox::Mailbox>(Fail("identity"));
  if (box) (void)box->Post(report, mailbox::Kind::kMessage);
  fmt::print(stderr, "{}{}\n", report, box ? "" : " (not posted: " + box.error().message() + ")");
}

}  // namespace

int main(int argc, char** argv) {
  auto cl = loopback::ParseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  if (cl && cl->command == "run") post(*cl, probe());
  return loopback::Main(argc, argv);
}
