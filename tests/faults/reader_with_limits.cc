// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-reader, window included, with smaller limits for restoring the link, read from
// QUORVEL_TEST_LINK_LIMITS ("restarts=N,window_ms=N,pause_ms=N,
// max_pause_ms=N,steady_ms=N,distrust_ms=N", any subset): for the tests and
// the soak run, which cannot wait out the real ones. QUORVEL_TEST_LANDLOCK_ABI=N
// holds the confinement at Landlock ABI N, as on an older kernel.
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "app/entry.h"
#include "common/fs.h"
#include "reader/link/link_policy.h"

#if QUORVEL_HAVE_GUI
#include "app/gui/window.h"
#endif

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
  return quorvel::app::RunEntry(argc, argv, entry);
}
