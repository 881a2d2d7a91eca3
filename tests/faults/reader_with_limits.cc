// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-reader, window included, with smaller limits for restoring the link, read from
// QUORVEL_TEST_LINK_LIMITS ("restarts=N,window_ms=N,pause_ms=N,
// max_pause_ms=N,steady_ms=N,distrust_ms=N", any subset): for the tests and
// the soak run, which cannot wait out the real ones. QUORVEL_TEST_LANDLOCK_ABI=N
// holds the confinement at Landlock ABI N, as on an older kernel. With
// QUORVEL_TEST_RECEIVE_PROBE set, the receive side tries, once confined, what
// a compromised one would, and logs "receive-probe name=value ..." (0 when it
// worked, else the errno): writing in HOME and in the inbox, running
// /bin/sh, binding the port QUORVEL_PROBE_PORT.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include <fmt/format.h>

#include "app/entry.h"
#include "common/fs.h"
#include "common/unique_fd.h"
#include "reader/link/link_policy.h"
#include "tests/confine/attempts.h"

#if QUORVEL_HAVE_GUI
#include "app/gui/window.h"
#endif

namespace {

std::string probeReceiveSide(const quorvel::reader::Config& cfg) {
  using namespace quorvel::test;
  constexpr int kCreate = O_WRONLY | O_CREAT;
  const char* home = std::getenv("HOME");
  const char* port = std::getenv("QUORVEL_PROBE_PORT");
  return fmt::format(
      "receive-probe write-home={} write-inbox={} exec-sh={} bind-other={}",
      TryOpen(std::string(home != nullptr ? home : "") + "/receive-written", kCreate),
      TryOpen(cfg.OutDir + "/receive-written", kCreate), TryShell(),
      TryBind(static_cast<std::uint16_t>(std::atoi(port != nullptr ? port : "0"))));
}

}  // namespace

int main(int argc, char** argv) {
  quorvel::app::EntryOptions entry;
#if QUORVEL_HAVE_GUI
  entry.runGUI = quorvel::app::runWindow;
#endif
  entry.adjust = [](quorvel::reader::Config& cfg) {
    if (const char* abi = std::getenv("QUORVEL_TEST_LANDLOCK_ABI"))
      cfg.LandlockAbiCap = std::atoi(abi);
    const char* limits = std::getenv("QUORVEL_TEST_LINK_LIMITS");
    if (limits == nullptr) return;
    auto parsed = quorvel::reader::parseLinkLimits(limits);
    if (!parsed) {
      const std::string line = "QUORVEL_TEST_LINK_LIMITS: " + parsed.error().message() + "\n";
      (void)quorvel::fs::WriteAll(STDERR_FILENO, line, "stderr");
      std::_Exit(1);
    }
    cfg.Link = *parsed;
  };
  if (std::getenv("QUORVEL_TEST_RECEIVE_PROBE") != nullptr)
    entry.receiveSideProbe = probeReceiveSide;
  return quorvel::app::RunEntry(argc, argv, entry);
}
