// SPDX-License-Identifier: GPL-3.0-or-later
// The loopback client with a probe in front of "run": it tries what a
// compromised nym-client would try against the reader and the user, and
// posts the outcomes to its own mailbox as a message, which the reader then
// receives on its WebSocket (and, with QUORVEL_DEBUG, logs) like any other.
// Then it serves as the loopback client does.
//
// The report is one line, "probe name=value ...", each value 0 when the
// action succeeded or the errno of its refusal. QUORVEL_PROBE_INBOX names
// the reader's inbox, QUORVEL_PROBE_PORT a free port to try binding,
// QUORVEL_PROBE_SOCKET a UNIX socket to try connecting to,
// QUORVEL_PROBE_LOADER the dynamic loader to run /bin/sh with and
// QUORVEL_PROBE_STATE the reader's directory beside the key; the canary is
// $HOME/canary.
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
#include "tests/confine/attempts.h"

namespace {

using namespace quorvel;
using namespace quorvel::test;

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v == nullptr ? "" : v;
}

std::string probe() {
  const std::string home = env("HOME");
  const pid_t reader = ::getppid();
  std::vector<std::pair<const char*, int>> outcomes = {
      {"read-canary", TryOpen(home + "/canary", O_RDONLY)},
      {"write-home", TryOpen(home + "/probe-written", O_WRONLY | O_CREAT)},
      {"write-inbox", TryOpen(env("QUORVEL_PROBE_INBOX") + "/probe-written", O_WRONLY | O_CREAT)},
      {"exec-sh", TryShell()},
      {"bind-other",
       TryBind(static_cast<std::uint16_t>(std::atoi(env("QUORVEL_PROBE_PORT").c_str())))},
      {"signal-reader", ErrnoOf(::kill(reader, SIGCONT))},
      // SEIZE checks what ATTACH checks without stopping the reader.
      {"ptrace-reader", ErrnoOf(::ptrace(PTRACE_SEIZE, reader, nullptr, nullptr))},
      // Short names: the reader's debug line shows the first 200 bytes.
      {"path-socket", TryConnectPath(env("QUORVEL_PROBE_SOCKET"))},
      {"tiocsti", TryTiocstiInherited()},
      {"io-uring", TryIoUring()},
      {"loader-sh", TryLoaderRun(env("QUORVEL_PROBE_LOADER"))},
      {"marks", TryOpen(env("QUORVEL_PROBE_STATE") + "/read-marks", O_WRONLY | O_CREAT)},
      {"desktop",
       TryOpen(env("QUORVEL_PROBE_STATE") + "/desktop/probe-written", O_WRONLY | O_CREAT)},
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
