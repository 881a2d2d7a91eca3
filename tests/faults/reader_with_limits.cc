// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-reader, window included, with smaller limits for restoring the link, read from
// QUORVEL_TEST_LINK_LIMITS ("restarts=N,window_ms=N,pause_ms=N,
// max_pause_ms=N,steady_ms=N,distrust_ms=N", any subset): for the tests and
// the soak run, which cannot wait out the real ones. QUORVEL_TEST_LANDLOCK_ABI=N
// holds the confinement at Landlock ABI N, as on an older kernel;
// QUORVEL_TEST_CONFINE_OFF ("landlock,seccomp,no_new_privs", any subset)
// leaves those layers out. With
// QUORVEL_TEST_RECEIVE_PROBE set, the receive side tries, once confined, what
// a compromised one would, and logs "receive-probe name=value ..." (0 when it
// worked, else the errno): writing in HOME and in the inbox, running
// /bin/sh, binding the port QUORVEL_PROBE_PORT, connecting to the UNIX
// socket QUORVEL_PROBE_SOCKET, typing into an inherited terminal, io_uring,
// running /bin/sh through the loader QUORVEL_PROBE_LOADER, and writing the
// window's files beside the key (read-marks, desktop/), reading the key, and
// writing its own directory; and whether it is dumpable.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "app/entry.h"
#include "common/fs.h"
#include "common/path.h"
#include "common/unique_fd.h"
#include "reader/link/link_policy.h"
#include "reader/receive_confinement.h"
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
  auto env = [](const char* name) {
    const char* value = std::getenv(name);
    return std::string(value != nullptr ? value : "");
  };
  const std::string keyDir = quorvel::path::Dir(cfg.KeyFile);
  return fmt::format(
      "receive-probe write-home={} write-inbox={} exec-sh={} bind-other={} connect-path-socket={} "
      "tiocsti={} io-uring={} loader-sh={} write-read-marks={} write-desktop={} read-key={} "
      "write-own={} dumpable={}",
      TryOpen(std::string(home != nullptr ? home : "") + "/receive-written", kCreate),
      TryOpen(cfg.OutDir + "/receive-written", kCreate), TryShell(),
      TryBind(static_cast<std::uint16_t>(std::atoi(port != nullptr ? port : "0"))),
      TryConnectPath(env("QUORVEL_PROBE_SOCKET")), TryTiocstiInherited(), TryIoUring(),
      TryLoaderRun(env("QUORVEL_PROBE_LOADER")), TryOpen(keyDir + "/read-marks", kCreate),
      TryOpen(keyDir + "/desktop/receive-written", kCreate), TryOpen(cfg.KeyFile, O_RDONLY),
      TryOpen(quorvel::reader::receiveStateDir(cfg.KeyFile) + "/receive-written", kCreate),
      ::prctl(PR_GET_DUMPABLE, 0, 0, 0, 0));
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
    if (const char* off = std::getenv("QUORVEL_TEST_CONFINE_OFF")) {
      const std::string layers = off;
      using namespace quorvel::reader;
      for (auto [name, bit] :
           {std::pair{"landlock", kLayerLandlock}, std::pair{"seccomp", kLayerSeccomp},
            std::pair{"no_new_privs", kLayerNoNewPrivs}}) {
        if (layers.find(name) != std::string::npos) cfg.ConfineLayersOff |= bit;
      }
    }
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
