// SPDX-License-Identifier: GPL-3.0-or-later
// quorvel-reader: receives anonymous submissions through the Nym mixnet.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "app/console.h"
#include "app/reader_options.h"
#include "common/error.h"
#include "common/flags.h"
#include "common/fs.h"
#include "common/guarded.h"
#include "reader/config.h"
#include "reader/link/link_policy.h"

#if QUORVEL_HAVE_GUI
#include "app/gui/window.h"
#endif

namespace {

// Ends the process at once with status 1: nothing else runs after it.
template <class... Args>
[[noreturn]] void fatalf(fmt::format_string<Args...> format, Args&&... args) {
  const std::string line =
      "quorvel-reader: " + fmt::format(format, std::forward<Args>(args)...) + "\n";
  (void)quorvel::fs::WriteAll(STDERR_FILENO, line, "stderr");
  std::_Exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  // Key material must never reach a core file; a failure here leaves the
  // limit as it was, which the guarded buffers cover on their own.
  (void)quorvel::guarded::DisableCoreDumps();
  // A closed output pipe must not end the reader in the middle of storing a
  // submission: a failed console write is ignored like any other.
  ::signal(SIGPIPE, SIG_IGN);

  const std::string program = argc > 0 && argv[0] != nullptr ? argv[0] : "quorvel-reader";
  quorvel::app::FlagSet flags(program);
  quorvel::app::ReaderOptions options;
  quorvel::app::RegisterReaderOptions(flags, options);
  quorvel::reader::Config& cfg = options.config;

  const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const quorvel::app::ParseOutcome parsed = flags.Parse(args);
  if (!parsed.parsed()) {
    (void)quorvel::fs::WriteAll(STDERR_FILENO, parsed.output, "stderr");
    return parsed.exitStatus;
  }

  const char* debug = std::getenv("QUORVEL_DEBUG");
  cfg.Debug = debug != nullptr && *debug != '\0';
  // Smaller limits for restoring the link, for the tests of the program.
  if (const char* limits = std::getenv("QUORVEL_TEST_LINK_LIMITS")) {
    auto parsed = quorvel::reader::parseLinkLimits(limits);
    if (!parsed) fatalf("QUORVEL_TEST_LINK_LIMITS: {}", parsed.error().message());
    cfg.Link = *parsed;
  }

  if (options.gui) {
#if QUORVEL_HAVE_GUI
    // The window joins the receive task before it returns: the process ends
    // normally, with status 1 when receiving stopped for good.
    return quorvel::app::runGUI(cfg, {.notify = !options.noNotify});
#else
    (void)quorvel::fs::WriteAll(STDERR_FILENO, "quorvel-reader: built without the desktop window\n",
                                "stderr");
    return 1;
#endif
  }
  auto run = quorvel::app::runCLI(cfg, {.quiet = options.quiet});
  if (!run) fatalf("{}", run.error().message());
  return *run;
}
